#include "kits/aax/host_core/parameter_list.h"

#include <stdexcept>

namespace aax_host {

// Accepts every post and request but acts on none, so a value request is never answered with an
// update. Only the sample rate is real information.
class parameter_list::quiet_host : public AAX_IController, public AAX_IAutomationDelegate {
 public:
  explicit quiet_host(float rate) : rate_(rate) {}
  AAX_Result PostPacket(AAX_CFieldIndex, void const*, uint32_t) override { return AAX_SUCCESS; }
  AAX_Result GetSampleRate(AAX_CSampleRate* rate) const override {
    if (!rate) return AAX_ERROR_NULL_OBJECT;
    *rate = rate_;
    return AAX_SUCCESS;
  }
  AAX_Result PostSetValueRequest(AAX_CParamID, double) override { return AAX_SUCCESS; }
  AAX_Result PostCurrentValue(AAX_CParamID, double) override { return AAX_SUCCESS; }
  AAX_Result PostTouchRequest(AAX_CParamID) override { return AAX_SUCCESS; }
  AAX_Result PostReleaseRequest(AAX_CParamID) override { return AAX_SUCCESS; }

 private:
  float rate_;
};

void read_registered_parameters(AAX_IEffectParameters const& p, std::vector<parameter_info>& parameters,
                                std::string& bypass_id, bool& has_bypass) {
  parameters.clear();
  int32_t count = 0;
  p.GetNumberOfParameters(&count);
  for (int32_t i = 0; i < count; ++i) {
    AAX_CString id, name;
    // An index without an id is skipped, so positions in the list can differ from the effect's own
    // indices.
    if (p.GetParameterIDFromIndex(i, &id) != AAX_SUCCESS) continue;
    parameter_info info;
    info.id = id.StdString();
    p.GetParameterName(id.Get(), &name);
    info.name = name.StdString();
    p.GetParameterNumberOfSteps(id.Get(), &info.steps);
    p.GetParameterDefaultNormalizedValue(id.Get(), &info.default_value);
    p.GetParameterType(id.Get(), &info.type);
    AAX_CBoolean automatable = 0;
    p.GetParameterIsAutomatable(id.Get(), &automatable);
    info.automatable = automatable != 0;
    parameters.push_back(std::move(info));
  }
  AAX_CString bypass;
  has_bypass = false;
  bypass_id.clear();
  if (p.GetMasterBypassParameter(&bypass) == AAX_SUCCESS) {
    bypass_id = bypass.StdString();
    // The bypass counts only if its id is among the parameters just listed; bypass_id keeps the
    // reported id either way.
    for (parameter_info const& info : parameters) has_bypass |= info.id == bypass_id;
  }
}

parameter_list::parameter_list(effect_description const& effect, float sample_rate)
    : host_(std::make_unique<quiet_host>(sample_rate)) {
  AAX_CProcPtr const* make = effect.factory(AAX_eProcPtrID_Create_EffectParameters);
  if (!make || !make->make_parameters) throw std::runtime_error("the effect registered no effect-parameters factory");
  object_.reset(make->make_parameters(make->raw));
  if (!object_) throw std::runtime_error("the effect-parameters factory made no object");
  AAX_Result const r = object_->Initialize(host_.get(), nullptr, host_.get());
  if (r != AAX_SUCCESS) {
    // The destructor does not run when a constructor throws, so a failed initialisation has to be
    // undone here.
    object_->Uninitialize();
    throw std::runtime_error("the effect parameters failed to initialise (" + std::to_string(r) + ")");
  }
  read_registered_parameters(*object_, parameters_, bypass_id_, has_bypass_);
}

parameter_list::~parameter_list() {
  // Members are destroyed after this body, so the host passed to Initialize still exists during
  // the call.
  if (object_) object_->Uninitialize();
}

std::string parameter_list::value_text(int index, double normalized) const {
  // The sign is tested first because a negative index would become a huge value in the cast.
  if (index < 0 || std::size_t(index) >= parameters_.size()) return {};
  AAX_CString text;
  if (object_->GetParameterStringFromValue(parameters_[std::size_t(index)].id.c_str(), normalized, &text, 64) !=
      AAX_SUCCESS)
    return {};
  return text.StdString();
}

std::vector<unsigned char> parameter_list::custom_data(AAX_CTypeID block, uint32_t size) const {
  std::vector<unsigned char> data(size);
  uint32_t reported = 0;
  // The block must fill the requested size exactly: asking for 16 bytes and getting 12 reported
  // returns an empty vector, as a failure does.
  if (object_->GetCustomData(block, size, data.data(), &reported) != AAX_SUCCESS || reported != size) return {};
  return data;
}

}  // namespace aax_host
