/*
 * Gives a plug-in's describe entry point something to talk to and keeps what it declares as plain
 * data. `describe` builds a collection and runs the entry on it; the entry asks the collection and
 * its descriptors for property maps, component descriptors and effect descriptors, fills them, and
 * hands them back through AddComponent and AddEffect. Those two calls copy what has been declared
 * so far, so a descriptor has to be filled before it is added. Objects handed out as raw pointers
 * stay owned by the collection. Refusals come back as result codes, while `check` looks at the
 * finished record as a whole and lists contradictions and gaps in words.
 */
#include "kits/aax/host_core/recorded_description.h"

#include <algorithm>
#include <utility>

namespace aax_host {

// A property added twice keeps the later value.
AAX_Result recorded_property_map::AddProperty(AAX_EProperty property, AAX_CPropertyValue value) {
  properties_[property] = value;
  return AAX_SUCCESS;
}

// A null `value` turns this into a plain presence test; when the property is missing, `*value` is
// left as it was.
bool recorded_property_map::GetProperty(AAX_EProperty property, AAX_CPropertyValue* value) const {
  auto const found = properties_.find(property);
  if (found == properties_.end()) return false;
  if (value) *value = found->second;
  return true;
}

AAX_CPropertyValue process_procedure::property(AAX_EProperty p, AAX_CPropertyValue fallback) const {
  auto const found = properties.find(p);
  return found == properties.end() ? fallback : found->second;
}

// Returns the first declared field of the kind, or null. The pointer reaches into `fields`, so it
// lasts only while that vector is unchanged.
field_declaration const* component_description::field(field_kind kind) const {
  for (field_declaration const& f : fields)
    if (f.kind == kind) return &f;
  return nullptr;
}

// Counts slots by the highest index, not by the number of fields, because the context is addressed
// by field index and gaps still take a pointer. Fields 0, 1 and 4 give 5 slots; no fields give -1
// + 1 = 0.
uint32_t component_description::context_slots() const {
  AAX_CFieldIndex highest = -1;
  for (field_declaration const& f : fields) highest = std::max(highest, f.index);
  return static_cast<uint32_t>(highest + 1);
}

AAX_Result recorded_component_descriptor::Clear() {
  current_ = component_description{};
  // Must be emptied together with the procedures: `snapshot` pairs the two lists by position.
  pending_maps_.clear();
  return AAX_SUCCESS;
}

// Every field declaration ends here. Declaring field 3 with 16 bytes twice keeps one entry and
// succeeds; declaring it again with 32 bytes keeps the first entry, notes the conflict and returns
// AAX_ERROR_DUPLICATE.
AAX_Result recorded_component_descriptor::add(field_declaration f) {
  if (f.index < 0) return AAX_ERROR_INVALID_FIELD_INDEX;
  // A descriptor reused for several components declares its fields again: the same declaration is kept once.
  for (field_declaration const& d : current_.fields) {
    if (d.index != f.index) continue;
    if (d == f) return AAX_SUCCESS;
    // Remembered as well as returned, so that `check` can report the conflict even if the plug-in
    // ignores the result code.
    current_.conflicts.push_back(f.index);
    return AAX_ERROR_DUPLICATE;
  }
  current_.fields.push_back(std::move(f));
  return AAX_SUCCESS;
}

AAX_Result recorded_component_descriptor::AddAudioIn(AAX_CFieldIndex field) {
  return add({field, field_kind::audio_in, 0, 0, {}, {}});
}
AAX_Result recorded_component_descriptor::AddAudioOut(AAX_CFieldIndex field) {
  return add({field, field_kind::audio_out, 0, 0, {}, {}});
}
AAX_Result recorded_component_descriptor::AddAudioBufferLength(AAX_CFieldIndex field) {
  return add({field, field_kind::buffer_length, sizeof(int32_t), 0, {}, {}});
}
AAX_Result recorded_component_descriptor::AddSampleRate(AAX_CFieldIndex field) {
  return add({field, field_kind::sample_rate, sizeof(AAX_CSampleRate), 0, {}, {}});
}

// The size is one float per meter, so two ids give 8 bytes. The ids are copied, and the caller's
// array need not outlive the call.
AAX_Result recorded_component_descriptor::AddMeters(AAX_CFieldIndex field, AAX_CTypeID const* meter_ids,
                                                    uint32_t meter_count) {
  if (!meter_ids || meter_count == 0) return AAX_ERROR_INVALID_ARGUMENT;
  return add({field, field_kind::meters, uint32_t(meter_count * sizeof(float)), 0, {},
              std::vector<AAX_CTypeID>(meter_ids, meter_ids + meter_count)});
}

AAX_Result recorded_component_descriptor::AddDataInPort(AAX_CFieldIndex field, uint32_t size,
                                                        AAX_EDataInPortType type) {
  if (size == 0) return AAX_ERROR_INVALID_ARGUMENT;
  return add({field, field_kind::data_in_port, size, type, {}, {}});
}

AAX_Result recorded_component_descriptor::AddPrivateData(AAX_CFieldIndex field, int32_t size, int32_t options) {
  // Tested while still signed: cast to uint32_t first, a size of -1 would pass as 4294967295
  // bytes.
  if (size <= 0) return AAX_ERROR_INVALID_ARGUMENT;
  return add({field, field_kind::private_data, uint32_t(size), options, {}, {}});
}

AAX_Result recorded_component_descriptor::AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type,
                                                      char const* name, uint32_t channel_mask) {
  field_declaration f{field, field_kind::midi_node, 0, int32_t(type), name ? name : "", {}};
  // The id list is free for this use because `check_component` looks up ids only in a field of
  // kind `meters`, so the mask is never taken for a meter without a description.
  f.meter_ids.push_back(channel_mask);  // kept beside the node type
  return add(std::move(f));
}

AAX_IPropertyMap* recorded_component_descriptor::NewPropertyMap() { return owner_.new_property_map(); }

// Both refusals come before either list grows, which keeps `procedures` and `pending_maps_` the
// same length. A null property map is refused too, since `known_map` finds no match for it. The
// background procedure is not recorded.
AAX_Result recorded_component_descriptor::AddProcessProc(AAX_CAlgorithmProcs const& procs,
                                                         AAX_IPropertyMap* properties, AAX_CBackgroundProc,
                                                         AAX_CSelector* out_proc_id) {
  if (!procs.raw_process || !procs.call_process) return AAX_ERROR_NULL_OBJECT;
  recorded_property_map const* map = owner_.known_map(properties);
  if (!map) return AAX_ERROR_NULL_OBJECT;
  // The map is read when the component is added: properties set after registration still count.
  current_.procedures.push_back({procs, {}});
  // A borrowed pointer: the collection owns the map and must outlive this descriptor's use of it.
  pending_maps_.push_back(map);
  // The id is the procedure's position within this component, 0 for the first, and starts again at
  // 0 after Clear.
  if (out_proc_id) *out_proc_id = static_cast<AAX_CSelector>(current_.procedures.size() - 1);
  return AAX_SUCCESS;
}

// Copies the declarations and fills each procedure's properties from its map as it stands now. The
// descriptor itself is unchanged, so it can be altered and added again without touching earlier
// snapshots.
component_description recorded_component_descriptor::snapshot() const {
  component_description c = current_;
  for (std::size_t i = 0; i < c.procedures.size(); ++i) c.procedures[i].properties = pending_maps_[i]->properties();
  return c;
}

AAX_CProcPtr const* effect_description::factory(AAX_EProcPtrID id) const {
  auto const found = factories.find(id);
  return found == factories.end() ? nullptr : &found->second;
}

// The collection keeps the descriptor, not the effect; the caller gets a pointer it must not
// delete.
AAX_IComponentDescriptor* recorded_effect_descriptor::NewComponentDescriptor() {
  owner_.components_.push_back(std::make_unique<recorded_component_descriptor>(owner_));
  return owner_.components_.back().get();
}

AAX_Result recorded_effect_descriptor::AddComponent(AAX_IComponentDescriptor* component) {
  // A null pointer and a descriptor of another class both give null here, and so the same error.
  auto* recorded = dynamic_cast<recorded_component_descriptor*>(component);
  if (!recorded) return AAX_ERROR_NULL_OBJECT;
  description_.components.push_back(recorded->snapshot());
  return AAX_SUCCESS;
}

AAX_Result recorded_effect_descriptor::AddName(char const* name) {
  if (!name || !*name) return AAX_ERROR_INVALID_ARGUMENT;
  description_.names.emplace_back(name);
  return AAX_SUCCESS;
}

AAX_Result recorded_effect_descriptor::AddCategory(uint32_t category) {
  // Categories accumulate as bits: 1 followed by 4 leaves 5.
  description_.category |= category;
  return AAX_SUCCESS;
}

AAX_Result recorded_effect_descriptor::AddProcPtr(AAX_CProcPtr factory, AAX_EProcPtrID id) {
  if (!factory.raw) return AAX_ERROR_NULL_OBJECT;
  // A second factory for the same id replaces the first. Whether it makes the right kind of object
  // is left to `check`.
  description_.factories[id] = factory;
  return AAX_SUCCESS;
}

AAX_IPropertyMap* recorded_effect_descriptor::NewPropertyMap() { return owner_.new_property_map(); }

AAX_Result recorded_effect_descriptor::AddMeterDescription(AAX_CTypeID meter_id, char const* name,
                                                           AAX_IPropertyMap* properties) {
  recorded_property_map const* map = owner_.known_map(properties);
  if (!map) return AAX_ERROR_NULL_OBJECT;
  // Unlike a procedure's map, this one is read at once: properties set on it after this call are
  // not recorded.
  description_.meters.push_back({meter_id, name ? name : "", map->properties()});
  return AAX_SUCCESS;
}

AAX_IEffectDescriptor* recorded_collection::NewDescriptor() {
  descriptors_.push_back(std::make_unique<recorded_effect_descriptor>(*this));
  return descriptors_.back().get();
}

// Stores a copy of the description and names only the copy, so one descriptor can be added under
// two ids. Later changes to the descriptor do not reach the stored effect.
AAX_Result recorded_collection::AddEffect(char const* effect_id, AAX_IEffectDescriptor* descriptor) {
  auto* recorded = dynamic_cast<recorded_effect_descriptor*>(descriptor);
  if (!recorded) return AAX_ERROR_NULL_OBJECT;
  if (!effect_id || !*effect_id) return AAX_ERROR_INVALID_ARGUMENT;
  effects_.push_back(recorded->description());
  effects_.back().effect_id = effect_id;
  return AAX_SUCCESS;
}

AAX_Result recorded_collection::SetManufacturerName(char const* name) {
  manufacturer_ = name ? name : "";
  return AAX_SUCCESS;
}

AAX_Result recorded_collection::AddPackageName(char const* name) {
  if (name) package_names_.emplace_back(name);
  return AAX_SUCCESS;
}

AAX_Result recorded_collection::SetPackageVersion(uint32_t version) {
  package_version_ = version;
  return AAX_SUCCESS;
}

AAX_Result recorded_collection::GetSampleRate(AAX_CSampleRate* rate) const {
  if (!rate) return AAX_ERROR_NULL_OBJECT;
  *rate = rate_;
  return AAX_SUCCESS;
}

// Each map is a separate allocation, so pointers already handed out stay valid when `maps_` grows.
recorded_property_map* recorded_collection::new_property_map() {
  maps_.push_back(std::make_unique<recorded_property_map>());
  return maps_.back().get();
}

// Recognises a map by its address alone and returns it as the recorded type. Null, or a map this
// collection did not create, gives null.
recorded_property_map const* recorded_collection::known_map(AAX_IPropertyMap const* map) const {
  for (auto const& m : maps_)
    if (m.get() == map) return m.get();
  return nullptr;
}

namespace {

bool known_stem(AAX_CPropertyValue stem) { return stem == AAX_eStemFormat_Mono || stem == AAX_eStemFormat_Stereo; }

// Appends every problem found instead of stopping at the first, so one run shows them all.
void check_component(effect_description const& e, component_description const& c, std::string const& where,
                     std::vector<std::string>& problems) {
  for (AAX_CFieldIndex f : c.conflicts)
    problems.push_back(where + ": field " + std::to_string(f) + " declared twice with different content");
  for (field_kind k : {field_kind::audio_in, field_kind::audio_out, field_kind::buffer_length})
    if (!c.field(k)) problems.push_back(where + ": no audio input, output or buffer length field");
  if (field_declaration const* m = c.field(field_kind::meters)) {
    for (AAX_CTypeID id : m->meter_ids) {
      bool const described =
          std::any_of(e.meters.begin(), e.meters.end(), [&](meter_description const& d) { return d.id == id; });
      if (!described) problems.push_back(where + ": a meter has no description");
    }
  }
  if (c.procedures.empty()) problems.push_back(where + ": no processing procedure");
  // One pointer per slot: a highest index of 5 means 6 slots, 48 bytes with 8-byte pointers. A
  // context of 40 bytes is then too small, 52 is not a whole number of pointers, and 56 passes.
  std::size_t const needed = std::size_t(c.context_slots()) * sizeof(void*);
  for (process_procedure const& p : c.procedures) {
    if (!known_stem(p.property(AAX_eProperty_InputStemFormat)) ||
        !known_stem(p.property(AAX_eProperty_OutputStemFormat)))
      problems.push_back(where + ": a procedure without a known input and output stem format");
    if (p.procs.context_size < needed || p.procs.context_size % sizeof(void*) != 0)
      problems.push_back(where + ": the context record does not hold one pointer per declared field");
  }
}

}  // namespace

// An empty list means no problem was found. The parameters factory is required, whereas the GUI
// and direct-data factories may be absent and are checked for their kind only when present.
std::vector<std::string> recorded_collection::check() const {
  std::vector<std::string> problems;
  if (effects_.empty()) problems.push_back("no effect described");
  for (effect_description const& e : effects_) {
    std::string const where = "effect " + e.effect_id;
    if (e.names.empty()) problems.push_back(where + ": no name");
    AAX_CProcPtr const* params = e.factory(AAX_eProcPtrID_Create_EffectParameters);
    if (!params || params->object_kind != AAX_CProcPtr::kind::parameters)
      problems.push_back(where + ": no effect-parameters factory");
    AAX_CProcPtr const* gui = e.factory(AAX_eProcPtrID_Create_EffectGUI);
    if (gui && gui->object_kind != AAX_CProcPtr::kind::gui) problems.push_back(where + ": the GUI factory makes no GUI");
    AAX_CProcPtr const* direct = e.factory(AAX_eProcPtrID_Create_EffectDirectData);
    if (direct && direct->object_kind != AAX_CProcPtr::kind::direct_data)
      problems.push_back(where + ": the direct-data factory makes no direct-data object");
    if (e.components.empty()) problems.push_back(where + ": no component");
    // The same procedure may be listed by several components (a reused descriptor); two different
    // procedures for one pair of stem formats leave the host no way to choose.
    std::map<std::pair<AAX_CPropertyValue, AAX_CPropertyValue>, void (*)()> stems;
    for (std::size_t i = 0; i < e.components.size(); ++i) {
      check_component(e, e.components[i], where + " component " + std::to_string(i), problems);
      for (process_procedure const& p : e.components[i].procedures) {
        auto const pair = std::make_pair(p.property(AAX_eProperty_InputStemFormat),
                                         p.property(AAX_eProperty_OutputStemFormat));
        // `emplace` leaves an existing entry alone, so `at` names the first procedure seen for the
        // pair. Stereo to stereo with procedure A in two components passes; A in one and B in the
        // other is reported.
        auto const [at, added] = stems.emplace(pair, p.procs.raw_process);
        if (!added && at->second != p.procs.raw_process)
          problems.push_back(where + ": two procedures for the same stem formats");
      }
    }
  }
  return problems;
}

// The collection is returned even when the entry fails or is null, so `result` has to be looked at
// first. `check` is not run here; that is up to the caller.
description_result describe(AAX_Result (*entry)(AAX_ICollection*), AAX_CSampleRate rate) {
  description_result r;
  r.collection = std::make_unique<recorded_collection>(rate);
  r.result = entry ? entry(r.collection.get()) : AAX_ERROR_NULL_OBJECT;
  return r;
}

}  // namespace aax_host
