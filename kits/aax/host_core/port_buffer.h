// One data-in port of an algorithm context: posts from the main thread reach the audio thread without locks.
//
// Three buffers of the port's size: the writer fills the back buffer and swaps it with the middle one; the
// reader swaps the middle buffer with its front buffer when a newer post is there. No copy and no allocation
// on the reader's side; a post is never torn, and the writer never waits for the reader.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

namespace aax_host {

class port_buffer {
 public:
  explicit port_buffer(uint32_t size)
      : size_(size), stride_((size + 15) & ~uint32_t(15)), storage_(new unsigned char[3 * std::size_t(stride_)]()) {}
  port_buffer(port_buffer const&) = delete;
  port_buffer& operator=(port_buffer const&) = delete;

  uint32_t size() const { return size_; }

  // Writer side (one writer at a time).
  void write(void const* data) {
    std::memcpy(back(), data, size_);
    publish();
  }
  // The same in two steps, for a writer that fills the buffer in place.
  unsigned char* back() { return buffer(back_); }
  void publish() { back_ = middle_.exchange(back_ | fresh, std::memory_order_acq_rel) & index_mask; }
  // The buffer the writer fills next, for an in-place reset of all three at creation.
  unsigned char* buffer(uint32_t i) { return storage_.get() + std::size_t(i) * stride_; }

  // Reader side (the audio thread): the newest complete post, or the previous one.
  unsigned char* front() {
    if (middle_.load(std::memory_order_acquire) & fresh)
      front_ = middle_.exchange(front_, std::memory_order_acq_rel) & index_mask;
    return buffer(front_);
  }

 private:
  static constexpr uint32_t fresh = 4;
  static constexpr uint32_t index_mask = 3;
  uint32_t size_;                             // bytes of one post
  uint32_t stride_;                           // bytes between buffers, 16-aligned
  std::unique_ptr<unsigned char[]> storage_;  // three buffers, zeroed
  std::atomic<uint32_t> middle_{1};           // index of the hand-over buffer, | fresh when unread
  uint32_t back_ = 2;                         // writer's buffer
  uint32_t front_ = 0;                        // reader's buffer
};

}  // namespace aax_host
