// The post equaliser's bands as the program record sets them. The engine and the editor's curve both load a band
// through here, so the curve the editor draws is the filter the engine runs.
#pragma once

#include "dsp/biquad_filter_upsampling.h"
#include "engine/program/plugin_programs.h"

// Band `band` (0..4) of the program into f: rate and top frequency (Nyquist of sample_rate when rate_dependent,
// else 22050 Hz), then toggle, frequency, frequency modulation and phase, gain, gain modulation and phase, Q,
// mode, and the two LFO rates. Computes no coefficients; a band outside 0..4 leaves f as it was.
void load_post_eq_band(halvane_dsp::biquad_filter_upsampling& f, VST_Plugin_Program const& p, int band,
                       int sample_rate, bool rate_dependent);
