/*
 * Keeps sole ownership of an aligned pointer array and the four channel buffers behind it, with a
 * null array pointer as the sign of an empty set. Allocation and move assignment both release the
 * old memory first, and a release puts the set back to empty, so it can be repeated. A move leaves
 * its source empty.
 */
#include "engine/ir/ir_buffer_set.h"

#include <utility>

#include "kits/dsp/memory.h"
#include "kits/dsp/vector.h"

IrBufferSet::IrBufferSet(IrBufferSet&& other) noexcept
    : channels_(std::exchange(other.channels_, nullptr)), buffer_frames_(std::exchange(other.buffer_frames_, 0)) {}

IrBufferSet& IrBufferSet::operator=(IrBufferSet&& other) noexcept {
  if (this != &other) {
    release();
    channels_ = std::exchange(other.channels_, nullptr);
    buffer_frames_ = std::exchange(other.buffer_frames_, 0);
  }
  return *this;
}

IrBufferSet::allocation IrBufferSet::allocate(int buffer_frames, bool zeroed) {
  release();
  if (buffer_frames < 1) return allocation::no_channel;
  channels_ = static_cast<float**>(dspkit::aligned_malloc(channel_count * sizeof(float*)));
  if (!channels_) return allocation::no_pointer_array;
  // Cleared before any channel is made, so that a failure halfway leaves nulls, not garbage, in
  // the slots release() and clear() walk over.
  for (int c = 0; c < channel_count; ++c) channels_[c] = nullptr;
  buffer_frames_ = buffer_frames;
  for (int c = 0; c < channel_count; ++c) {
    std::size_t const n = static_cast<std::size_t>(buffer_frames);
    channels_[c] = zeroed ? dspkit::aligned_zeroed_floats(n) : dspkit::aligned_floats(n);
    if (!channels_[c]) return allocation::no_channel;
  }
  return allocation::done;
}

void IrBufferSet::release() {
  if (!channels_) return;
  // The channels go before the array, since their addresses are stored in it.
  for (int c = 0; c < channel_count; ++c) dspkit::aligned_free(channels_[c]);
  dspkit::aligned_free(channels_);
  channels_ = nullptr;
  buffer_frames_ = 0;
}

void IrBufferSet::clear() {
  if (!channels_) return;
  for (int c = 0; c < channel_count; ++c)
    if (channels_[c]) dspkit::vec_zero(channels_[c], buffer_frames_);
}
