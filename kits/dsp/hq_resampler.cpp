/*
 * Resamples one whole mono signal through a single soxr call, returning the number of samples
 * written, or -1 for unusable arguments or a soxr error.
 */
#include "kits/dsp/hq_resampler.h"

#include <soxr.h>

namespace dspkit {

int64_t resample_high_quality(float const* src, int64_t src_count, double in_rate, double out_rate, float* dst,
                              int64_t dst_count) {
  if (!(in_rate > 0.0) || !(out_rate > 0.0) || src_count < 0 || dst_count < 0) return -1;
  if (dst_count == 0) return 0;
  soxr_quality_spec_t quality = soxr_quality_spec(SOXR_32_BITQ, SOXR_LINEAR_PHASE);
  // Band edges are relative to Nyquist at 1.0, so the filter's transition lies between 0.98 and
  // 1.0.
  quality.passband_end = 0.98;
  quality.stopband_begin = 1.0;
  soxr_io_spec_t const io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  size_t done_in = 0, done_out = 0;
  soxr_error_t const error = soxr_oneshot(in_rate, out_rate, 1, src, static_cast<size_t>(src_count), &done_in, dst,
                                          static_cast<size_t>(dst_count), &done_out, &io, &quality, nullptr);
  if (error) return -1;
  return static_cast<int64_t>(done_out);
}

}  // namespace dspkit
