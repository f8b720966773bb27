/*
 * Runs two modulated delay lines that feed back into themselves and into each other. For each
 * sample, process_replacing moves both LFOs, finds the read positions, writes input plus feedback
 * into the lines, mixes the outputs in place, and then advances the write positions and the gain
 * glide. Feedback settings are taken once per block and glided to. One lock keeps rebuilding,
 * emptying and processing of the lines apart.
 */
#include "dsp/modulated_delay.h"

#include <cmath>
#include <stdexcept>

namespace halvane_dsp {

// Only a reference to limits is kept, so the object passed in must outlive the engine.
modulated_delay::modulated_delay(int fs, modulated_delay_limits const& limits) : sample_rate(fs), limits_(limits) {
  critical_section_lock hold(lock);
  build(fs);
}

// Changes nothing, so it can run before the old lines are given up. Delay, depth and feedback must
// stay below their upper limits, while dry and wet may be exactly 1.
void modulated_delay::do_internal_checks(int rate, int length) const {
  for (int c = 0; c < channels; ++c) {
    if (length < 1) throw std::runtime_error("Chorus memory allocation error");
    if (!sample_rate_supported(rate)) throw std::runtime_error(limits_.sample_rate_text);
    if (delay_ms[c] < 0.0f || delay_ms[c] >= limits_.max_delay_ms) throw std::runtime_error(limits_.delay_text);
    if (delay_mod_ms[c] < 0.0f || delay_mod_ms[c] >= limits_.max_depth_ms) {
      throw std::runtime_error(limits_.depth_text);
    }
    if (feedback[c] < 0.0f || feedback[c] >= 1.0f) throw std::runtime_error("Invalid feedback value");
    if (feedback_opposite[c] < 0.0f || feedback_opposite[c] >= 1.0f) {
      throw std::runtime_error("Invalid feedback opposite value");
    }
    if (dry[c] < 0.0f || dry[c] > 1.0f) throw std::runtime_error("Invalid dry value");
    if (wet[c] < 0.0f || wet[c] > 1.0f) throw std::runtime_error("Invalid wet value");
  }
}

void modulated_delay::build(int rate) {
  int length = delay_line_length(rate, limits_.line_ms);
  do_internal_checks(rate, length);
  lines.allocate(channels, length);
  if (!lines.build_tables(false)) {
    lines.release();
    throw std::runtime_error(limits_.lookup_text);
  }
  sample_rate = rate;
  for (int c = 0; c < channels; ++c) {
    line_length[c] = length;
    write_pos[c] = 0;
  }
  // The span in samples depends on the rate. Setting it also makes the next block start at the
  // settings, since the old lines are gone.
  glide_.set_span(loop_glide_samples(rate));
}

void modulated_delay::change_sample_rate(float fs) {
  critical_section_lock hold(lock);
  // A rate that does not fit an int fails the range check instead of converting undefined.
  int rate = (fs > 0.0f && fs < 1.0e7f) ? static_cast<int>(fs) : 0;
  // A rate of 44100.7 has been cut to 44100 by now, and NaN, failing both comparisons, has become
  // 0.
  do_internal_checks(rate, delay_line_length(rate, limits_.line_ms));
  if (lines.delay_line) lines.free_memory();
  lines.release();
  build(rate);
}

void modulated_delay::set_delay_ms(float x, int channel) {
  delay_ms[channel] = static_cast<double>(x) < 0.01 ? 0.01f : x;
}

void modulated_delay::set_delay_mod_ms_unity(float x, int channel) {
  delay_mod_ms[channel] = limits_.unity_depth_ms * x;
}

void modulated_delay::set_delay_mod_rate_hz_unity(float x, int channel) {
  // Equal steps of x multiply the rate equally: 0 gives 0.02 Hz, 0.5 about 0.63 Hz and 1 gives 20
  // Hz.
  delay_mod_rate_hz[channel] = static_cast<float>(std::pow(1000.0, static_cast<double>(x)) / 50.0);
}

void modulated_delay::set_toggle(bool on_value, int channel) {
  uint8_t const value = on_value ? 1 : 0;
  // A control update sets every switch again, often to where it stands: only a real switch empties the lines,
  // so that a change of feedback or level keeps the echo playing.
  if (on[channel] == value) return;
  on[channel] = value;
  silence_delay_lines();
}

void modulated_delay::silence_delay_lines() {
  critical_section_lock hold(lock);
  lines.silence();
  glide_.jump();
}

void modulated_delay::restart_modulation() {
  critical_section_lock hold(lock);
  for (int& counter : lfo_counter) counter = 0;
}

void modulated_delay::process_replacing(float** buffers, int frames) {
  if (!on[0] && !on[1]) return;
  critical_section_lock hold(lock);
  // The frame check matters even before the loop, because buffers[c][0] is touched during setup.
  if (!lines.ready() || frames < 1) return;

  float const fs = static_cast<float>(sample_rate);
  int const L = lines.line_length;
  float** const line = lines.delay_line;
  float* const frame = lines.feedback_frame;
  int const* const opposite = lines.opposite_channel;
  delay_block block[delay_max_channels];
  float gate[delay_max_channels];
  float const settings[4] = {feedback[0], feedback[1], feedback_opposite[0], feedback_opposite[1]};
  glide_.follow(settings);
  loop_glide<4> loop = glide_;
  for (int c = 0; c < delay_max_channels; ++c) {
    block[c] = delay_block_for(delay_ms[c], delay_mod_ms[c], delay_mod_rate_hz[c], fs, L);
    // While the other channel is on, a channel that is off still runs: the gate keeps its input
    // out of the line, but feedback still enters and its dry and wet mix still plays.
    gate[c] = on[c] ? 1.0f : 0.0f;
    add_anti_denormal(buffers[c][0]);
  }

  run_in_motion(loop, [&](auto motion) {
    constexpr loop_motion m = decltype(motion)::value;
    for (int i = 0; i < frames; ++i) {
      allpass_read read[delay_max_channels];
      int tap_f[delay_max_channels];
      for (int c = 0; c < delay_max_channels; ++c) {
        // The counter moves before it is used, so the first sample after a restart plays position
        // 1. The remainder also brings it back into range when a faster rate shortens the period.
        lfo_counter[c] = (lfo_counter[c] + 1) % block[c].period;
        float phase = static_cast<float>(lfo_counter[c]) * two_pi_f * block[c].w;
        float s = sine_from_table(lines.sine_table, phase, 0.159154943);
        read[c] = allpass_read_at(s, block[c], write_pos[c], L, lines.next_index[c]);
        tap_f[c] = feedback_tap(block[c], write_pos[c], L, lines.next_index[c]);
      }
      for (int c = 0; c < delay_max_channels; ++c) {
        int o = opposite[c];
        float in = buffers[c][i];
        float const own = loop[c] * line[c][tap_f[c]];
        float const across = loop[2 + o] * line[o][tap_f[o]];
        line[c][write_pos[c]] = loop.write<m>(gate[c] * in + own + across, gate[c] * in, own + across);
        allpass_read const& r = read[c];
        // The all-pass reuses its last output: eta 0.5, taps 0.4 and 0.2 and a memory of 0.1 give
        // 0.2 + 0.2 - 0.05 = 0.35. Without finite_or_zero, one NaN would stay in frame and spoil
        // each later sample.
        float y = finite_or_zero(r.eta * line[c][r.tap_a] + line[c][r.tap_b] - r.eta * frame[c]);
        frame[c] = y;
        buffers[c][i] = dry[c] * in + wet[c] * y;
      }
      for (int c = 0; c < delay_max_channels; ++c) write_pos[c] = lines.next_index[c][write_pos[c]];
      // Advances once per sample, after both channels, so that both are played with the same
      // gains.
      loop.advance<m>();
    }
  });
  // Stored back so that an unfinished glide or fade goes on in the next block.
  glide_ = loop;
}

}  // namespace halvane_dsp
