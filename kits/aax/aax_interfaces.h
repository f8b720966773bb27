// Plug-in SDK stand-in: the interfaces between a plug-in instance's objects and the host.
//
// Per instance the host creates up to three objects through the factories the description registered: the
// effect parameters (owner of the parameters and the state), the direct-data object (timer access to the
// algorithm's private data) and the GUI. It hands them the host services below.
#pragma once

#include <cstdint>

#include "kits/aax/aax_string.h"
#include "kits/aax/aax_types.h"

struct AAX_SPlugInChunk;

// Host services for one instance (main thread side).
class AAX_IController {
 public:
  virtual ~AAX_IController() = default;
  // Posts data to a data-in port of every context of the instance; delivered before the next audio call.
  virtual AAX_Result PostPacket(AAX_CFieldIndex field, void const* payload, uint32_t size) = 0;
  virtual AAX_Result GetSampleRate(AAX_CSampleRate* rate) const = 0;
  // How many of the changes the host made on its audio thread the effect parameters have taken so far (applied,
  // or dropped for a state restored after them), counted from the instance's start. The plug-in may already play
  // a change from its own audio thread; this says which of them its parameters hold. 0 from a host without such
  // changes.
  virtual AAX_Result GetAudioChangesTaken(uint64_t* count) const {
    if (count) *count = 0;
    return AAX_ERROR_UNIMPLEMENTED;
  }
  // Whether the host holds its audio until the plug-in has taken its changes in (it renders offline): the
  // plug-in's timers then do at once the work they would otherwise spread over their calls. 0 from a host that
  // never waits.
  virtual AAX_Result GetTimersHurried(AAX_CBoolean* hurried) const {
    if (hurried) *hurried = 0;
    return AAX_ERROR_UNIMPLEMENTED;
  }
};

class AAX_ITransport {
 public:
  virtual ~AAX_ITransport() = default;
  virtual AAX_Result GetCurrentTempo(double* beats_per_minute) const = 0;
};

// The host's side of parameter automation: the effect parameters report through it.
class AAX_IAutomationDelegate {
 public:
  virtual ~AAX_IAutomationDelegate() = default;
  // A change asked for by the plug-in (editor); the host answers later with UpdateParameterNormalizedValue.
  virtual AAX_Result PostSetValueRequest(AAX_CParamID id, double normalized) = 0;
  // A value the parameter now holds; the host shows it (and tells the GUI).
  virtual AAX_Result PostCurrentValue(AAX_CParamID id, double normalized) = 0;
  virtual AAX_Result PostTouchRequest(AAX_CParamID id) = 0;
  virtual AAX_Result PostReleaseRequest(AAX_CParamID id) = 0;
};

// Timer access to the algorithm's private data and ports of one instance.
class AAX_IPrivateDataAccess {
 public:
  virtual ~AAX_IPrivateDataAccess() = default;
  virtual AAX_Result ReadPortDirect(AAX_CFieldIndex field, uint32_t offset, uint32_t size, void* out) = 0;
  virtual AAX_Result WritePortDirect(AAX_CFieldIndex field, uint32_t offset, uint32_t size, void const* in) = 0;
};

// The host view that holds an editor; host-aware controls hand their gestures to it. A result of 0 means
// the host took the gesture.
class AAX_IViewContainer {
 public:
  virtual ~AAX_IViewContainer() = default;
  virtual AAX_Result HandleParameterMouseDown(AAX_CParamID id, uint32_t modifiers) = 0;
  virtual AAX_Result HandleParameterMouseDrag(AAX_CParamID id, uint32_t modifiers) = 0;
  virtual AAX_Result HandleParameterMouseUp(AAX_CParamID id, uint32_t modifiers) = 0;
  // Asks the host to resize the editor's window; a host that cannot resize leaves it as it is.
  virtual AAX_Result SetViewSize(AAX_Point const& size) {
    (void)size;
    return AAX_ERROR_UNIMPLEMENTED;
  }
};

class AAX_IEffectParameters {
 public:
  virtual ~AAX_IEffectParameters() = default;

  // Life cycle: the host hands over its services (any may be null) and the object initialises its effect.
  virtual AAX_Result Initialize(AAX_IController* controller, AAX_ITransport* transport,
                                AAX_IAutomationDelegate* automation) = 0;
  virtual AAX_Result Uninitialize() = 0;

  virtual AAX_Result NotificationReceived(AAX_CTypeID type, void const* data, uint32_t size) = 0;

  // Parameters.
  virtual AAX_Result GetNumberOfParameters(int32_t* count) const = 0;
  virtual AAX_Result GetMasterBypassParameter(AAX_CString* id) const = 0;
  virtual AAX_Result GetParameterIDFromIndex(int32_t index, AAX_CString* id) const = 0;
  virtual AAX_Result GetParameterName(AAX_CParamID id, AAX_CString* name) const = 0;
  virtual AAX_Result GetParameterNumberOfSteps(AAX_CParamID id, int32_t* steps) const = 0;
  virtual AAX_Result GetParameterType(AAX_CParamID id, AAX_EParameterType* type) const = 0;
  virtual AAX_Result GetParameterIsAutomatable(AAX_CParamID id, AAX_CBoolean* automatable) const = 0;
  virtual AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const = 0;
  virtual AAX_Result GetParameterValueString(AAX_CParamID id, AAX_CString* text, int32_t max_length) const = 0;
  virtual AAX_Result GetParameterStringFromValue(AAX_CParamID id, double normalized, AAX_CString* text,
                                                 int32_t max_length) const = 0;
  virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const = 0;
  virtual AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) = 0;
  virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) = 0;

  // Packets: the host asks for the packets of changed parameters before it runs the algorithm.
  virtual AAX_Result GenerateCoefficients() = 0;
  virtual AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const = 0;

  // Chunks (saved state).
  virtual AAX_Result GetNumberOfChunks(int32_t* count) const = 0;
  virtual AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const = 0;
  virtual AAX_Result GetChunkSize(AAX_CTypeID id, uint32_t* size) const = 0;
  virtual AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const = 0;
  virtual AAX_Result SetChunk(AAX_CTypeID id, AAX_SPlugInChunk const* chunk) = 0;
  virtual AAX_Result CompareActiveChunk(AAX_SPlugInChunk const* chunk, AAX_CBoolean* is_equal) const = 0;

  // Host timer (main thread side).
  virtual AAX_Result TimerWakeup() = 0;

  // Custom data blocks between the plug-in's own objects.
  virtual AAX_Result GetCustomData(AAX_CTypeID block, uint32_t size, void* data, uint32_t* written) const = 0;
  virtual AAX_Result SetCustomData(AAX_CTypeID block, uint32_t size, void const* data) = 0;
};

class AAX_IEffectDirectData {
 public:
  virtual ~AAX_IEffectDirectData() = default;
  virtual AAX_Result Initialize(AAX_IController* controller, AAX_IEffectParameters* parameters) = 0;
  virtual AAX_Result Uninitialize() = 0;
  // Host timer (its own thread): access to the instance's private data for the length of the call.
  virtual AAX_Result TimerWakeup(AAX_IPrivateDataAccess* access) = 0;
};

class AAX_IEffectGUI {
 public:
  virtual ~AAX_IEffectGUI() = default;
  virtual AAX_Result Initialize(AAX_IController* controller, AAX_IEffectParameters* parameters) = 0;
  virtual AAX_Result Uninitialize() = 0;
  virtual AAX_Result SetViewContainer(AAX_IViewContainer* container) = 0;
  // Opens the editor in the host's window (native handle), or closes it when `window` is null.
  virtual AAX_Result SetWindow(void* window) = 0;
  virtual AAX_Result ParameterUpdated(AAX_CParamID id) = 0;
  // Host timer (GUI thread).
  virtual AAX_Result TimerWakeup() = 0;
};
