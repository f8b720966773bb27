/*
 * Answers the host's parameter queries by finding the registered parameter and copying out one
 * property, and supplies do-nothing or unimplemented defaults for state, timer and custom data.
 * Initialize wires the host services into the parameter manager and packet dispatcher, then lets
 * EffectInit register what the queries will find. A host change runs through
 * UpdateParameterNormalizedValue, which stores it and marks its packets dirty, and later through
 * GenerateCoefficients, which has the dispatcher deal with them.
 */
#include "kits/aax/aax_effect_parameters.h"

#include <cstring>

namespace {
// Copies text to out, cut to its first max_length characters; zero or a negative max_length means
// no limit. With a limit of 5, "-12.5 dB" becomes "-12.5".
void set_bounded(AAX_CString* out, AAX_CString const& text, int32_t max_length) {
  // The sign test must precede the cast, since a negative limit would turn into a huge unsigned
  // one.
  if (max_length > 0 && text.Length() > uint32_t(max_length)) out->Set(text.StdString().substr(0, max_length).c_str());
  else *out = text;
}
}  // namespace

AAX_CEffectParameters::~AAX_CEffectParameters() = default;

AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* controller, AAX_ITransport* transport,
                                             AAX_IAutomationDelegate* automation) {
  controller_ = controller;
  transport_ = transport;
  automation_ = automation;
  // The manager and the dispatcher get their services before EffectInit registers parameters and
  // packets with them.
  mParameterManager.Initialize(automation);
  mPacketDispatcher.Initialize(controller, &mParameterManager);
  // The plug-in's own result goes back to the host; on failure the pointers set above stay in
  // place until Uninitialize.
  return EffectInit();
}

AAX_Result AAX_CEffectParameters::Uninitialize() {
  // Replaces the services handed over in Initialize with null, so the host's pointers are
  // withdrawn here as well as from this object's own fields.
  mParameterManager.Initialize(nullptr);
  mPacketDispatcher.Initialize(nullptr, &mParameterManager);
  controller_ = nullptr;
  transport_ = nullptr;
  automation_ = nullptr;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::NotificationReceived(AAX_CTypeID, void const*, uint32_t) { return AAX_SUCCESS; }

AAX_Result AAX_CEffectParameters::GetNumberOfParameters(int32_t* count) const {
  if (!count) return AAX_ERROR_NULL_OBJECT;
  *count = mParameterManager.NumParameters();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetMasterBypassParameter(AAX_CString* id) const {
  if (!id) return AAX_ERROR_NULL_OBJECT;
  id->Set(mParameterManager.GetParameterByID(AAX_cDefaultMasterBypassID) ? AAX_cDefaultMasterBypassID : "");
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIDFromIndex(int32_t index, AAX_CString* id) const {
  AAX_IParameter const* p = mParameterManager.GetParameter(index);
  // The lookup is checked before the output pointer, here and in the getters below, so a call with
  // both wrong reports the invalid parameter.
  if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
  if (!id) return AAX_ERROR_NULL_OBJECT;
  id->Set(p->Identifier());
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterName(AAX_CParamID id, AAX_CString* name) const {
  AAX_IParameter const* p = mParameterManager.GetParameterByID(id);
  if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
  if (!name) return AAX_ERROR_NULL_OBJECT;
  *name = p->Name();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNumberOfSteps(AAX_CParamID id, int32_t* steps) const {
  AAX_IParameter const* p = mParameterManager.GetParameterByID(id);
  if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
  if (!steps) return AAX_ERROR_NULL_OBJECT;
  *steps = static_cast<int32_t>(p->GetNumberOfSteps());
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterType(AAX_CParamID id, AAX_EParameterType* type) const {
  AAX_IParameter const* p = mParameterManager.GetParameterByID(id);
  if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
  if (!type) return AAX_ERROR_NULL_OBJECT;
  *type = p->GetType();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIsAutomatable(AAX_CParamID id, AAX_CBoolean* automatable) const {
  AAX_IParameter const* p = mParameterManager.GetParameterByID(id);
  if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
  if (!automatable) return AAX_ERROR_NULL_OBJECT;
  *automatable = p->Automatable() ? 1 : 0;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const {
  AAX_IParameter const* p = mParameterManager.GetParameterByID(id);
  if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
  if (!value) return AAX_ERROR_NULL_OBJECT;
  *value = p->GetNormalizedDefaultValue();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterValueString(AAX_CParamID id, AAX_CString* text,
                                                          int32_t max_length) const {
  AAX_IParameter const* p = mParameterManager.GetParameterByID(id);
  if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
  if (!text) return AAX_ERROR_NULL_OBJECT;
  // Converted into a local string first, so the caller's text stays unchanged when the conversion
  // fails.
  AAX_CString s;
  if (!p->GetValueString(&s)) return AAX_ERROR_INVALID_STRING_CONVERSION;
  set_bounded(text, s, max_length);
  return AAX_SUCCESS;
}

// Formats the value passed in, not the one the parameter holds, and leaves the parameter as it is.
AAX_Result AAX_CEffectParameters::GetParameterStringFromValue(AAX_CParamID id, double normalized, AAX_CString* text,
                                                              int32_t max_length) const {
  AAX_IParameter const* p = mParameterManager.GetParameterByID(id);
  if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
  if (!text) return AAX_ERROR_NULL_OBJECT;
  AAX_CString s;
  if (!p->GetNormalizedValueString(normalized, &s)) return AAX_ERROR_INVALID_STRING_CONVERSION;
  set_bounded(text, s, max_length);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(AAX_CParamID id, double* value) const {
  AAX_IParameter const* p = mParameterManager.GetParameterByID(id);
  if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
  if (!value) return AAX_ERROR_NULL_OBJECT;
  *value = p->GetNormalizedValue();
  return AAX_SUCCESS;
}

// No packet is marked dirty here; that happens when the change comes back through
// UpdateParameterNormalizedValue.
AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_CParamID id, double value) {
  AAX_IParameter* p = mParameterManager.GetParameterByID(id);
  if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
  p->SetNormalizedValue(value);
  return AAX_SUCCESS;
}

// The update's source is ignored, so changes of every origin take the same path.
AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource) {
  AAX_IParameter* p = mParameterManager.GetParameterByID(id);
  if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
  p->UpdateNormalizedValue(value);
  // Marked after the new value is stored, so a later dispatch finds packets and parameter in step.
  mPacketDispatcher.SetDirty(id);
  // Posts the value read back from the parameter, not the argument, so the host is told what is
  // really held. Without an automation delegate the update still counts as a success.
  if (automation_) automation_->PostCurrentValue(id, p->GetNormalizedValue());
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GenerateCoefficients() { return mPacketDispatcher.Dispatch(); }

AAX_Result AAX_CEffectParameters::ResetFieldData(AAX_CFieldIndex, void* data, uint32_t size) const {
  // A null pointer or zero size is skipped and still succeeds; memset must not be given a null
  // pointer.
  if (data && size > 0) std::memset(data, 0, size);
  return AAX_SUCCESS;
}

// Must agree with GetChunkIDFromIndex, which accepts index 0 alone.
AAX_Result AAX_CEffectParameters::GetNumberOfChunks(int32_t* count) const {
  if (!count) return AAX_ERROR_NULL_OBJECT;
  *count = 1;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const {
  if (!id) return AAX_ERROR_NULL_OBJECT;
  if (index != 0) return AAX_ERROR_INVALID_CHUNK_ID;
  *id = AAX_cDefaultChunkID;
  return AAX_SUCCESS;
}

// The base announces one chunk but cannot size, write or read it, so a plug-in that saves state
// has to override these three together.
AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID, uint32_t*) const { return AAX_ERROR_UNIMPLEMENTED; }
AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID, AAX_SPlugInChunk*) const { return AAX_ERROR_UNIMPLEMENTED; }
AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID, AAX_SPlugInChunk const*) { return AAX_ERROR_UNIMPLEMENTED; }
AAX_Result AAX_CEffectParameters::CompareActiveChunk(AAX_SPlugInChunk const*, AAX_CBoolean* is_equal) const {
  // Reports a difference for whatever chunk is passed, as the base has no state to compare it
  // with.
  if (is_equal) *is_equal = 0;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::TimerWakeup() { return AAX_SUCCESS; }

AAX_Result AAX_CEffectParameters::GetCustomData(AAX_CTypeID, uint32_t, void*, uint32_t* written) const {
  // Zero bytes written tells the caller that no block was supplied, although the call succeeds.
  if (written) *written = 0;
  return AAX_SUCCESS;
}

// Succeeds without reading the data, so the result does not show that a block was taken.
AAX_Result AAX_CEffectParameters::SetCustomData(AAX_CTypeID, uint32_t, void const*) { return AAX_SUCCESS; }
