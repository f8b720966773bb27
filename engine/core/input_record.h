// What one IR slot's convolvers were given, kept as far back as the slot's IRs reach, in real time as offline: while
// the host renders offline, a convolver that the slot's routing starts to feed, or feeds another input, is handed
// the input it would have had (a topology or Sim-TS move then plays from its block as if the slot had always played
// it, though the render began in real time), and so is one that a load gave another layout.
//
// The step input is kept in four lanes, each scaled as the mixer's pre-convolution pass scales the channel of a
// pair it would land in: left and right as pair A takes them (g0 L, g1 R), and crossed (g0 R, g1 L). Every routing
// of the slot takes its convolvers' inputs from these lanes. IR2's record keeps two more: IR1's wet signal, which
// pair A takes while IR1 is chained into IR2.
//
// Threads: the IR thread sizes the record after a hand-over (reserve); the audio thread takes what it offers at
// its next step and is the only one to write or read the lanes. Any thread may ask the record to forget.
#pragma once

#include <atomic>

// The input a convolver position of a slot takes in a step that runs the slot.
enum class input_route : unsigned char {
  none,     // not run
  stereo,   // left, right
  left,     // left, left (True Stereo pair A)
  right,    // right, right (True Stereo pair B)
  middle,   // the mono sum on both channels
  chained,  // IR1's wet signal (IR2's pair A while chained)
};

class input_record {
 public:
  enum lane : int { left_first = 0, right_second = 1, right_first = 2, left_second = 3, chained_left, chained_right };
  static constexpr int routed_lanes = 4;     // every record's
  static constexpr int chained_lanes = 6;    // IR2's, with IR1's wet signal
  static constexpr int step_frames = 512;    // the most one step records

  explicit input_record(int lanes) : lanes_(lanes) {}
  ~input_record();
  input_record(input_record const&) = delete;
  input_record& operator=(input_record const&) = delete;

  // IR thread: room for at least `frames` of input. A larger record is made here, its pages written, and offered
  // to the audio thread; the record it replaced is freed at the next call. Without memory the record keeps its
  // size.
  void reserve(long long frames);
  // Any thread: what is recorded so far goes at the audio thread's next step.
  void ask_to_forget() { forget_asked_.store(true, std::memory_order_release); }

  // Audio thread, at the start of a step: forgets when asked to, and takes the record offered, keeping what the old
  // one holds. In real time that is copied over a step at a time, a bounded part in each, while the record is
  // written on (and not read); with `whole`, what is left is copied at once, and the record may be read.
  void begin_step(bool whole);
  // The step's input goes here, left and right into the first pair and right and left into the crossed one,
  // for the pre-convolution pass to scale; null while there is no record.
  float** first_pair() { return current_ ? current_->first : nullptr; }
  float** crossed_pair() { return current_ ? current_->crossed : nullptr; }
  // IR1's wet signal goes here; null without the lanes for it.
  float** chained_pair() { return current_ && lanes_ == chained_lanes ? current_->chained : nullptr; }
  // The staged step into the lanes.
  void append(int frames);
  // `count` frames of a lane, the first `back` frames before the next one to be appended; what was never
  // recorded reads as silence.
  void read(int lane, long long back, int count, float* to) const;
  // The same of two lanes, each frame (a + b) x 0.5, as the road forms a mono sum.
  void read_middle(int lane_a, int lane_b, long long back, int count, float* to) const;

 private:
  struct storage {
    storage(long long frames, int lanes);
    ~storage();
    storage(storage const&) = delete;
    storage& operator=(storage const&) = delete;
    bool made() const;

    long long capacity;                // frames per lane, a power of two
    int lanes;                         // lanes kept
    float* lane[chained_lanes] = {};   // rings of `capacity` frames
    float* staged[chained_lanes] = {};  // step_frames each: the first pair, the crossed pair, the chained pair
    float* first[2] = {};              // staged[0], staged[1]
    float* crossed[2] = {};            // staged[2], staged[3]
    float* chained[2] = {};            // staged[4], staged[5]
  };
  // Calls `run(ring_offset, to_offset, n)` over the kept frames of [back, back - count), zeroing the rest of `to`.
  template <class Run>
  void over_kept(long long back, int count, float* to, Run const& run) const;
  void forget();
  // Up to `most` more frames of each lane from the record replaced, which goes to be freed once all are copied.
  void copy_over(long long most);

  int const lanes_;             // routed_lanes or chained_lanes
  storage* current_ = nullptr;  // audio thread
  long long written_ = 0;       // audio thread: frames recorded since the last forget, as far as current_ keeps them
  long long write_at_ = 0;      // audio thread: where the next frame goes in the rings
  storage* source_ = nullptr;   // audio thread: the record replaced, while its frames are copied over
  long long source_at_ = 0;     // audio thread: where the oldest frame still to copy lies in source_'s rings
  long long copied_ = 0;        // audio thread: frames copied so far, to the start of current_'s rings
  long long to_copy_ = 0;       // audio thread: frames kept from source_
  std::atomic<storage*> offered_{nullptr};  // made by the IR thread, not yet taken
  std::atomic<storage*> retired_{nullptr};  // replaced by the audio thread, not yet freed
  std::atomic<bool> forget_asked_{false};
  long long reserved_ = 0;  // IR thread: capacity of the newest record made
};
