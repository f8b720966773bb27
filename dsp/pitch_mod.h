// Vibrato on the convolver outputs: the modulated delay engine on a 23 ms line, used without dry signal.
#pragma once

#include "dsp/modulated_delay.h"

namespace halvane_dsp {

class pitch_mod : public modulated_delay {
 public:
  explicit pitch_mod(int sample_rate);  // throws std::runtime_error on a bad rate or short memory
};

// The editor's depth text for a control value x: "%.3fms" of 3x, at most value_text_size bytes.
void pitch_mod_delay_mod_ms_str(float x, char* out);

}  // namespace halvane_dsp
