// Stereo chorus, a variant of the modulated delay engine: one set of settings and one LFO for both
// channels (the second leads by pi * width), subtracted feedback, and instead of cross feedback the other
// channel's delayed signal, inverted and high-passed at 100 Hz, mixed into each output.
#pragma once

#include <cstdint>
#include <memory>

#include "dsp/biquad_filter.h"
#include "dsp/delay_line_set.h"
#include "dsp/loop_glide.h"
#include "platform/critical_section_lock.h"

namespace halvane_dsp {

class chorus {
 public:
  chorus(int channels, int sample_rate);  // throws std::runtime_error on bad settings or short memory
  ~chorus();
  chorus(chorus const&) = delete;
  chorus& operator=(chorus const&) = delete;

  void chorus_destroy();  // releases filters, lines and tables
  // Rebuilds lines and tables for a new rate. The settings are checked first: a failed check throws and
  // leaves the chorus as it was; should memory then run short, processing is skipped until a rate change succeeds.
  void set_sample_rate(float fs);

  void set_feedback(float x) { feedback = x; }  // glides there over loop_glide_ms
  void set_width(float x) { width = x; }
  void set_wet(float x) { wet = x; }
  void set_dry(float x) { dry = x; }
  void set_delay_mod_ms(float x) { delay_mod_ms = x; }
  void set_delay_mod_rate_hz(float x) { delay_mod_rate_hz = x; }
  void set_delay_ms(float x);  // below 0.01 ms stores 0.01
  void set_feedback_unity(float x) { feedback = x; }
  void set_width_unity(float x) { width = x; }
  void set_dry_unity(float x) { dry = x; }
  void set_wet_unity(float x) { wet = x; }
  void set_delay_ms_unity(float x) { set_delay_ms(20.0f * x); }
  void set_delay_mod_ms_unity(float x) { delay_mod_ms = 10.0f * x; }
  void set_delay_mod_rate_hz_unity(float x);  // 1000^x / 50 Hz
  void set_toggle_unity(float x) { on = x > 0.0f ? 1 : 0; }  // the lines keep their contents
  void silence_lines();  // lines, all-pass memories and the cross-channel filters' memories
  void restart_modulation();  // the LFO back to the start construction gives it
  // Two channels in place; silence when built for another number of channels.
  void process_replacing(float** buffers, int frames);

  critical_section lock;     // guards lines, tables, positions and filters
  delay_line_set lines;      // lines, all-pass memories, tables (one successor table for both channels)
  int write_pos = 0;         // shared by the channels
  int line_length = 0;       // samples per line
  int channels = 0;          // 0..2
  int sample_rate = 0;       // fs, Hz
  float feedback = 0.0f;     // subtracted
  float width = 0.75f;       // LFO spread (pi * width) and cross-channel level
  float dry = 1.0f;
  float wet = 1.0f;
  float delay_ms = 0.0f;
  float delay_mod_ms = 0.0f;
  float delay_mod_rate_hz = 0.0f;
  int lfo_counter = 0;
  uint8_t on = 1;
  std::unique_ptr<biquad_filter> cross_highpass[delay_max_channels];  // on the inverted cross-channel signal

 private:
  void do_internal_checks(int rate, int length) const;
  void build(int rate);  // lines and tables at this rate (under the lock)

  loop_glide<1> glide_;  // the feedback as played
};

// The editor's texts for control values; each writes at most value_text_size bytes.
void chorus_delay_ms_str(float x, char* out);
void chorus_delay_mod_ms_str(float x, char* out);
void chorus_delay_mod_rate_hz_str(float x, char* out);
void chorus_width_str(float x, char* out);

}  // namespace halvane_dsp
