// What a plug-in declared in GetEffectDescriptions, recorded the way a host keeps it.
//
// `recorded_collection` implements the description interfaces: every descriptor and property map it hands
// out stays owned by it, `AddComponent` snapshots the component as it stands, and `check` tells whether the
// result is something a host can instantiate.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kits/aax/aax_description.h"

namespace aax_host {

enum class field_kind { audio_in, audio_out, buffer_length, sample_rate, meters, data_in_port, private_data, midi_node };

struct field_declaration {
  AAX_CFieldIndex index = -1;
  field_kind kind = field_kind::data_in_port;
  uint32_t size = 0;                     // bytes of a data port or private block
  int32_t option = 0;                    // port type, private-data options, MIDI channel mask or node type
  std::string name;                      // MIDI node name
  std::vector<AAX_CTypeID> meter_ids;    // meters, in tap order
  bool operator==(field_declaration const&) const = default;
};

class recorded_property_map : public AAX_IPropertyMap {
 public:
  AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) override;
  bool GetProperty(AAX_EProperty property, AAX_CPropertyValue* value) const override;
  std::map<int32_t, AAX_CPropertyValue> const& properties() const { return properties_; }

 private:
  std::map<int32_t, AAX_CPropertyValue> properties_;  // property id -> value
};

// One registered processing procedure with the properties it was registered with (copied at registration).
struct process_procedure {
  AAX_CAlgorithmProcs procs;
  std::map<int32_t, AAX_CPropertyValue> properties;
  AAX_CPropertyValue property(AAX_EProperty p, AAX_CPropertyValue fallback = -1) const;
};

struct component_description {
  std::vector<field_declaration> fields;       // declaration order
  std::vector<process_procedure> procedures;   // registration order
  std::vector<AAX_CFieldIndex> conflicts;      // fields declared again differently
  field_declaration const* field(field_kind kind) const;  // the first of a kind, or null
  uint32_t context_slots() const;              // highest declared index + 1
};

class recorded_component_descriptor : public AAX_IComponentDescriptor {
 public:
  explicit recorded_component_descriptor(class recorded_collection& owner) : owner_(owner) {}
  AAX_Result Clear() override;
  AAX_Result AddAudioIn(AAX_CFieldIndex field) override;
  AAX_Result AddAudioOut(AAX_CFieldIndex field) override;
  AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) override;
  AAX_Result AddSampleRate(AAX_CFieldIndex field) override;
  AAX_Result AddMeters(AAX_CFieldIndex field, AAX_CTypeID const* meter_ids, uint32_t meter_count) override;
  AAX_Result AddDataInPort(AAX_CFieldIndex field, uint32_t size, AAX_EDataInPortType type) override;
  AAX_Result AddPrivateData(AAX_CFieldIndex field, int32_t size, int32_t options) override;
  AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, char const* name,
                         uint32_t channel_mask) override;
  AAX_IPropertyMap* NewPropertyMap() override;
  AAX_Result AddProcessProc(AAX_CAlgorithmProcs const& procs, AAX_IPropertyMap* properties,
                            AAX_CBackgroundProc background, AAX_CSelector* out_proc_id) override;

  // The component as declared so far, with each procedure's properties as its map now holds them.
  component_description snapshot() const;

 private:
  AAX_Result add(field_declaration f);
  recorded_collection& owner_;
  component_description current_;                           // declared since the last Clear
  std::vector<recorded_property_map const*> pending_maps_;  // map of each procedure in current_
};

struct meter_description {
  AAX_CTypeID id = 0;
  std::string name;
  std::map<int32_t, AAX_CPropertyValue> properties;
};

struct effect_description {
  std::string effect_id;                        // set by AddEffect
  std::vector<std::string> names;
  uint32_t category = 0;
  std::vector<component_description> components;
  std::map<int32_t, AAX_CProcPtr> factories;    // proc-ptr id -> factory
  std::vector<meter_description> meters;

  AAX_CProcPtr const* factory(AAX_EProcPtrID id) const;
};

class recorded_effect_descriptor : public AAX_IEffectDescriptor {
 public:
  explicit recorded_effect_descriptor(recorded_collection& owner) : owner_(owner) {}
  AAX_IComponentDescriptor* NewComponentDescriptor() override;
  AAX_Result AddComponent(AAX_IComponentDescriptor* component) override;
  AAX_Result AddName(char const* name) override;
  AAX_Result AddCategory(uint32_t category) override;
  AAX_Result AddProcPtr(AAX_CProcPtr factory, AAX_EProcPtrID id) override;
  AAX_IPropertyMap* NewPropertyMap() override;
  AAX_Result AddMeterDescription(AAX_CTypeID meter_id, char const* name, AAX_IPropertyMap* properties) override;

  effect_description const& description() const { return description_; }

 private:
  recorded_collection& owner_;
  effect_description description_;
};

class recorded_collection : public AAX_ICollection {
 public:
  // Described for an instance at `rate`, or for any rate (0).
  explicit recorded_collection(AAX_CSampleRate rate = 0) : rate_(rate) {}
  recorded_collection(recorded_collection const&) = delete;
  recorded_collection& operator=(recorded_collection const&) = delete;

  AAX_IEffectDescriptor* NewDescriptor() override;
  AAX_Result AddEffect(char const* effect_id, AAX_IEffectDescriptor* descriptor) override;
  AAX_Result SetManufacturerName(char const* name) override;
  AAX_Result AddPackageName(char const* name) override;
  AAX_Result SetPackageVersion(uint32_t version) override;
  AAX_Result GetSampleRate(AAX_CSampleRate* rate) const override;

  std::string const& manufacturer() const { return manufacturer_; }
  std::vector<std::string> const& package_names() const { return package_names_; }
  uint32_t package_version() const { return package_version_; }
  std::vector<effect_description> const& effects() const { return effects_; }

  // Problems that keep a host from instantiating the effects, one line each; empty when there are none.
  std::vector<std::string> check() const;

  // For the descriptors: maps handed out stay here; a map pointer given back must be one of them.
  recorded_property_map* new_property_map();
  recorded_property_map const* known_map(AAX_IPropertyMap const* map) const;

 private:
  std::vector<std::unique_ptr<recorded_effect_descriptor>> descriptors_;
  std::vector<std::unique_ptr<recorded_component_descriptor>> components_;
  std::vector<std::unique_ptr<recorded_property_map>> maps_;
  std::vector<effect_description> effects_;   // added effects, in order
  std::string manufacturer_;
  std::vector<std::string> package_names_;
  uint32_t package_version_ = 0;
  AAX_CSampleRate rate_ = 0;                  // of the instance described for; 0: any

  friend class recorded_effect_descriptor;
};

// Runs a plug-in's description entry against a new collection, for an instance at `rate` or for any rate (0).
struct description_result {
  std::unique_ptr<recorded_collection> collection;
  AAX_Result result = AAX_SUCCESS;  // what the entry returned
};
description_result describe(AAX_Result (*entry)(AAX_ICollection*), AAX_CSampleRate rate = 0);

}  // namespace aax_host
