// In-place real FFT of power-of-two length 2N over FFTW (single precision).
// Packing: N+1 complex bins, interleaved (re, im) from bin 0 to bin N, in a buffer of at least 2N+2 floats
// (callers use 2N+4). Forward is unscaled, inverse is scaled by 1/(2N).
// A transform is planned either in place or out of place (separate time and spectrum buffers); FFTW's
// out-of-place plans run markedly faster at the small sizes a partitioned convolver repeats all the time.
// Plans are made and destroyed under one process-wide lock, since the FFTW planner is not thread-safe;
// executing a plan is safe from any thread and never allocates. Transforms of one size share one pair of plans,
// kept for the life of the process once made: planning a size again, even from wisdom, costs far more than the
// transforms an IR load runs with it. Plans are measured (FFTW_MEASURE) the first time a
// size is planned on a machine and the wisdom is kept beside the settings file, so later instances start fast;
// without a settings folder the measurements live only as long as the process.
#pragma once

#include <memory>

namespace dspkit {

struct fft_plans;  // one size's forward and inverse plans

// Measured plans pick the fastest algorithm by timing it, so two processes can round differently; an offline
// render that must give the same samples every time turns them off before it plans anything.
void set_measured_fft_plans(bool measured);

enum class fft_placement { in_place, out_of_place };

class real_fft {
 public:
  real_fft() = default;
  ~real_fft();
  real_fft(real_fft const&) = delete;
  real_fft& operator=(real_fft const&) = delete;

  // Plans a transform of 2^order real samples; false when the order is out of range or planning fails.
  bool create(int order, fft_placement placement = fft_placement::in_place);
  void destroy();
  bool valid() const { return forward_plan_ != nullptr; }
  int length() const { return length_; }
  // Size in bytes of the scratch buffer callers keep beside the plan (none is needed here).
  int work_buffer_size() const { return 0; }

  // In place on a 32-byte-aligned buffer of at least length()+2 floats; false when no plan exists.
  bool forward(float* buffer) const;
  bool inverse(float* buffer) const;
  // Out of place, on two distinct 32-byte-aligned buffers of at least length()+2 floats. The forward transform
  // may overwrite its time input; the inverse always overwrites its spectrum and leaves the result unscaled
  // (2N times the scaled inverse), for callers that fold 1/(2N) into data they prepare once.
  bool forward(float* time, float* spectrum) const;
  bool inverse_unscaled(float* spectrum, float* time) const;

 private:
  std::shared_ptr<fft_plans> plans_;  // shared with every transform of this size and kind
  // Plans a transform of n real samples (under the planner lock); null when planning fails.
  static std::shared_ptr<fft_plans> make_plans(int n, bool measured, fft_placement placement);

  void* forward_plan_ = nullptr;  // fftwf_plan, r2c, held by plans_
  void* inverse_plan_ = nullptr;  // fftwf_plan, c2r, held by plans_
  int length_ = 0;                // 2N real samples
  fft_placement placement_ = fft_placement::in_place;
  float scale_ = 1.0f;            // 1 / (2N)
};

}  // namespace dspkit
