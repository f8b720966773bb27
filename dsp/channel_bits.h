// One bit per channel in atomic words, so an owner on the audio thread and a worker thread may read and write
// bits at the same time without a data race. Bits outside the channel range read as clear and ignore writes.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class channel_bits {
 public:
  explicit channel_bits(int channels = 0) { resize(channels); }
  channel_bits(channel_bits const&) = delete;
  channel_bits& operator=(channel_bits const&) = delete;

  // Sizes to the channel count with every bit clear; not to be called while another thread uses the bits.
  void resize(int channels) {
    size_ = channels > 0 ? channels : 0;
    words_ = std::make_unique<std::atomic<uint32_t>[]>(static_cast<std::size_t>((size_ + 31) / 32));
    clear_all();
  }
  int size() const { return size_; }

  bool test(int channel) const {
    if (channel < 0 || channel >= size_) return false;
    return (words_[channel >> 5].load(std::memory_order_relaxed) >> (channel & 31)) & 1u;
  }
  void set(int channel, bool on) {
    if (channel < 0 || channel >= size_) return;
    uint32_t const mask = 1u << (channel & 31);
    if (on)
      words_[channel >> 5].fetch_or(mask, std::memory_order_relaxed);
    else
      words_[channel >> 5].fetch_and(~mask, std::memory_order_relaxed);
  }
  void clear_all() {
    for (int w = 0; w < (size_ + 31) / 32; ++w) words_[w].store(0, std::memory_order_relaxed);
  }

 private:
  std::unique_ptr<std::atomic<uint32_t>[]> words_;  // bit c in word c / 32
  int size_ = 0;                                      // channel count
};
