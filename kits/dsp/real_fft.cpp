#include "kits/dsp/real_fft.h"

#include <fftw3.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <map>
#include <tuple>
#include <mutex>
#include <new>
#include <utility>
#include <string>

#include "kits/dsp/memory.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "platform/settings_store.h"

namespace dspkit {

namespace {

// FFTW's planner, wisdom and plan destruction are not thread-safe. Recursive, since a pair of plans that
// cannot be handed out is destroyed while the planner is still held.
std::recursive_mutex planner_mutex;
bool wisdom_read = false;    // the wisdom file has been merged into this process's wisdom
char const wisdom_file_name[] = "Halvane FFT wisdom";
std::atomic<bool> measured_plans{true};  // false: estimated plans, the same algorithm on every run

// Beside the settings file; "" when there is no settings folder (a bare test or tool), then nothing is stored.
std::string wisdom_path() {
  std::string const folder = settings_folder_path();
  struct stat st {};
  if (folder.empty() || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return folder + wisdom_file_name;
}

// Merges the stored wisdom (unreadable or foreign content is ignored by FFTW). The file is opened as the settings
// beside it are, a regular file only and without waiting: FFTW's own open of a FIFO at the name would wait for a
// writer with the planner lock held, and every instance of the process with it.
void import_wisdom(std::string const& path) {
  if (path.empty()) return;
  std::FILE* const file = fopen_regular_file(path);
  if (!file) return;
  fftwf_import_wisdom_from_file(file);
  std::fclose(file);
}

// Once per process: bounds the planner's time and merges the stored wisdom.
void read_wisdom(std::string const& path) {
  if (wisdom_read) return;
  wisdom_read = true;
  // Measuring the largest sizes could otherwise take a good part of a second each, once per machine.
  fftwf_set_timelimit(0.1);
  import_wisdom(path);
}

// Merges what another instance stored meanwhile, then replaces the file as a whole, so a reader never sees a
// half-written one; anything but a regular file at the name is left alone.
void store_wisdom(std::string const& path) {
  if (path.empty()) return;
  import_wisdom(path);
  char* bytes = nullptr;
  std::size_t size = 0;
  std::FILE* const memory = open_memstream(&bytes, &size);
  if (!memory) return;
  fftwf_export_wisdom_to_file(memory);
  if (std::fclose(memory) == 0) write_file_replacing(path, bytes, size);
  std::free(bytes);
}

}  // namespace

// One size's plans; destroyed under the planner lock (only when planning failed half way: made plans are kept).
struct fft_plans {
  fftwf_plan forward = nullptr;
  fftwf_plan inverse = nullptr;
  fft_plans(fftwf_plan f, fftwf_plan i) : forward(f), inverse(i) {}
  fft_plans(fft_plans const&) = delete;
  fft_plans& operator=(fft_plans const&) = delete;
  ~fft_plans() {
    std::lock_guard<std::recursive_mutex> guard(planner_mutex);
    if (forward) fftwf_destroy_plan(forward);
    if (inverse) fftwf_destroy_plan(inverse);
  }
};

namespace {

// The plans made so far per (order, measured, placement), under planner_mutex: at most a few dozen, shared by every
// instance in the process. Never destroyed, so that transforms in static objects can outlive it safely.
using plan_key = std::tuple<int, bool, fft_placement>;
std::map<plan_key, std::shared_ptr<fft_plans>>& kept_plans() {
  static auto* plans = new std::map<plan_key, std::shared_ptr<fft_plans>>;
  return *plans;
}

}  // namespace

void set_measured_fft_plans(bool measured) { measured_plans.store(measured); }

real_fft::~real_fft() { destroy(); }

bool real_fft::create(int order, fft_placement placement) {
  destroy();
  if (order < 1 || order > 30) return false;
  int n = 1 << order;
  bool const measured = measured_plans.load();
  try {
    std::lock_guard<std::recursive_mutex> guard(planner_mutex);
    std::shared_ptr<fft_plans>& kept = kept_plans()[{order, measured, placement}];
    if (!kept) kept = make_plans(n, measured, placement);
    plans_ = kept;
  } catch (std::bad_alloc const&) {
    plans_.reset();
  }
  if (!plans_) return false;
  forward_plan_ = plans_->forward;
  inverse_plan_ = plans_->inverse;
  length_ = n;
  scale_ = 1.0f / static_cast<float>(n);
  placement_ = placement;
  return true;
}

std::shared_ptr<fft_plans> real_fft::make_plans(int n, bool measured, fft_placement placement) {
  // Plan on scratch memory, never on a live buffer: measuring overwrites it. Each scratch array is 32 bytes past a
  // 64-byte boundary, so the plan asks no more than the 32-byte alignment every buffer it will run on has.
  std::size_t const stride = (static_cast<std::size_t>(n) + 4 + 15) / 16 * 16;  // whole 64-byte lines
  aligned_float_buffer block(aligned_floats(2 * stride + 16));
  if (!block) return nullptr;
  float* scratch = block.get() + ((reinterpret_cast<std::uintptr_t>(block.get()) % 64 == 0) ? 8 : 0);
  std::string const path = measured ? wisdom_path() : std::string();
  read_wisdom(path);
  float* const out = placement == fft_placement::out_of_place ? scratch + stride : scratch;
  auto* spectrum = reinterpret_cast<fftwf_complex*>(out);
  // Buffered algorithms allocate a scratch array on every execution (the in-place inverse picks one); the
  // audio thread executes these plans, so they are ruled out. Measured plans are chosen once per size and
  // machine, then come from wisdom.
  unsigned const flags = (measured ? FFTW_MEASURE : FFTW_ESTIMATE) | FFTW_DESTROY_INPUT | FFTW_NO_BUFFERING;
  fftwf_plan forward = nullptr, inverse = nullptr;
  if (measured) {
    forward = fftwf_plan_dft_r2c_1d(n, scratch, spectrum, flags | FFTW_WISDOM_ONLY);
    inverse = fftwf_plan_dft_c2r_1d(n, spectrum, scratch, flags | FFTW_WISDOM_ONLY);
  }
  if (!forward || !inverse) {
    if (!forward) forward = fftwf_plan_dft_r2c_1d(n, scratch, spectrum, flags);
    if (!inverse) inverse = fftwf_plan_dft_c2r_1d(n, spectrum, scratch, flags);
    if (measured && forward && inverse) store_wisdom(path);
  }
  std::shared_ptr<fft_plans> plans;
  try {
    plans = std::make_shared<fft_plans>(forward, inverse);  // owns them from here on, a failed half included
  } catch (std::bad_alloc const&) {
    if (forward) fftwf_destroy_plan(forward);
    if (inverse) fftwf_destroy_plan(inverse);
    throw;
  }
  if (!forward || !inverse) return nullptr;
  return plans;
}

void real_fft::destroy() {
  plans_.reset();
  forward_plan_ = inverse_plan_ = nullptr;
  length_ = 0;
}

bool real_fft::forward(float* buffer) const {
  if (!forward_plan_ || placement_ != fft_placement::in_place) return false;
  fftwf_execute_dft_r2c(static_cast<fftwf_plan>(forward_plan_), buffer, reinterpret_cast<fftwf_complex*>(buffer));
  return true;
}

bool real_fft::inverse(float* buffer) const {
  if (!inverse_plan_ || placement_ != fft_placement::in_place) return false;
  fftwf_execute_dft_c2r(static_cast<fftwf_plan>(inverse_plan_), reinterpret_cast<fftwf_complex*>(buffer), buffer);
  float const s = scale_;
  for (int i = 0; i < length_; ++i) buffer[i] *= s;
  return true;
}

bool real_fft::forward(float* time, float* spectrum) const {
  if (!forward_plan_ || placement_ != fft_placement::out_of_place || time == spectrum) return false;
  fftwf_execute_dft_r2c(static_cast<fftwf_plan>(forward_plan_), time, reinterpret_cast<fftwf_complex*>(spectrum));
  return true;
}

bool real_fft::inverse_unscaled(float* spectrum, float* time) const {
  if (!inverse_plan_ || placement_ != fft_placement::out_of_place || time == spectrum) return false;
  fftwf_execute_dft_c2r(static_cast<fftwf_plan>(inverse_plan_), reinterpret_cast<fftwf_complex*>(spectrum), time);
  return true;
}

}  // namespace dspkit
