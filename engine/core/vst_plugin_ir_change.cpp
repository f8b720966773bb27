// The IR computation thread's pass and the IR change of a slot: raw audio (disk, generator or cache), the edits
// in their fixed order, the picture, the pre-delay and the hand-over to the convolvers. IR thread only.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <memory>
#include <optional>
#include <utility>

#include "engine/program/display_levels.h"
#include "engine/program/switch_words.h"
#include "engine/ir/ir_edit.h"
#include "engine/ir/ir_eq.h"
#include "engine/ir/ir_loader.h"
#include "engine/ir/tir_file.h"
#include "engine/core/ir_slot.h"
#include "platform/message_title.h"
#include "engine/core/vst_plugin.h"
#include "kits/dsp/parallel.h"
#include "kits/dsp/vector.h"
#include "platform/file_paths.h"
#include "platform/message_box.h"

namespace {

constexpr auto acquire = std::memory_order_acquire;
constexpr auto release = std::memory_order_release;
constexpr int load_attempts = 5;
constexpr int off_slot_frames = 8192;  // what a switched-off slot keeps per section
constexpr int max_generated_frames = 882000;

ir_filter_rates ir_rates(VST_Plugin const& e) {
  return {e.sample_rate, e.host_sample_rate, e.amplitude_only_normalisation != 0};
}

// A working copy of `frames` per channel; each channel allocation is retried once after a second. Its samples
// are left unset: the caller writes every one it reads.
void make_working_copy(IrBufferSet& work, int frames, char const* name) {
  IrBufferSet::allocation result = work.allocate(frames, false);
  if (result == IrBufferSet::allocation::no_channel) {
    work.release();
    sleep(1);
    result = work.allocate(frames, false);
  }
  if (result == IrBufferSet::allocation::no_pointer_array)
    throw std::runtime_error(std::string("Low system memory: \nmalloc error on ") + name);
  if (result == IrBufferSet::allocation::no_channel)
    throw std::runtime_error(std::string("Low system memory: \nmalloc error on ") + name + "[channel_count]");
}

// Step 1 of a full recompute: the slot's raw audio from its file or generator into the (empty) cache. `refused`
// when the files were refused for what they are, the default silence in their place. A file that could not be read
// now (lost, no permission, still being written) is not refused: it keeps its name, by which it is looked for and
// loaded again; so does a refused one in a slot that is off, until the slot is switched on. `failure` holds what
// is to be said; while the slot is off, only of a file it read (one shorter than its header says), for the caller
// to say once the slot is on.
ir_load_result obtain_raw_audio(VST_Plugin& e, ir_slot_state& s, ir_slot_words const& w, slot_layout const& layout,
                      char const* path_a, char const* path_b, int& frames, ir_load_failure& failure) {
  int const rate = e.sample_rate;
  int const C = layout.channels;
  bool const eq_on = switches::eq_on.is_on(w.flt_master_toggle);
  s.cache = std::make_unique<IrBufferSet>();
  if ((w.type == 1 && !s.er) || (w.type == 2 && !s.generator)) throw std::runtime_error("IR generator missing");
  switch (w.type) {
    case 1: {
      reflection& r = *s.er;
      for (int pass = 0; pass < 2; ++pass) {  // the second pass sees the first one's room scale
        r.set_scale_x(w.er_size);
        r.set_scale_y(w.er_size);
        r.set_diffusion(w.er_diffusion);
        r.set_distance_unity(w.er_distance);
        r.set_position_unity(w.er_position);
        r.set_separation_unity(w.er_separation);
        r.set_room_number(w.er_room_number);
        r.set_recusion_depth_unity(w.er_depth);
      }
      r.compute_reflections(C == 4);
      int const F = std::min(std::max(r.max_impulse_delay, rate / 2), max_generated_frames);
      create_silence_ir(F, *s.cache, rate, s.buffer_frames, frames, s.bit_depth, s.file_sample_rate);
      break;
    }
    case 2: {
      tail& t = *s.generator;
      t.set_length_unity(w.tail_length);
      t.set_diffusion_unity(w.tail_diffusion);
      t.density = w.tail_density;
      t.set_tint(w.tail_tint);
      t.set_variant_unity(w.tail_variant);
      t.set_diffuse_length_unity(w.tail_diffuse_length);
      t.create_multichannel_tails(*s.cache, rate, s.buffer_frames, frames, s.bit_depth, s.file_sample_rate, C,
                                  eq_on, 2.0f * w.noise_wet, w.noise_dry, 0, w.noise_decay);
      break;
    }
    default: {
      // Only a slot that plays a file it names has something to report: an empty slot plays silence by choice,
      // and a slot that is off reloads, and reports, when it is switched on.
      bool const named = path_a[0] != '\0' || path_b[0] != '\0';
      bool const report = layout.on && named;
      ir_load_result const result = load_libsndfile_into_unallocated_memory(
          path_a, path_b, *s.cache, rate, s.buffer_frames, frames, s.bit_depth, s.file_sample_rate, nullptr,
          layout.sts == sts_dense, w.sts_pre_delay * 80.0f / 1000.0f, w.sts_relative_gain, eq_on,
          2.0f * w.noise_wet, w.noise_dry, 0, w.noise_decay, failure);
      if (!named || (!report && result != ir_load_result::loaded)) failure = {};
      if (!named) return ir_load_result::loaded;  // the default silence, as chosen
      return result == ir_load_result::refused && !report ? ir_load_result::not_read : result;
    }
  }
  return ir_load_result::loaded;
}

file_stamp stamp_of(std::string const& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) return {};
  auto ns = [](timespec const& t) { return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; };
  return {static_cast<int64_t>(st.st_dev), static_cast<int64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
          ns(st.st_mtim), ns(st.st_ctim)};
}

}  // namespace

void VST_Plugin::say_failure(int slot, std::string const& text) {
  said_failure& said = failure_said_[slot - 1];
  if (said.choices != rebuild_choices_[slot - 1]) said = {{}, rebuild_choices_[slot - 1]};
  if (std::find(said.texts.begin(), said.texts.end(), text) != said.texts.end()) return;
  said.texts.push_back(text);
  MessageBoxA(nullptr, text.c_str(), halvane_message_title, MB_OK);
}

void VST_Plugin::ir_thread_pass(VST_Plugin* engine) { engine->run_ir_pass(); }

void VST_Plugin::run_ir_pass() {
  auto running = [this] { return ir_thread && ir_thread->running.load(acquire); };
  // Every request made before this point is served by this pass: its flag was raised before the flags are read.
  uint64_t asked = ir_work_asked_.load(std::memory_order_seq_cst);
  bool ran = false;
  // A request that arrives during a change is served by the next turn, since the flag is cleared first.
  for (int slot : {1, 2}) {
    std::atomic<uint8_t>& requested = slot == 1 ? recompute_ir1 : recompute_ir2;
    while (running() && requested.load(acquire)) {
      ir_busy.store(1, release);
      requested.store(0, std::memory_order_seq_cst);
      ran = true;
      change_ir_file(slot, nullptr, nullptr);
    }
  }
  // A request raises its flag before it counts itself: when no flag stands after the count is read, every
  // request counted was cleared by a turn of this pass, and served (the host's move and the round's later flag
  // for it are both done, without the editor's pause in between).
  if (uint64_t const counted = ir_work_asked_.load(std::memory_order_seq_cst);
      !recompute_ir1.load(std::memory_order_seq_cst) && !recompute_ir2.load(std::memory_order_seq_cst))
    asked = std::max(asked, counted);
  if (ran) {
    populate_supporting_obj_struct();
    engine_updated.store(1, release);
    // The new IRs are in: what must start afresh is silenced and the program change ends before the editor's
    // pause, so the sound never waits for it.
    if (skip_buffer_silencing.exchange(0, std::memory_order_acq_rel)) silence_buffers();
    if (!recompute_ir1.load(acquire) && !recompute_ir2.load(acquire)) program_change_pending.store(0, release);
  }
  note_ir_work_done(asked);
  if (!ran) return;
  // The editor's pause: it redraws once it has seen the update. A new request cuts it short.
  if (ir_thread) WaitForSingleObject(ir_thread->event, 100);
  engine_updated.store(1, release);
  ir_busy.store(0, release);
  if (recompute_ir1.load(acquire) || recompute_ir2.load(acquire)) wake_ir_thread();
}

void VST_Plugin::note_ir_work_done(uint64_t asked) {
  uint64_t done = ir_work_done_.load(std::memory_order_relaxed);  // only this thread writes it
  if (asked > done) ir_work_done_.store(asked, release);
}

bool VST_Plugin::ir_work_idle() const {
  return ir_work_done_.load(acquire) >= ir_work_asked_.load(acquire) && !program_change_pending.load(acquire);
}

void VST_Plugin::change_ir_file(int slot, char const* path_a, char const* path_b) {
  std::optional<slot_layout> layout;
  try {
    // The reload request is taken before the program is read. The bridge hands over the bank before it asks
    // for a reload, so a reload is always served with the bank it was asked for; taken later, a request that
    // came in between would load the old program's file and leave the new one unheard.
    std::atomic<uint8_t>& reload_flag = slot == 1 ? reload_ir1_from_disk : reload_ir2_from_disk;
    bool const asked = reload_flag.exchange(0, std::memory_order_acq_rel);
    bool const owed = std::exchange(reload_owed_[slot - 1], false);
    bool const reload = asked || owed;
    uint32_t choices = 0;
    VST_Plugin_Program const program = current_program_copy(slot, choices);
    rebuild_choices_[slot - 1] = choices;
    std::string a, b;
    if (path_a) {
      a = path_a;
      b = path_b ? path_b : "";
    } else {
      a = program_path_text(slot == 1 ? program.ir1a_path : program.ir2a_path);
      b = program_path_text(slot == 1 ? program.ir1b_path : program.ir2b_path);
    }
    layout = decode_slot_layout(program, slot);
    // A rebuild of exactly the program last built gives exactly the IR in place (a host's move and the bridge's
    // later flag for the same change ask twice): it is not done again. Nor is a reload of it, unless what it would
    // read may have changed: a file not read, a file changed on disk since, a program or a state loaded.
    std::unique_ptr<VST_Plugin_Program>& built = slot == 1 ? ir1_built_ : ir2_built_;
    // The files are looked at only for a reload: an edit served from memory never touches the disk.
    std::array<file_stamp, 2> files;
    if (reload) files = {stamp_of(a), stamp_of(b)};
    bool const same = !path_a && built && std::memcmp(built.get(), &program, sizeof program) == 0;
    bool const same_files = files == files_read_[slot - 1] && choices == built_choices_[slot - 1] &&
                            !file_unread_[slot - 1].load(std::memory_order_acquire);
    if (same && (!reload || same_files)) {
      // A slot without audio in memory (a load that failed) still owes itself the reload.
      std::unique_ptr<IrBufferSet> const& cache = slot_state(*this, slot).cache;
      reload_owed_[slot - 1] = owed || (asked && (!cache || cache->empty()));
    } else {
      built.reset();
      if (reload) files_read_[slot - 1] = files;
      rebuild_slot(slot, program, reload, a.c_str(), b.c_str());
      if (!path_a) {
        built = std::make_unique<VST_Plugin_Program>(program);
        built_choices_[slot - 1] = choices;
      }
    }
  } catch (std::exception const& e) {
    MessageBoxA(nullptr, (std::string(e.what()) + ": \nSeen during ir file change").c_str(), halvane_message_title,
                MB_OK);
  } catch (...) {
  }
  // The road plays the layout from its block, whatever the rebuild met (or whether it was needed).
  if (layout) empty_what_stops(slot, *layout);
}

void VST_Plugin::rebuild_slot(int slot, VST_Plugin_Program const& program, bool reload, char const* path_a,
                              char const* path_b) {
  ir_slot_state s = slot_state(*this, slot);
  ir_slot_words const w = read_ir_slot_words(program, slot);
  // Decoded as the audio road decodes it, so the IR always has the channels the road plays.
  slot_layout const layout = decode_slot_layout(program, slot);
  int const rate = sample_rate;
  int const C = layout.channels;
  // The published sizes change only once the new IR is in the convolvers, under the display lock.
  int frames = s.frames, resampled_length_ms = s.resampled_length_ms;
  float normalise_gain = s.normalise_gain;

  // A reload taken but not begun here (a stacked file, a failure before it) is owed to the next rebuild.
  struct reload_keeper {
    bool& owed;
    bool pending;
    ~reload_keeper() {
      if (pending) owed = true;
    }
  } keeper{reload_owed_[slot - 1], reload};

  auto minimise_ffts = [&s] {
    for (fft_convolver* f : s.ffts)
      if (f) f->minimise_ir_data_memory();
  };
  auto minimise_blended = [this, slot, &s] {
    if (s.blended) s.blended->minimise_ir_data_memory();
    blended_from_[slot - 1].clear();
  };
  if (path_a[0] == '\0') {
    minimise_ffts();
    minimise_blended();
  }
  // A set is a set by its name, there or not: one gone since it loaded plays on from the blended convolver.
  if (is_stacked_ir_file(path_a) && w.type == 0) {
    minimise_ffts();
    if (topology_plays_ir(layout, w.type, path_a) && change_ir_file_stacked(slot, path_a, program))
      give_way_to_default_ir(slot, path_a, "");
    return;
  }
  minimise_blended();

  // Step 1: the raw audio. The cache serves every layout it was made for: one that needs other raw audio (pair B
  // from Sim-TS Dense, the shaped noise, a generator's other channel count) loads it, asked or not. A slot switched
  // on reads again a file it could not read at its last load; else it plays from the cache it kept while off.
  raw_audio_origin& cached = cache_origin_[slot - 1];
  bool const generated = w.type == 1 || w.type == 2;
  raw_audio_origin origin{w.type, generated ? "" : path_a, generated ? "" : path_b,
                          !generated && layout.sts == sts_dense, generated ? C : 0};
  if (origin.dense) origin.dense_settings = {w.sts_pre_delay, w.sts_relative_gain};
  if (!generated && switches::eq_on.is_on(w.flt_master_toggle)) {
    origin.noise = true;
    origin.noise_settings = {w.noise_wet, w.noise_dry, w.noise_decay};
  }
  bool const was_on = std::exchange(rebuilt_on_[slot - 1], layout.on);
  if (reload || !s.cache || cached != origin ||
      (layout.on && !was_on && file_unread_[slot - 1].load(std::memory_order_acquire))) {
    keeper.pending = false;
    // The same files that cannot be read now keep what they gave: the slot plays on, and the failure is said.
    struct kept_audio {
      std::unique_ptr<IrBufferSet> cache;
      int frames, bit_depth, file_sample_rate;
    } kept{};
    bool& from_files = cache_from_files_[slot - 1];
    if (from_files && cached.type == 0 && origin.type == 0 && cached.path_a == origin.path_a &&
        cached.path_b == origin.path_b)
      kept = {std::move(s.cache), s.loaded_frames, s.bit_depth, s.file_sample_rate};
    s.cache.reset();
    frames = s.buffer_frames = s.loaded_frames = 0;
    for (int attempt = 1;; ++attempt) {
      try {
        ir_load_failure failure;
        ir_load_result const got = obtain_raw_audio(*this, s, w, layout, path_a, path_b, frames, failure);
        bool const unread = got == ir_load_result::not_read;
        bool const plays_on = unread && kept.cache;
        file_unread_[slot - 1].store(unread, std::memory_order_release);
        file_kept_[slot - 1].store(plays_on, std::memory_order_release);
        // A slot that is off says what it read of its file once it is switched on.
        unsaid_[slot - 1] = layout.on ? "" : failure.text;
        if (!failure.text.empty()) {
          if (layout.on) say_failure(slot, plays_on ? failure.plays_on_text : failure.text);
        } else if (got == ir_load_result::loaded) {
          failure_said_[slot - 1] = {};  // after a load with nothing to say, a failure of the same choice is news
        }
        if (got == ir_load_result::refused) {
          give_way_to_default_ir(slot, failure.refused_a ? path_a : "", failure.refused_b ? path_b : "");
          // A true-stereo slot's other file plays on alone.
          if (failure.refused_a != failure.refused_b && (failure.refused_a ? path_b : path_a)[0] != '\0')
            ask_for_rebuild(slot == 1, slot == 2, true);
        }
        from_files = (got == ir_load_result::loaded && origin.type == 0) || plays_on;
        if (plays_on) {
          s.cache = std::move(kept.cache);
          frames = kept.frames;
          s.bit_depth = kept.bit_depth;
          s.file_sample_rate = kept.file_sample_rate;
        }
        // Kept audio serves what it was made from, and no more: a later rebuild whose layout it does not serve
        // (a Dense or noise setting met while the file was gone) reads the file again.
        if (!plays_on) cached = origin;
        break;
      } catch (std::exception const& e) {
        s.cache.reset();
        if (attempt == load_attempts) throw std::runtime_error(e.what());
        usleep(100000);
      }
    }
    s.loaded_frames = frames;
  } else {
    frames = s.loaded_frames;
    if (layout.on && !unsaid_[slot - 1].empty()) say_failure(slot, std::exchange(unsaid_[slot - 1], {}));
  }
  std::string const cache_error =
      std::string("read error on ir") + (slot == 1 ? "1" : "2") + "_multichannel_load_ir_buffer[channel_count]";
  if (!s.cache || s.cache->empty()) throw std::runtime_error(cache_error);
  // The capacity is the cache's own: a stacked rebuild in between may have left another figure in buffer_frames.
  s.buffer_frames = s.cache->buffer_frames();
  frames = std::min(frames, s.buffer_frames);
  bool const clear = layout.sts == sts_clear;

  // Step 2: the working copies and the edits.
  std::string const name = std::string("multichannel_load_ir_buffer_tmp_section");
  IrBufferSet work, work2;
  make_working_copy(work, s.buffer_frames, (name + "1").c_str());
  for (int c = 0; c < IrBufferSet::channel_count; ++c)
    if (!(*s.cache)[c]) throw std::runtime_error(cache_error);
  // The copies fault in fresh pages, which costs more than the copying: the channels take them side by side.
  // Sim-TS Clear makes pair B from pair A in the copy, so that the cache keeps the B file for another layout.
  dspkit::for_each_index(IrBufferSet::channel_count, [&](int c) {
    dspkit::vec_copy((*s.cache)[clear && c >= 2 ? c - 2 : c], work[c], s.buffer_frames);
  });
  // Only the section split writes and reads the second copy, and only its first `frames` samples.
  make_working_copy(work2, s.buffer_frames, (name + "2").c_str());
  float** const set = work.channels();

  if (w.type == 1 && s.er) {
    s.er->overlay_computed_reflections(set, frames, C);
    if (switches::eq_on.is_on(w.flt_master_toggle))
      add_shaped_noise(set, frames, C, 2.0f * w.noise_wet, w.noise_dry, 0, w.noise_decay, rate);
  }
  // Target rate of the length control, a multiple of 32 (44096 at 44.1 kHz for the centre value).
  int target = static_cast<int>((std::clamp(w.user_resample_factor, 0.0f, 1.0f) + 0.5f) * static_cast<float>(rate));
  target -= target % 32;
  float const rate_f = static_cast<float>(rate);
  resampled_length_ms = static_cast<int>(std::ceil(static_cast<double>(static_cast<float>(target) / rate_f) *
                                                     static_cast<double>(static_cast<float>(frames) / rate_f) * 1000.0));
  if (switches::reverse.is_on(w.reverse))
    for (int c = 0; c < C; ++c) std::reverse(set[c], set[c] + frames);
  crop_audio_file_into_preallocated_memory(set, frames, w.crop_from_start * w.crop_from_start,
                                           w.crop_from_end * w.crop_from_end, C, rate);
  frames = std::min(frames, s.buffer_frames);
  if (target < rate - 50 || target > rate + 50) {
    int capacity = s.buffer_frames;
    resample_audio_file_into_preallocated_memory(set, rate, target, capacity, frames, C);
  }
  s.length_ms.store(static_cast<int>(std::floor(static_cast<float>(frames) / rate_f * 1000.0f)), release);
  clip_audio_file_into_preallocated_memory(set, frames, C);
  float const x = 2.0f * (w.width - 0.5f);
  if (!(x > -0.01f && x < 0.01f)) multichannel_width(set, C, frames, w.width, rate_f);
  if (switches::normalise.is_on(w.normalise)) normalise_gain = multichannel_normalise(set, frames, C, 1000.0f);
  if (sample_rate_level_factor != 1.0f)
    for (int c = 0; c < C; ++c) dspkit::vec_scale(sample_rate_level_factor, set[c], frames);
  apply_adshr(set, C, frames, w);
  if (switches::eq_on.is_on(w.flt_master_toggle)) {
    for (int b = 0; b < 5; ++b) slot == 1 ? update_ir1_filter_coeffs(b, program) : update_ir2_filter_coeffs(b, program);
    slot == 1 ? process_ir1_biquad_filters_inplace(set, frames, C, program)
              : process_ir2_biquad_filters_inplace(set, frames, C, program);
  }
  if (clear) {
    int const d = delay_frames(rate, w.sts_pre_delay, 80.0f);
    frames = std::min(frames + d, s.buffer_frames);
    for (int c = 2; c < C; ++c) add_pre_delay(set[c], frames, d);
  }
  // IR1 turns pair B down in Clear only, IR2 in Dense as well.
  if (clear || (slot == 2 && layout.sts == sts_dense)) {
    float const g = static_cast<float>(std::pow(10.0, ((1.0 - static_cast<double>(w.sts_relative_gain)) * -12.0) / 20.0));
    for (int c = 2; c < 4; ++c) dspkit::vec_scale(g, set[c], frames);
  }
  if (layout.sts != sts_off && switches::sts_high_pass.is_on(read_ir_eq_words(program, slot).sts_high_pass_toggle))
    slot == 1 ? process_sts_ir1_filters_inplace(set, frames, program)
              : process_sts_ir2_filters_inplace(set, frames, program);

  // Step 3: the picture, of every edit but the main pre-delay.
  std::memset(s.picture_scratch, 0, sizeof(ir_picture));
  for (int c = 0; c < C; ++c) draw_picture_channel(s.picture_scratch[c], set[c], frames, s.bit_depth);
  publish_picture(*this, s);

  // Step 4: pre-delay and hand-over. An IR that would outgrow its buffer loses its end.
  int const d = delay_frames(rate, w.pre_delay, 500.0f);
  if (d > 0) frames = std::min(frames + d, s.buffer_frames);
  for (int c = 0; c < C; ++c) add_pre_delay(set[c], frames, d);

  if (!layout.on) {
    int const kept = std::min(frames, off_slot_frames);
    set_section_ir(slot, 1, set, kept, &layout);
    set_section_ir(slot, 2, set, kept, &layout);
  } else if (layout.split) {
    float const point = std::clamp(w.split_point, 0.0f, 1.0f);
    int const S = std::clamp(static_cast<int>(point * point * static_cast<float>(frames)), 0, frames);
    for (int c = 0; c < IrBufferSet::channel_count; ++c) {
      dspkit::vec_copy(set[c], work2[c], frames);
      dspkit::vec_zero(work2[c], S);
      dspkit::vec_zero(set[c] + S, frames - S);
    }
    set_section_ir(slot, 1, set, S, &layout);
    set_section_ir(slot, 2, work2.channels(), frames, &layout);
  } else {
    set_section_ir(slot, 1, set, frames, &layout);
  }
  publish_sizes(*this, s, frames, resampled_length_ms, normalise_gain);
}

void VST_Plugin::update_ir_filter_coeffs_of(int slot, int band, VST_Plugin_Program const& program) {
  update_ir_filter_coeffs(slot == 1 ? ir1_eq : ir2_eq, band, read_ir_eq_words(program, slot), ir_rates(*this));
}

// The sweeps span the frames given: the slot's published length changes only once the rebuilt IR is handed over.
void VST_Plugin::process_ir_eq_of(int slot, float** ir, int frames, int channels, VST_Plugin_Program const& program) {
  process_ir_biquad_filters_inplace(slot == 1 ? ir1_eq : ir2_eq, read_ir_eq_words(program, slot), ir, frames, channels,
                                    frames, ir_rates(*this));
}

void VST_Plugin::process_sts_of(int slot, float** ir, int frames, VST_Plugin_Program const& program) {
  if (!sts_filter) return;
  process_sts_filters_inplace(*sts_filter, read_ir_eq_words(program, slot), ir, frames, ir_rates(*this));
}
