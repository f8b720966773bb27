// The equaliser run over an impulse response while it is rebuilt: five upsampling bands whose frequency and gain
// may sweep from a start to an end value across a stretch of the IR (a staircase of coefficient sets renewed at
// the start of every block), and the fixed high-pass of simulated true stereo over channels 2 and 3.
// IR computation thread only; the filters belong to the engine, the settings come from one program snapshot.
#pragma once

#include <memory>

#include "dsp/biquad_filter_upsampling.h"
#include "engine/program/plugin_programs.h"

// One slot's equaliser: [band][IR channel]. Channel 0 of each band holds the settings; 1 to 3 get copies.
using ir_eq_filters = std::unique_ptr<halvane_dsp::biquad_filter_upsampling>[5][4];

struct ir_eq_band_words {
  float toggle, freq, gain, q, mode, freq_to, gain_to;
  float freq_to_start, freq_to_end, gain_to_start, gain_to_end;
  float freq_mod_shape, gain_mod_shape;
};

// The words of one slot (1 or 2) that the IR equaliser and the Sim-TS high-pass read.
struct ir_eq_words {
  float master_toggle;  // the equaliser runs while switches::eq_on reads it on
  ir_eq_band_words band[5];
  float sts_toggle, sts_high_pass_freq, sts_high_pass_toggle;
};
ir_eq_words read_ir_eq_words(VST_Plugin_Program const& program, int slot);

// The rate settings every IR filter is configured with.
struct ir_filter_rates {
  int sample_rate;                    // processing rate
  float host_sample_rate;             // passed to the cascade, truncated
  bool amplitude_only_normalisation;  // top frequency Nyquist of sample_rate rather than 22050 Hz
};

// Mode restriction of bands 1 to 5 of every five-band equaliser: Peak, L. Cut or L. Shelf for the two lowest,
// Peak only in the middle, Peak, H. Cut or H. Shelf for the two highest.
inline constexpr int eq_band_mode_restriction[5] = {1, 1, 2, 3, 3};

// Highest centre frequency of an equaliser band: the Nyquist frequency of sample_rate when the EQ follows the
// rate, else 22050 Hz. Shared by every equaliser of the engine and the editor's curves.
float eq_top_frequency(int sample_rate, bool rate_dependent);

// Loads one band's words into a filter (rate, top frequency, then the words in record order); no coefficients.
void load_ir_eq_band(halvane_dsp::biquad_filter_upsampling& f, ir_eq_band_words const& w, ir_filter_rates const& rates);
// Loads band `band` (0..4) of the words into the band's channel-0 filter; no coefficients are computed.
void update_ir_filter_coeffs(ir_eq_filters& eq, int band, ir_eq_words const& words, ir_filter_rates const& rates);

// One band's sweep along an IR: windows in frames, start and end values as loaded into the band, and the values
// reached so far. The engine and the editor's curve walk the same grid with it.
struct ir_eq_sweep {
  int fs, fe, gs, ge;    // frame windows of the frequency and gain sweeps
  float f0, f1, g0, g1;  // start and end frequency (Hz) and gain (dB)
  bool sweep_f, sweep_g; // whether each sweep runs at all
  float f, g;            // current values
};
// Windows are the squared window words times ir_frames; a sweep runs only to an end above 20 Hz (-20 dB) over a
// window of some length.
ir_eq_sweep start_ir_eq_sweep(halvane_dsp::biquad_filter_upsampling const& f, ir_eq_band_words const& w,
                              float ir_frames);
// Moves the current values to frame `position` when it lies inside a window; outside they stay as they were.
void advance_ir_eq_sweep(ir_eq_sweep& s, ir_eq_band_words const& w, int position);
// Frames between coefficient renewals along `frames` frames: frames / 32, kept within 1..128.
int ir_eq_step_frames(int frames);

// Runs the equaliser, sweeps included, in place over channels 0..channels-1 of `frames` frames. Sweep positions
// are fractions of ir_frames. Filter memories are cleared first, so the same IR always gives the same result.
void process_ir_biquad_filters_inplace(ir_eq_filters& eq, ir_eq_words const& words, float** ir, int frames,
                                       int channels, int ir_frames, ir_filter_rates const& rates);

// The Sim-TS high-pass over channels 2 and 3, each from cleared memory, in 32-frame blocks.
void process_sts_filters_inplace(halvane_dsp::biquad_filter_upsampling& filter, ir_eq_words const& words, float** ir,
                                 int frames, ir_filter_rates const& rates);
