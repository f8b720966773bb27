// The parameters an effect registers, read without running its algorithm: only the effect-parameters
// object is made and initialised (its posts go nowhere). For tools that list or describe the parameters.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kits/aax/aax_interfaces.h"
#include "kits/aax/host_core/plugin_instance.h"
#include "kits/aax/host_core/recorded_description.h"

namespace aax_host {

// Reads the registered parameters and the master bypass of an initialised effect-parameters object.
void read_registered_parameters(AAX_IEffectParameters const& object, std::vector<parameter_info>& parameters,
                                std::string& bypass_id, bool& has_bypass);

class parameter_list {
 public:
  // Throws std::runtime_error when the effect has no effect-parameters factory or it fails to initialise.
  explicit parameter_list(effect_description const& effect, float sample_rate = 48000.0f);
  ~parameter_list();
  parameter_list(parameter_list const&) = delete;
  parameter_list& operator=(parameter_list const&) = delete;

  std::vector<parameter_info> const& parameters() const { return parameters_; }
  std::string const& bypass_id() const { return bypass_id_; }
  bool has_bypass() const { return has_bypass_; }
  // The plug-in's text for parameter `index` at a normalised value; empty when it has none.
  std::string value_text(int index, double normalized) const;
  // The object's answer to GetCustomData for a block of `size` bytes; empty when it gives none of that size.
  std::vector<unsigned char> custom_data(AAX_CTypeID block, uint32_t size) const;

 private:
  class quiet_host;
  std::unique_ptr<quiet_host> host_;
  std::unique_ptr<AAX_IEffectParameters> object_;
  std::vector<parameter_info> parameters_;
  std::string bypass_id_;
  bool has_bypass_ = false;
};

}  // namespace aax_host
