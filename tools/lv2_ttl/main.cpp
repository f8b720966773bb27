// Writes the LV2 bundle's .ttl files from the plug-in's description and the parameters it registers.
// Usage: halvane_lv2_ttl <bundle folder> <shared object path inside the bundle>
#include <cstdio>
#include <exception>
#include <iterator>
#include <string>

#include "host/lv2/file_properties.h"
#include "kits/aax/host_core/parameter_list.h"
#include "kits/aax/host_core/recorded_description.h"
#include "kits/aax/lv2/lv2_ttl.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: halvane_lv2_ttl <bundle folder> <shared object path inside the bundle>\n");
    return 2;
  }
  try {
    auto described = aax_host::describe(&GetEffectDescriptions);
    auto const problems = described.collection->check();
    if (described.result != AAX_SUCCESS || !problems.empty())
      throw std::runtime_error("the plug-in's description is not usable" +
                               (problems.empty() ? std::string() : ": " + problems.front()));
    aax_host::effect_description const& effect = described.collection->effects().front();
    aax_host::parameter_list list(effect);
    aax_lv2::bundle_source source;
    source.collection = described.collection.get();
    source.effect = &effect;
    source.parameters = list.parameters();
    source.has_bypass = list.has_bypass();
    source.bypass_id = list.bypass_id();
    source.value_text = [&list](int p, double v) { return list.value_text(p, v); };
    source.files.assign(std::begin(halvane_file_properties), std::end(halvane_file_properties));
    source.binary = argv[2];
    source.file_stem = "halvane";
    source.with_ui = true;
    aax_lv2::write_bundle_ttl(argv[1], source);
  } catch (std::exception const& e) {
    std::fprintf(stderr, "halvane_lv2_ttl: %s\n", e.what());
    return 1;
  }
  return 0;
}
