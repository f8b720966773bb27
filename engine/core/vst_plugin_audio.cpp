// The engine's audio road: host blocks -> chunks -> 512-frame steps through convolution, effects and mixer.
// Audio thread only. Nothing here allocates, touches the disk or shows a message box.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "engine/program/display_levels.h"
#include "engine/program/switch_words.h"
#include "engine/ir/ir_edit.h"
#include "engine/core/vst_plugin.h"
#include "kits/dsp/vector.h"
#include "platform/fp_trap.h"

namespace {

void copy2(float* const* from, float* const* to, int frames) {
  dspkit::vec_copy(from[0], to[0], frames);
  dspkit::vec_copy(from[1], to[1], frames);
}

void zero2(float** set, int frames) {
  if (!set) return;
  if (set[0]) dspkit::vec_zero(set[0], frames);
  if (set[1]) dspkit::vec_zero(set[1], frames);
}

// Both channels become (left + right) / 2.
void mono_sum(float** set, int frames) {
  dspkit::vec_add(set[1], set[0], frames);
  dspkit::vec_scale(0.5f, set[0], frames);
  dspkit::vec_copy(set[0], set[1], frames);
}

// Below half a step of 24-bit audio: a wet bus that stays under it has nothing left to play.
constexpr float inaudible_level = 0x1p-24f;

float slot_gain(float word, float min_db, float max_db) {
  return static_cast<float>(std::pow(10.0, get_db_gain_from_dual_scaling(word, min_db, max_db) / 20.0));
}

}  // namespace

void VST_Plugin::processReplacing(float** in, float** out, int frames) {
  if (!enabled.load(std::memory_order_acquire) || !in || !out || frames <= 0 || !staging_in || !staging_out) return;
  fp_trap_scope const trap;
  if (program_change_blocks_audio) wait_for_program_change();
  float* stage_in[2] = {staging_in[0], staging_in[1]};
  float* stage_out[2] = {staging_out[0], staging_out[1]};
  int const layout = channel_layout.load(std::memory_order_relaxed);
  if (layout < 0 || layout > 2) return;
  // What the host sent, before any stage: a NaN or an infinity it brings in is its own, not the first stage's.
  fp_check_stage(in, layout == 2 ? 2 : 1, frames, "input from the host");
  int const chunk_limit = layout == 1 ? max_steps_frames : max_block_frames;
  for (int pos = 0; pos < frames;) {
    int const n = std::min(chunk_limit, frames - pos);
    // The staging buffers are among those the IR thread silences under this lock: hold it from copy-in to
    // copy-out, or a chunk could be emptied between the two.
    handover_lock lock(audio_lock, handover_lock::turn::busy_thread);
    dspkit::vec_copy(in[0] + pos, stage_in[0], n);
    dspkit::vec_copy(layout == 2 ? in[1] + pos : in[0] + pos, stage_in[1], n);
    process_replacing_mono_stereo_formatted(stage_in, stage_out, n);
    if (layout == 0) {
      dspkit::vec_add(stage_out[1], stage_out[0], n);
      dspkit::vec_scale(0.5f, stage_out[0], n);
      dspkit::vec_copy(stage_out[0], out[0] + pos, n);
    } else {
      dspkit::vec_copy(stage_out[0], out[0] + pos, n);
      dspkit::vec_copy(stage_out[1], out[1] + pos, n);
    }
    pos += n;
  }
}

// Waits in 100 ms steps for a pending program change, but at most program_change_wait_limit_ms in one pending
// episode: past that the road runs on with the reverb muted until the change is done.
bool VST_Plugin::wait_for_program_change() {
  if (!program_change_pending.load(std::memory_order_acquire)) {
    program_change_waited_ms_ = 0;
    return false;
  }
  while (program_change_pending.load(std::memory_order_acquire) &&
         program_change_waited_ms_ < program_change_wait_limit_ms) {
    usleep(100000);
    program_change_waited_ms_ += 100;
  }
  if (!program_change_pending.load(std::memory_order_acquire)) program_change_waited_ms_ = 0;
  return true;
}

void VST_Plugin::process_replacing_mono_stereo_formatted(float** in, float** out, int frames) {
  set_denormals_flush(true);
  handover_lock lock(audio_lock, handover_lock::turn::busy_thread);
  refresh_audio_view();
  VST_Plugin_Program const& p = view_->current;

  // Only exact silence in both channels counts: sound whose channels cancel (one the other's inverse) is sound.
  bool const silent = dspkit::vec_all_zero(in[0], frames) && dspkit::vec_all_zero(in[1], frames);
  int const silence_before = silent ? silent_sample_count : 0;  // host frames of silence ahead of this chunk
  if (silent)
    silent_sample_count = silent_sample_count > INT_MAX - frames ? INT_MAX : silent_sample_count + frames;
  else
    silent_sample_count = 0;

  // The last sounding input frame comes before the silence ahead of this chunk, so the chunk may be bypassed only
  // once that silence covers all the road can still play of it: the IR as handed over (pre-delay included), the
  // convolution latency (twice when IR2 convolves IR1's output) and the modulated lines. The count is in host
  // frames, so everything is measured at the host rate.
  auto sounding = [&](std::atomic<int> const& length_ms, std::atomic<int> const& frames) {
    return std::max(static_cast<float>(length_ms.load(std::memory_order_relaxed)) * host_sample_rate / 1000.0f,
                    static_cast<float>(frames.load(std::memory_order_relaxed)) * static_cast<float>(rate_divider));
  };
  float const l1 = sounding(ir1_length_ms, ir1_sounding_frames);
  float const l2 = sounding(ir2_length_ms, ir2_sounding_frames);
  bool const chained = switches::chain.is_on(p.ir1_ir2_chain);
  float const longest_frames = chained ? l1 + l2 : std::max(l1, l2);
  float const latency = static_cast<float>((chained ? 2 : 1) * latency_frames());
  int const lines = modulated_line_frames(p);
  bool const ringing = longest_frames + latency + static_cast<float>(lines) > static_cast<float>(silence_before);
  // Feedback and filters ring on after that: the wet bus must also have stayed below hearing for longer than a
  // line, or a chorus echo could be on its way between two quiet steps.
  bool const wet_ringing = wet_quiet_frames_ <= lines;
  bool const delays_on = any_on(switches::delay_on, p);
  // Half-rate pairs run on from chunk to chunk. Every step but a chunk's last is even, so all of a chunk's steps
  // start on the chunk's phase, and the chunk's length alone moves it, whether the chunk plays, is bypassed or fails.
  bool const ends_odd = half_rate && half_rate_odd_ != (frames % 2 != 0);
  if (!(ringing || wet_ringing || delays_on) || !enabled.load(std::memory_order_relaxed)) {
    copy2(in, out, frames);
    publish_bypass_meters(out, frames);
    // A pair the chunk leaves open goes on as the chunk played its first frame.
    if (ends_odd) half_rate_held_ = {out[0][frames - 1], out[1][frames - 1]};
    half_rate_odd_ = ends_odd;
    return;
  }
  try {
    for (int pos = 0; pos < frames; pos += max_steps_frames) {
      float* step_in[2] = {in[0] + pos, in[1] + pos};
      float* step_out[2] = {out[0] + pos, out[1] + pos};
      process_replacing_stepped(step_in, step_out, std::min(max_steps_frames, frames - pos));
    }
  } catch (std::exception const& e) {
    note_audio_error(e.what(), ": \nSeen during process_replacing");
  } catch (...) {
    note_audio_error("Unhandled exception", ": \nSeen during process_replacing");
  }
  half_rate_odd_ = ends_odd;
}

// Host frames the modulated lines in use can hold a signal back: a slot's pitch units (its own, or the blended
// convolver's on its input), the choruses, and the half-rate filters. Counted in series, which is never short.
int VST_Plugin::modulated_line_frames(VST_Plugin_Program const& p) const {
  auto pitch_line = [](float section1, float section2, halvane_dsp::pitch_mod const* own,
                       blended_convolver const* blended) {
    if (!switches::pitch_section.is_on(section1) && !switches::pitch_section.is_on(section2)) return 0;
    int line = own ? own->lines.line_length : 0;
    if (blended && blended->pitch_units[0]) line = std::max(line, blended->pitch_units[0]->lines.line_length);
    return line;
  };
  auto chorus_line = [](float toggle, halvane_dsp::chorus const* c) {
    return switches::chorus_on.is_on(toggle) && c ? c->line_length : 0;
  };
  int const lines = pitch_line(p.pitch_mod_ir1_section1_toggle, p.pitch_mod_ir1_section2_toggle,
                               ir1_pitch_mod_s1.get(), ir1_blended.get()) +
                    pitch_line(p.pitch_mod_ir2_section1_toggle, p.pitch_mod_ir2_section2_toggle,
                               ir2_pitch_mod_s1.get(), ir2_blended.get()) +
                    chorus_line(p.chorus_ir1_toggle, ir1_chorus.get()) +
                    chorus_line(p.chorus_ir2_toggle, ir2_chorus.get()) +
                    chorus_line(p.chorus_master_toggle, master_chorus.get());
  int const filters =
      (aa_filter_down ? aa_filter_down->get_length() : 0) + (aa_filter_up ? aa_filter_up->get_length() : 0);
  return lines * rate_divider + filters;
}

// A bypassed chunk plays no reverb and outputs its input: the wet meters fall to the floor and the output meters
// read the output as a step reads its own, over the first frames of the chunk's last step.
void VST_Plugin::publish_bypass_meters(float* const* out, int frames) {
  for (std::atomic<float>* m : {&meter_ir1_l, &meter_ir1_r, &meter_ir2_l, &meter_ir2_r})
    m->store(0.0f, std::memory_order_relaxed);
  int const last = (frames - 1) / max_steps_frames * max_steps_frames;
  int const k = std::min(frames - last, 32);
  meter_out_l.store(0.9f * calculate_signal_level_db_unity(out[0] + last, k, 0, -96.0f), std::memory_order_relaxed);
  meter_out_r.store(0.9f * calculate_signal_level_db_unity(out[1] + last, k, 0, -96.0f), std::memory_order_relaxed);
}

void VST_Plugin::process_replacing_stepped(float** in, float** out, int n) {
  refresh_audio_view();
  VST_Plugin_Program const& p = view_->current;
  bool const pending = program_change_pending.load(std::memory_order_acquire) != 0;
  layout1_ = decode_slot_layout(p, 1);
  layout2_ = decode_slot_layout(p, 2);

  int m = n;
  bool const odd_start = half_rate_odd_;  // the step opens with the second frame of a pair
  if (half_rate) {
    m = half_rate_down(in, n, odd_start);
    // A step that only completes the pair before it keeps no frame: the road has nothing to run.
    if (m == 0) {
      half_rate_up(out, n, 0, odd_start);
      return;
    }
  }
  zero2(ir1_wet_buffer, m);
  zero2(ir2_wet_buffer, m);

  // Input routing.
  begin_input_records();
  struct route {
    int slot;
    slot_layout const& layout;
    float** a;
    float** b;
  };
  for (route const& r : {route{1, layout1_, dry_buffer, ir1_input_b_buffer},
                         route{2, layout2_, ir2_input_buffer, ir2_input_b_buffer}}) {
    if (!r.layout.on) continue;
    record_slot_input(r.slot, in, m);
    switch (r.layout.topology) {
      case topology_true_stereo:
        dspkit::vec_copy(in[0], r.a[0], m);
        dspkit::vec_copy(in[0], r.a[1], m);
        dspkit::vec_copy(in[1], r.b[0], m);
        dspkit::vec_copy(in[1], r.b[1], m);
        break;
      case topology_mono_stereo:
        copy2(in, r.a, m);
        mono_sum(r.a, m);
        break;
      default:
        copy2(in, r.a, m);
        if (r.layout.sts != sts_off) copy2(in, r.b, m);
        break;
    }
  }

  begin_mixer_step(m);
  if (switches::modulation_order.is_on(p.master_mixer_modulation_order)) mixer_pre_convolution_pass(m);

  bool const split1 = layout1_.split, split2 = layout2_.split;
  zero2(ir1_conv_out, m);
  zero2(ir2_conv_out, m);
  if (split1) zero2(ir1_conv_out2, m);
  if (split2) zero2(ir2_conv_out2, m);

  struct slot_run {
    int slot;
    slot_layout const& layout;
    bool split;
    float stacked_rate, gain_word;
    blended_convolver* blended;
    float** input;
    float** conv_out;
    float** conv_out2;
    float** wet;
    halvane_dsp::pitch_mod* mod1;
    halvane_dsp::pitch_mod* mod2;
    float mod1_on, mod2_on;
  };
  follow_slot_inputs(pending);
  slot_run const runs[2] = {
      {1, layout1_, split1, p.ir1_stacked_rate, p.ir1_gain, ir1_blended.get(), dry_buffer, ir1_conv_out, ir1_conv_out2,
       ir1_wet_buffer, ir1_pitch_mod_s1.get(), ir1_pitch_mod_s2.get(), p.pitch_mod_ir1_section1_toggle,
       p.pitch_mod_ir1_section2_toggle},
      {2, layout2_, split2, p.ir2_stacked_rate, p.ir2_gain, ir2_blended.get(), ir2_input_buffer, ir2_conv_out,
       ir2_conv_out2, ir2_wet_buffer, ir2_pitch_mod_s1.get(), ir2_pitch_mod_s2.get(), p.pitch_mod_ir2_section1_toggle,
       p.pitch_mod_ir2_section2_toggle},
  };
  for (slot_run const& r : runs) {
    bool const active = r.layout.on && !pending;
    if (r.layout.topology == topology_tressel) {
      if (active && r.blended) {
        r.blended->set_mod_rate(VST_Plugin_Program::get_rate_hz(r.stacked_rate));
        r.blended->process_frames(r.input, r.conv_out, m);
      }
    } else if (active) {
      if (zero_latency) convolve_slot(r.slot, m, r.split, true);
      convolve_slot(r.slot, m, r.split, false);
    }
    if (r.split && active) {
      if (switches::pitch_section.is_on(r.mod1_on) && r.mod1) r.mod1->process_replacing(r.conv_out, m);
      if (switches::pitch_section.is_on(r.mod2_on) && r.mod2) r.mod2->process_replacing(r.conv_out2, m);
    } else if (offline_step_ && active && r.layout.topology == topology_tressel) {
      // Tressel IR plays no sections, but offline their modulation keeps its pace on silence, so that a move back
      // to a topology that plays them finds it where it would have been.
      for (auto [on, mod] : {std::pair{r.mod1_on, r.mod1}, std::pair{r.mod2_on, r.mod2}}) {
        if (!switches::pitch_section.is_on(on) || !mod) continue;
        zero2(conv_scratch, m);
        mod->process_replacing(conv_scratch, m);
      }
    }
    copy2(r.conv_out, r.wet, m);
    if (r.split) {
      dspkit::vec_add(r.conv_out2[0], r.wet[0], m);
      dspkit::vec_add(r.conv_out2[1], r.wet[1], m);
    }
    if (r.layout.on) {
      float const g = slot_gain(r.gain_word, ir_gain_min_db, ir_gain_max_db);
      dspkit::vec_scale(g, r.wet[0], m);
      dspkit::vec_scale(g, r.wet[1], m);
    }
    fp_check_stage(r.wet, 2, m, r.slot == 1 ? "IR1 convolution" : "IR2 convolution");
    if (r.slot == 1 && switches::chain.is_on(p.ir1_ir2_chain)) copy2(ir1_wet_buffer, ir2_input_buffer, m);
    if (r.slot == 1) record_chained_input(ir1_wet_buffer, m);
  }
  keep_slot_inputs(m);

  // Dry path, delayed like the convolvers.
  copy2(in, dry_buffer, m);
  if (!zero_latency) process_delay_line_inplace(dry_buffer, m);
  fp_check_stage(dry_buffer, 2, m, "dry path");

  // Per-slot effects.
  if (layout1_.on && !pending && ir1_delay) ir1_delay->process_replacing(ir1_wet_buffer, m);
  if (layout2_.on && !pending && ir2_delay) ir2_delay->process_replacing(ir2_wet_buffer, m);
  if (switches::chorus_on.is_on(p.chorus_ir1_toggle) && layout1_.on && !pending && ir1_chorus)
    ir1_chorus->process_replacing(ir1_wet_buffer, m);
  if (switches::chorus_on.is_on(p.chorus_ir2_toggle) && layout2_.on && !pending && ir2_chorus)
    ir2_chorus->process_replacing(ir2_wet_buffer, m);
  if (switches::cross_channel.is_on(p.ir1_cross_channel)) stereo_channel_swap(ir1_wet_buffer, 2, m);
  if (switches::cross_channel.is_on(p.ir2_cross_channel)) stereo_channel_swap(ir2_wet_buffer, 2, m);
  if (switches::stereo_mono.is_on(p.ir1_stereo_mono)) mono_sum(ir1_wet_buffer, m);
  if (switches::stereo_mono.is_on(p.ir2_stereo_mono)) mono_sum(ir2_wet_buffer, m);
  fp_check_stage(ir1_wet_buffer, 2, m, "IR1 effects");
  fp_check_stage(ir2_wet_buffer, 2, m, "IR2 effects");

  mixer_output_pass(m);
  fp_check_stage(ir1_wet_buffer, 2, m, "mixer IR1");
  fp_check_stage(ir2_wet_buffer, 2, m, "mixer IR2");
  fp_check_stage(dry_buffer, 2, m, "mixer dry");

  if (switches::chain.is_on(p.ir1_ir2_chain)) zero2(ir1_wet_buffer, m);
  dspkit::vec_add(ir2_wet_buffer[0], ir1_wet_buffer[0], m);
  dspkit::vec_add(ir2_wet_buffer[1], ir1_wet_buffer[1], m);
  if (switches::chorus_on.is_on(p.chorus_master_toggle) && !pending && master_chorus)
    master_chorus->process_replacing(ir1_wet_buffer, m);
  fp_check_stage(ir1_wet_buffer, 2, m, "master chorus");
  if (switches::eq_on.is_on(p.flt_master_toggle) && !pending) process_biquad_filters_inplace(ir1_wet_buffer, m);
  fp_check_stage(ir1_wet_buffer, 2, m, "post EQ");
  if (!pending && master_delay) master_delay->process_replacing(ir1_wet_buffer, m);
  fp_check_stage(ir1_wet_buffer, 2, m, "master delay");
  // While a change is pending the effects hold their lines: their quiet is not the tail's.
  if (!pending) {
    int const host_frames = m * rate_divider;  // the pairs this step begins, each counted once
    float const peak =
        std::max(dspkit::vec_max_abs(ir1_wet_buffer[0], m), dspkit::vec_max_abs(ir1_wet_buffer[1], m));
    if (!(peak <= inaudible_level))
      wet_quiet_frames_ = 0;
    else
      wet_quiet_frames_ = wet_quiet_frames_ > INT_MAX - host_frames ? INT_MAX : wet_quiet_frames_ + host_frames;
  }
  dspkit::vec_add(ir1_wet_buffer[0], dry_buffer[0], m);
  dspkit::vec_add(ir1_wet_buffer[1], dry_buffer[1], m);
  if (switches::stereo_mono.is_on(p.master_stereo_mono)) mono_sum(dry_buffer, m);

  int const k = std::min(m, 32);
  meter_out_l.store(0.9f * calculate_signal_level_db_unity(dry_buffer[0], k, 0, -96.0f), std::memory_order_relaxed);
  meter_out_r.store(0.9f * calculate_signal_level_db_unity(dry_buffer[1], k, 0, -96.0f), std::memory_order_relaxed);

  if (half_rate)
    half_rate_up(out, n, m, odd_start);
  else
    copy2(dry_buffer, out, m);
  fp_check_stage(out, 2, n, "output");
}

// Keeps the first frame of every pair, counting pairs from the start of the stream rather than of the step, so
// that how a host splits its audio changes nothing. Returns the frames kept.
int VST_Plugin::half_rate_down(float** in, int n, bool odd_start) {
  copy2(in, dry_buffer, n);
  if (aa_filter_down) aa_filter_down->process_replacing(dry_buffer, n);
  int const first = odd_start ? 1 : 0;
  int const kept = (n - first + 1) / 2;
  for (int c = 0; c < 2; ++c) {
    float const* from = dry_buffer[c] + first;
    float* to = ir1_wet_buffer[c];
    for (int k = 0; k < kept; ++k) to[k] = from[2 * k];
    dspkit::vec_copy(to, in[c], kept);
  }
  return kept;
}

// Zero-stuffing followed by a sample-and-hold of every odd frame is a plain repeat of each sample. A pair split
// between two steps repeats its sample across them: the step that begins it holds the sample for the next.
void VST_Plugin::half_rate_up(float** out, int n, int m, bool odd_start) {
  int const first = odd_start ? 1 : 0;
  for (int c = 0; c < 2; ++c) {
    float const* from = dry_buffer[c];
    float* to = ir1_wet_buffer[c];
    if (odd_start) to[0] = half_rate_held_[c];
    for (int k = 0; k < m; ++k) {
      to[first + 2 * k] = from[k];
      if (first + 2 * k + 1 < n) to[first + 2 * k + 1] = from[k];
    }
    if (m > 0) half_rate_held_[c] = from[m - 1];
  }
  if (aa_filter_up) aa_filter_up->process_replacing(ir1_wet_buffer, n);
  copy2(ir1_wet_buffer, out, n);
}

void VST_Plugin::convolve_slot(int slot, int frames, bool split, bool heads) {
  slot_layout const& layout = slot == 1 ? layout1_ : layout2_;
  float** const input[2] = {slot == 1 ? dry_buffer : ir2_input_buffer,
                            slot == 1 ? ir1_input_b_buffer : ir2_input_b_buffer};
  float** const output[2] = {slot == 1 ? ir1_conv_out : ir2_conv_out, slot == 1 ? ir1_conv_out2 : ir2_conv_out2};
  for (int pair = 0; pair < 2; ++pair) {
    if (pair == 1 && !layout.plays_pair_b) return;
    bool const crossed = pair == 1 && layout.topology == topology_parallel;
    for (int section = 1; section <= (split ? 2 : 1); ++section) {
      int const position = position_of(slot, pair, section);
      float** out = output[section - 1];
      if (heads) {
        if (!zero_latency || !head[position]) continue;
        head[position]->process_not_replacing(input[pair], conv_scratch, frames);
      } else {
        if (!fft[position]) continue;
        fft[position]->process_not_replacing(input[pair], conv_scratch, frames);
      }
      dspkit::vec_add(conv_scratch[0], out[crossed ? 1 : 0], frames);
      dspkit::vec_add(conv_scratch[1], out[crossed ? 0 : 1], frames);
    }
  }
}

void VST_Plugin::process_slot_heads(int slot, int frames, bool split) {
  if (zero_latency) convolve_slot(slot, frames, split, true);
}

void VST_Plugin::process_slot_ffts(int slot, int frames, bool split) { convolve_slot(slot, frames, split, false); }

void VST_Plugin::process_delay_line_inplace(float** buffer, int frames) {
  int const length = dry_delay_length;
  if (frames > length) throw std::runtime_error("Received too many samples for dry delay line.");
  if (!buffer || !buffer[0] || !dry_delay_line || !dry_delay_line[0])
    throw std::runtime_error("Dry delay line null pointer error.");
  for (int done = 0; done < frames;) {
    int const run = std::min(length - dry_delay_write, frames - done);
    for (int c = 0; c < 2; ++c) dspkit::vec_copy(buffer[c] + done, dry_delay_line[c] + dry_delay_write, run);
    dry_delay_write = (dry_delay_write + run) % length;
    done += run;
  }
  int read = 0;
  while (read < frames) {
    int const run = std::min(length - dry_delay_read, frames - read);
    for (int c = 0; c < 2; ++c) dspkit::vec_copy(dry_delay_line[c] + dry_delay_read, buffer[c] + read, run);
    dry_delay_read = (dry_delay_read + run) % length;
    read += run;
  }
  if (read != frames) throw std::runtime_error("Processed incorrect number of samples in main body (dry delay line).");
}

void VST_Plugin::process_biquad_filters_inplace(float** buffer, int frames) {
  set_denormals_flush(true);
  if (frames < 1) return;
  for (int b = 0; b < 5; ++b)
    for (int c = 0; c < 2; ++c)
      if (!master_eq[b][c]) return;
  for (int pos = 0; pos < frames; pos += 32) {
    int const n = std::min(32, frames - pos);
    if (!switches::eq_on.is_on(view_->current.flt_master_toggle)) continue;
    for (int c = 0; c < 2; ++c)
      halvane_dsp::compute_5x_cascade(buffer[c] + pos, n, c, nullptr, nullptr, master_eq[0][c].get(),
                                      master_eq[1][c].get(), master_eq[2][c].get(), master_eq[3][c].get(),
                                      master_eq[4][c].get(), sample_rate);
  }
}

void VST_Plugin::note_audio_error(char const* text, char const* suffix) {
  if (audio_error_pending.load(std::memory_order_acquire)) return;  // the first one is still waiting to be shown
  std::snprintf(audio_error_text, sizeof audio_error_text, "%s%s", text, suffix);
  audio_error_pending.store(1, std::memory_order_release);
}
