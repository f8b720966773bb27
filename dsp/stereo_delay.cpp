/*
 * Converts a tempo and a note length into a delay time per channel. Either setter can come first:
 * each checks and stores its own value, then applies the pair through apply_synced_delay, which
 * hands whole milliseconds to the inherited delay engine.
 */
#include "dsp/stereo_delay.h"

#include <algorithm>

namespace halvane_dsp {

namespace {
constexpr modulated_delay_limits stereo_delay_limits = {
    5010.0f, 5000.0f, 10.0f, 10.0f, "Invalid stereo_delay sample rate", "Invalid stereo_delay delay",
    "Invalid stereo_delay delay mod", "Delay failed to init lookup",
};
constexpr float tempo_min = 30.0f, tempo_max = 200.0f;
constexpr int shortest_synced_ms = 11;  // shorter synced times leave the delay as it was
constexpr int longest_synced_ms = 5000;

bool valid_num(int num) { return num >= 1 && num <= 63; }
}  // namespace

stereo_delay::stereo_delay(int sample_rate) : modulated_delay(sample_rate, stereo_delay_limits) {}

void stereo_delay::apply_synced_delay(int c) {
  double t = tempo_bpm[c];
  double den = static_cast<float>(note_den[c]);
  // One quarter-note beat lasts 60000 / BPM ms: 4/16 at 120 BPM gives 4 * 500 / 4 = 500 ms.
  double ms = note_num[c] * ((1.0 / (t / 60.0)) * 1000.0) / (den * 0.25);
  int whole_ms = static_cast<int>(ms);
  if (whole_ms >= shortest_synced_ms) set_delay_ms(static_cast<float>(std::min(whole_ms, longest_synced_ms)), c);
}

void stereo_delay::set_num_den(int num, int den, int c) {
  if (den >= 1 && den <= 64) note_den[c] = den;
  if (valid_num(num) && tempo_bpm[c] >= tempo_min && tempo_bpm[c] <= tempo_max) {
    note_num[c] = num;
    apply_synced_delay(c);
  }
}

void stereo_delay::set_tempo(float bpm, int c) {
  // Written as a negation so that NaN is refused too.
  if (!(bpm >= tempo_min && bpm <= tempo_max)) return;
  tempo_bpm[c] = bpm;
  if (valid_num(note_num[c])) apply_synced_delay(c);
}

}  // namespace halvane_dsp
