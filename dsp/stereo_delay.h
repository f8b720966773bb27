// The echo: the modulated delay engine on 5010 ms lines, with a delay time that can follow a tempo.
#pragma once

#include "dsp/modulated_delay.h"

namespace halvane_dsp {

class stereo_delay : public modulated_delay {
 public:
  explicit stereo_delay(int sample_rate);  // throws std::runtime_error on a bad rate or short memory

  // Rebuilds lines and tables for a new rate; checks the settings first and throws, unchanged, when they fail.
  void set_sample_rate(float fs) { change_sample_rate(fs); }
  // Note length num/den of a whole note; sets the synced delay when the stored tempo allows.
  void set_num_den(int num, int den, int channel);
  // Tempo in BPM (30..200); sets the synced delay when the stored note length allows.
  void set_tempo(float bpm, int channel);
  void set_feedback_unity(float x, int channel) { set_feedback(x, channel); }
  void set_feedback_opposite_unity(float x, int channel) { set_feedback_opposite(x, channel); }
  void set_dry_unity(float x, int channel) { set_dry(x, channel); }
  void set_wet_unity(float x, int channel) { set_wet(x, channel); }

  float tempo_bpm[delay_max_channels] = {120.0f, 120.0f};
  int note_num[delay_max_channels] = {4, 4};    // 1..63
  int note_den[delay_max_channels] = {16, 16};  // 1..64

 private:
  void apply_synced_delay(int channel);
};

}  // namespace halvane_dsp
