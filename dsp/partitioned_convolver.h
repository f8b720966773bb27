// Shared core of the threaded, uniformly-partitioned-per-stage FFT convolvers.
//
// The impulse response is cut into stages of growing partition size; within a stage every partition has
// the same size N and is convolved in the frequency domain with overlap-add. Small stages run on the audio
// thread inside the processing call; stages above the threading threshold run on the object's worker thread,
// which has one partition period to finish. The latency is two base blocks.
//
// A stage's result is first heard one period after its input block ends, so an inline stage has that period to
// finish as well: its convolution is cut into steps (transforms and products of one channel or pair) spread
// evenly over the calls of the period that follows the hand-over, and whatever is left runs before the next
// rotation. The arithmetic is the same as computing it at once; only the audio-thread cost per call is flatter,
// since the inline stages' boundaries all meet every largest-inline-size samples.
//
// When the audio thread has to wait for the worker, the worker must not lose to it: at every hand-over the
// audio thread notes its own scheduling class, and a worker called from a real-time thread runs real-time one
// priority below it (time-shared otherwise).
//
// An IR load prepares its spectra (or a whole new layout) aside and stages them. The set goes in once no call
// and no worker pass runs: the loader puts it in itself when it finds both locks free, and the audio thread puts
// it in at the start of its next call, or (spectra) at its next threaded hand-over when a worker pass runs at the
// start. The loader only ever tries the locks, so however fast the calls come it neither waits behind them nor holds
// one up, and a load is heard within a call or a period of a threaded stage.
//
// A new layout goes in between calls only. Where the old one has played, it takes over its input, its results still
// to be heard and where each stage stands, as new spectra in the same layout find them: a longer IR (a pre-delay
// moved up) plays on from the input that came before it instead of starting from silence. A layout that follows one
// that never played starts where the owner's stagger puts it.
//
// What a stage plays in its current period was computed in the periods before, so a set that goes in mid-period is
// otherwise heard from the stage's next boundary. With exact installs on (an offline render, where time spent on
// the audio thread costs nothing that is heard), a set goes in between calls only, and whatever the stages still
// have to play is made again with it from the input spectra they keep: the output follows the new IR from the
// very sample the set went in. An owner that routes another input to the convolver (or starts it again after it did
// not play) may hand it the input it would have had, from which it remakes what it keeps of its input and every
// result still to be heard.
//
// The two convolvers (`fft_conv_worker_thread`, `fft_conv_worker_thread_ts_stack`) derive from this template
// (CRTP) and supply their stage rules, routing and error reporting.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "dsp/input_history.h"
#include "kits/dsp/real_fft.h"
#include "platform/thread_stop.h"
#include "platform/win_threads.h"

namespace halvane_dsp {

// The constants that shape a stage schedule.
struct stage_rules {
  int blocks_per_stage;  // partitions in every stage but the last
  int growth;            // partition size factor from one stage to the next
  int size_limit;        // a grown size must not exceed this
  int thread_threshold;  // stages with a larger partition size run on the worker thread
};

// One stage of one channel.
struct IR_PARTITION_BLOCK {
  uint8_t triggered;           // handed to the worker and not yet taken (changed under worker_lock)
  uint8_t threaded;            // block_size > threshold: runs on the worker thread
  int num_blocks;              // partitions K of the stage
  int block_size;              // partition size N
  int fft_size;                // 2N
  int buffer_size;             // 2N + 4, length in floats of every buffer below
  int position;                // 0..N-1, offset inside the current partition period
  int start_position;          // position the layout was made with
  int silent_blocks;           // newest input blocks declared silent in a row (true-stereo variant only)
  uint8_t deferred;            // inline stage: handed over, steps of its convolution still to run (channel 0)
  uint8_t held_bypass;         // bypass bit taken at hand-over (true-stereo variant only)
  uint8_t held_hint;           // input-hint bit taken at hand-over (true-stereo variant only)
  int next_step;               // next step of the deferred convolution (channel 0)
  float* x_block;              // collects the current N input samples (second half cleared before its transform)
  float* x_held;               // the block handed over, kept until its transform has run
  float** x_spectra;           // ring of num_blocks + history_slots: 0 newest input block spectrum, k the block
                               // k periods older
  float** h_spectra;           // ring: spectrum of IR partition k, scaled by 1/(2N) for the unscaled inverse
  float** h_spectra_staged;    // ring: IR spectra being prepared by load_ir_data
  float* y_spectrum;           // spectral accumulator (only on the channels the convolver sums into)
  float* y_sum;                // the newest 2N-sample result
  float* y_latest;             // latest finished result; first half is output this period
  float* y_previous;           // the result before; second half is output this period
  dspkit::real_fft* fft_spec;       // out-of-place plan used by the audio and worker threads (owned by channel 0)
  dspkit::real_fft* load_fft_spec;  // in-place plan used only while loading (owned by channel 0)
};

// Input spectra a ring keeps beyond the K partitions a convolution takes: the results still to be heard (the
// latest and the one before) can be made again from them.
inline constexpr int history_slots = 2;
inline int ring_length(IR_PARTITION_BLOCK const& b) { return b.num_blocks + history_slots; }

// Stage schedule for an IR of `length` samples: stage count, last stage's partitions and padded length.
struct stage_schedule {
  int num_stages;
  int last_blocks;
  int last_size;
  long long padded_length;  // P, never shorter than the IR
};
stage_schedule compute_stage_schedule(stage_rules const& rules, long long length, int base_block_size);

// Period-end rotation of one channel's stage: the filled x_block is held for its transform, the input ring
// shifts by one and its oldest slot becomes slot 0 for that transform (when the channel has a ring), and the
// three result buffers move on (y_sum -> y_latest -> y_previous -> y_sum).
inline void rotate_stage_buffers(IR_PARTITION_BLOCK& b) {
  if (b.x_spectra) {
    int const last = ring_length(b) - 1;
    float* oldest = b.x_spectra[last];
    for (int k = last; k > 0; --k) b.x_spectra[k] = b.x_spectra[k - 1];
    b.x_spectra[0] = oldest;
    float* filled = b.x_block;
    b.x_block = b.x_held;
    b.x_held = filled;
  }
  float* recycled = b.y_previous;
  b.y_previous = b.y_latest;
  b.y_latest = b.y_sum;
  b.y_sum = recycled;
}

template <class Derived>
class partitioned_convolver {
 public:
  partitioned_convolver(partitioned_convolver const&) = delete;
  partitioned_convolver& operator=(partitioned_convolver const&) = delete;

  static unsigned int ThreadStaticEntryPoint(void* object);
  void ThreadEntryPoint();
  void trigger_event();
  void trigger_kill();
  void process_check_and_run_triggered_threaded_block_convolutions();
  // Prepares the IR's spectra on the calling thread and returns once they are in. One load at a time
  // (load_lock).
  void load_ir_data(float** ir, int length);
  static int calc_num_samples_for_buffered_load(int length, int base_block_size);
  void process_not_replacing(float** in, float** out, int frames);
  void silence_x_y_buffers();
  // Every stage back to the position its layout was made with, nothing handed over or deferred: silenced as
  // well, the convolver plays as its layout did when new. For a host that starts its audio afresh.
  void restart_partitions();
  void allocate_convolution_memory(IR_PARTITION_BLOCK**& layout, int& stage_count, int length);
  void free_convolution_memory(IR_PARTITION_BLOCK**& layout, int& stage_count);
  // Between calls (exact installs): every stage's input block, held block and input ring as if the convolver had
  // been given `source` all along, and every result still to be heard made again from them with the spectra in
  // place. For a convolver whose channels each take their own input (not the true-stereo variant). Waits for a
  // worker pass in progress.
  void replace_input_history(input_history const& source);
  // Input frames the current layout keeps, at most: the history replace_input_history reads. Loading thread.
  long long history_frames() const;
  // Enters process_lock and worker_lock in their order, but never waits for worker_lock (a pass in progress)
  // while holding process_lock, which the audio thread needs for its whole call. For the loading threads.
  void enter_process_and_worker_locks();
  void leave_process_and_worker_locks();

  std::atomic<uint8_t> running{0};  // while clear the worker loop ends and processing passes input through
  EventHandle trigger_handle = nullptr;  // wakes the worker; created clear
  EventHandle done_handle = nullptr;     // set by the worker after every pass; created set
  EventHandle installed_handle = nullptr;  // set whenever a staged set has gone in; created clear
  CriticalSectionSlot load_lock = nullptr;
  CriticalSectionSlot process_lock = nullptr;
  CriticalSectionSlot worker_lock = nullptr;
  int num_channels = 0;     // channel count
  int base_block_size = 0;  // partition size B of the first stage
  int stagger_samples = 0;  // position offset applied to a newly allocated layout; written by the owner
  int num_stages = 0;       // stage count of the current layout
  IR_PARTITION_BLOCK** stages = nullptr;  // current layout, [channel][stage]
  std::string thread_name = "FFT Thread 1";
  std::atomic<uint8_t> thread_exited{0};  // 1 once the thread function has returned (or never started)
  ThreadHandle worker_thread = nullptr;   // joined on destruction
  // The class the worker is to run in, written at each hand-over (policy << 8 | priority; -1 before the first).
  std::atomic<int> worker_scheduling{-1};
  // Set: a staged set goes in between calls only, and is heard from the very sample it went in.
  std::atomic<uint8_t> exact_installs{0};

 protected:
  partitioned_convolver(int channels, int block_size);
  ~partitioned_convolver();
  // Creates the object and starts its worker; false when either fails.
  static bool initialise(Derived*& object, ThreadHandle& thread, unsigned int& thread_id, int channels, int block_size);
  // Construction's second half, run by the derived constructor once its own members exist.
  void construct_layout();
  // Ends and joins the worker thread; the derived destructor calls it first, since a pass still running
  // reads the derived class's members.
  void stop_worker();
  void load_ir_data_locked(float** ir, int length);
  // Loads an all-zero IR of the given length, which gives the object that length's (small) layout.
  void load_silence(int length);
  // Runs the whole convolution of stage s at once, every step in order, with the bits held at its hand-over.
  void convolve_all_steps(int s);

 private:
  Derived& self() { return static_cast<Derived&>(*this); }
  // Runs the deferred steps of inline stage s up to `target` (all of them for a negative target).
  void run_deferred_steps(int s, int target);
  // Audio thread, at a hand-over: asks for the worker to run just below the caller's real-time class.
  void note_caller_scheduling();
  // Worker thread: moves into the class asked for, when it changed.
  void follow_caller_scheduling();

  // What a loader has staged for the audio thread to put in.
  enum staged_kind : uint8_t { nothing_staged, spectra_staged, layout_staged };
  // Puts the staged set in; process_lock and worker_lock held by the caller. A new layout swaps with
  // staged_layout_, which then holds the old one for the loader to free.
  void install_staged();
  // Audio thread, process_lock held: the staged set goes in when no worker pass runs or is owed.
  void try_install_staged();
  // worker_lock held: staged spectra must wait for a pass handed over but not yet begun.
  bool pass_owed() const;
  // Loader: waits until the staged set is in, putting it in itself when it finds the locks free.
  void wait_until_installed();
  // Between calls: a new layout takes over the old one's input, its results still to be heard and where each stage
  // stands.
  void carry_over(IR_PARTITION_BLOCK** from, int from_count);
  // Exact installs, between calls: every result still to be heard, made again with the spectra now in place.
  void remake_results();

  int worker_applied_scheduling_ = 0;  // the worker's own class as last set (worker thread only)
  std::atomic<uint8_t> staged_{nothing_staged};   // written by the loader, cleared by whoever installs
  IR_PARTITION_BLOCK** staged_layout_ = nullptr;  // layout_staged: the new layout, its spectra in place
  int staged_stage_count_ = 0;
  bool layout_fed_ = false;  // the layout in place (or one it took over) has had a call; under process_lock
  void release_layout(IR_PARTITION_BLOCK**& layout, int& stage_count, bool strict);
};

// For a convolver whose worker was told to end: deletes it once the worker has left. A worker that has not left
// within the stop limit may still use its convolver, which is then kept (the thread detached) instead; false.
template <class Convolver>
bool delete_once_worker_left(Convolver* c) {
  if (wait_for_thread_exit(c->thread_exited)) {
    delete c;
    return true;
  }
  DetachThread(c->worker_thread);
  c->worker_thread = nullptr;
  keep_for_running_thread(c);
  return false;
}

}  // namespace halvane_dsp
