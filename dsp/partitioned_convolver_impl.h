// Template definitions of partitioned_convolver; included only by the two convolver sources,
// which instantiate it for their own class.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <unistd.h>
#include <vector>

#include "dsp/partitioned_convolver.h"
#include "kits/dsp/complex.h"
#include "kits/dsp/memory.h"
#include "kits/dsp/parallel.h"
#include "kits/dsp/vector.h"
#include "platform/fp_trap.h"
#include "platform/message_box.h"

namespace halvane_dsp {

namespace detail {

// Holds the critical sections for a scope, taken in the fixed order and released in reverse.
class lock_scope {
 public:
  explicit lock_scope(void** a, void** b = nullptr, void** c = nullptr) : locks_{a, b, c} {
    for (void** l : locks_)
      if (l) EnterCriticalSection(l);
  }
  ~lock_scope() {
    for (int i = 2; i >= 0; --i)
      if (locks_[i]) LeaveCriticalSection(locks_[i]);
  }
  lock_scope(lock_scope const&) = delete;
  lock_scope& operator=(lock_scope const&) = delete;

 private:
  void** locks_[3];
};

// process_lock and worker_lock held by a loading thread (enter_process_and_worker_locks).
template <class Convolver>
class swap_lock_scope {
 public:
  explicit swap_lock_scope(Convolver& c) : c_(c) { c_.enter_process_and_worker_locks(); }
  ~swap_lock_scope() { c_.leave_process_and_worker_locks(); }
  swap_lock_scope(swap_lock_scope const&) = delete;
  swap_lock_scope& operator=(swap_lock_scope const&) = delete;

 private:
  Convolver& c_;
};

// A scheduling class in one word, as the audio thread hands it to the worker.
inline int encode_scheduling(thread_scheduling s) { return s.policy << 8 | s.priority; }
inline thread_scheduling decode_scheduling(int word) { return {word >> 8, word & 0xff}; }

inline bool is_power_of_two(int n) { return n >= 1 && (n & (n - 1)) == 0; }

inline float* zeroed_buffer(std::size_t n, char const* error) {
  float* p = dspkit::aligned_zeroed_floats(n);
  if (!p) throw std::runtime_error(error);
  return p;
}

}  // namespace detail

template <class Derived>
partitioned_convolver<Derived>::partitioned_convolver(int channels, int block_size)
    : num_channels(channels), base_block_size(block_size) {
  if (channels < 1) throw std::runtime_error("FFT convolver needs at least one channel");
  if (!detail::is_power_of_two(block_size))
    throw std::runtime_error("FFT convolver base block size must be a power of two of at least 1");
  InitializeCriticalSection(&load_lock);
  InitializeCriticalSection(&process_lock);
  InitializeCriticalSection(&worker_lock);
  stagger_samples = std::rand() % 98048 + 1;
  trigger_handle = CreateEvent(nullptr, 0, 0, nullptr);
  done_handle = CreateEvent(nullptr, 0, 1, nullptr);
  installed_handle = CreateEvent(nullptr, 0, 0, nullptr);
  if (!trigger_handle || !done_handle || !installed_handle) {
    if (trigger_handle) CloseHandle(trigger_handle);
    if (done_handle) CloseHandle(done_handle);
    if (installed_handle) CloseHandle(installed_handle);
    DeleteCriticalSection(&worker_lock);
    DeleteCriticalSection(&process_lock);
    DeleteCriticalSection(&load_lock);
    throw std::runtime_error(trigger_handle ? "Thread creation error #3 (CreateEvent2)."
                                            : "Thread creation error #2 (CreateEvent).");
  }
}

template <class Derived>
void partitioned_convolver<Derived>::construct_layout() {
  detail::lock_scope locks(&load_lock, &process_lock, &worker_lock);
  try {
    allocate_convolution_memory(stages, num_stages, 8192);  // all IR spectra zero: silence until a load
    running.store(1, std::memory_order_release);
  } catch (std::exception const& e) {
    self().report(std::string(e.what()) + " (thread entry point allocate)", "Quellwave");
  }
}

template <class Derived>
void partitioned_convolver<Derived>::stop_worker() {
  if (!worker_thread) return;
  if (!thread_exited.load(std::memory_order_acquire)) {
    running.store(0, std::memory_order_release);
    SetEvent(trigger_handle);
    SetEvent(done_handle);
  }
  JoinThread(worker_thread);
  worker_thread = nullptr;
}

template <class Derived>
partitioned_convolver<Derived>::~partitioned_convolver() {
  stop_worker();  // normally done already by the derived destructor
  {
    detail::lock_scope locks(&load_lock, &process_lock, &worker_lock);
    try {
      free_convolution_memory(stages, num_stages);
    } catch (std::exception const& e) {
      self().report(std::string(e.what()) + " (thread entry point deallocate)", "Quellwave");
    }
  }
  CloseHandle(trigger_handle);
  CloseHandle(done_handle);
  CloseHandle(installed_handle);
  DeleteCriticalSection(&worker_lock);
  DeleteCriticalSection(&process_lock);
  DeleteCriticalSection(&load_lock);
}

template <class Derived>
bool partitioned_convolver<Derived>::initialise(Derived*& object, ThreadHandle& thread, unsigned int& thread_id,
                                                int channels, int block_size) {
  object = nullptr;
  thread = nullptr;
  thread_id = 0;
  try {
    object = new Derived(channels, block_size);
  } catch (std::exception const&) {
    object = nullptr;
    return false;
  }
  thread = _beginthreadex(nullptr, 0, &Derived::ThreadStaticEntryPoint, object, 0, &thread_id);
  if (!thread) {
    object->thread_exited.store(1, std::memory_order_release);  // nothing to wait for at teardown
    return false;
  }
  object->worker_thread = thread;
  object->thread_name = "FFT Thread 1";
  ResumeThread(thread);
  return true;
}

template <class Derived>
unsigned int partitioned_convolver<Derived>::ThreadStaticEntryPoint(void* object) {
  auto* self = static_cast<Derived*>(object);
  set_denormals_flush(true);
  fp_trap_thread();
  self->worker_applied_scheduling_ = detail::encode_scheduling(calling_thread_scheduling());
  self->thread_exited.store(0, std::memory_order_release);
  self->ThreadEntryPoint();
  self->thread_exited.store(1, std::memory_order_release);
  return 1;
}

template <class Derived>
void partitioned_convolver<Derived>::ThreadEntryPoint() {
  try {
    while (running.load(std::memory_order_acquire)) {
      WaitForSingleObject(trigger_handle, INFINITE);
      if (!running.load(std::memory_order_acquire)) break;
      follow_caller_scheduling();
      process_check_and_run_triggered_threaded_block_convolutions();
    }
    running.store(0, std::memory_order_release);
  } catch (std::exception const& e) {
    // The pass released worker_lock on its way out; let the audio thread go on (pass-through) first.
    running.store(0, std::memory_order_release);
    SetEvent(done_handle);
    self().report(std::string(e.what()) + " (thread entry point, main while loop)", "Quellwave");
  }
}

template <class Derived>
void partitioned_convolver<Derived>::note_caller_scheduling() {
  worker_scheduling.store(detail::encode_scheduling(helper_scheduling(calling_thread_scheduling())),
                          std::memory_order_release);
}

template <class Derived>
void partitioned_convolver<Derived>::follow_caller_scheduling() {
  int const wanted = worker_scheduling.load(std::memory_order_acquire);
  if (wanted < 0 || wanted == worker_applied_scheduling_) return;
  // Refused without the permission for real time: the worker then stays as it is, and is not asked again.
  set_calling_thread_scheduling(detail::decode_scheduling(wanted));
  worker_applied_scheduling_ = wanted;
}

template <class Derived>
void partitioned_convolver<Derived>::enter_process_and_worker_locks() {
  for (;;) {
    EnterCriticalSection(&process_lock);
    if (TryEnterCriticalSection(&worker_lock)) return;
    LeaveCriticalSection(&process_lock);
    // A pass is running: wait for its end holding nothing the audio thread needs, then try again.
    EnterCriticalSection(&worker_lock);
    LeaveCriticalSection(&worker_lock);
  }
}

template <class Derived>
void partitioned_convolver<Derived>::leave_process_and_worker_locks() {
  LeaveCriticalSection(&worker_lock);
  LeaveCriticalSection(&process_lock);
}

template <class Derived>
void partitioned_convolver<Derived>::trigger_event() {
  if (!SetEvent(trigger_handle)) throw std::runtime_error("Thread error (SetEvent) on trigger_event.");
}

template <class Derived>
void partitioned_convolver<Derived>::trigger_kill() {
  running.store(0, std::memory_order_release);
  if (!SetEvent(trigger_handle)) throw std::runtime_error("Thread error (SetEvent) on trigger_kill.");
  SetEvent(done_handle);
}

template <class Derived>
void partitioned_convolver<Derived>::process_check_and_run_triggered_threaded_block_convolutions() {
  {
    detail::lock_scope lock(&worker_lock);
    for (int s = 0; s < num_stages; ++s) {
      bool due = true;
      // threaded first: the audio thread clears `triggered` of its own inline stages without worker_lock.
      for (int c = 0; c < num_channels && due; ++c) due = stages[c][s].threaded && stages[c][s].triggered;
      if (!due) continue;
      for (int c = 0; c < num_channels; ++c) stages[c][s].triggered = 0;
      self().process_convolution_block(s);
    }
  }
  SetEvent(done_handle);
}

template <class Derived>
int partitioned_convolver<Derived>::calc_num_samples_for_buffered_load(int length, int block_size) {
  if (!detail::is_power_of_two(block_size)) return 0;
  long long p = compute_stage_schedule(Derived::rules, length, block_size).padded_length;
  return p > 0x7fffffff ? 0x7fffffff : static_cast<int>(p);
}

template <class Derived>
void partitioned_convolver<Derived>::allocate_convolution_memory(IR_PARTITION_BLOCK**& layout, int& stage_count,
                                                                 int length) {
  stage_schedule const schedule = compute_stage_schedule(Derived::rules, length, base_block_size);
  if (schedule.num_stages < 1)
    throw std::runtime_error("Block allocation error (no blocks found) in allocate_convolution_memory #2");
  layout = new (std::nothrow) IR_PARTITION_BLOCK*[num_channels]();
  if (!layout) throw std::runtime_error("Block allocation error in allocate_convolution_memory #1");
  stage_count = schedule.num_stages;
  try {
    for (int c = 0; c < num_channels; ++c) {
      layout[c] = new (std::nothrow) IR_PARTITION_BLOCK[stage_count]();
      if (!layout[c]) throw std::runtime_error("Block allocation error in allocate_convolution_memory #3");
    }
    // Stage sizes and the plans first (one per stage, on this thread: the planner is serial anyway), then each
    // channel's buffers, the channels spread over a few threads since zeroing them is most of the time taken.
    int n = base_block_size;
    for (int s = 0; s < stage_count; ++s) {
      int const blocks = (s == stage_count - 1) ? schedule.last_blocks : Derived::rules.blocks_per_stage;
      IR_PARTITION_BLOCK& b = layout[0][s];
      b.block_size = n;
      b.num_blocks = blocks;
      int const order = static_cast<int>(std::floor(std::log10(2.0 * n) / 0.3010299956639812 + 0.5));
      b.fft_spec = new (std::nothrow) dspkit::real_fft;
      if (!b.fft_spec || !b.fft_spec->create(order, dspkit::fft_placement::out_of_place))
        throw std::runtime_error("Block allocation FFT error in allocate_convolution_memory #1a");
      b.load_fft_spec = new (std::nothrow) dspkit::real_fft;
      if (!b.load_fft_spec || !b.load_fft_spec->create(order))
        throw std::runtime_error("Block allocation FFT error in allocate_convolution_memory #1b");
      if (b.fft_spec->work_buffer_size() < 0)
        throw std::runtime_error("Block allocation FFT error in allocate_convolution_memory #2");
      if (s + 1 < stage_count && n * Derived::rules.growth <= Derived::rules.size_limit) n *= Derived::rules.growth;
    }
    bool const stagger = stagger_samples > 0 && running.load(std::memory_order_acquire);
    std::vector<IR_PARTITION_BLOCK> const shape(layout[0], layout[0] + stage_count);  // read by every thread
    dspkit::for_each_index(num_channels, [&](int c) {
      for (int s = 0; s < stage_count; ++s) {
        IR_PARTITION_BLOCK const& first = shape[s];
        int const n = first.block_size;
        int const blocks = first.num_blocks;
        std::size_t const size = static_cast<std::size_t>(2 * n + 4);
        IR_PARTITION_BLOCK& b = layout[c][s];
        b.block_size = n;
        b.fft_size = 2 * n;
        b.buffer_size = 2 * n + 4;
        b.threaded = n > Derived::rules.thread_threshold;
        b.num_blocks = blocks;
        b.fft_spec = first.fft_spec;
        b.load_fft_spec = first.load_fft_spec;
        b.x_block = detail::zeroed_buffer(size, "Block allocation error in allocate_convolution_memory #4");
        b.y_sum = detail::zeroed_buffer(size, "Block allocation error in allocate_convolution_memory #5");
        b.y_latest = detail::zeroed_buffer(size, "Block allocation error in allocate_convolution_memory #6");
        b.y_previous = detail::zeroed_buffer(size, "Block allocation error in allocate_convolution_memory #7");
        if (self().has_x_spectra(c)) {
          b.x_held = detail::zeroed_buffer(size, "Block allocation error in allocate_convolution_memory #4");
          b.x_spectra = new (std::nothrow) float*[ring_length(b)]();
          if (!b.x_spectra) throw std::runtime_error("Block allocation error in allocate_convolution_memory #8");
        }
        if (self().has_accumulator(c))
          b.y_spectrum = detail::zeroed_buffer(size, "Block allocation error in allocate_convolution_memory #5");
        b.h_spectra = new (std::nothrow) float*[blocks]();
        b.h_spectra_staged = new (std::nothrow) float*[blocks]();
        if (!b.h_spectra || !b.h_spectra_staged)
          throw std::runtime_error("Block allocation error in allocate_convolution_memory #9");
        if (b.x_spectra)
          for (int k = 0; k < ring_length(b); ++k)
            b.x_spectra[k] = detail::zeroed_buffer(size, "Block allocation error in allocate_convolution_memory #10");
        for (int k = 0; k < blocks; ++k) {
          b.h_spectra[k] = detail::zeroed_buffer(size, "Block allocation error in allocate_convolution_memory #11");
          // Left unwritten: a load writes every staged buffer in full before it is used, and untouched pages
          // stay out of the working set of a convolver that never gets an IR.
          b.h_spectra_staged[k] = dspkit::aligned_floats(size);
          if (!b.h_spectra_staged[k]) throw std::runtime_error("Block allocation error in allocate_convolution_memory #11");
        }
        if (stagger) b.position = static_cast<int>((static_cast<long long>(b.position) + stagger_samples) % n);
        b.start_position = b.position;
      }
    });
  } catch (...) {
    release_layout(layout, stage_count, false);
    throw;
  }
}

template <class Derived>
void partitioned_convolver<Derived>::free_convolution_memory(IR_PARTITION_BLOCK**& layout, int& stage_count) {
  release_layout(layout, stage_count, true);
}

// Frees everything present. In strict mode a missing piece is reported once everything else is released,
// so a damaged layout never leaks.
template <class Derived>
void partitioned_convolver<Derived>::release_layout(IR_PARTITION_BLOCK**& layout, int& stage_count, bool strict) {
  char const* error = nullptr;
  auto note = [&](char const* text) {
    if (!error) error = text;
  };
  if (!layout) {
    note("Block free error in free_convolution_memory #");
  } else {
    for (int c = 0; c < num_channels; ++c) {
      IR_PARTITION_BLOCK* row = layout[c];
      if (!row) {
        note("Block free error in free_convolution_memory #");
        continue;
      }
      for (int s = 0; s < stage_count; ++s) {
        IR_PARTITION_BLOCK& b = row[s];
        float* singles[] = {b.x_block, b.y_sum, b.y_latest, b.y_previous};
        char const* texts[] = {"Block free error in free_convolution_memory #1", "Block free error in free_convolution_memory #2",
                               "Block free error in free_convolution_memory #3", "Block free error in free_convolution_memory #4"};
        for (int i = 0; i < 4; ++i) {
          if (!singles[i]) note(texts[i]);
          dspkit::aligned_free(singles[i]);
        }
        if (self().has_x_spectra(c)) {
          if (!b.x_spectra || !b.x_held) note("Block free error in free_convolution_memory #6");
        }
        dspkit::aligned_free(b.x_held);
        dspkit::aligned_free(b.y_spectrum);
        for (float** ring : {b.x_spectra, b.h_spectra, b.h_spectra_staged}) {
          if (!ring) continue;
          int const length = ring == b.x_spectra ? ring_length(b) : b.num_blocks;
          for (int k = 0; k < length; ++k) {
            if (!ring[k]) note(ring == b.x_spectra ? "Block free error in free_convolution_memory #5"
                                                   : "Block free error in free_convolution_memory #6");
            dspkit::aligned_free(ring[k]);
          }
          delete[] ring;
        }
        if (!b.h_spectra || !b.h_spectra_staged) note("Block free error in free_convolution_memory #6");
        if (c == 0) {
          delete b.fft_spec;
          delete b.load_fft_spec;
        }
      }
      delete[] row;
    }
    delete[] layout;
  }
  layout = nullptr;
  stage_count = 0;
  if (strict && error) throw std::runtime_error(error);
}

template <class Derived>
void partitioned_convolver<Derived>::load_ir_data(float** ir, int length) {
  EnterCriticalSection(&load_lock);
  try {
    load_ir_data_locked(ir, length);
  } catch (std::exception const& e) {
    self().report(std::string(e.what()) + ": Seen during ir file change", "Quellwave: Halvane");
  }
  LeaveCriticalSection(&load_lock);
  self().on_ir_loaded();
}

template <class Derived>
void partitioned_convolver<Derived>::load_ir_data_locked(float** ir, int length) {
  if (length < 0) length = 0;
  stage_schedule const schedule = compute_stage_schedule(Derived::rules, length, base_block_size);
  if (schedule.padded_length < 1) return;
  if (schedule.padded_length > 0x7fffffff) throw std::runtime_error("Malloc allocation error in load_ir_data #2");
  int const padded = static_cast<int>(schedule.padded_length);

  // Only loads change the layout, and loads run one at a time: reading it here needs no lock.
  bool const same_layout =
      stages && schedule.num_stages == num_stages && stages[0][num_stages - 1].num_blocks == schedule.last_blocks;
  IR_PARTITION_BLOCK** target = stages;
  int target_count = num_stages;
  if (!same_layout) {
    allocate_convolution_memory(staged_layout_, staged_stage_count_, padded);
    target = staged_layout_;
    target_count = staged_stage_count_;
  }

  // Channel by channel the IR is cut into the stages' partitions (past its end: zeros, up to the padded length)
  // and transformed, into the spectra the audio thread does not read: the staged ring of the layout in use, or
  // the new layout's own. The channels are independent and the plans may run on several threads at once, so they
  // are shared among a few threads of this (IR) thread's own.
  auto transform_channel = [&](int c) {
    long long offset = 0;
    for (int s = 0; s < target_count; ++s) {
      IR_PARTITION_BLOCK& b = target[c][s];
      int const n = b.block_size;
      float** ring = same_layout ? b.h_spectra_staged : b.h_spectra;
      for (int k = 0; k < b.num_blocks; ++k) {
        if (offset + n > padded) throw std::runtime_error("Tried to copy too many samples in load_ir_data #1");
        float* h = ring[k];
        int const taken = static_cast<int>(std::clamp<long long>(length - offset, 0, n));
        if (taken > 0) dspkit::vec_copy(ir[c] + offset, h, taken);
        dspkit::vec_zero(h + taken, 2 * n + 4 - taken);
        if (!b.load_fft_spec->forward(h)) throw std::runtime_error("Execution of FFT error in load_ir_data #1");
        // The inverse transform on the audio road is left unscaled; its 1/(2N) is taken here, once per load.
        dspkit::vec_scale(1.0f / static_cast<float>(2 * n), h, 2 * n + 2);
        offset += n;
      }
    }
  };
  try {
    dspkit::for_each_index(num_channels, transform_channel);
  } catch (...) {
    if (!same_layout) free_convolution_memory(staged_layout_, staged_stage_count_);
    throw;
  }

  staged_.store(same_layout ? spectra_staged : layout_staged, std::memory_order_release);
  wait_until_installed();
  if (!same_layout) free_convolution_memory(staged_layout_, staged_stage_count_);  // the layout it replaced
}

template <class Derived>
void partitioned_convolver<Derived>::install_staged() {
  bool const exact = exact_installs.load(std::memory_order_acquire) && running.load(std::memory_order_acquire);
  switch (staged_.load(std::memory_order_acquire)) {
    case spectra_staged:
      for (int c = 0; c < num_channels; ++c)
        for (int s = 0; s < num_stages; ++s) std::swap(stages[c][s].h_spectra, stages[c][s].h_spectra_staged);
      break;
    case layout_staged:
      std::swap(stages, staged_layout_);
      std::swap(num_stages, staged_stage_count_);
      // A layout never fed has no input to hand on, and construction's stands where no stagger put it: in real time
      // the new one then starts where its own stagger puts it.
      if (staged_layout_ && (exact || layout_fed_))
        carry_over(staged_layout_, staged_stage_count_);
      else
        layout_fed_ = false;
      break;
    default:
      return;
  }
  if (exact && stages) remake_results();
  staged_.store(nothing_staged, std::memory_order_release);
  SetEvent(installed_handle);
}

// Stages of equal index have equal partition sizes in every layout, so the input buffers and spectra and the results
// still to be heard change hands as they are; a ring longer than the old one, or a stage the old layout lacked, holds
// silence for the input no ring kept. A new stage stands where the old largest one stands, which is where every
// stage's boundaries stay in step with the first stage's. In real time the results play out as made with the old
// spectra, and each stage is heard with the new ones from its next boundary, as after new spectra in the same
// layout; exact installs make them again.
template <class Derived>
void partitioned_convolver<Derived>::carry_over(IR_PARTITION_BLOCK** from, int from_count) {
  if (from_count < 1) return;
  for (int c = 0; c < num_channels; ++c) {
    for (int s = 0; s < num_stages; ++s) {
      IR_PARTITION_BLOCK& to = stages[c][s];
      if (s >= from_count) {
        to.position = from[c][from_count - 1].position;
        continue;
      }
      IR_PARTITION_BLOCK& old = from[c][s];
      std::swap(to.x_block, old.x_block);
      std::swap(to.x_held, old.x_held);
      std::swap(to.y_spectrum, old.y_spectrum);  // a deferred convolution's products so far
      std::swap(to.y_sum, old.y_sum);
      std::swap(to.y_latest, old.y_latest);
      std::swap(to.y_previous, old.y_previous);
      if (to.x_spectra && old.x_spectra)
        for (int k = 0, n = std::min(ring_length(to), ring_length(old)); k < n; ++k)
          std::swap(to.x_spectra[k], old.x_spectra[k]);
      to.position = old.position;
      to.triggered = old.triggered;  // a pass owed runs on the new layout, with its spectra
      to.deferred = old.deferred;
      to.next_step = old.next_step;
      to.silent_blocks = std::min(old.silent_blocks, to.num_blocks);
      to.held_bypass = old.held_bypass;
      to.held_hint = old.held_hint;
    }
  }
}

// A stage's latest result is its input ring one period on convolved with the spectra, the result before it two
// periods on. The result of the block handed over is made again too once any of it was made; a threaded pass still
// owed makes it itself.
template <class Derived>
void partitioned_convolver<Derived>::remake_results() {
  for (int s = 0; s < num_stages; ++s) {
    IR_PARTITION_BLOCK& b0 = stages[0][s];
    if (!b0.threaded) {
      run_deferred_steps(s, -1);  // every transform of the block handed over, done
      self().convolve_history(s, 0, &IR_PARTITION_BLOCK::y_sum);
    } else if (!b0.triggered) {
      self().convolve_history(s, 0, &IR_PARTITION_BLOCK::y_sum);
    }
    self().convolve_history(s, 1, &IR_PARTITION_BLOCK::y_latest);
    self().convolve_history(s, 2, &IR_PARTITION_BLOCK::y_previous);
  }
}

// A stage at position p holds the input since its last boundary in x_block; ring slot k the spectrum of the block
// that ended k periods before that boundary, slot 0 the block handed over there (x_held, until its transform has
// run, which gives the same spectrum again).
template <class Derived>
void partitioned_convolver<Derived>::replace_input_history(input_history const& source) {
  detail::swap_lock_scope locks(*this);
  if (!pass_owed()) install_staged();  // a set still staged goes in first: the history is the new layout's
  if (!stages || !running.load(std::memory_order_acquire)) return;
  for (int s = 0; s < num_stages; ++s) {
    for (int c = 0; c < num_channels; ++c) {
      IR_PARTITION_BLOCK& b = stages[c][s];
      if (!b.x_spectra || !b.x_held) continue;
      int const n = b.block_size;
      long long const p = b.position;
      source.read(c, p, static_cast<int>(p), b.x_block);
      for (int k = ring_length(b) - 1; k >= 0; --k) {
        source.read(c, p + static_cast<long long>(k + 1) * n, n, b.x_held);
        dspkit::vec_zero(b.x_held + n, b.buffer_size - n);
        b.fft_spec->forward(b.x_held, b.x_spectra[k]);
      }
      source.read(c, p + n, n, b.x_held);  // the forward transform may have overwritten it
      dspkit::vec_zero(b.x_held + n, b.buffer_size - n);
    }
  }
  remake_results();
}

template <class Derived>
long long partitioned_convolver<Derived>::history_frames() const {
  long long most = 0;
  for (int s = 0; stages && s < num_stages; ++s) {
    IR_PARTITION_BLOCK const& b = stages[0][s];
    most = std::max(most, static_cast<long long>(ring_length(b) + 1) * b.block_size);
  }
  return most;
}

template <class Derived>
void partitioned_convolver<Derived>::try_install_staged() {
  if (staged_.load(std::memory_order_acquire) == nothing_staged) return;
  if (!TryEnterCriticalSection(&worker_lock)) return;  // a pass runs: the next threaded hand-over takes it
  if (!pass_owed()) install_staged();
  LeaveCriticalSection(&worker_lock);
}

// Under worker_lock: a threaded stage was handed over and its pass has not begun. New spectra wait until it has
// run, so that every pass convolves with the spectra in place when it was handed over, however late its thread
// runs: the same blocks give the same output. A new layout takes over the passes owed, to run with its own spectra.
template <class Derived>
bool partitioned_convolver<Derived>::pass_owed() const {
  if (staged_.load(std::memory_order_acquire) != spectra_staged || !running.load(std::memory_order_acquire))
    return false;
  // Exact installs want the new spectra in every pass still to run.
  if (exact_installs.load(std::memory_order_acquire)) return false;
  for (int s = 0; s < num_stages; ++s)
    if (stages[0][s].threaded && stages[0][s].triggered) return true;
  return false;
}

// Whoever finds both locks free first puts the set in: the audio thread at the start of a call, this thread
// between the audio thread's calls (or when none come). This thread only ever tries the locks, so it never holds
// up the audio thread behind a worker pass, nor waits behind the audio thread's calls; it looks again whenever
// the audio thread has taken a set, or after a short wait.
template <class Derived>
void partitioned_convolver<Derived>::wait_until_installed() {
  constexpr int poll_ms = 2;
  while (staged_.load(std::memory_order_acquire) != nothing_staged) {
    if (TryEnterCriticalSection(&process_lock)) {
      if (TryEnterCriticalSection(&worker_lock)) {
        if (!pass_owed()) install_staged();
        LeaveCriticalSection(&worker_lock);
      }
      LeaveCriticalSection(&process_lock);
      if (staged_.load(std::memory_order_acquire) == nothing_staged) break;
    }
    WaitForSingleObject(installed_handle, poll_ms);
  }
}

template <class Derived>
void partitioned_convolver<Derived>::load_silence(int length) {
  float** zeros = static_cast<float**>(dspkit::aligned_malloc(sizeof(float*) * num_channels));
  if (!zeros) throw std::runtime_error("Aligned malloc allocation error in minimise_ir_data_memory #1");
  int made = 0;
  for (; made < num_channels; ++made) {
    zeros[made] = dspkit::aligned_zeroed_floats(static_cast<std::size_t>(length));
    if (!zeros[made]) break;
  }
  if (made == num_channels) load_ir_data(zeros, length);
  for (int c = 0; c < made; ++c) dspkit::aligned_free(zeros[c]);
  dspkit::aligned_free(zeros);
  if (made != num_channels) throw std::runtime_error("Malloc allocation error in minimise_ir_data_memory #2");
}

template <class Derived>
void partitioned_convolver<Derived>::process_not_replacing(float** in, float** out, int frames) {
  if (frames <= 0) return;
  detail::lock_scope lock(&process_lock);
  try_install_staged();
  if (!running.load(std::memory_order_acquire) || !stages) {
    self().pass_through(in, out, frames);
    return;
  }
  self().zero_outputs(out, frames);
  layout_fed_ = true;
  int off = 0;
  int remaining = frames;
  while (remaining > 0) {
    IR_PARTITION_BLOCK const& head = stages[0][0];
    int const chunk = std::min(remaining, head.block_size - head.position);
    bool handed_over = false;
    for (int s = 0; s < num_stages; ++s) {
      self().stage_io(s, in, out, off, chunk);
      IR_PARTITION_BLOCK& b0 = stages[0][s];
      int const n = b0.block_size;
      int const position = (b0.position + chunk) % n;
      for (int c = 0; c < num_channels; ++c) stages[c][s].position = position;
      if (position != 0) continue;
      if (b0.threaded) {
        // Once running is clear the worker has left or is leaving its loop and sets done_handle no more:
        // waiting again would never end. worker_lock still waits out a pass in progress.
        if (!handed_over && running.load(std::memory_order_acquire)) WaitForSingleObject(done_handle, INFINITE);
        detail::lock_scope wl(&worker_lock);
        // No pass runs now: spectra staged while one ran at the start of the call go in here, unless installs are
        // exact, which wait for the start of a call. A new layout waits for it too: it takes over where every stage
        // stands, which only holds between calls, when no stage is part way through the chunk.
        bool const exact = exact_installs.load(std::memory_order_acquire);
        if (!exact && staged_.load(std::memory_order_acquire) == spectra_staged && !pass_owed()) install_staged();
        self().rotate_stage(s);
        // The bits of the block handed over, taken here: the owner rewrites them on every call, and a pass
        // that read them itself would enter or leave channels at whatever moment its thread happened to run.
        self().hold_bits(s);
        for (int c = 0; c < num_channels; ++c) stages[c][s].triggered = 1;
        handed_over = true;
      } else {
        run_deferred_steps(s, -1);  // the previous hand-over's result is heard from now on
        self().rotate_stage(s);
        self().hold_bits(s);
        b0.deferred = 1;
        b0.next_step = 0;
      }
    }
    // Each inline stage's steps are spread evenly over its period: step i runs once (i + 1/2) / steps of the
    // period has passed.
    for (int s = 0; s < num_stages; ++s) {
      IR_PARTITION_BLOCK const& b0 = stages[0][s];
      if (!b0.deferred) continue;
      long long const steps = self().convolution_steps(s);
      run_deferred_steps(s, static_cast<int>((2 * b0.position * steps + b0.block_size) / (2LL * b0.block_size)));
    }
    off += chunk;
    remaining -= chunk;
    if (handed_over) {
      note_caller_scheduling();
      trigger_event();
    }
  }
}

template <class Derived>
void partitioned_convolver<Derived>::run_deferred_steps(int s, int target) {
  IR_PARTITION_BLOCK& b0 = stages[0][s];
  if (!b0.deferred) return;
  int const steps = self().convolution_steps(s);
  int const end = target < 0 ? steps : std::min(target, steps);
  while (b0.next_step < end) self().convolution_step(s, b0.next_step++);
  if (b0.next_step >= steps) b0.deferred = 0;
}

template <class Derived>
void partitioned_convolver<Derived>::convolve_all_steps(int s) {
  int const steps = self().convolution_steps(s);
  for (int i = 0; i < steps; ++i) self().convolution_step(s, i);
}

template <class Derived>
void partitioned_convolver<Derived>::silence_x_y_buffers() {
  detail::swap_lock_scope locks(*this);
  if (!stages) return;
  for (int c = 0; c < num_channels; ++c) {
    for (int s = 0; s < num_stages; ++s) {
      IR_PARTITION_BLOCK& b = stages[c][s];
      int const size = b.buffer_size;
      dspkit::vec_zero(b.x_block, size);
      if (b.x_held) dspkit::vec_zero(b.x_held, size);
      if (b.y_spectrum) dspkit::vec_zero(b.y_spectrum, size);
      if (b.x_spectra)
        for (int k = 0; k < ring_length(b); ++k) dspkit::vec_zero(b.x_spectra[k], size);
      dspkit::vec_zero(b.y_sum, size);
      dspkit::vec_zero(b.y_latest, size);
      dspkit::vec_zero(b.y_previous, size);
    }
  }
}

template <class Derived>
void partitioned_convolver<Derived>::restart_partitions() {
  detail::swap_lock_scope locks(*this);
  if (!stages) return;
  // A pass already asked for finds nothing due and just signals its end, which the next hand-over waits for.
  for (int c = 0; c < num_channels; ++c) {
    for (int s = 0; s < num_stages; ++s) {
      IR_PARTITION_BLOCK& b = stages[c][s];
      b.position = b.start_position;
      b.triggered = b.deferred = b.held_bypass = b.held_hint = 0;
      b.next_step = b.silent_blocks = 0;
    }
  }
}

}  // namespace halvane_dsp
