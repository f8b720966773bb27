#include "kits/dsp/real_fft.h"

#include <fftw3.h>
#include <mutex>

#include "kits/dsp/memory.h"

namespace dspkit {

namespace {
std::mutex planner_mutex;  // FFTW's planner and plan destruction are not thread-safe
}

real_fft::~real_fft() { destroy(); }

bool real_fft::create(int order) {
  destroy();
  if (order < 1 || order > 30) return false;
  int n = 1 << order;
  // Plan on scratch memory of the same alignment, never on a live buffer.
  float* scratch = aligned_floats(static_cast<std::size_t>(n) + 4);
  if (!scratch) return false;
  {
    std::lock_guard<std::mutex> guard(planner_mutex);
    auto* spectrum = reinterpret_cast<fftwf_complex*>(scratch);
    // Buffered algorithms allocate a scratch array on every execution (the in-place inverse picks one); the
    // audio thread executes these plans, so they are ruled out.
    unsigned flags = FFTW_ESTIMATE | FFTW_DESTROY_INPUT | FFTW_NO_BUFFERING;
    forward_plan_ = fftwf_plan_dft_r2c_1d(n, scratch, spectrum, flags);
    inverse_plan_ = fftwf_plan_dft_c2r_1d(n, spectrum, scratch, flags);
  }
  aligned_free(scratch);
  if (!forward_plan_ || !inverse_plan_) {
    destroy();
    return false;
  }
  length_ = n;
  scale_ = 1.0f / static_cast<float>(n);
  return true;
}

void real_fft::destroy() {
  std::lock_guard<std::mutex> guard(planner_mutex);
  if (forward_plan_) fftwf_destroy_plan(static_cast<fftwf_plan>(forward_plan_));
  if (inverse_plan_) fftwf_destroy_plan(static_cast<fftwf_plan>(inverse_plan_));
  forward_plan_ = inverse_plan_ = nullptr;
  length_ = 0;
}

bool real_fft::forward(float* buffer) const {
  if (!forward_plan_) return false;
  fftwf_execute_dft_r2c(static_cast<fftwf_plan>(forward_plan_), buffer, reinterpret_cast<fftwf_complex*>(buffer));
  return true;
}

bool real_fft::inverse(float* buffer) const {
  if (!inverse_plan_) return false;
  fftwf_execute_dft_c2r(static_cast<fftwf_plan>(inverse_plan_), reinterpret_cast<fftwf_complex*>(buffer), buffer);
  float const s = scale_;
  for (int i = 0; i < length_; ++i) buffer[i] *= s;
  return true;
}

}  // namespace dspkit
