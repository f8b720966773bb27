// The editor's own copy of a program's three five-band equalisers (post EQ, IR1 EQ, IR2 EQ), from which the IR
// and EQ display draws its curves and places its handles without touching the engine. The bands are the
// engine's filter class, loaded by the engine's own band loaders, so the curve is the engine's filter response.
// GUI thread only; the engine never sees these objects.
#pragma once

#include <cstdint>
#include <memory>

#include "dsp/biquad_filter_upsampling.h"
#include "engine/program/plugin_programs.h"

// What the curves take from the editor's copy of the engine state block.
struct eq_engine_state {
  int32_t internal_rate = 44100;     // Hz, already halved in half-rate mode
  bool host_rate_dependent = false;  // top EQ frequency half the internal rate rather than 22050 Hz
  int32_t post_eq_lfo[5][2] = {};    // per post-EQ band: gain-LFO counter, frequency-LFO counter
  int32_t ir_length_frames[2] = {};  // IR1, IR2 length in samples at the internal rate
};

// Which of a band's two coefficient sets a response is computed from.
enum class eq_coefficients { processing, display };

class editor_eq_model {
 public:
  using bank = std::unique_ptr<halvane_dsp::biquad_filter_upsampling>[5];

  // Creates the fifteen bands (post, IR1, IR2) and sets each band's mode restriction.
  void configure_gui_mono_filters();

  // Loads post-EQ band `band` (0..4) from the parameters; computes no coefficients.
  void update_gui_mono_master_filter_coeffs(int band, VST_Plugin_Program const& parameters,
                                            eq_engine_state const& engine);
  // Loads all five post-EQ bands, takes over the engine's LFO counters and computes the modulated coefficients.
  void update_gui_mono_master_filter_coeffs(VST_Plugin_Program const& parameters, eq_engine_state const& engine);
  // Loads one IR-EQ band and computes its coefficients at its centre frequency and gain.
  void update_gui_mono_ir1_filter_coeffs(int band, VST_Plugin_Program const& parameters,
                                         eq_engine_state const& engine) {
    update_ir_band(1, band, parameters, engine);
  }
  void update_gui_mono_ir2_filter_coeffs(int band, VST_Plugin_Program const& parameters,
                                         eq_engine_state const& engine) {
    update_ir_band(2, band, parameters, engine);
  }
  void update_gui_mono_ir1_filter_coeffs(VST_Plugin_Program const& parameters, eq_engine_state const& engine);
  void update_gui_mono_ir2_filter_coeffs(VST_Plugin_Program const& parameters, eq_engine_state const& engine);
  // The post bank with modulation, then IR1 bands 0..4, then IR2 bands 0..4.
  void update_gui_mono_all_filter_coeffs(VST_Plugin_Program const& parameters, eq_engine_state const& engine);
  // Display coefficients of the IR EQ's five bands as they stand at `position` (0..1) along an IR of `length`
  // samples, on the engine's sweep grid; the processing coefficients stay as they were. Nothing for length < 1.
  void update_ir1_filter_view_coeffs(float position, int length, VST_Plugin_Program const& parameters,
                                     eq_engine_state const& engine) {
    update_ir_view(1, position, length, parameters, engine);
  }
  void update_ir2_filter_view_coeffs(float position, int length, VST_Plugin_Program const& parameters,
                                     eq_engine_state const& engine) {
    update_ir_view(2, position, length, parameters, engine);
  }

  // The bank of slot 0 (post), 1 (IR1) or 2 (IR2).
  bank& filters_of(int slot) { return slot == 1 ? ir1_eq_filters : slot == 2 ? ir2_eq_filters : post_eq_filters; }

  bank post_eq_filters;  // band 1..5 at index 0..4
  bank ir1_eq_filters;
  bank ir2_eq_filters;

 private:
  void update_ir_band(int slot, int band, VST_Plugin_Program const& parameters, eq_engine_state const& engine);
  void update_ir_view(int slot, float position, int length, VST_Plugin_Program const& parameters,
                      eq_engine_state const& engine);
};

// Level in dB of one band at `frequency_hz`: 20 log10 |H| of the chosen coefficient set evaluated at
// 2 pi f / (the band's sampling frequency), in double precision; -1000 dB where |H| is 0.
double eq_band_level_db(halvane_dsp::biquad_filter const& band, eq_coefficients which, double frequency_hz);
// Sum of the five bands' levels: the response of the bank in series. A missing band counts as 0 dB.
double eq_bank_level_db(editor_eq_model::bank const& bank, eq_coefficients which, double frequency_hz);
