// Plug-in SDK stand-in: the base class of a plug-in's effect-parameters object.
//
// Holds the host services (controller, transport, automation), the parameter manager and the packet
// dispatcher, and answers the host's parameter calls from the registered parameters. A plug-in derives from
// it, registers its parameters and packets in EffectInit (run once by Initialize) and overrides what it
// serves itself: chunks, custom data, notifications, timer. The base reports one chunk, "elck", and serves
// no chunk or custom data of its own.
#pragma once

#include <cstdint>

#include "kits/aax/aax_chunk.h"
#include "kits/aax/aax_interfaces.h"
#include "kits/aax/aax_packet.h"
#include "kits/aax/aax_parameter.h"

constexpr char const* AAX_cDefaultMasterBypassID = "MasterBypassID";
constexpr AAX_CTypeID AAX_cDefaultChunkID = AAX_FourCC("elck");

class AAX_CEffectParameters : public AAX_IEffectParameters {
 public:
  AAX_CEffectParameters() = default;
  ~AAX_CEffectParameters() override;
  AAX_CEffectParameters(AAX_CEffectParameters const&) = delete;
  AAX_CEffectParameters& operator=(AAX_CEffectParameters const&) = delete;

  AAX_Result Initialize(AAX_IController* controller, AAX_ITransport* transport,
                        AAX_IAutomationDelegate* automation) override;
  AAX_Result Uninitialize() override;

  AAX_Result NotificationReceived(AAX_CTypeID type, void const* data, uint32_t size) override;

  AAX_Result GetNumberOfParameters(int32_t* count) const override;
  // "MasterBypassID" when a parameter of that identifier is registered, else the empty identifier.
  AAX_Result GetMasterBypassParameter(AAX_CString* id) const override;
  AAX_Result GetParameterIDFromIndex(int32_t index, AAX_CString* id) const override;
  AAX_Result GetParameterName(AAX_CParamID id, AAX_CString* name) const override;
  AAX_Result GetParameterNumberOfSteps(AAX_CParamID id, int32_t* steps) const override;
  AAX_Result GetParameterType(AAX_CParamID id, AAX_EParameterType* type) const override;
  AAX_Result GetParameterIsAutomatable(AAX_CParamID id, AAX_CBoolean* automatable) const override;
  AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const override;
  AAX_Result GetParameterValueString(AAX_CParamID id, AAX_CString* text, int32_t max_length) const override;
  AAX_Result GetParameterStringFromValue(AAX_CParamID id, double normalized, AAX_CString* text,
                                         int32_t max_length) const override;
  AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const override;
  // The plug-in's change: the parameter forwards it to the host, which echoes it as an update.
  AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) override;
  // The host's change: stored in the parameter, its packets marked dirty, the host told the new value.
  AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) override;

  AAX_Result GenerateCoefficients() override;
  // Zeroes the field's data.
  AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const override;

  AAX_Result GetNumberOfChunks(int32_t* count) const override;
  AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const override;
  AAX_Result GetChunkSize(AAX_CTypeID id, uint32_t* size) const override;
  AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const override;
  AAX_Result SetChunk(AAX_CTypeID id, AAX_SPlugInChunk const* chunk) override;
  AAX_Result CompareActiveChunk(AAX_SPlugInChunk const* chunk, AAX_CBoolean* is_equal) const override;

  AAX_Result TimerWakeup() override;

  AAX_Result GetCustomData(AAX_CTypeID block, uint32_t size, void* data, uint32_t* written) const override;
  AAX_Result SetCustomData(AAX_CTypeID block, uint32_t size, void const* data) override;

 protected:
  // Runs once from Initialize, after the host services are in place.
  virtual AAX_Result EffectInit() { return AAX_SUCCESS; }

  AAX_IController* Controller() const { return controller_; }
  AAX_ITransport* Transport() const { return transport_; }
  AAX_IAutomationDelegate* AutomationDelegate() const { return automation_; }

  AAX_CParameterManager mParameterManager;    // the registered parameters
  AAX_CPacketDispatcher mPacketDispatcher;    // their packets

 private:
  AAX_IController* controller_ = nullptr;        // the host's, between Initialize and Uninitialize
  AAX_ITransport* transport_ = nullptr;          // likewise; null when the host has no transport
  AAX_IAutomationDelegate* automation_ = nullptr;  // likewise
};
