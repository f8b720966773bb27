/*
 * Keeps the host's controller and the effect parameters from Initialize to Uninitialize, and
 * passes timer calls on to an overridable hook once the access pointer is known to be non-null.
 */
#include "kits/aax/aax_effect_direct_data.h"

AAX_Result AAX_CEffectDirectData::Initialize(AAX_IController* controller, AAX_IEffectParameters* parameters) {
  controller_ = controller;
  parameters_ = parameters;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectDirectData::Uninitialize() {
  controller_ = nullptr;
  parameters_ = nullptr;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectDirectData::TimerWakeup(AAX_IPrivateDataAccess* access) {
  if (!access) return AAX_ERROR_NULL_OBJECT;
  return TimerWakeup_PrivateDataAccess(access);
}

AAX_Result AAX_CEffectDirectData::TimerWakeup_PrivateDataAccess(AAX_IPrivateDataAccess*) { return AAX_SUCCESS; }
