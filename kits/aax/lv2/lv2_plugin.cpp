#include "kits/aax/lv2/lv2_plugin.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kits/aax/lv2/lv2_bypass.h"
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
  LV2_URID atom_path = 0, atom_string = 0, atom_urid = 0, patch_set = 0, patch_get = 0, patch_property = 0,
           patch_value = 0;
  LV2_URID atom_chunk = 0, atom_vector = 0, state_chunk = 0, state_ports_seen = 0;
};

// A path the host chose, zero-padded to the file's block size.
struct path_choice {
  std::vector<char> path;
  uint32_t length = 0;
  bool chosen = false;
  void take(path_choice& from) {
    std::memcpy(path.data(), from.path.data(), from.length);
    std::memset(path.data() + from.length, 0, path.size() - from.length);
    length = from.length;
    chosen = true;
    from.chosen = false;
  }
};

// A file property: the mailbox that takes the host's choices, and what the notify port last told the host.
struct file_slot {
  file_property const* file = nullptr;
  LV2_URID property = 0;
  AAX_CTypeID block = 0;
  int mailbox = -1;
  std::vector<char> shown;   // timer round: the path last handed over for the host
  uint32_t shown_length = 0;
  std::vector<char> report;  // handed over: written by the timer round, read by the audio thread
  uint32_t report_length = 0;
};

// The changes of a block the host core has not taken yet, as the host made them: its control ports' values
// (NaN: none, as from a port not connected) and the newest file chosen for each file property.
struct block_changes {
  std::vector<float> ports;
  std::vector<path_choice> files;
};

// Blocks waiting to be taken, oldest first, in places set up before audio runs. A block in which the program
// selector did not move joins the newest one (the newest value of each port, the newest file of each property):
// nothing in between belongs to another program. When all places hold a program of their own, the extra program
// changes are taken as one, to the newest program, as a control's moves are.
class block_queue {
 public:
  static constexpr std::size_t depth = 8;
  static constexpr std::size_t no_selector = std::size_t(-1);

  void set_up(std::size_t controls, std::vector<file_slot> const& files, std::size_t selector) {
    selector_ = selector;
    blocks_.resize(depth);
    for (block_changes& b : blocks_) {
      b.ports.assign(controls, 0.0f);
      b.files.resize(files.size());
      for (std::size_t j = 0; j < files.size(); ++j) b.files[j].path.assign(files[j].shown.size(), '\0');
    }
  }
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  block_changes& front() { return blocks_[head_]; }
  void pop() {
    head_ = (head_ + 1) % depth;
    --count_;
  }
  void clear() { head_ = count_ = 0; }

  // Takes `from`'s changes, its files chosen included (which it no longer holds).
  void push(block_changes& from) {
    bool const joins = count_ && (count_ == depth || selector_ == no_selector || std::isnan(from.ports[selector_]) ||
                                  from.ports[selector_] == back().ports[selector_]);
    if (!joins) ++count_;
    block_changes& to = back();
    for (std::size_t k = 0; k < from.ports.size(); ++k)
      if (!joins || !std::isnan(from.ports[k])) to.ports[k] = from.ports[k];
    for (std::size_t j = 0; j < from.files.size(); ++j) {
      if (from.files[j].chosen) to.files[j].take(from.files[j]);
      else if (!joins) to.files[j].chosen = false;
    }
  }

 private:
  block_changes& back() { return blocks_[(head_ + count_ - 1) % depth]; }

  std::vector<block_changes> blocks_;   // `depth` places
  std::size_t head_ = 0;                // oldest block
  std::size_t count_ = 0;               // blocks waiting
  std::size_t selector_ = no_selector;  // control port of the program selector
};

// A control port that moved by no more than a saved session's text form rounds a value to (eight decimals)
// is, on the first look after a restore, the port the session saved.
constexpr float session_rounding = 1e-6f;

class front_instance {
 public:
  front_instance(configuration const& c, double rate, LV2_Feature const* const* features) {
    aax_host::instance_options o;
    o.input_stem = c.input;
    o.output_stem = c.output;
    o.sample_rate = static_cast<float>(rate);
    rate_ = rate;
    instance_ = std::make_unique<aax_host::plugin_instance>(*state->effect, o);
    // The latency the description declares comes from the plug-in's settings, which the first instance may
    // only just have set up, and from the host rate: described again now, for this rate, it is the latency
    // this instance runs with.
    latency_ = instance_->latency();
    auto again = aax_host::describe(state->config.describe, static_cast<AAX_CSampleRate>(rate));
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
    steps_.resize(controls_.size());
    seen_ = std::make_unique<std::atomic<float>[]>(controls_.size());
    following_ = std::make_unique<std::atomic<float>[]>(controls_.size());
    for (std::size_t k = 0; k < controls_.size(); ++k) {
      seen_[k].store(static_cast<float>(instance_->parameter_value(params[std::size_t(controls_[k])].id)));
      following_[k].store(nothing_followed);
      steps_[k] = enumerated_steps(params[std::size_t(controls_[k])]);
    }
    char const* first = state->config.program_parameter;
    for (std::size_t k = 0; k < controls_.size(); ++k)
      if (first && params[std::size_t(controls_[k])].id == first) order_.push_back(k);
    firsts_ = order_.size();
    for (std::size_t k = 0; k < controls_.size(); ++k)
      if (!first || params[std::size_t(controls_[k])].id != first) order_.push_back(k);
    if (firsts_) instance_->set_program_parameter(controls_[order_[0]]);
    bypass_ = std::make_unique<latency_bypass>(layout_.audio_in, uint32_t(latency_), rate);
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
      ids_.patch_get = map->map(map->handle, LV2_PATCH__Get);
      ids_.patch_property = map->map(map->handle, LV2_PATCH__property);
      ids_.patch_value = map->map(map->handle, LV2_PATCH__value);
      ids_.atom_chunk = map->map(map->handle, LV2_ATOM__Chunk);
      ids_.atom_vector = map->map(map->handle, LV2_ATOM__Vector);
      ids_.state_chunk = map->map(map->handle, state_key_uri(state->effect->effect_id).c_str());
      ids_.state_ports_seen = map->map(map->handle, ports_seen_key_uri(state->effect->effect_id).c_str());
      lv2_atom_forge_init(&forge_, map);
      for (int f = 0; f < state->config.file_count; ++f) {
        file_property const& fp = state->config.files[f];
        if (fp.size < 2) continue;
        file_slot slot;
        slot.file = &fp;
        slot.property = map->map(map->handle, property_uri(state->effect->effect_id, fp).c_str());
        slot.block = fp.block;
        slot.mailbox = instance_->add_mailbox(fp.block, fp.size);
        slot.shown.assign(fp.size, '\0');
        slot.report.assign(fp.size, '\0');
        files_.push_back(std::move(slot));
      }
      have_urids_ = true;
    }
    for (file_slot const& f : files_) file_scratch_.resize(std::max(file_scratch_.size(), f.shown.size()));
    std::size_t const selector = firsts_ ? order_[0] : block_queue::no_selector;
    held_.set_up(controls_.size(), files_, selector);
    skipped_.set_up(controls_.size(), files_, selector);
    now_.ports.assign(controls_.size(), 0.0f);
    last_read_.assign(controls_.size(), ~uint32_t(0));  // no port reads as this
    moved_.assign(controls_.size(), 0);
    now_.files.resize(files_.size());
    for (std::size_t j = 0; j < files_.size(); ++j) now_.files[j].path.assign(files_[j].shown.size(), '\0');
    refused_path_.assign(refused_path_bytes, '\0');
    if (!files_.empty())
      instance_->set_round_listener([this](AAX_IEffectParameters& p) { hand_over_files(p); });
  }

  // The timer thread reads this front's members in its rounds: it stops first.
  ~front_instance() { instance_.reset(); }

  void connect(uint32_t port, void* data) {
    if (port < ports_.size()) ports_[port] = data;
  }

  void deactivate() { deactivated_ = true; }

  // Not real-time. What run() queued before the host paused is applied first, then the blocks it could not
  // queue, in their order, so that each change lands in the program playing when it was made; then the control
  // values at hand, as one block, at once.
  void activate() {
    // Reinitialised by the host: nothing of the sound before the pause may come back, whatever was set since.
    if (deactivated_) instance_->reset_algorithm();
    deactivated_ = false;
    clock_.restart();
    offline_told_ = -1;
    instance_->apply_queued();
    bool const after_restore = rebased_.exchange(false, std::memory_order_acquire);
    {
      changes_held const held(changes_busy_);
      read_ports(now_);
      hold_block(now_);
    }
    // The host core takes a few program changes with a file each between two applies.
    for (;;) {
      std::size_t waiting = 0, left = 0;
      bool taken = false;
      {
        changes_held const held(changes_busy_);
        waiting = held_.size();
        taken = take_held(after_restore);
        left = held_.size();
      }
      instance_->apply_queued();
      if (taken || left == waiting) break;
    }
    bypass_->reset(toggle(layout_.enabled(), true));
    if (!state->config.settled) return;
    bool const settled = instance_->wait_until(state->config.settled, state->config.settle_timeout_ms);
    // What the changes taken so far started has had its wait, here: an offline run() waits for it no more, nor, if
    // it is not finished, for what starts before it is.
    work_started_ = false;
    work_owed_ = budget_spent_ = !settled;
    owed_left_ = 0.0;
    lead_left_ = -1.0;
    restored_.store(false, std::memory_order_relaxed);
    if (!settled) say_late("what the settings started when the audio began");
  }

  // State: the plug-in's chunk record, header and data, as the host core saves it, and the control ports'
  // values as last seen. The host saves its ports beside it; a program change inside the plug-in leaves them
  // at the old program's values, which are then no edit: restored, the record tells them apart from edits
  // made after the session was saved. May run beside run(): the chunk is taken once the plug-in has applied
  // everything queued so far and the blocks run() could not queue yet (a file that found no room; there is room
  // once the rest is applied), which the save queues as run() would. Only for that, and only while such blocks
  // wait, does it keep run() out; otherwise the blocks the host runs meanwhile are taken and played as they come.
  // The record is read then: as run() counts a port as seen only after queueing its change, the chunk holds every
  // change the record counts as seen; a change queued after it is in the chunk alone, and its port, reopened, is
  // taken again.
  LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle) {
    if (!have_urids_) return LV2_STATE_ERR_NO_FEATURE;
    std::vector<uint32_t> seen(sizeof(LV2_Atom_Vector_Body) / 4 + controls_.size());
    auto* body = reinterpret_cast<LV2_Atom_Vector_Body*>(seen.data());
    body->child_size = sizeof(float);
    body->child_type = ids_.atom_float;
    auto read_seen = [&] {
      for (std::size_t k = 0; k < controls_.size(); ++k) {
        float const v = seen_[k].load(std::memory_order_acquire);
        std::memcpy(&seen[sizeof(LV2_Atom_Vector_Body) / 4 + k], &v, sizeof v);
      }
    };
    std::vector<unsigned char> const chunk = instance_->save_chunk([&] {
      if (!blocks_held_.load(std::memory_order_acquire)) {
        read_seen();
        return false;
      }
      changes_held const held(changes_busy_);
      std::size_t const waiting = held_.size();
      take_held(false);
      read_seen();
      return !held_.empty() && held_.size() < waiting;
    });
    if (chunk.empty()) return LV2_STATE_ERR_UNKNOWN;
    // Plain bytes in the plug-in's own (little-endian) layout, so not marked portable.
    LV2_State_Status const s =
        store(handle, ids_.state_chunk, chunk.data(), chunk.size(), ids_.atom_chunk, LV2_STATE_IS_POD);
    if (s != LV2_STATE_SUCCESS) return s;
    return store(handle, ids_.state_ports_seen, seen.data(), seen.size() * 4, ids_.atom_vector,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
  }

  // Not beside run(). A chunk the plug-in refuses changes nothing and fails. What the host changed before is
  // dropped, whether the host core or the front holds it: the restored state has the last word. A port the host
  // then leaves away from the restored record's value is taken for an edit again.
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
    if (r != AAX_SUCCESS) return LV2_STATE_ERR_UNKNOWN;
    held_.clear();
    skipped_.clear();
    blocks_held_.store(false, std::memory_order_release);
    restored_.store(true, std::memory_order_release);

    // The ports' values as seen when the state was saved: the host sets its ports to them, before or after
    // this call, and they are no edit. A state without them (an earlier save) takes the restored program's
    // values, so that only ports that differ from what the session plays are edits.
    auto const& params = instance_->parameters();
    std::size_t const count = controls_.size();
    data = retrieve(handle, ids_.state_ports_seen, &size, &type, &flags);
    auto const* body = static_cast<LV2_Atom_Vector_Body const*>(data);
    bool const have_seen = data && type == ids_.atom_vector && size == sizeof *body + count * sizeof(float) &&
                           body->child_size == sizeof(float) && body->child_type == ids_.atom_float;
    for (std::size_t k = 0; k < count; ++k) {
      float v = 0.0f;
      if (have_seen) {
        std::memcpy(&v, static_cast<unsigned char const*>(data) + sizeof *body + k * sizeof v, sizeof v);
        if (!std::isfinite(v)) v = 0.0f;
        instance_->set_host_view(controls_[k], v);
      } else {
        v = static_cast<float>(instance_->parameter_value(params[std::size_t(controls_[k])].id));
      }
      seen_[k].store(v, std::memory_order_relaxed);
      following_[k].store(nothing_followed, std::memory_order_relaxed);
    }
    rebased_.store(true, std::memory_order_release);
    return LV2_STATE_SUCCESS;
  }

  // Audio thread.
  void run(uint32_t frames) {
    read_control();
    bool const moved = read_ports(now_);
    bool const freewheel = toggle(layout_.freewheel(), false);
    // A host that stops rendering offline plays at the clock's pace from this block on, however far ahead it ran.
    if (freewheeling_ && !freewheel) clock_.restart();
    freewheeling_ = freewheel;
    double const block = rate_ > 0.0 ? frames / rate_ : 0.0;
    double const lead = clock_.lead(block);
    // Further ahead of the clock than a real-time host ever runs, and still running ahead, the host renders offline
    // whether or not it says so; it may wait, though only out of the time it is ahead.
    double const real_time_most = std::max(ahead_of_real_time, 3.0 * block);
    bool const offline = freewheel || (lead > real_time_most && clock_.ahead_lately(real_time_most));
    if (state->config.offline && offline_told_ != int(offline)) {
      offline_told_ = int(offline);
      state->config.offline(*instance_, offline);
    }
    // A host back at the clock's pace is held no more; running ahead again, it is held out of its new lead.
    if (!offline) lead_left_ = -1.0;
    if (!offline && !moved && skipped_.empty() && !file_chosen() && !blocks_held_.load(std::memory_order_acquire) &&
        !rebased_.load(std::memory_order_acquire) && !restored_.load(std::memory_order_acquire)) {
      // The ports hold what the last block took, and nothing waits: no port needs a look.
    } else if (offline) {
      // The host waits for the plug-in: a save that is queueing the blocks waiting here finishes first.
      changes_held const held(changes_busy_);
      // Work that had its whole wait is owed no more once finished: this block's changes have a wait of their own.
      // Only looked at, with the changes held: a save under way may be waiting for them (the next block looks again).
      if (budget_spent_ && instance_->settled_now(state->config.work_done)) work_owed_ = budget_spent_ = false;
      hold_block(now_);
      take_held(rebased_.exchange(false, std::memory_order_acquire));
      note_work_started();
      // Blocks the host core cannot take yet wait behind work started before them, out of its time.
      if (!held_.empty() && owed_left_ > 0.0) work_owed_ = true;
    } else if (changes_busy_.exchange(true, std::memory_order_acquire)) {
      // Beside a save that is queueing the blocks waiting here, this block keeps its changes as a block of their
      // own, which the next block to take the changes takes first.
      skipped_.push(now_);
    } else {
      bool const after_restore = rebased_.exchange(false, std::memory_order_acquire);
      if (!after_restore && skipped_.empty() && held_.empty() && !file_chosen()) {
        take_moved(now_);
      } else {
        hold_block(now_);
        take_held(after_restore);
      }
      // Owed: a host that renders offline from a later block waits for it there.
      note_work_started();
      changes_busy_.store(false, std::memory_order_release);
    }
    if (offline && work_owed_) wait_for_owed_work(freewheel ? owed_left_ : lead_to_hold(real_time_most / 2));
    bypass_->set_enabled(toggle(layout_.enabled(), true));

    float const* in[2] = {nullptr, nullptr};
    float* out[2] = {nullptr, nullptr};
    for (uint32_t c = 0; c < layout_.audio_in; ++c) in[c] = static_cast<float const*>(ports_[layout_.first_audio_in() + c]);
    for (uint32_t c = 0; c < layout_.audio_out; ++c) out[c] = static_cast<float*>(ports_[layout_.first_audio_out() + c]);
    bool connected = true;
    for (uint32_t c = 0; c < layout_.audio_in; ++c) connected &= in[c] != nullptr;
    for (uint32_t c = 0; c < layout_.audio_out; ++c) connected &= out[c] != nullptr;
    float meters[8] = {};
    for (uint32_t done = 0; connected && done < frames;) {
      uint32_t const n = std::min(frames - done, latency_bypass::max_block);
      float const* piece_in[2] = {in[0] ? in[0] + done : nullptr, in[1] ? in[1] + done : nullptr};
      float* piece_out[2] = {out[0] ? out[0] + done : nullptr, out[1] ? out[1] + done : nullptr};
      bypass_->take_input(piece_in, n);
      instance_->process(piece_in, piece_out, static_cast<int32_t>(n));
      bypass_->mix_output(piece_out, layout_.audio_out, n);
      for (uint32_t m = 0; m < layout_.meters && m < 8; ++m)
        meters[m] = std::max(meters[m], instance_->last_meter(int(m)));
      done += n;
    }

    for (uint32_t m = 0; m < layout_.meters; ++m)
      if (auto* p = static_cast<float*>(ports_[layout_.first_meter() + m])) *p = m < 8 ? meters[m] : 0.0f;
    if (auto* p = static_cast<float*>(ports_[layout_.latency()])) *p = static_cast<float>(latency_);
    write_notify();
  }

 private:
  static constexpr float nothing_followed = std::numeric_limits<float>::quiet_NaN();
  // Seconds of audio a host may run ahead of the clock in real time, or three of its blocks where that is more (a
  // real-time host that fell behind catches up by running a period or two back to back). A host further ahead
  // renders offline; while the plug-in waits, it keeps half of that ahead (an eighth of a second, or a block and a
  // half).
  static constexpr double ahead_of_real_time = 0.25;

  // How far the host's audio runs ahead of its clock now: the audio it asked for, this block included, over the last
  // `window` seconds, against that time. What came before is forgotten, so that a host at the clock's pace is in
  // real time however far ahead it ran before, whatever its clock's drift; a host that paused longer than the window
  // starts afresh. The clock is the wall clock less the time run() itself waited: a host held by the plug-in's
  // waits runs no slower for them, so a render stays offline across them. What the host may be held for is
  // another matter: a player's buffer drains in wall time whatever the plug-in does, so `wall_lead` is the same
  // span's lead on the wall clock, the waits in it counted. Audio thread only, and activate().
  class host_clock {
   public:
    static constexpr double window = 0.25;
    double lead(double block) {
      double const now = host_now();
      while (count_ && now - marks_[first_].time > window) drop_first();
      if (!count_ || now - marks_[(first_ + count_ - 1) % capacity].time >= window / spacing) {
        if (count_ == capacity) drop_first();
        marks_[(first_ + count_++) % capacity] = {now, audio_, waited_};
      }
      // The newest part of the window: from the newest mark at least a spacing old, or the oldest mark.
      mark const* recent = &marks_[first_];
      for (int k = count_ - 1; k > 0; --k) {
        mark const& m = marks_[(first_ + k) % capacity];
        if (now - m.time >= window / spacing) {
          recent = &m;
          break;
        }
      }
      recent_time_ = now - recent->time;
      recent_audio_ = audio_ - recent->audio;
      audio_ += block;
      mark const& from = marks_[first_];
      wall_lead_ = audio_ - from.audio - (now - from.time) - (waited_ - from.waited);
      return audio_ - from.audio - (now - from.time);
    }
    // As of the last lead(): how far the host ran ahead of the wall clock over the same span. Where the host was
    // not behind at the span's start, a player keeps at least this much audio ahead of its card.
    double wall_lead() const { return wall_lead_; }
    // Over the newest part of the window, before this block, the host ran ahead at the rate that puts it `most`
    // seconds ahead over a whole window: not yet back at the clock's pace.
    bool ahead_lately(double most) const { return recent_audio_ - recent_time_ > recent_time_ * most / window; }
    // run() waited `seconds` of the wall clock.
    void waited(double seconds) { waited_ += seconds; }
    void restart() { count_ = first_ = 0, audio_ = waited_ = recent_time_ = recent_audio_ = wall_lead_ = 0.0; }

   private:
    static constexpr int spacing = 8;    // marks within a window
    static constexpr int capacity = 16;  // room for a window's marks and the one about to be dropped
    struct mark {
      double time;    // on this clock
      double audio;   // seconds of audio asked for before the call at `time`
      double waited;  // seconds run() had waited by then
    };
    double host_now() const {
      return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count() - waited_;
    }
    void drop_first() {
      first_ = (first_ + 1) % capacity;
      --count_;
    }
    mark marks_[capacity] = {};
    int first_ = 0;              // the oldest mark
    int count_ = 0;              // marks kept
    double audio_ = 0.0;         // seconds of audio asked for since the restart
    double waited_ = 0.0;        // seconds run() waited since the restart
    double recent_time_ = 0.0;   // the newest part of the window at the last call: its length
    double recent_audio_ = 0.0;  // and the audio asked for in it before that call's block
    double wall_lead_ = 0.0;     // the last call's lead on the wall clock
  };

  // Under changes_busy_: the changes taken since the last look, or a restore, started work off the audio thread (an
  // IR's rebuild, a program's or a file's load); an offline host waits for it, for a time of its own
  // (`settle_timeout_ms`) whatever it waited before, unless earlier work is still owed, whose time it shares.
  void note_work_started() {
    bool const started = std::exchange(work_started_, false);
    bool const restored = restored_.exchange(false, std::memory_order_acq_rel);
    if (!started && !restored) return;
    if (!work_owed_) owed_left_ = state->config.settle_timeout_ms / 1000.0;
    work_owed_ = true;
    lead_left_ = -1.0;
  }

  // Without the port (audio thread): seconds this block may wait for the work owed. The host may be a player, whose
  // card drains in wall time: for a change it is held, in all, no longer than it was ahead of the wall clock when
  // first held for it, less `margin`; the audio it runs ahead after a wait makes up for the wait, and buys no more
  // for that change. A change whose work outlasts that plays late.
  double lead_to_hold(double margin) {
    double const now = clock_.wall_lead() - margin;
    if (lead_left_ < 0.0) lead_left_ = std::max(now, 0.0);
    return std::min({owed_left_, lead_left_, now});
  }

  // Offline (audio thread): waits up to `seconds` for the work owed. Once a wait has had all the time left the host
  // is told, and nothing is waited for again until the plug-in has finished what it owed: the render goes on, and
  // the change plays once it is ready.
  void wait_for_owed_work(double seconds) {
    if (budget_spent_) return;
    bool done = false;
    if (seconds > 0.0) {
      auto const start = std::chrono::steady_clock::now();
      done = settle_offline(std::chrono::duration<double>(seconds));
      double const took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      clock_.waited(took);
      if (lead_left_ > 0.0) lead_left_ = std::max(lead_left_ - took, 0.0);
      // A wait given all the time left that ends without the work spent it, however the clock rounds.
      owed_left_ = !done && seconds >= owed_left_ ? 0.0 : owed_left_ - took;
    }
    if (done) {
      work_owed_ = false;
      return;
    }
    if (owed_left_ > 0.0) return;
    budget_spent_ = true;
    say_late("what the change started");
  }

  // On standard error: a wait for `what` (the work of a change, or of the settings the host started with) ran out.
  static void say_late(char const* what) {
    std::fprintf(stderr,
                 "%s: %s: An offline render did not get a change in time: it waited %g s for %s (an IR rebuilt, a "
                 "file, a program or a restored state loaded) and goes on without it; the change plays once it is "
                 "ready, later than where it was made.\n",
                 state->collection->manufacturer().c_str(), state->effect->names.front().c_str(),
                 state->config.settle_timeout_ms / 1000.0, what);
  }

  // Offline (audio thread, allowed to wait): until the plug-in has taken in and finished what the changes
  // taken so far started, or `timeout` has passed. A program change or a file that found the host core's queue
  // full is queued as the rounds make room, and waited for in turn.
  bool settle_offline(std::chrono::duration<double> timeout) {
    if (!state->config.work_done) return true;
    auto const deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(timeout);
    bool done = false;
    for (int turn = 0; turn < 64; ++turn) {
      // Rounded up: a wait ends on its deadline, not short of it.
      auto const left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      done = instance_->hurry_until(state->config.work_done, std::max(0, static_cast<int>(left.count())));
      changes_held const held(changes_busy_);
      if (held_.empty()) break;
      take_held(false);
      work_started_ = false;
      done = false;
    }
    return done;
  }

  // A toggled control port (lv2:toggled): on above 0; `fallback` when the port is missing or not a number.
  bool toggle(uint32_t port, bool fallback) const {
    auto const* p = static_cast<float const*>(ports_[port]);
    if (!p || std::isnan(*p)) return fallback;
    return *p > 0.0f;
  }

  // A control port's value kept within 0..1; `fallback` when the port is missing or not a number.
  float control(uint32_t port, float fallback) const {
    auto const* p = static_cast<float const*>(ports_[port]);
    if (!p || !std::isfinite(*p)) return fallback;
    return *p < 0.0f ? 0.0f : *p > 1.0f ? 1.0f : *p;
  }

  // The control ports as the host left them for this block; NaN where none can be read.
  // True when one differs from what the last read found; those are listed in moved_.
  bool read_ports(block_changes& block) {
    moved_count_ = 0;
    for (std::size_t k = 0; k < controls_.size(); ++k) {
      float const v = control(layout_.first_control() + uint32_t(k), std::numeric_limits<float>::quiet_NaN());
      uint32_t bits = 0;
      std::memcpy(&bits, &v, sizeof bits);
      if (bits != last_read_[k]) moved_[moved_count_++] = k;
      last_read_[k] = bits;
      block.ports[k] = v;
    }
    return moved_count_ > 0;
  }

  bool file_chosen() const {
    for (path_choice const& c : now_.files)
      if (c.chosen) return true;
    return false;
  }

  // Under changes_busy_: `block` waits behind the blocks kept while a save held the changes, in the host's order.
  void hold_block(block_changes& block) {
    for (; !skipped_.empty(); skipped_.pop()) held_.push(skipped_.front());
    held_.push(block);
  }

  // Of the block's control ports order_[from] .. order_[to - 1], one that moved since it was last seen is a host
  // edit, queued (the host core takes every one, merging what its queue has no room for) and played from this
  // block. Not an edit: a move to the value a UI wrote to show what the plug-in already holds, and, on the first
  // look after a restore, a move within the rounding of a saved session.
  void take_controls(block_changes const& block, std::size_t from, std::size_t to, bool after_restore) {
    for (std::size_t i = from; i < to; ++i) take_port(order_[i], block.ports[order_[i]], i < firsts_, after_restore);
  }

  void take_port(std::size_t k, float v, bool selector, bool after_restore) {
    float const seen = seen_[k].load(std::memory_order_relaxed);
    if (std::isnan(v) || v == seen) return;
    float followed = v;
    if (following_[k].compare_exchange_strong(followed, nothing_followed, std::memory_order_relaxed) ||
        (after_restore && std::fabs(v - seen) <= session_rounding)) {
      seen_[k].store(v, std::memory_order_release);
      return;
    }
    // Seen only once queued: a save that reads this value finds the change queued (see save()).
    float const value = port_to_parameter(steps_[k], v);
    instance_->post_from_audio(controls_[k], value);
    // A program change is work off the audio thread; so is what the plug-in says a change starts.
    if (selector) work_started_ = true;
    if (state->config.play_change &&
        state->config.play_change(*instance_, controls_[k], value, instance_->audio_posts()))
      work_started_ = true;
    seen_[k].store(v, std::memory_order_release);
    following_[k].store(nothing_followed, std::memory_order_relaxed);
  }

  // Under changes_busy_, with nothing waiting, no file chosen and no restore since the last block, which took
  // every port: only the ports that moved since then can be edits, taken as take_block would, the selector first.
  void take_moved(block_changes const& block) {
    std::size_t const selector = firsts_ ? order_[0] : block_queue::no_selector;
    for (std::size_t m = 0; m < moved_count_; ++m)
      if (moved_[m] == selector) take_port(selector, block.ports[selector], true, false);
    for (std::size_t m = 0; m < moved_count_; ++m)
      if (moved_[m] != selector) take_port(moved_[m], block.ports[moved_[m]], false, false);
  }

  // Under changes_busy_: the blocks waiting, oldest first, each in a block's order: the program selector, the
  // files, then the other ports (what comes with a program change belongs to the program chosen). Whatever the
  // host core cannot take yet stops the walk there, to be taken first next time: nothing passes a change made
  // before it for another program. False when something still waits.
  bool take_held(bool after_restore) {
    for (; !held_.empty(); held_.pop()) {
      if (!take_block(held_.front(), after_restore)) {
        blocks_held_.store(true, std::memory_order_release);
        return false;
      }
    }
    blocks_held_.store(false, std::memory_order_release);
    return true;
  }

  bool take_block(block_changes& block, bool after_restore) {
    take_controls(block, 0, firsts_, after_restore);
    for (std::size_t j = 0; j < files_.size(); ++j) {
      path_choice& c = block.files[j];
      if (!c.chosen) continue;
      if (!instance_->post_to_mailbox(files_[j].mailbox, c.path.data(), c.length)) return false;
      c.chosen = false;
      work_started_ = true;
    }
    take_controls(block, firsts_, order_.size(), after_restore);
    return true;
  }

  // Off the audio thread, for a scope: waits for run() to leave the waiting changes (it holds them while it
  // queues them, which never waits), which it then leaves alone.
  struct changes_held {
    std::atomic<bool>& busy;
    explicit changes_held(std::atomic<bool>& b) : busy(b) {
      while (busy.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
    }
    ~changes_held() { busy.store(false, std::memory_order_release); }
    changes_held(changes_held const&) = delete;
    changes_held& operator=(changes_held const&) = delete;
  };

  // A patch:Set of a file property: the path waits to be queued for the plug-in (a newer choice of the same
  // file replaces it), or, when the block cannot hold it with its terminator, is refused (cut, it would name
  // another file); the refusal is told in a timer round.
  void take_file(LV2_Atom_Object const* obj) {
    LV2_Atom const* property = nullptr;
    LV2_Atom const* value = nullptr;
    lv2_atom_object_get(obj, ids_.patch_property, &property, ids_.patch_value, &value, 0);
    if (!property || property->type != ids_.atom_urid || !value) return;
    if (value->type != ids_.atom_path && value->type != ids_.atom_string) return;
    LV2_URID const key = reinterpret_cast<LV2_Atom_URID const*>(property)->body;
    for (std::size_t j = 0; j < files_.size(); ++j) {
      file_slot& f = files_[j];
      if (f.property != key) continue;
      char const* text = static_cast<char const*>(LV2_ATOM_BODY_CONST(value));
      uint32_t n = 0;
      while (n < value->size && text[n] != '\0') ++n;
      if (n >= f.file->size) {
        refuse(j, text, n);
        continue;
      }
      path_choice& c = now_.files[j];
      std::memcpy(c.path.data(), text, n);
      c.length = n;
      c.chosen = true;
    }
  }

  // Audio thread: a refused path, handed over for the timer round. One at a time: another refused before the
  // round told the first is refused without a word.
  void refuse(std::size_t file, char const* text, uint32_t length) {
    if (refused_unsent_.load(std::memory_order_acquire)) return;
    refused_length_ = std::min<uint32_t>(length, refused_path_bytes - 1);
    std::memcpy(refused_path_.data(), text, refused_length_);
    refused_file_ = file;
    refused_unsent_.store(true, std::memory_order_release);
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
      if (obj->body.otype == ids_.patch_get) {
        files_asked_.store(true, std::memory_order_relaxed);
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
      if (tempo == 0.0) continue;
      instance_->set_tempo(tempo);
      if (state->config.play_tempo) state->config.play_tempo(*instance_, tempo);
    }
  }

  // Timer round (main side): the files the plug-in holds now, handed to the audio thread for the notify port
  // when one changed or the host asked. A hand-over the audio thread has not sent yet is left to finish.
  void hand_over_files(AAX_IEffectParameters& parameters) {
    if (refused_unsent_.load(std::memory_order_acquire)) {
      std::string const path(refused_path_.data(), refused_length_);
      file_property const& file = *files_[refused_file_].file;
      refused_unsent_.store(false, std::memory_order_release);
      if (state->config.file_refused) state->config.file_refused(file, path);
      files_asked_.store(true, std::memory_order_relaxed);  // the host's chooser shows the file kept
    }
    if (files_unsent_.load(std::memory_order_acquire)) return;
    bool const all = files_asked_.exchange(false, std::memory_order_relaxed);
    uint32_t unsent = 0;
    for (std::size_t j = 0; j < files_.size(); ++j) {
      file_slot& f = files_[j];
      uint32_t const size = uint32_t(f.shown.size());
      uint32_t got = 0;
      std::fill(file_scratch_.begin(), file_scratch_.end(), '\0');
      parameters.GetCustomData(f.block, size, file_scratch_.data(), &got);
      uint32_t const length = got == size ? uint32_t(strnlen(file_scratch_.data(), size - 1)) : 0;
      if (!all && length == f.shown_length && std::memcmp(f.shown.data(), file_scratch_.data(), length) == 0) continue;
      std::memcpy(f.shown.data(), file_scratch_.data(), length);
      f.shown_length = length;
      std::memcpy(f.report.data(), file_scratch_.data(), length);
      f.report_length = length;
      unsent |= 1u << j;
    }
    if (!unsent) return;
    files_mask_ = unsent;
    files_unsent_.store(true, std::memory_order_release);
  }

  // Audio thread: the files handed over, as patch:Set messages on the notify port; what does not fit into
  // the host's buffer goes in the next block.
  void write_notify() {
    auto* seq = static_cast<LV2_Atom_Sequence*>(ports_[layout_.notify()]);
    if (!seq || !have_urids_) return;
    lv2_atom_forge_set_buffer(&forge_, reinterpret_cast<uint8_t*>(seq), seq->atom.size);
    LV2_Atom_Forge_Frame sequence;
    if (!lv2_atom_forge_sequence_head(&forge_, &sequence, 0)) return;
    if (files_unsent_.load(std::memory_order_acquire)) {
      for (std::size_t j = 0; j < files_.size(); ++j) {
        if (!(files_mask_ & (1u << j))) continue;
        file_slot const& f = files_[j];
        if (forge_.offset + 96 + f.report_length > forge_.size) break;
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time(&forge_, 0);
        lv2_atom_forge_object(&forge_, &object, 0, ids_.patch_set);
        lv2_atom_forge_key(&forge_, ids_.patch_property);
        lv2_atom_forge_urid(&forge_, f.property);
        lv2_atom_forge_key(&forge_, ids_.patch_value);
        lv2_atom_forge_path(&forge_, f.report.data(), f.report_length);
        lv2_atom_forge_pop(&forge_, &object);
        files_mask_ &= ~(1u << j);
      }
      if (!files_mask_) files_unsent_.store(false, std::memory_order_release);
    }
    lv2_atom_forge_pop(&forge_, &sequence);
  }

 public:
  // The handle's instance for an editor of the same front.
  bool describe(instance_view& out) const {
    if (magic_ != instance_magic) return false;
    out.instance = instance_.get();
    out.layout = layout_;
    out.controls = controls_;
    out.following = following_.get();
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
  std::unique_ptr<std::atomic<float>[]> seen_;       // per control port: its value when last looked at
  std::unique_ptr<std::atomic<float>[]> following_;  // per control port: a value a UI wrote to follow the plug-in
  std::atomic<bool> rebased_{false};                 // a restore re-based seen_; run() has not looked since
  std::vector<int32_t> steps_;                       // enumerated steps of each control port's parameter, 0 for none
  std::vector<std::size_t> order_;                   // control ports in the order a block takes them
  std::size_t firsts_ = 0;                           // of order_: the ports taken before the files
  std::unique_ptr<latency_bypass> bypass_;
  urids ids_;
  bool have_urids_ = false;
  LV2_Atom_Forge forge_{};
  std::vector<file_slot> files_;      // one per file property
  std::vector<char> file_scratch_;    // timer round: a path block as read
  std::vector<char> refused_path_;    // handed over: written by the audio thread, read by the timer round
  uint32_t refused_length_ = 0;
  std::size_t refused_file_ = 0;
  std::atomic<bool> refused_unsent_{false};  // a refused path waits for the timer round
  std::atomic<bool> files_asked_{false};    // a patch:Get came in
  std::atomic<bool> files_unsent_{false};   // a hand-over waits for the audio thread
  std::atomic<bool> changes_busy_{false};   // the waiting changes are being taken (by run(), a save, activate())
  bool work_started_ = false;               // under changes_busy_: a change taken since run() last looked starts
                                            // work off the audio thread
  int offline_told_ = -1;                   // audio thread: what config.offline was last told (-1: nothing yet)
  bool freewheeling_ = false;               // audio thread: the freewheel port was on in the last block
  bool work_owed_ = false;                  // audio thread: work started that no offline wait has seen finished
  double owed_left_ = 0.0;                  // audio thread: seconds an offline host may still wait for it
  double lead_left_ = -1.0;                 // audio thread: and a host without the port, out of its lead (-1: not
                                            // held for it yet)
  bool budget_spent_ = false;               // audio thread: a wait for the work owed ran out; not waited for again
  host_clock clock_;                        // audio thread, and activate()
  double rate_ = 0.0;
  std::atomic<bool> restored_{false};       // a state was restored since run() last looked
  bool deactivated_ = false;                // deactivate() came after the last activate()
  block_changes now_;                       // audio thread: this block's changes
  std::vector<uint32_t> last_read_;         // the control ports' bits as read last (by run() or activate())
  std::vector<std::size_t> moved_;          // of them, the ports the last read found moved (moved_count_ of them)
  std::size_t moved_count_ = 0;
  block_queue held_;                        // under changes_busy_: blocks the host core could not take yet
  std::atomic<bool> blocks_held_{false};    // held_ is not empty (written under changes_busy_)
  block_queue skipped_;                     // audio thread: blocks that met a save holding changes_busy_
  uint32_t files_mask_ = 0;                 // of the hand-over: files still to send
};

// A host rate for a message, exactly as the host gave it: 9999.9999999999 Hz must not read as the 10000 Hz that
// would run.
std::string rate_text(double rate) {
  if (std::isnan(rate)) return "NaN";
  // The shortest digits that read back as the rate, without an exponent unless the rate is too large or too small
  // to write out.
  char text[64];
  std::to_chars_result r = std::to_chars(text, text + sizeof text, rate, std::chars_format::fixed);
  if (r.ec != std::errc()) r = std::to_chars(text, text + sizeof text, rate);
  return std::string(text, r.ptr) + " Hz";
}

// Says on standard error why an instance at `rate` is refused: the rate as given, what is wrong with it where it
// is no rate at all, and the rates the plug-in runs at.
void report_refused_rate(front_config const& config, double rate) {
  std::string const runs = "it runs at " + rate_text(config.lowest_rate) + " to " + rate_text(config.highest_rate);
  char const* const why = std::isnan(rate) ? ": the host gave no number; "
                          : rate == 0.0    ? ": the host gave no sample rate; "
                          : rate < 0.0     ? ": a sample rate is above 0 Hz; "
                                           : ": ";
  std::fprintf(stderr, "%s cannot run at a sample rate of %s%s%s\n", state->effect->names.front().c_str(),
               rate_text(rate).c_str(), why, runs.c_str());
}

LV2_Handle instantiate(LV2_Descriptor const* d, double rate, char const*, LV2_Feature const* const* features) {
  configuration const* c = nullptr;
  for (std::size_t i = 0; i < state->descriptors.size(); ++i)
    if (&state->descriptors[i] == d) c = state->offered[i];
  if (!c) return nullptr;
  front_config const& config = state->config;
  if (!(rate > 0.0 && rate >= config.lowest_rate && rate <= config.highest_rate)) {
    report_refused_rate(config, rate);
    return nullptr;
  }
  try {
    return new front_instance(*c, rate, features);
  } catch (std::exception const&) {
    return nullptr;
  }
}

void connect_port(LV2_Handle h, uint32_t port, void* data) { static_cast<front_instance*>(h)->connect(port, data); }
void activate(LV2_Handle h) { static_cast<front_instance*>(h)->activate(); }
void run(LV2_Handle h, uint32_t frames) { static_cast<front_instance*>(h)->run(frames); }
void deactivate(LV2_Handle h) { static_cast<front_instance*>(h)->deactivate(); }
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
