// High-quality sample-rate conversion of one channel over libsoxr: its highest-precision recipe, linear phase,
// pass band flat to 98 % of the lower Nyquist frequency and the stop band from the Nyquist frequency on
// (a 2 % transition band, well over 180 dB of rejection). The output is aligned with the input: the
// converter's own delay is removed.
#pragma once

#include <cstdint>

namespace dspkit {

// Converts src[0, src_count) from in_rate to out_rate and writes the first min(dst_count, produced) outputs.
// Returns the number written, or -1 when the rates are not positive or the converter fails.
int64_t resample_high_quality(float const* src, int64_t src_count, double in_rate, double out_rate, float* dst,
                              int64_t dst_count);

}  // namespace dspkit
