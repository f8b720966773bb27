#include "engine/core/input_record.h"

#include <algorithm>
#include <cstddef>
#include <new>

#include "kits/dsp/memory.h"
#include "kits/dsp/vector.h"

namespace {

constexpr long long smallest_capacity = 1 << 14;
constexpr long long largest_capacity = 1LL << 26;  // beyond the longest IR a file may give, with its stages
// Frames of each lane a real-time step copies from a replaced record: a few hundredths of a millisecond, and more
// than a step appends, so the copy ends before the new frames come round to the old ones (a larger record holds
// at least twice as many).
constexpr long long copied_per_step = 4096;

}  // namespace

input_record::storage::storage(long long frames, int lane_count) : capacity(frames), lanes(lane_count) {
  // Zeroed, so that the audio thread never writes to a page the system has yet to give it.
  for (int k = 0; k < lanes; ++k) {
    lane[k] = dspkit::aligned_zeroed_floats(static_cast<std::size_t>(capacity));
    staged[k] = dspkit::aligned_zeroed_floats(step_frames);
  }
  for (int c = 0; c < 2; ++c) {
    first[c] = staged[c];
    crossed[c] = staged[2 + c];
    chained[c] = staged[4 + c];
  }
}

input_record::storage::~storage() {
  for (float* l : lane) dspkit::aligned_free(l);
  for (float* s : staged) dspkit::aligned_free(s);
}

bool input_record::storage::made() const {
  for (int k = 0; k < lanes; ++k)
    if (!lane[k] || !staged[k]) return false;
  return true;
}

input_record::~input_record() {
  delete current_;
  delete source_;
  delete offered_.load();
  delete retired_.load();
}

void input_record::reserve(long long frames) {
  delete retired_.exchange(nullptr, std::memory_order_acq_rel);
  if (frames <= reserved_ || reserved_ >= largest_capacity) return;
  long long capacity = smallest_capacity;
  while (capacity < frames && capacity < largest_capacity) capacity *= 2;
  auto* made = new (std::nothrow) storage(capacity, lanes_);
  if (!made || !made->made()) {
    delete made;
    return;
  }
  reserved_ = capacity;
  delete offered_.exchange(made, std::memory_order_acq_rel);  // an offer never taken
}

void input_record::begin_step(bool whole) {
  if (forget_asked_.load(std::memory_order_acquire) && forget_asked_.exchange(false, std::memory_order_acq_rel))
    forget();
  copy_over(whole ? to_copy_ : copied_per_step);
  // The record it replaces waits to be freed until the IR thread has freed the one before.
  if (source_ || !offered_.load(std::memory_order_acquire) || retired_.load(std::memory_order_acquire)) return;
  storage* taken = offered_.exchange(nullptr, std::memory_order_acq_rel);
  if (!taken) return;
  long long const kept = current_ ? std::min({written_, current_->capacity, taken->capacity}) : 0;
  source_ = current_;
  source_at_ = current_ ? (write_at_ - kept) & (current_->capacity - 1) : 0;
  copied_ = 0;
  to_copy_ = kept;
  written_ = kept;
  write_at_ = kept & (taken->capacity - 1);
  current_ = taken;
  copy_over(whole ? to_copy_ : copied_per_step);
}

void input_record::copy_over(long long most) {
  if (!source_) return;
  long long const mask = source_->capacity - 1;
  for (long long const end = std::min(to_copy_, copied_ + most); copied_ < end;) {
    long long const n = std::min(end - copied_, source_->capacity - source_at_);
    for (int k = 0; k < lanes_; ++k)
      dspkit::vec_copy(source_->lane[k] + source_at_, current_->lane[k] + copied_, static_cast<int>(n));
    source_at_ = (source_at_ + n) & mask;
    copied_ += n;
  }
  if (copied_ < to_copy_) return;
  retired_.store(source_, std::memory_order_release);
  source_ = nullptr;
  copied_ = to_copy_ = 0;
}

void input_record::forget() {
  written_ = 0;
  write_at_ = 0;
  to_copy_ = copied_;  // what is left of the old record would only be written over
  copy_over(0);
}

void input_record::append(int frames) {
  if (!current_ || frames <= 0) return;
  long long const mask = current_->capacity - 1;
  for (int done = 0; done < frames;) {
    int const run = static_cast<int>(std::min<long long>(frames - done, current_->capacity - write_at_));
    for (int k = 0; k < lanes_; ++k) dspkit::vec_copy(current_->staged[k] + done, current_->lane[k] + write_at_, run);
    write_at_ = (write_at_ + run) & mask;
    done += run;
  }
  written_ = std::min(written_ + frames, current_->capacity);
}

template <class Run>
void input_record::over_kept(long long back, int count, float* to, Run const& run) const {
  long long const kept = current_ ? written_ : 0;
  // Frames older than the record come first: silence.
  int const silent = static_cast<int>(std::clamp<long long>(back - kept, 0, count));
  if (silent > 0) dspkit::vec_zero(to, silent);
  if (silent == count) return;
  long long const capacity = current_->capacity;
  long long at = (write_at_ - (back - silent)) & (capacity - 1);
  for (int done = silent; done < count;) {
    int const n = static_cast<int>(std::min<long long>(count - done, capacity - at));
    run(at, done, n);
    at = (at + n) & (capacity - 1);
    done += n;
  }
}

void input_record::read(int lane, long long back, int count, float* to) const {
  over_kept(back, count, to, [&](long long at, int offset, int n) {
    dspkit::vec_copy(current_->lane[lane] + at, to + offset, n);
  });
}

void input_record::read_middle(int lane_a, int lane_b, long long back, int count, float* to) const {
  over_kept(back, count, to, [&](long long at, int offset, int n) {
    float const* a = current_->lane[lane_a] + at;
    float const* b = current_->lane[lane_b] + at;
    for (int i = 0; i < n; ++i) to[offset + i] = (a[i] + b[i]) * 0.5f;
  });
}
