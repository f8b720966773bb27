#include "kits/aax/lv2/lv2_plugin.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "kits/aax/lv2/lv2_layout.h"

namespace aax_lv2 {

namespace {

// What the front knows of the effect: described once per process.
struct front_state {
  front_config config;
  std::unique_ptr<aax_host::recorded_collection> collection;
  aax_host::effect_description const* effect = nullptr;
  std::vector<configuration const*> offered;  // configurations with a procedure, in descriptor order
  std::vector<std::string> uris;
  std::vector<LV2_Descriptor> descriptors;
};

std::mutex state_mutex;
std::unique_ptr<front_state> state;

struct urids {
  LV2_URID atom_object = 0, atom_blank = 0, atom_float = 0, atom_double = 0, atom_int = 0, atom_long = 0;
  LV2_URID time_position = 0, time_bpm = 0;
  LV2_URID atom_path = 0, atom_string = 0, atom_urid = 0, patch_set = 0, patch_property = 0, patch_value = 0;
  LV2_URID atom_chunk = 0, state_chunk = 0;
};

// A file choice that came in on the audio thread and waits for its mailbox.
struct file_slot {
  LV2_URID property = 0;
  int mailbox = -1;
  std::vector<char> path;  // preallocated to the block's size
  uint32_t length = 0;
  bool pending = false;
};

class front_instance {
 public:
  front_instance(configuration const& c, double rate, LV2_Feature const* const* features) {
    aax_host::instance_options o;
    o.input_stem = c.input;
    o.output_stem = c.output;
    o.sample_rate = static_cast<float>(rate);
    instance_ = std::make_unique<aax_host::plugin_instance>(*state->effect, o);
    // The latency the description declares comes from the plug-in's settings, which the first instance may
    // only just have set up: described again now, it is the latency this instance runs with.
    latency_ = instance_->latency();
    auto again = aax_host::describe(state->config.describe);
    for (auto const& effect : again.collection->effects())
      for (auto const& component : effect.components)
        for (auto const& p : component.procedures)
          if (p.property(AAX_eProperty_InputStemFormat) == c.input && p.property(AAX_eProperty_OutputStemFormat) == c.output)
            latency_ = std::max(0, p.property(AAX_eProperty_LatencyContribution, 0));
    auto const& params = instance_->parameters();
    controls_ = control_parameters(params, instance_->has_bypass(), instance_->bypass_id());
    layout_.audio_in = uint32_t(instance_->input_channels());
    layout_.audio_out = uint32_t(instance_->output_channels());
    layout_.controls = uint32_t(controls_.size());
    layout_.meters = uint32_t(instance_->meter_count());
    ports_.assign(layout_.count(), nullptr);
    sent_.resize(controls_.size());
    steps_.resize(controls_.size());
    for (std::size_t k = 0; k < controls_.size(); ++k) {
      sent_[k] = static_cast<float>(instance_->parameter_value(params[std::size_t(controls_[k])].id));
      steps_[k] = enumerated_steps(params[std::size_t(controls_[k])]);
    }
    bypass_index_ = instance_->has_bypass() ? instance_->parameter_index(instance_->bypass_id()) : -1;
    for (int i = 0; features && features[i]; ++i) {
      if (std::strcmp(features[i]->URI, LV2_URID__map) != 0) continue;
      auto* map = static_cast<LV2_URID_Map*>(features[i]->data);
      ids_.atom_object = map->map(map->handle, LV2_ATOM__Object);
      ids_.atom_blank = map->map(map->handle, LV2_ATOM__Blank);
      ids_.atom_float = map->map(map->handle, LV2_ATOM__Float);
      ids_.atom_double = map->map(map->handle, LV2_ATOM__Double);
      ids_.atom_int = map->map(map->handle, LV2_ATOM__Int);
      ids_.atom_long = map->map(map->handle, LV2_ATOM__Long);
      ids_.time_position = map->map(map->handle, LV2_TIME__Position);
      ids_.time_bpm = map->map(map->handle, LV2_TIME__beatsPerMinute);
      ids_.atom_path = map->map(map->handle, LV2_ATOM__Path);
      ids_.atom_string = map->map(map->handle, LV2_ATOM__String);
      ids_.atom_urid = map->map(map->handle, LV2_ATOM__URID);
      ids_.patch_set = map->map(map->handle, LV2_PATCH__Set);
      ids_.patch_property = map->map(map->handle, LV2_PATCH__property);
      ids_.patch_value = map->map(map->handle, LV2_PATCH__value);
      ids_.atom_chunk = map->map(map->handle, LV2_ATOM__Chunk);
      ids_.state_chunk = map->map(map->handle, state_key_uri(state->effect->effect_id).c_str());
      for (int f = 0; f < state->config.file_count; ++f) {
        file_property const& fp = state->config.files[f];
        if (fp.size < 2) continue;
        file_slot slot;
        slot.property = map->map(map->handle, property_uri(state->effect->effect_id, fp).c_str());
        slot.mailbox = instance_->add_mailbox(fp.block, fp.size);
        slot.path.assign(fp.size, '\0');
        files_.push_back(std::move(slot));
      }
      have_urids_ = true;
    }
  }

  void connect(uint32_t port, void* data) {
    if (port < ports_.size()) ports_[port] = data;
  }

  // Not real-time: the control values at hand become host changes at once.
  void activate() {
    auto const& params = instance_->parameters();
    for (std::size_t k = 0; k < controls_.size(); ++k) {
      float const v = control(layout_.first_control() + uint32_t(k), sent_[k]);
      if (v == sent_[k]) continue;
      instance_->set_parameter(params[std::size_t(controls_[k])].id, port_to_parameter(steps_[k], v));
      sent_[k] = v;
    }
    float const enabled = control(layout_.enabled(), enabled_sent_);
    if (enabled != enabled_sent_ && bypass_index_ >= 0) {
      instance_->set_bypass(enabled <= 0.5f);
      enabled_sent_ = enabled;
    }
    if (state->config.settled) instance_->wait_until(state->config.settled, state->config.settle_timeout_ms);
  }

  // State: the plug-in's chunk record, header and data, as the host core saves it; the same bytes restore it.
  LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle) {
    if (!have_urids_) return LV2_STATE_ERR_NO_FEATURE;
    std::vector<unsigned char> const chunk = instance_->save_chunk();
    if (chunk.empty()) return LV2_STATE_ERR_UNKNOWN;
    // Plain bytes in the plug-in's own (little-endian) layout, so not marked portable.
    return store(handle, ids_.state_chunk, chunk.data(), chunk.size(), ids_.atom_chunk, LV2_STATE_IS_POD);
  }

  LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
    if (!have_urids_) return LV2_STATE_ERR_NO_FEATURE;
    std::size_t size = 0;
    uint32_t type = 0, flags = 0;
    void const* data = retrieve(handle, ids_.state_chunk, &size, &type, &flags);
    if (!data) return LV2_STATE_ERR_NO_PROPERTY;
    if (type != ids_.atom_chunk) return LV2_STATE_ERR_BAD_TYPE;
    auto const* bytes = static_cast<unsigned char const*>(data);
    // The host core refuses what is not a whole chunk record; the plug-in refuses what is not its own state.
    AAX_Result const r = instance_->restore_chunk(std::vector<unsigned char>(bytes, bytes + size));
    return r == AAX_SUCCESS ? LV2_STATE_SUCCESS : LV2_STATE_ERR_UNKNOWN;
  }

  // Audio thread.
  void run(uint32_t frames) {
    read_control();
    for (file_slot& f : files_)
      if (f.pending && instance_->post_to_mailbox(f.mailbox, f.path.data(), f.length)) f.pending = false;
    for (std::size_t k = 0; k < controls_.size(); ++k) {
      float const v = control(layout_.first_control() + uint32_t(k), sent_[k]);
      if (v != sent_[k] && instance_->post_from_audio(controls_[k], port_to_parameter(steps_[k], v))) sent_[k] = v;
    }
    float const enabled = control(layout_.enabled(), enabled_sent_);
    if (enabled != enabled_sent_ && bypass_index_ >= 0 &&
        instance_->post_from_audio(bypass_index_, enabled > 0.5f ? 0.0f : 1.0f))
      enabled_sent_ = enabled;

    float const* in[2] = {nullptr, nullptr};
    float* out[2] = {nullptr, nullptr};
    for (uint32_t c = 0; c < layout_.audio_in; ++c) in[c] = static_cast<float const*>(ports_[layout_.first_audio_in() + c]);
    for (uint32_t c = 0; c < layout_.audio_out; ++c) out[c] = static_cast<float*>(ports_[layout_.first_audio_out() + c]);
    bool connected = true;
    for (uint32_t c = 0; c < layout_.audio_in; ++c) connected &= in[c] != nullptr;
    for (uint32_t c = 0; c < layout_.audio_out; ++c) connected &= out[c] != nullptr;
    if (connected) instance_->process(in, out, static_cast<int32_t>(frames));

    for (uint32_t m = 0; m < layout_.meters; ++m)
      if (auto* p = static_cast<float*>(ports_[layout_.first_meter() + m])) *p = connected ? instance_->last_meter(int(m)) : 0.0f;
    if (auto* p = static_cast<float*>(ports_[layout_.latency()])) *p = static_cast<float>(latency_);
  }

 private:
  // A control port's value kept within 0..1; `fallback` when the port is missing or not a number.
  float control(uint32_t port, float fallback) const {
    auto const* p = static_cast<float const*>(ports_[port]);
    if (!p || !std::isfinite(*p)) return fallback;
    return *p < 0.0f ? 0.0f : *p > 1.0f ? 1.0f : *p;
  }

  // A patch:Set of a file property: the path, cut to what the block holds, waits for the next run's post.
  void take_file(LV2_Atom_Object const* obj) {
    LV2_Atom const* property = nullptr;
    LV2_Atom const* value = nullptr;
    lv2_atom_object_get(obj, ids_.patch_property, &property, ids_.patch_value, &value, 0);
    if (!property || property->type != ids_.atom_urid || !value) return;
    if (value->type != ids_.atom_path && value->type != ids_.atom_string) return;
    LV2_URID const key = reinterpret_cast<LV2_Atom_URID const*>(property)->body;
    for (file_slot& f : files_) {
      if (f.property != key) continue;
      char const* text = static_cast<char const*>(LV2_ATOM_BODY_CONST(value));
      uint32_t n = 0;
      while (n < value->size && n + 1 < f.path.size() && text[n] != '\0') ++n;
      std::memcpy(f.path.data(), text, n);
      f.length = n;
      f.pending = true;
    }
  }

  void read_control() {
    auto const* seq = static_cast<LV2_Atom_Sequence const*>(ports_[layout_.control()]);
    if (!seq || !have_urids_) return;
    LV2_ATOM_SEQUENCE_FOREACH(seq, ev) {
      if (ev->body.type != ids_.atom_object && ev->body.type != ids_.atom_blank) continue;
      auto const* obj = reinterpret_cast<LV2_Atom_Object const*>(&ev->body);
      if (obj->body.otype == ids_.patch_set) {
        take_file(obj);
        continue;
      }
      if (obj->body.otype != ids_.time_position) continue;
      LV2_Atom const* bpm = nullptr;
      lv2_atom_object_get(obj, ids_.time_bpm, &bpm, 0);
      double tempo = 0.0;
      if (!bpm) continue;
      if (bpm->type == ids_.atom_float) tempo = reinterpret_cast<LV2_Atom_Float const*>(bpm)->body;
      else if (bpm->type == ids_.atom_double) tempo = reinterpret_cast<LV2_Atom_Double const*>(bpm)->body;
      else if (bpm->type == ids_.atom_int) tempo = reinterpret_cast<LV2_Atom_Int const*>(bpm)->body;
      else if (bpm->type == ids_.atom_long) tempo = double(reinterpret_cast<LV2_Atom_Long const*>(bpm)->body);
      // The plug-in refuses tempos that are not finite and positive itself; nothing else is filtered here.
      if (tempo != 0.0) instance_->set_tempo(tempo);
    }
  }

 public:
  // The handle's instance for an editor of the same front.
  bool describe(instance_view& out) const {
    if (magic_ != instance_magic) return false;
    out.instance = instance_.get();
    out.layout = layout_;
    out.controls = controls_;
    return true;
  }

 private:
  static constexpr uint32_t instance_magic = 0x48414c56;  // tells a handle of this front from a stranger's
  uint32_t magic_ = instance_magic;
  std::unique_ptr<aax_host::plugin_instance> instance_;
  int latency_ = 0;             // samples, reported on the latency port
  port_layout layout_;
  std::vector<int> controls_;   // host parameter of each control port
  std::vector<void*> ports_;    // connected buffers, by port index
  std::vector<float> sent_;     // last port value handed to the host core, per control port
  std::vector<int32_t> steps_;  // enumerated steps of each control port's parameter, 0 for none
  float enabled_sent_ = 1.0f;   // last "enabled" value handed over
  int bypass_index_ = -1;       // host parameter of the master bypass
  urids ids_;
  bool have_urids_ = false;
  std::vector<file_slot> files_;  // one per file property
};

LV2_Handle instantiate(LV2_Descriptor const* d, double rate, char const*, LV2_Feature const* const* features) {
  configuration const* c = nullptr;
  for (std::size_t i = 0; i < state->descriptors.size(); ++i)
    if (&state->descriptors[i] == d) c = state->offered[i];
  if (!c || !(rate > 0.0)) return nullptr;
  try {
    return new front_instance(*c, rate, features);
  } catch (std::exception const&) {
    return nullptr;
  }
}

void connect_port(LV2_Handle h, uint32_t port, void* data) { static_cast<front_instance*>(h)->connect(port, data); }
void activate(LV2_Handle h) { static_cast<front_instance*>(h)->activate(); }
void run(LV2_Handle h, uint32_t frames) { static_cast<front_instance*>(h)->run(frames); }
void deactivate(LV2_Handle) {}
void cleanup(LV2_Handle h) { delete static_cast<front_instance*>(h); }
LV2_State_Status save_state(LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t,
                            LV2_Feature const* const*) {
  return static_cast<front_instance*>(h)->save(store, handle);
}
LV2_State_Status restore_state(LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t,
                               LV2_Feature const* const*) {
  return static_cast<front_instance*>(h)->restore(retrieve, handle);
}
LV2_State_Interface const state_interface = {&save_state, &restore_state};

void const* extension_data(char const* uri) {
  return uri && std::strcmp(uri, LV2_STATE__interface) == 0 ? &state_interface : nullptr;
}

}  // namespace

bool view_instance(LV2_Handle handle, instance_view& out) {
  return handle && static_cast<front_instance const*>(handle)->describe(out);
}

LV2_Descriptor const* descriptor(front_config const& config, uint32_t index) {
  std::lock_guard<std::mutex> lock(state_mutex);
  if (!state) {
    auto s = std::make_unique<front_state>();
    s->config = config;
    auto described = aax_host::describe(config.describe);
    if (described.result != AAX_SUCCESS || !described.collection->check().empty()) return nullptr;
    s->collection = std::move(described.collection);
    s->effect = &s->collection->effects().front();
    for (configuration const& c : configurations) {
      for (auto const& component : s->effect->components) {
        bool found = false;
        for (auto const& p : component.procedures)
          found |= p.property(AAX_eProperty_InputStemFormat) == c.input &&
                   p.property(AAX_eProperty_OutputStemFormat) == c.output;
        if (found) {
          s->offered.push_back(&c);
          break;
        }
      }
    }
    for (configuration const* c : s->offered) s->uris.push_back(plugin_uri(s->effect->effect_id, *c));
    for (std::string const& uri : s->uris)
      s->descriptors.push_back({uri.c_str(), &instantiate, &connect_port, &activate, &run, &deactivate, &cleanup,
                                &extension_data});
    state = std::move(s);
  }
  return index < state->descriptors.size() ? &state->descriptors[index] : nullptr;
}

}  // namespace aax_lv2
