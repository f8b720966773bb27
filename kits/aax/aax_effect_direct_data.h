// Plug-in SDK stand-in: the base class of a plug-in's direct-data object, which the host calls on a timer
// of its own with access to the algorithm's private data.
#pragma once

#include "kits/aax/aax_interfaces.h"

class AAX_CEffectDirectData : public AAX_IEffectDirectData {
 public:
  AAX_CEffectDirectData() = default;
  ~AAX_CEffectDirectData() override = default;
  AAX_CEffectDirectData(AAX_CEffectDirectData const&) = delete;
  AAX_CEffectDirectData& operator=(AAX_CEffectDirectData const&) = delete;

  AAX_Result Initialize(AAX_IController* controller, AAX_IEffectParameters* parameters) override;
  AAX_Result Uninitialize() override;
  AAX_Result TimerWakeup(AAX_IPrivateDataAccess* access) override;

 protected:
  // The plug-in's timer work; `access` is valid for the length of the call.
  virtual AAX_Result TimerWakeup_PrivateDataAccess(AAX_IPrivateDataAccess* access);

  AAX_IController* Controller() const { return controller_; }
  AAX_IEffectParameters* EffectParameters() const { return parameters_; }

 private:
  AAX_IController* controller_ = nullptr;        // the host's, while initialised
  AAX_IEffectParameters* parameters_ = nullptr;  // the instance's effect parameters, while initialised
};
