// The LV2 shared object: the plug-in's description run through the LV2 front.
#include <lv2/core/lv2.h>

#include "host/lv2/file_properties.h"
#include "host/lv2/plugin_settled.h"
#include "kits/aax/lv2/lv2_plugin.h"

extern "C" LV2_SYMBOL_EXPORT LV2_Descriptor const* lv2_descriptor(uint32_t index) {
  static aax_lv2::front_config const config{&GetEffectDescriptions, &halvane_plugin_settled, 30000,
                                            halvane_file_properties, 4};
  return aax_lv2::descriptor(config, index);
}
