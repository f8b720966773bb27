// The two-channel modulated delay-line engine: a sine-modulated read position with first-order all-pass
// interpolation, feedback and cross feedback between the channels, and a dry/wet mix. pitch_mod and
// stereo_delay are this engine with their own line lengths, limits and texts.
#pragma once

#include <cstdint>

#include "dsp/delay_line_set.h"
#include "dsp/loop_glide.h"
#include "platform/critical_section_lock.h"

namespace halvane_dsp {

// What tells one use of the engine from another.
struct modulated_delay_limits {
  float line_ms;               // line length per channel, ms
  float max_delay_ms;          // base delay must stay below this
  float max_depth_ms;          // modulation depth must stay below this
  float unity_depth_ms;        // depth at a control value of 1
  char const* sample_rate_text;
  char const* delay_text;
  char const* depth_text;
  char const* lookup_text;     // tables could not be made
};

class modulated_delay {
 public:
  ~modulated_delay() = default;
  modulated_delay(modulated_delay const&) = delete;
  modulated_delay& operator=(modulated_delay const&) = delete;

  void set_delay_ms(float x, int channel);  // below 0.01 ms stores 0.01
  // Feedback and cross feedback glide to a new setting over loop_glide_ms; emptied lines start at the settings.
  void set_feedback(float x, int channel) { feedback[channel] = x; }
  void set_feedback_opposite(float x, int channel) { feedback_opposite[channel] = x; }
  void set_width(float x, int channel) { width[channel] = x; }
  void set_wet(float x, int channel) { wet[channel] = x; }
  void set_dry(float x, int channel) { dry[channel] = x; }
  void set_delay_mod_ms(float x, int channel) { delay_mod_ms[channel] = x; }
  void set_delay_mod_rate_hz(float x, int channel) { delay_mod_rate_hz[channel] = x; }
  float get_delay_mod_ms(int channel) const { return delay_mod_ms[channel]; }
  float get_delay_mod_rate_hz(int channel) const { return delay_mod_rate_hz[channel]; }
  void set_delay_mod_ms_unity(float x, int channel);
  void set_delay_mod_rate_hz_unity(float x, int channel);  // 1000^x / 50 Hz
  // Switching a channel on or off empties every channel's line and all-pass memory (positions and LFOs stay);
  // setting the state it already has changes nothing.
  void set_toggle(bool on_value, int channel);
  void set_toggle_unity(float x, int channel) { set_toggle(x > 0.0f, channel); }
  void silence_delay_lines();
  // Both LFOs back to the start construction gives them, for a host that starts its audio afresh.
  void restart_modulation();
  // Both channels in place; buffers are left unchanged while both are off or the memory is missing.
  void process_replacing(float** buffers, int frames);

  critical_section lock;                         // guards lines, tables and positions
  delay_line_set lines;                          // lines, all-pass memories, tables
  int write_pos[delay_max_channels] = {};        // slot for the next input sample
  int line_length[delay_max_channels] = {};      // samples per line
  int channels = delay_max_channels;
  int sample_rate = 0;                           // fs, Hz
  float feedback[delay_max_channels] = {};       // own delayed signal fed back
  float feedback_opposite[delay_max_channels] = {};  // this channel's delayed signal fed to the other line
  float width[delay_max_channels] = {0.75f, 0.75f};  // stored only
  float dry[delay_max_channels] = {1.0f, 1.0f};
  float wet[delay_max_channels] = {1.0f, 1.0f};
  float delay_ms[delay_max_channels] = {};       // base delay
  float delay_mod_ms[delay_max_channels] = {};   // extra delay at the top of the LFO swing
  float delay_mod_rate_hz[delay_max_channels] = {};
  int lfo_counter[delay_max_channels] = {};      // LFO positions, samples
  uint8_t on[delay_max_channels] = {1, 1};

 protected:
  modulated_delay(int fs, modulated_delay_limits const& limits);
  // Rebuilds lines and tables for a new rate. The settings are checked first: a failed check throws and
  // leaves the engine as it was.
  void change_sample_rate(float fs);

 private:
  void do_internal_checks(int rate, int length) const;
  void build(int rate);  // lines and tables at this rate (under the lock)

  modulated_delay_limits const& limits_;
  loop_glide<4> glide_;  // own gains of lines 0 and 1, then their cross gains, as played
};

}  // namespace halvane_dsp
