/*
 * Turns two channels into a chorus by reading each delay line at a tap moved by an LFO and mixing
 * that delayed signal with the input and with the other channel's. The constructor and
 * set_sample_rate both go through build, which makes the lines, tables and missing filters for one
 * rate. process_replacing then works in place and carries the write position, LFO count, feedback
 * glide and filter memories from block to block. One lock covers building, clearing and
 * processing, while the parameter setters store plain values without it.
 */
#include "dsp/chorus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "kits/dsp/vector.h"

namespace halvane_dsp {

namespace {
// do_internal_checks keeps the delay below 20 ms and the modulation below 10 ms, so their sum
// stays under these 30 ms.
constexpr float chorus_line_ms = 30.0f;
constexpr float cross_highpass_hz = 100.0f;

// Equal control steps multiply the rate equally: 0 gives 0.02 Hz, 0.5 about 0.63 Hz and 1 gives 20
// Hz.
float rate_from_unity(float x) { return static_cast<float>(std::pow(1000.0, static_cast<double>(x)) / 50.0); }
}  // namespace

chorus::chorus(int channel_count, int rate) : channels(channel_count), sample_rate(rate) {
  line_length = delay_line_length(rate, chorus_line_ms);
  critical_section_lock hold(lock);
  build(rate);
}

chorus::~chorus() { chorus_destroy(); }

void chorus::chorus_destroy() {
  critical_section_lock hold(lock);
  for (auto& filter : cross_highpass) filter.reset();
  lines.release();
}

void chorus::silence_lines() {
  critical_section_lock hold(lock);
  lines.silence();
  glide_.jump();  // emptied lines start at the settings
  for (auto& filter : cross_highpass)
    if (filter) std::fill(std::begin(filter->state), std::end(filter->state), 0.0f);
}

void chorus::restart_modulation() {
  critical_section_lock hold(lock);
  lfo_counter = 0;
}

// Delay, modulation and feedback have half-open ranges: feedback 0.99 passes and 1.0 throws, as a
// loop gain of 1 would not die away. The ranges are tested when lines are built or the rate
// changes, not by the setters.
void chorus::do_internal_checks(int rate, int length) const {
  if (length < 1) throw std::runtime_error("Chorus memory allocation error");
  if (channels < 0 || channels > delay_max_channels) throw std::runtime_error("Invalid number of chorus channels");
  if (!sample_rate_supported(rate)) throw std::runtime_error("Invalid chorus sample rate");
  if (delay_ms < 0.0f || delay_ms >= 20.0f) throw std::runtime_error("Invalid chorus delay");
  if (delay_mod_ms < 0.0f || delay_mod_ms >= 10.0f) throw std::runtime_error("Invalid chorus delay mod");
  if (feedback < 0.0f || feedback >= 1.0f) throw std::runtime_error("Invalid feedback value");
  if (dry < 0.0f || dry > 1.0f) throw std::runtime_error("Invalid dry value");
  if (wet < 0.0f || wet > 1.0f) throw std::runtime_error("Invalid wet value");
}

// Both callers already hold the lock.
void chorus::build(int rate) {
  int length = delay_line_length(rate, chorus_line_ms);
  do_internal_checks(rate, length);
  if (length <= 0) throw std::runtime_error("Chorus memory allocation error (delay line length invalid)");
  lines.allocate(channels, length);
  sample_rate = rate;
  line_length = length;
  // A position kept from a longer line could lie past the end of the new one.
  write_pos = 0;
  glide_.set_span(loop_glide_samples(rate));
  for (int c = 0; c < channels; ++c) {
    if (cross_highpass[c]) continue;  // filter memories carry on across rate changes
    auto filter = std::make_unique<biquad_filter>();
    filter->set_freq_fs(static_cast<float>(rate));
    filter->set_freq_max_f0(static_cast<float>(rate / 2));
    filter->set_freq_f0(cross_highpass_hz);
    filter->set_mode(biquad_filter::mode_high_pass);
    filter->set_q(1.0f);
    filter->set_toggle(1.0f);
    filter->compute_coeffs();
    cross_highpass[c] = std::move(filter);
  }
  // A constructor that throws does not run its destructor, so the lines are released by hand
  // first.
  if (channels <= 0) {
    lines.release();
    throw std::runtime_error("Chorus error, too few channels defined");
  }
  if (!lines.build_tables(true)) {
    lines.release();
    throw std::runtime_error("Chorus memory allocation error");
  }
}

void chorus::set_sample_rate(float fs) {
  critical_section_lock hold(lock);
  // NaN fails both comparisons and becomes 0 like other values outside the range, which keeps the
  // conversion to int defined.
  int rate = (fs > 0.0f && fs < 1.0e7f) ? static_cast<int>(fs) : 0;
  do_internal_checks(rate, delay_line_length(rate, chorus_line_ms));
  if (lines.delay_line) lines.free_memory();
  lines.release();
  build(rate);
  // build keeps existing filters with their old coefficients. Played on unchanged at 88.2 kHz, a
  // filter computed for 44.1 kHz would have its corner at 200 Hz instead of 100 Hz.
  for (auto& filter : cross_highpass) {
    if (!filter) continue;
    filter->set_freq_fs(fs);
    filter->set_freq_max_f0(fs * 0.5f);
    filter->compute_coeffs();
  }
}

void chorus::set_delay_ms(float x) { delay_ms = static_cast<double>(x) < 0.01 ? 0.01f : x; }

void chorus::set_delay_mod_rate_hz_unity(float x) { delay_mod_rate_hz = rate_from_unity(x); }

// Switched off, it leaves the buffers as they came and freezes lines and LFO, so switching on
// again resumes with the old line contents.
void chorus::process_replacing(float** buffers, int frames) {
  if (!on) return;
  if (channels != delay_max_channels) {
    for (int c = 0; c < channels; ++c) dspkit::vec_zero(buffers[c], frames);
    return;
  }
  critical_section_lock hold(lock);
  // The frame test also protects the access to sample 0 of each buffer below.
  if (!lines.ready() || frames < 1) return;

  int const L = lines.line_length;
  float** const line = lines.delay_line;
  float* const frame = lines.feedback_frame;
  int const* const next = lines.next_index[0];
  // Delay, depth and rate are converted once per block, so a change to them is heard from the next
  // block on.
  delay_block const block =
      delay_block_for(delay_ms, delay_mod_ms, delay_mod_rate_hz, static_cast<float>(sample_rate), L);
  float const settings[1] = {feedback};
  glide_.follow(settings);
  // The loop advances a local copy, which must be stored back afterwards or the glide would lose
  // this block's progress.
  loop_glide<1> loop = glide_;
  for (int c = 0; c < delay_max_channels; ++c) add_anti_denormal(buffers[c][0]);
  // The cross-channel high-passes run a sample at a time, held in locals for the block; each takes the offset on
  // every sample, as a one-sample run of the filter does, and its memory is looked at once, when it is stored.
  biquad_run highpass[delay_max_channels] = {biquad_run(*cross_highpass[0]), biquad_run(*cross_highpass[1])};

  run_in_motion(loop, [&](auto motion) {
    constexpr loop_motion m = decltype(motion)::value;
    for (int i = 0; i < frames; ++i) {
      lfo_counter = (lfo_counter + 1) % block.period;
      float y[delay_max_channels], cross[delay_max_channels];
      int const tap_f = feedback_tap(block, write_pos, L, next);
      for (int c = 0; c < delay_max_channels; ++c) {
        // At the default width of 0.75 the second channel leads by about 2.36 radians, or 135
        // degrees.
        float phase = static_cast<float>(lfo_counter) * two_pi_f * block.w + static_cast<float>(c) * 3.1415927f * width;
        float s = sine_from_table(lines.sine_table, phase, 0.159154943);
        allpass_read read = allpass_read_at(s, block, write_pos, L, next);
        float const fed = loop[0] * line[c][tap_f];
        float v = loop.write<m>(buffers[c][i] - fed, buffers[c][i], -fed);
        v = (v + 1e-18f) + -1e-18f;  // flushes the far-below-audible tail of the feedback to zero
        line[c][write_pos] = v;
        // First-order all-pass interpolation between two taps, with frame holding the previous
        // output. A steady signal passes at unit gain: with eta 0.5 and all values 1 it gives 0.5
        // + 1 - 0.5 = 1. Because the result feeds the next sample, a single non-finite value would
        // otherwise stay in the recursion.
        y[c] = finite_or_zero(read.eta * line[c][read.tap_a] + line[c][read.tap_b] - read.eta * frame[c]);
        frame[c] = y[c];
        cross[c] = -y[c];
        add_anti_denormal(cross[c]);
        // Only a delayed signal near the float range's end overflows the filter: its output counts as silence, and
        // its memory is dropped at the end of the block.
        cross[c] = finite_or_zero(highpass[c].tick(cross[c]));
      }
      // A second loop is needed because channel 0 mixes in the cross signal of channel 1, which
      // exists only once both channels have been read.
      for (int c = 0; c < delay_max_channels; ++c) {
        int o = lines.opposite_channel[c];
        buffers[c][i] = dry * buffers[c][i] + wet * y[c] + wet * width * cross[o];
      }
      write_pos = next[write_pos];
      loop.advance<m>();
    }
  });
  glide_ = loop;
  // Without this the filters would start the next block from outdated memories.
  for (int c = 0; c < delay_max_channels; ++c) highpass[c].store(*cross_highpass[c]);
}

void chorus_delay_ms_str(float x, char* out) { std::snprintf(out, value_text_size, "%.1fms", 20.0f * x); }

void chorus_delay_mod_ms_str(float x, char* out) { std::snprintf(out, value_text_size, "%.1fms", 10.0f * x); }

void chorus_delay_mod_rate_hz_str(float x, char* out) {
  std::snprintf(out, value_text_size, "%.2fHz", rate_from_unity(x));
}

// The percentage is truncated, so 0.755 shows 75. Values below one percent, and NaN, show the word
// instead of a number.
void chorus_width_str(float x, char* out) {
  double w = static_cast<double>(x) * 100.0;
  // Outside the int range the text is the clipped percentage rather than an undefined conversion.
  int percent = !(w >= 1.0) ? 0 : (w > 2147483647.0 ? 2147483647 : static_cast<int>(w));
  if (percent < 1) std::snprintf(out, value_text_size, "Original");
  else std::snprintf(out, value_text_size, "%i", percent);
}

}  // namespace halvane_dsp
