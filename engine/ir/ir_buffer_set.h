// IrBufferSet: the four float channels of one impulse response, each 32-byte aligned and of one buffer length,
// zero beyond the valid frames. Channels 0 and 1 are pair A, channels 2 and 3 pair B of a true-stereo IR.
// The editing operations take the raw float** form (channels()); the set owns and frees the memory.
#pragma once

#include <cstdint>

class IrBufferSet {
 public:
  static constexpr int channel_count = 4;

  IrBufferSet() = default;
  ~IrBufferSet() { release(); }
  IrBufferSet(IrBufferSet const&) = delete;
  IrBufferSet& operator=(IrBufferSet const&) = delete;
  IrBufferSet(IrBufferSet&& other) noexcept;
  IrBufferSet& operator=(IrBufferSet&& other) noexcept;

  enum class allocation { done, no_pointer_array, no_channel };
  // Allocates the pointer array and four zeroed channels of buffer_frames samples on an empty set. When a
  // channel fails the channels made so far stay in the set; the caller decides what to report. With `zeroed`
  // false the channels are left as they come, for a caller that writes every sample it will read.
  allocation allocate(int buffer_frames, bool zeroed = true);
  void release();

  bool empty() const { return channels_ == nullptr; }
  float** channels() const { return channels_; }  // null when empty; a failed allocation may leave null channels
  float* operator[](int channel) const { return channels_[channel]; }
  int buffer_frames() const { return buffer_frames_; }  // capacity of every channel
  // Zeroes every channel over its whole buffer.
  void clear();

 private:
  float** channels_ = nullptr;  // 32-byte-aligned array of channel_count pointers
  int buffer_frames_ = 0;
};
