// Engine working memory, FFT convolvers and direct-FIR heads: made once at construction, cleared after IR
// rebuilds, freed at teardown.
#include <array>
#include <climits>
#include <exception>
#include <stdexcept>
#include <string>

#include "platform/message_title.h"
#include "engine/core/vst_plugin.h"
#include "kits/dsp/memory.h"
#include "kits/dsp/parallel.h"
#include "kits/dsp/vector.h"
#include "platform/message_box.h"

namespace {

// A two-channel set of zeroed channels of `frames` floats; throws the set's text for the failing allocation.
// A channel that fails leaves the array (and channel 0) in place for release_working_memory.
void allocate_set(float**& set, int frames, char const* array_text, char const* channel0_text,
                  char const* channel1_text) {
  set = static_cast<float**>(dspkit::aligned_malloc(2 * sizeof(float*)));
  if (!set) throw std::runtime_error(array_text);
  set[0] = set[1] = nullptr;
  set[0] = dspkit::aligned_zeroed_floats(static_cast<std::size_t>(frames));
  if (!set[0]) throw std::runtime_error(channel0_text);
  set[1] = dspkit::aligned_zeroed_floats(static_cast<std::size_t>(frames));
  if (!set[1]) throw std::runtime_error(channel1_text);
}

struct set_entry {
  float** VST_Plugin::*member;
  char const* texts[3];
};

// Allocation order after conv_scratch, with the texts of the array, channel 0 and channel 1.
constexpr set_entry working_sets[] = {
    {&VST_Plugin::dry_buffer, {"Memory allocation error #1", "Memory allocation error #2", "Memory allocation error #3"}},
    {&VST_Plugin::ir1_wet_buffer,
     {"Memory allocation error #4", "Memory allocation error #5", "Memory allocation error #6"}},
    {&VST_Plugin::ir2_input_buffer,
     {"Memory allocation error #7", "Memory allocation error #8", "Memory allocation error #9"}},
    {&VST_Plugin::ir2_wet_buffer,
     {"Memory allocation error #10", "Memory allocation error #11", "Memory allocation error #12"}},
    {&VST_Plugin::ir1_input_b_buffer,
     {"Memory allocation error #1", "Memory allocation error #2", "Memory allocation error #3"}},
    {&VST_Plugin::ir2_input_b_buffer,
     {"Memory allocation error #7", "Memory allocation error #8", "Memory allocation error #9"}},
    {&VST_Plugin::ir1_conv_out,
     {"Memory allocation error #13", "Memory allocation error #14", "Memory allocation error #15"}},
    {&VST_Plugin::ir2_conv_out,
     {"Memory allocation error #19", "Memory allocation error #20", "Memory allocation error #21"}},
    {&VST_Plugin::ir1_conv_out2,
     {"Memory allocation error #25", "Memory allocation error #26", "Memory allocation error #27"}},
    {&VST_Plugin::ir2_conv_out2,
     {"Memory allocation error #31", "Memory allocation error #32", "Memory allocation error #33"}},
    {&VST_Plugin::staging_in,
     {"Memory allocation error #37", "Memory allocation error #38", "Memory allocation error #39"}},
    {&VST_Plugin::staging_out,
     {"Memory allocation error #40", "Memory allocation error #41", "Memory allocation error #42"}},
};

constexpr int stagger_base[4] = {10912, 21824, 32736, 43648};
constexpr char const* worker_names[4] = {"1a", "2a", "1b", "2b"};

// The delays and the slots' pitch units: one engine, whose lines and LFOs are emptied and restarted alike.
std::array<halvane_dsp::modulated_delay*, 7> modulated_delays(VST_Plugin const& e) {
  return {e.master_delay.get(),     e.ir1_delay.get(),        e.ir2_delay.get(),       e.ir1_pitch_mod_s1.get(),
          e.ir1_pitch_mod_s2.get(), e.ir2_pitch_mod_s1.get(), e.ir2_pitch_mod_s2.get()};
}

}  // namespace

void VST_Plugin::allocate_aligned_memory() {
  allocate_set(conv_scratch, max_block_frames, "Memory allocation error on aligned_temporary_work_scratch (stage)",
               "Memory allocation error (aligned_inputs)", "Memory allocation error (aligned_inputs)");
  for (set_entry const& s : working_sets)
    allocate_set(this->*s.member, max_block_frames, s.texts[0], s.texts[1], s.texts[2]);
  if (!zero_latency) {
    dry_delay_read = 0;
    dry_delay_write = 2 * partition_size;
    dry_delay_length = dry_delay_write + max_block_frames;
    allocate_set(dry_delay_line, dry_delay_length, "Memory allocation error #13", "Memory allocation error #14",
                 "Memory allocation error #15");
  }
}

void VST_Plugin::release_working_memory() noexcept {
  auto release = [](float**& set) {
    if (!set) return;
    for (int c = 0; c < 2; ++c) dspkit::aligned_free(set[c]);
    dspkit::aligned_free(set);
    set = nullptr;
  };
  release(conv_scratch);
  for (set_entry const& s : working_sets) release(this->*s.member);
  release(dry_delay_line);
}

std::atomic<int> VST_Plugin::fixed_random_seed{-1};

void VST_Plugin::initialise_fft(int base_block_size) {
  for (int p = 0; p < convolver_positions; ++p) {
    if (!fft_convolver::fft_conv_worker_thread_initialise(fft[p], fft_thread[p], fft_thread_id[p], channel_count,
                                                          base_block_size))
      throw std::runtime_error(std::string("FFT convolution thread worker ") + worker_names[p % 4] + " creation error");
  }
  stagger_draw = static_cast<int>(construction_draws() % 32768) / 4;
  for (int p = 0; p < convolver_positions; ++p) fft[p]->stagger_samples = stagger_draw + stagger_base[p % 4];
}

void VST_Plugin::play_ir_changes_exactly(bool on) {
  audio_lock.hand_over_turns(on);
  exact_changes_.store(on, std::memory_order_release);
  for (fft_convolver* f : fft)
    if (f) f->exact_installs.store(on, std::memory_order_release);
  for (blended_convolver* b : {ir1_blended.get(), ir2_blended.get()})
    if (b && b->stack && b->stack->worker) b->stack->worker->exact_installs.store(on, std::memory_order_release);
}

void VST_Plugin::initialise_direct_fir(int taps) {
  for (int p = 0; p < convolver_positions; ++p) {
    try {
      head[p] = std::make_unique<direct_fir>(channel_count, taps);
    } catch (std::exception const& e) {
      MessageBoxA(nullptr, (std::string(e.what()) + ": \nSeen during constructor").c_str(), halvane_message_title,
                  MB_OK);
    }
  }
  struct aa_entry {
    std::unique_ptr<direct_fir>* filter;
    char const* suffix;
  };
  for (aa_entry const& a : {aa_entry{&aa_filter_down, " (downsample AA): \nSeen during constructor"},
                            aa_entry{&aa_filter_up, " (upsample AA): \nSeen during constructor"}}) {
    try {
      *a.filter = std::make_unique<direct_fir>(channel_count, 16);
    } catch (std::exception const& e) {
      MessageBoxA(nullptr, (std::string(e.what()) + a.suffix).c_str(), halvane_message_title, MB_OK);
    }
  }
}

void VST_Plugin::silence_buffers() {
  if (!enabled.load(std::memory_order_acquire)) return;
  handover_lock lock(audio_lock);
  try {
    for (float** set : {dry_buffer, ir1_input_b_buffer, ir2_input_buffer, ir2_input_b_buffer, ir1_wet_buffer,
                        ir2_wet_buffer, ir1_conv_out, ir2_conv_out, ir1_conv_out2, ir2_conv_out2, staging_in,
                        staging_out, conv_scratch}) {
      if (!set) continue;
      for (int c = 0; c < 2; ++c)
        if (set[c]) dspkit::vec_zero(set[c], max_block_frames);
    }
    static constexpr int silence_order[convolver_positions] = {0, 2, 1, 3, 4, 6, 5, 7};
    for (int p : silence_order)
      if (fft[p]) fft[p]->silence_x_y_buffers();
    for (input_record& r : input_records_) r.ask_to_forget();  // nothing the convolvers held is to come back
    // The dry delay line is left alone: it holds the input of the last latency's frames, nothing of the reverb
    // being replaced, and its length never changes while the engine lives, so the dry signal plays on through a
    // reload.
    // The delays and the slots' pitch units empty their lines here and when a channel is switched, never on a
    // mere change of their settings.
    for (halvane_dsp::modulated_delay* d : modulated_delays(*this))
      if (d) d->silence_delay_lines();
  } catch (std::exception const& e) {
    MessageBoxA(nullptr, (std::string(e.what()) + ": \nSeen during resume").c_str(), halvane_message_title, MB_OK);
  }
}

void VST_Plugin::empty_what_stops(int slot, slot_layout const& layout) {
  constexpr unsigned whole_slot = 16u;
  auto bit = [](int pair, int section) { return 1u << (pair * 2 + section - 1); };
  unsigned runs = layout.on ? whole_slot : 0u;
  for (int pair = 0; pair < 2; ++pair)
    for (int section = 1; section <= 2; ++section)
      if (layout.on && runs_position(layout, pair, section)) runs |= bit(pair, section);
  unsigned& idle = idle_parts_[slot - 1];
  idle &= ~runs;
  unsigned const stops = ~(idle | runs) & 31u;
  // A newer request for the slot decides for itself: the road may already run what this layout stops. The parts
  // emptied are run by no step, so the audio road never waits here.
  std::atomic<uint8_t> const& requested = slot == 1 ? recompute_ir1 : recompute_ir2;
  if (stops == 0 || requested.load(std::memory_order_acquire)) return;
  try {
    for (int pair = 0; pair < 2; ++pair) {
      for (int section = 1; section <= 2; ++section) {
        if (!(stops & bit(pair, section))) continue;
        int const position = position_of(slot, pair, section);
        if (fft[position]) fft[position]->silence_x_y_buffers();
        if (head[position]) head[position]->clear_delay_line();
      }
    }
    if (stops & whole_slot) {
      bool const first = slot == 1;
      for (halvane_dsp::modulated_delay* d :
           {static_cast<halvane_dsp::modulated_delay*>(first ? ir1_delay.get() : ir2_delay.get()),
            static_cast<halvane_dsp::modulated_delay*>(first ? ir1_pitch_mod_s1.get() : ir2_pitch_mod_s1.get()),
            static_cast<halvane_dsp::modulated_delay*>(first ? ir1_pitch_mod_s2.get() : ir2_pitch_mod_s2.get())})
        if (d) d->silence_delay_lines();
      if (halvane_dsp::chorus* c = first ? ir1_chorus.get() : ir2_chorus.get()) c->silence_lines();
      if (blended_convolver* b = first ? ir1_blended.get() : ir2_blended.get()) b->silence();
      input_records_[slot - 1].ask_to_forget();  // offline, what it was given before it stopped is not to come back
    }
    idle |= stops;
  } catch (std::exception const& e) {
    MessageBoxA(nullptr, (std::string(e.what()) + ": \nSeen during ir file change").c_str(), halvane_message_title,
                MB_OK);
  }
}

void VST_Plugin::clear_audio_history() {
  if (!enabled.load(std::memory_order_acquire)) return;
  silence_buffers();
  handover_lock lock(audio_lock);
  try {
    // A fresh start of the audio plays what a fresh engine plays: no input of before in the dry delay line, every
    // modulation where construction left it, and the convolvers' partitions where their layouts began.
    if (!zero_latency && dry_delay_line)
      for (int c = 0; c < 2; ++c)
        if (dry_delay_line[c]) dspkit::vec_zero(dry_delay_line[c], dry_delay_length);
    for (fft_convolver* f : fft)
      if (f) f->restart_partitions();
    for (halvane_dsp::modulated_delay* d : modulated_delays(*this))
      if (d) d->restart_modulation();
    for (auto* c : {master_chorus.get(), ir1_chorus.get(), ir2_chorus.get()}) {
      if (!c) continue;
      c->silence_lines();
      c->restart_modulation();
    }
    for (blended_convolver* b : {ir1_blended.get(), ir2_blended.get()}) {
      if (!b) continue;
      b->silence();
      b->restart_modulation();
    }
    for (auto const& h : head)
      if (h) h->clear_delay_line();
    for (direct_fir* f : {aa_filter_down.get(), aa_filter_up.get()})
      if (f) f->clear_delay_line();
  } catch (std::exception const& e) {
    MessageBoxA(nullptr, (std::string(e.what()) + ": \nSeen during resume").c_str(), halvane_message_title, MB_OK);
  }
  for (auto const& band : master_eq)
    for (auto const& f : band)
      if (f) {
        f->clear_filter_buffers();
        f->restart_modulation();
      }
  for (auto& band_states : post_eq_lfo_states)
    for (std::atomic<int>& state : band_states) state.store(0, std::memory_order_relaxed);
  mixer_lfo_phase = mixer_lfo_start;  // the phase drawn at construction, not a new draw
  for (std::atomic<float>* m : {&mix_mod_value, &ir1_balance_mod_value, &ir2_balance_mod_value})
    m->store(0.0f, std::memory_order_relaxed);
  half_rate_odd_ = false;
  half_rate_held_ = {};
  silent_sample_count = INT_MAX;  // nothing of the input is left to sound
  wet_quiet_frames_ = INT_MAX;
  smoothed_ir1_ir2_mix = view_->current.master_ir1_ir2_mix;
  for (std::atomic<float>* m : {&meter_ir1_l, &meter_ir1_r, &meter_ir2_l, &meter_ir2_r, &meter_out_l, &meter_out_r})
    m->store(0.0f, std::memory_order_relaxed);
}

void VST_Plugin::set_section_ir(int slot, int section, float** ir, int frames, slot_layout const* given) {
  if (!ir || frames < 0) return;
  slot_layout const layout = given ? *given : decode_slot_layout(current_program_copy(), slot);
  direct_fir* head_a = head[position_of(slot, 0, section)].get();
  direct_fir* head_b = head[position_of(slot, 1, section)].get();
  fft_convolver* fft_a = fft[position_of(slot, 0, section)];
  fft_convolver* fft_b = fft[position_of(slot, 1, section)];
  int const h = head_a ? std::min(head_a->get_length(), frames) : 0;
  if (head_a) head_a->load_ir_data(ir, h);
  if (head_b && layout.loads_pair_b) head_b->load_ir_data(ir + 2, h);
  // The pairs' convolvers share nothing, and each swaps its own spectra in under its own locks: their
  // transforms run side by side.
  fft_convolver* const ffts[2] = {fft_a, layout.loads_pair_b ? fft_b : nullptr};
  long long const reach[2] = {ffts[0] ? ffts[0]->history_frames() : 0, ffts[1] ? ffts[1]->history_frames() : 0};
  dspkit::for_each_index(2, [&](int pair) {
    float* channels[2] = {ir[2 * pair] + h, ir[2 * pair + 1] + h};
    if (ffts[pair]) ffts[pair]->load_ir_data(channels, frames - h);
  });
  // A new layout keeps of the old one's input what its stages held where they happened to stand, which differs
  // from one instance to the next: offline, it is handed the slot's record instead.
  for (int pair = 0; pair < 2; ++pair)
    if (ffts[pair] && ffts[pair]->history_frames() != reach[pair])
      relaid_[position_of(slot, pair, section)].store(true, std::memory_order_release);
  size_input_record(slot);
}
