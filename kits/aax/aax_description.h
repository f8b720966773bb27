// Plug-in SDK stand-in: the interfaces through which a plug-in describes itself to the host.
//
// The host hands `GetEffectDescriptions` a collection; the plug-in asks it for effect descriptors, fills them
// (names, category, components with their algorithm context fields and procedures, object factories, meters)
// and adds them back. Descriptors and property maps handed out stay owned by the host. `AddComponent` takes a
// snapshot of the component descriptor as it stands, so one descriptor can be reused for several components.
#pragma once

#include <cstdint>
#include <type_traits>

#include "kits/aax/aax_interfaces.h"
#include "kits/aax/aax_types.h"

// An algorithm's processing procedure: called with a run of instance-context pointers.
using AAX_CProcessProc = void (*)(void* const instances_begin[], void const* instances_end);
// An algorithm's instance init procedure; the result is the plug-in's own (0 = success).
using AAX_CInstanceInitProc = int32_t (*)(void const* instance, AAX_EComponentInstanceInitAction action);
using AAX_CBackgroundProc = int32_t (*)();

// A processing/init pair together with the size of the plug-in's context record, built from the plug-in's
// own typed procedures so that the host calls them through their exact types.
struct AAX_CAlgorithmProcs {
  void (*raw_process)() = nullptr;  // the plug-in's process procedure, type-erased
  void (*raw_init)() = nullptr;     // the plug-in's init procedure, type-erased (may be null)
  void (*call_process)(void (*)(), void* const*, void const*) = nullptr;
  int32_t (*call_init)(void (*)(), void const*, AAX_EComponentInstanceInitAction) = nullptr;
  uint32_t context_size = 0;  // bytes of the plug-in's context record: one pointer per field

  void Process(void* const* begin, void const* end) const { call_process(raw_process, begin, end); }
  int32_t Init(void const* instance, AAX_EComponentInstanceInitAction action) const {
    return call_init ? call_init(raw_init, instance, action) : 0;
  }
};

template <class Context>
AAX_CAlgorithmProcs AAX_MakeAlgorithmProcs(void (*process)(Context* const[], void const*),
                                           int32_t (*init)(Context const*, AAX_EComponentInstanceInitAction)) {
  using process_t = void (*)(Context* const[], void const*);
  using init_t = int32_t (*)(Context const*, AAX_EComponentInstanceInitAction);
  AAX_CAlgorithmProcs procs;
  procs.raw_process = reinterpret_cast<void (*)()>(process);
  procs.call_process = [](void (*raw)(), void* const* begin, void const* end) {
    reinterpret_cast<process_t>(raw)(reinterpret_cast<Context* const*>(begin), end);
  };
  if (init) {
    procs.raw_init = reinterpret_cast<void (*)()>(init);
    procs.call_init = [](void (*raw)(), void const* instance, AAX_EComponentInstanceInitAction action) {
      return reinterpret_cast<init_t>(raw)(static_cast<Context const*>(instance), action);
    };
  }
  procs.context_size = sizeof(Context);
  return procs;
}

// An object factory (`Create`) of any of the three kinds, kept with its exact type.
struct AAX_CProcPtr {
  enum class kind { none, parameters, gui, direct_data };
  kind object_kind = kind::none;
  void (*raw)() = nullptr;
  AAX_IEffectParameters* (*make_parameters)(void (*)()) = nullptr;
  AAX_IEffectGUI* (*make_gui)(void (*)()) = nullptr;
  AAX_IEffectDirectData* (*make_direct_data)(void (*)()) = nullptr;

  AAX_CProcPtr() = default;
  // T is (derived from) one of the three object interfaces; the interfaces must be complete here.
  template <class T>
  AAX_CProcPtr(T* (*factory)());  // NOLINT: implicit, so that `AddProcPtr(&X::Create, id)` reads as usual
};

class AAX_IPropertyMap {
 public:
  virtual ~AAX_IPropertyMap() = default;
  // Sets a property; may throw std::exception when the host cannot record it.
  virtual AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) = 0;
  // False when the property is not set.
  virtual bool GetProperty(AAX_EProperty property, AAX_CPropertyValue* value) const = 0;
};

class AAX_IComponentDescriptor {
 public:
  virtual ~AAX_IComponentDescriptor() = default;
  virtual AAX_Result Clear() = 0;
  virtual AAX_Result AddAudioIn(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddAudioOut(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddSampleRate(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddMeters(AAX_CFieldIndex field, AAX_CTypeID const* meter_ids, uint32_t meter_count) = 0;
  virtual AAX_Result AddDataInPort(AAX_CFieldIndex field, uint32_t size, AAX_EDataInPortType type) = 0;
  virtual AAX_Result AddPrivateData(AAX_CFieldIndex field, int32_t size, int32_t options) = 0;
  virtual AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, char const* name,
                                 uint32_t channel_mask) = 0;
  // A new property map owned by the host, or null.
  virtual AAX_IPropertyMap* NewPropertyMap() = 0;
  virtual AAX_Result AddProcessProc(AAX_CAlgorithmProcs const& procs, AAX_IPropertyMap* properties,
                                    AAX_CBackgroundProc background, AAX_CSelector* out_proc_id) = 0;

  // Registers a native processing procedure with its init procedure, both taking the plug-in's context type.
  template <class Context>
  AAX_Result AddProcessProc_Native(void (*process)(Context* const[], void const*), AAX_IPropertyMap* properties,
                                   int32_t (*init)(Context const*, AAX_EComponentInstanceInitAction),
                                   AAX_CBackgroundProc background = nullptr, AAX_CSelector* out_proc_id = nullptr) {
    return AddProcessProc(AAX_MakeAlgorithmProcs(process, init), properties, background, out_proc_id);
  }
};

class AAX_IEffectDescriptor {
 public:
  virtual ~AAX_IEffectDescriptor() = default;
  // A new component descriptor owned by the host, or null.
  virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
  virtual AAX_Result AddComponent(AAX_IComponentDescriptor* component) = 0;
  virtual AAX_Result AddName(char const* name) = 0;
  virtual AAX_Result AddCategory(uint32_t category) = 0;
  virtual AAX_Result AddProcPtr(AAX_CProcPtr factory, AAX_EProcPtrID id) = 0;
  virtual AAX_IPropertyMap* NewPropertyMap() = 0;
  virtual AAX_Result AddMeterDescription(AAX_CTypeID meter_id, char const* name, AAX_IPropertyMap* properties) = 0;
};

class AAX_ICollection {
 public:
  virtual ~AAX_ICollection() = default;
  // A new effect descriptor owned by the host, or null.
  virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
  virtual AAX_Result AddEffect(char const* effect_id, AAX_IEffectDescriptor* descriptor) = 0;
  virtual AAX_Result SetManufacturerName(char const* name) = 0;
  virtual AAX_Result AddPackageName(char const* name) = 0;
  virtual AAX_Result SetPackageVersion(uint32_t version) = 0;
  // The host rate of the instance the host describes the effects for, or 0 when the description is to hold at
  // any rate (a host's scan).
  virtual AAX_Result GetSampleRate(AAX_CSampleRate* rate) const = 0;
};

// The plug-in's entry point, defined by the plug-in: describes every effect it offers.
AAX_Result GetEffectDescriptions(AAX_ICollection* collection);

template <class T>
AAX_CProcPtr::AAX_CProcPtr(T* (*factory)()) : raw(reinterpret_cast<void (*)()>(factory)) {
  if constexpr (std::is_base_of_v<AAX_IEffectParameters, T>) {
    object_kind = kind::parameters;
    make_parameters = [](void (*f)()) -> AAX_IEffectParameters* { return reinterpret_cast<T* (*)()>(f)(); };
  } else if constexpr (std::is_base_of_v<AAX_IEffectGUI, T>) {
    object_kind = kind::gui;
    make_gui = [](void (*f)()) -> AAX_IEffectGUI* { return reinterpret_cast<T* (*)()>(f)(); };
  } else {
    static_assert(std::is_base_of_v<AAX_IEffectDirectData, T>, "a factory makes one of the three objects");
    object_kind = kind::direct_data;
    make_direct_data = [](void (*f)()) -> AAX_IEffectDirectData* { return reinterpret_cast<T* (*)()>(f)(); };
  }
}
