/*
 * Loads program parameters into the three filter banks and turns their coefficients into decibel
 * levels. configure_gui_mono_filters has to run first, because the update methods return without
 * effect while a bank is empty. A post-EQ update loads the bands, copies the LFO counters and
 * computes all five together, whereas an IR-EQ band is loaded and computed alone. The view update
 * replays the engine's sweep up to a position and writes only display coefficients, so the bands
 * must already be loaded. The level functions read either coefficient set.
 */
#include "editor/shell/eq/editor_eq_model.h"

#include <cmath>
#include <complex>
#include <numbers>

#include "engine/core/post_eq_band.h"
#include "engine/ir/ir_eq.h"

using halvane_dsp::biquad_filter_upsampling;

namespace {

ir_filter_rates rates_of(eq_engine_state const& engine) {
  return {engine.internal_rate, static_cast<float>(engine.internal_rate), engine.host_rate_dependent};
}

}  // namespace

// A second call replaces all fifteen filters, which discards their loaded state and invalidates
// pointers taken from the banks earlier.
void editor_eq_model::configure_gui_mono_filters() {
  for (bank* b : {&post_eq_filters, &ir1_eq_filters, &ir2_eq_filters}) {
    for (int k = 0; k < 5; ++k) {
      (*b)[k] = std::make_unique<biquad_filter_upsampling>();
      (*b)[k]->set_mode_restrict(eq_band_mode_restriction[k]);
    }
  }
}

void editor_eq_model::update_gui_mono_master_filter_coeffs(int band, VST_Plugin_Program const& parameters,
                                                           eq_engine_state const& engine) {
  // The fifth band is created last, so its presence shows that the whole bank exists.
  if (band < 0 || band > 4 || !post_eq_filters[4]) return;
  load_post_eq_band(*post_eq_filters[band], parameters, band, engine.internal_rate, engine.host_rate_dependent);
}

void editor_eq_model::update_gui_mono_master_filter_coeffs(VST_Plugin_Program const& parameters,
                                                           eq_engine_state const& engine) {
  if (!post_eq_filters[4]) return;
  for (int k = 0; k < 5; ++k) {
    update_gui_mono_master_filter_coeffs(k, parameters, engine);
    // The counters must be in place before the joint computation below, which takes the modulation
    // from them.
    post_eq_filters[k]->lfo1_counter = engine.post_eq_lfo[k][0];
    post_eq_filters[k]->lfo2_counter = engine.post_eq_lfo[k][1];
  }
  halvane_dsp::compute_coeffs_with_lfo_mod(post_eq_filters[0].get(), post_eq_filters[1].get(),
                                           post_eq_filters[2].get(), post_eq_filters[3].get(),
                                           post_eq_filters[4].get(), engine.internal_rate);
}

void editor_eq_model::update_gui_mono_ir1_filter_coeffs(VST_Plugin_Program const& parameters,
                                                        eq_engine_state const& engine) {
  for (int k = 0; k < 5; ++k) update_ir_band(1, k, parameters, engine);
}

void editor_eq_model::update_gui_mono_ir2_filter_coeffs(VST_Plugin_Program const& parameters,
                                                        eq_engine_state const& engine) {
  for (int k = 0; k < 5; ++k) update_ir_band(2, k, parameters, engine);
}

void editor_eq_model::update_gui_mono_all_filter_coeffs(VST_Plugin_Program const& parameters,
                                                        eq_engine_state const& engine) {
  update_gui_mono_master_filter_coeffs(parameters, engine);
  update_gui_mono_ir1_filter_coeffs(parameters, engine);
  update_gui_mono_ir2_filter_coeffs(parameters, engine);
}

void editor_eq_model::update_ir_band(int slot, int band, VST_Plugin_Program const& parameters,
                                     eq_engine_state const& engine) {
  bank& filters = filters_of(slot);
  if (band < 0 || band > 4 || !filters[4]) return;
  ir_eq_words const words = read_ir_eq_words(parameters, slot);
  load_ir_eq_band(*filters[band], words.band[band], rates_of(engine));
  filters[band]->compute_coeffs();
}

// The slot must be 1 or 2: it also indexes ir_length_frames as slot - 1, and filters_of would
// answer 0 with the post bank.
void editor_eq_model::update_ir_view(int slot, float position, int length, VST_Plugin_Program const& parameters,
                                     eq_engine_state const& engine) {
  bank& filters = filters_of(slot);
  if (length < 1 || !filters[4]) return;
  ir_eq_words const words = read_ir_eq_words(parameters, slot);
  // The sweep windows are fractions of the slot's IR as the engine holds it; the grid runs over `length`.
  float const ir_frames = static_cast<float>(engine.ir_length_frames[slot - 1]);
  ir_eq_sweep sweeps[5];
  for (int k = 0; k < 5; ++k) sweeps[k] = start_ir_eq_sweep(*filters[k], words.band[k], ir_frames);
  long long const step = ir_eq_step_frames(length);
  // The 64-bit counter cannot overflow when a step passes a length near the int limit; inside the
  // loop n is below length, so the cast to int is exact.
  for (long long n = 0; n < length; n += step) {
    // Grid points up to and including the position are applied: position 0.5 of length 1000 takes
    // those with n <= 500. A negative position leaves the sweeps at their start.
    if (static_cast<double>(position) < static_cast<double>(n) / length) break;
    for (int k = 0; k < 5; ++k) advance_ir_eq_sweep(sweeps[k], words.band[k], static_cast<int>(n));
  }
  for (int k = 0; k < 5; ++k) filters[k]->compute_coeffs_view(sweeps[k].g, sweeps[k].f);
}

double eq_band_level_db(halvane_dsp::biquad_filter const& band, eq_coefficients which, double frequency_hz) {
  float const* c = which == eq_coefficients::processing ? band.coeffs : band.view_coeffs;  // a0 a1 a2 b0 b1 b2
  // Angle per sample in radians: 1000 Hz at a sampling frequency of 44100 Hz gives about 0.1425.
  double const w = 2.0 * std::numbers::pi * frequency_hz / static_cast<double>(band.get_freq_fs());
  std::complex<double> const z1 = std::polar(1.0, -w), z2 = z1 * z1;
  std::complex<double> const num = static_cast<double>(c[3]) + static_cast<double>(c[4]) * z1 + static_cast<double>(c[5]) * z2;
  // The leading term is a fixed 1 and c[0] is not read, so the coefficients are taken as already
  // divided by a0.
  std::complex<double> const den = 1.0 + static_cast<double>(c[1]) * z1 + static_cast<double>(c[2]) * z2;
  double const magnitude = std::abs(num / den);
  // A finite floor in place of minus infinity keeps the bank's sum finite.
  return magnitude == 0.0 ? -1000.0 : 20.0 * std::log10(magnitude);
}

double eq_bank_level_db(editor_eq_model::bank const& bank, eq_coefficients which, double frequency_hz) {
  double sum = 0.0;
  // Adding decibels multiplies the magnitudes, so a band at +6 dB and one at -6 dB cancel to 0 dB.
  for (auto const& band : bank)
    if (band) sum += eq_band_level_db(*band, which, frequency_hz);
  return sum;
}
