/*
 * Copies one post EQ band's words from the program record into a filter, along with the rate, the
 * frequency ceiling and the LFO rates that the band's modulation needs.
 */
#include "engine/core/post_eq_band.h"

#include "engine/ir/ir_eq.h"
#include "engine/program/display_levels.h"
#include "engine/program/switch_words.h"

// A band's filter takes its switch word as it stands and filters from 0.5 on, which is what the switch table says.
static_assert(switches::eq_band_on.rule == switch_rule::from_half);

void load_post_eq_band(halvane_dsp::biquad_filter_upsampling& f, VST_Plugin_Program const& p, int band,
                       int sample_rate, bool rate_dependent) {
  struct band_words {
    float toggle, freq, freq_mod, freq_mod_phase, gain, gain_mod, gain_mod_phase, q, mode;
  };
// Filled by position, so the order here must match band_words; all nine are floats, and a swap
// would go unnoticed by the compiler.
#define HALVANE_BAND(n)                                                                                             \
  band_words {                                                                                                      \
    p.flt##n##_toggle, p.flt##n##_freq, p.flt##n##_freq_mod, p.flt##n##_freq_mod_phase, p.flt##n##_gain,            \
        p.flt##n##_gain_mod, p.flt##n##_gain_mod_phase, p.flt##n##_q, p.flt##n##_mode                               \
  }
  band_words const bands[5] = {HALVANE_BAND(1), HALVANE_BAND(2), HALVANE_BAND(3), HALVANE_BAND(4), HALVANE_BAND(5)};
#undef HALVANE_BAND
  // Checked before the array is indexed and before the first setter runs, which is what leaves f
  // untouched. Band 0 takes the flt1 words, band 4 the flt5 words.
  if (band < 0 || band > 4) return;
  band_words const& w = bands[band];
  f.set_freq_fs(static_cast<float>(sample_rate));
  f.set_freq_max_f0(eq_top_frequency(sample_rate, rate_dependent));
  f.set_unity_range_toggle(w.toggle);
  f.set_unity_range_freq_f0(w.freq);
  f.set_unity_range_freq_mod(w.freq_mod);
  f.set_unity_range_freq_mod_phase(w.freq_mod_phase);
  f.set_unity_range_gain_db(w.gain);
  f.set_unity_range_gain_db_mod(w.gain_mod);
  f.set_unity_range_gain_db_mod_phase(w.gain_mod_phase);
  f.set_unity_range_q(w.q);
  f.set_unity_range_mode(w.mode);
  // The LFO rates belong to the whole program, not to a band, so after a rate change each band has
  // to be loaded again to follow it.
  f.set_lfo1_rate_hz(static_cast<float>(lfo_rate_hz_from_unity(p.lfo1_rate)));
  f.set_lfo2_rate_hz(static_cast<float>(lfo_rate_hz_from_unity(p.lfo2_rate)));
}
