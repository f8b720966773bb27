#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "dsp/convolver_ts_stack.h"
#include "dsp/fft_conv_worker_thread_ts_stack.h"
#include "platform/thread_stop.h"
#include "tests/support/test_support.h"

namespace {

using halvane_dsp::convolver_ts_stack;
using halvane_dsp::fft_conv_worker_thread_ts_stack;
using testing_support::direct_convolution;
using testing_support::noise;
using testing_support::relative_error;
using signal_set = std::vector<std::vector<float>>;

struct worker_deleter {
  void operator()(fft_conv_worker_thread_ts_stack* w) const { convolver_ts_stack::worker_stopper{}(w); }
};
using worker_ptr = std::unique_ptr<fft_conv_worker_thread_ts_stack, worker_deleter>;

worker_ptr make_worker(int channels, int block_size) {
  fft_conv_worker_thread_ts_stack* w = nullptr;
  ThreadHandle t = nullptr;
  unsigned int id = 0;
  EXPECT_TRUE(fft_conv_worker_thread_ts_stack::fft_conv_worker_thread_initialise_ts_stack(w, t, id, channels, block_size));
  return worker_ptr(w);
}

std::vector<float*> pointers(signal_set& s) {
  std::vector<float*> p;
  for (auto& v : s) p.push_back(v.data());
  return p;
}

// Feeds `in` in blocks of `block`, calling before_block(position) ahead of every call; returns the output.
template <class Process, class Before>
signal_set run_blocks(signal_set const& in, int out_channels, int block, Process process, Before before_block) {
  std::size_t const total = in[0].size();
  signal_set out(out_channels, std::vector<float>(total));
  signal_set ib(in.size(), std::vector<float>(block)), ob(std::max<std::size_t>(in.size(), out_channels), std::vector<float>(block));
  for (std::size_t pos = 0; pos < total; pos += block) {
    int n = static_cast<int>(std::min<std::size_t>(block, total - pos));
    for (std::size_t c = 0; c < in.size(); ++c) std::copy(in[c].begin() + pos, in[c].begin() + pos + n, ib[c].begin());
    before_block(pos);
    auto ip = pointers(ib), op = pointers(ob);
    process(ip.data(), op.data(), n);
    for (int c = 0; c < out_channels; ++c) std::copy(ob[c].begin(), ob[c].begin() + n, out[c].begin() + pos);
  }
  return out;
}

// Expected output channel c: the sum over groups g of conv(input of the even channel of 4g + c, IR 4g + c).
std::vector<double> expected_output(signal_set const& in, signal_set const& ir, int c) {
  std::vector<double> sum;
  for (std::size_t ch = c; ch < ir.size(); ch += 4) {
    auto part = direct_convolution(in[ch & ~std::size_t(1)], ir[ch]);
    if (sum.size() < part.size()) sum.resize(part.size());
    for (std::size_t i = 0; i < part.size(); ++i) sum[i] += part[i];
  }
  return sum;
}

signal_set noise_set(int channels, std::size_t n, uint32_t seed) {
  signal_set s;
  for (int c = 0; c < channels; ++c) s.push_back(noise(n, seed + c));
  return s;
}

// Input whose first `signal` samples are noise, then silence long enough for the tails.
signal_set burst_input(int channels, int signal, std::size_t total, uint32_t seed) {
  signal_set s(channels, std::vector<float>(total, 0.0f));
  for (int c = 0; c < channels; ++c) {
    auto x = noise(signal, seed + 10 * c);
    std::copy(x.begin(), x.end(), s[c].begin());
  }
  return s;
}

TEST(TrueStereoFftConvolver, RoutesPairsAndSumsGroupsAgainstDirectConvolution) {
  struct row {
    int channels, block_size, ir_length, call;
  } rows[] = {
      {4, 64, 700, 37},     // inline stages only
      {4, 64, 12000, 256},  // reaches the threaded 4096 stages
      {8, 32, 3000, 100},   // two groups summed
      {4, 4096, 9000, 1000},
  };
  for (auto const& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.channels << " ch, B=" << r.block_size << ", L=" << r.ir_length);
    auto w = make_worker(r.channels, r.block_size);
    w->stagger_samples = 16352;
    auto ir = noise_set(r.channels, r.ir_length, 40);
    auto ip = pointers(ir);
    w->load_ir_data(ip.data(), r.ir_length);
    auto in = burst_input(r.channels, 1500, 1500 + r.ir_length + 2 * r.block_size + 50, 3);
    auto out = run_blocks(in, 4, r.call, [&](float** i, float** o, int n) { w->process_not_replacing(i, o, n); },
                          [](std::size_t) {});
    for (int c = 0; c < 4; ++c) EXPECT_LT(relative_error(out[c], expected_output(in, ir, c), 2 * r.block_size), 2e-5) << c;
  }
}

// With exact installs an IR set loaded between calls is heard from the next sample over every path, within a layout
// and across a layout that grows past its threaded stages.
TEST(TrueStereoFftConvolver, ExactInstallPlaysTheNewSetFromTheNextSample) {
  struct row {
    char const* name;
    int first_length, second_length, second_sounding;
  } const rows[] = {{"same layout", 12000, 12000, 12000}, {"a longer layout", 700, 12000, 700}};
  int const block_size = 64, call = 37, swap_at = 300 * call, total = swap_at + 14000;
  for (auto const& r : rows) {
    SCOPED_TRACE(r.name);
    auto w = make_worker(4, block_size);
    w->stagger_samples = 16352;
    auto first = noise_set(4, r.first_length, 40), second = noise_set(4, r.second_length, 50);
    for (auto& ir : second) std::fill(ir.begin() + r.second_sounding, ir.end(), 0.0f);
    auto fp = pointers(first), sp = pointers(second);
    w->load_ir_data(fp.data(), r.first_length);
    w->exact_installs = 1;
    auto in = noise_set(4, total, 60);
    auto out = run_blocks(in, 4, call, [&](float** i, float** o, int n) { w->process_not_replacing(i, o, n); },
                          [&](std::size_t pos) {
                            if (pos != std::size_t(swap_at)) return;
                            EXPECT_NE(w->stages[0][0].position, 0) << "the swap falls inside a partition";
                            w->load_ir_data(sp.data(), r.second_length);
                          });
    for (int c = 0; c < 4; ++c) {
      std::vector<double> const whole = expected_output(in, second, c);
      std::vector<double> const from_swap(whole.begin() + swap_at - 2 * block_size, whole.end());
      std::vector<float> const after(out[c].begin() + swap_at, out[c].end());
      EXPECT_LT(relative_error(after, from_swap, 0), 2e-5) << c;
    }
  }
}

TEST(TrueStereoFftConvolver, BypassSilencesAChannelAndIgnoresItsInput) {
  auto w = make_worker(4, 64);
  auto ir = noise_set(4, 500, 50);
  auto ip = pointers(ir);
  w->load_ir_data(ip.data(), 500);
  w->bypass_bits.set(1, true);  // output 1 silent
  w->bypass_bits.set(2, true);  // input of pair (2, 3) taken as silence
  auto in = burst_input(4, 800, 1500, 4);
  auto out = run_blocks(in, 4, 64, [&](float** i, float** o, int n) { w->process_not_replacing(i, o, n); },
                        [](std::size_t) {});
  EXPECT_EQ(*std::max_element(out[1].begin(), out[1].end()), 0.0f);
  EXPECT_LT(relative_error(out[0], direct_convolution(in[0], ir[0]), 128), 2e-5);
  auto peak = [](std::vector<float> const& v) {
    float p = 0;
    for (float x : v) p = std::max(p, std::fabs(x));
    return p;
  };
  EXPECT_LT(peak(out[2]), 1e-6f);
  EXPECT_LT(peak(out[3]), 1e-6f);
}

// Deleted without the owner's stop protocol while a pass is due: the pass reads the bypass and hint bits, so
// they must outlive it (AddressSanitizer reports the read otherwise).
TEST(TrueStereoFftConvolver, DeletionWaitsForAPassBeforeReleasingTheBits) {
  fft_conv_worker_thread_ts_stack* w = nullptr;
  ThreadHandle t = nullptr;
  unsigned int id = 0;
  ASSERT_TRUE(fft_conv_worker_thread_ts_stack::fft_conv_worker_thread_initialise_ts_stack(w, t, id, 4, 2048));
  w->stagger_samples = 0;
  auto ir = noise_set(4, 20000, 30);
  auto ip = pointers(ir);
  w->load_ir_data(ip.data(), 20000);
  signal_set in = noise_set(4, 4096, 31), out(4, std::vector<float>(4096));
  auto i = pointers(in), o = pointers(out);
  EnterCriticalSection(&w->process_lock);  // in the objects' lock order
  EnterCriticalSection(&w->worker_lock);   // the worker's pass waits here
  w->process_not_replacing(i.data(), o.data(), 4096);  // hands the 4096 stage over
  std::thread deleter([w] { delete w; });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  LeaveCriticalSection(&w->worker_lock);
  LeaveCriticalSection(&w->process_lock);
  deleter.join();
}

// Stopping a worker waits at most the stop limit: one that does not leave (here one whose thread never ran)
// keeps its object, which is all it uses, and is named, instead of holding the caller for good.
TEST(TrueStereoFftConvolver, StoppingAWorkerThatDoesNotLeaveKeepsItAndSaysSo) {
  set_thread_stop_limit(std::chrono::milliseconds(50));
  testing_support::scripted_message_boxes boxes;
  convolver_ts_stack::worker_stopper{}(new fft_conv_worker_thread_ts_stack(4, 64));
  set_thread_stop_limit(std::chrono::milliseconds(0));
  auto const shown = boxes.boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text,
            "Blended IR convolution thread worker did not stop within 50 ms. Its memory stays allocated until the "
            "host quits");
  EXPECT_EQ(shown[0].caption, "Quellwave: Halvane");
}

TEST(TrueStereoFftConvolver, SilentHintsStillRingOutTheTailButDropLiveInput) {
  int const b = 64, signal = 1000, length = 12000;
  auto ir = noise_set(4, length, 60);
  auto ip = pointers(ir);
  auto in = burst_input(4, signal, signal + length + 4 * b, 5);  // IR longer than the clear point
  // Hints cleared once every stage's newest block is silent and the worker has taken the last live one (it
  // reads the hints when it runs, up to one 4096 period later): the tail of the burst must be unchanged.
  struct row {
    std::size_t clear_from;
    bool exact;
  } rows[] = {{signal + 2 * 4096 + b, true}, {signal / 2, false}};
  for (auto const& r : rows) {
    auto w = make_worker(4, b);
    w->load_ir_data(ip.data(), length);
    auto out = run_blocks(
        in, 4, b, [&](float** i, float** o, int n) { w->process_not_replacing(i, o, n); },
        [&](std::size_t pos) {
          for (int c = 0; c < 4; ++c) w->input_hint_bits.set(c, pos < r.clear_from);
        });
    double err = relative_error(out[0], expected_output(in, ir, 0), 2 * b);
    if (r.exact)
      EXPECT_LT(err, 2e-5);
    else
      EXPECT_GT(err, 0.1);  // live input declared silent is dropped
    EnterCriticalSection(&w->worker_lock);  // the worker updates its threaded stages' counters
    for (int s = 0; s < w->num_stages; ++s) EXPECT_LE(w->stages[0][s].silent_blocks, w->stages[0][s].num_blocks);
    LeaveCriticalSection(&w->worker_lock);
  }
}

TEST(ConvolverStack, ZeroLatencyHeadAndTailAreSeamless) {
  struct row {
    std::vector<int> impulses;  // IR taps set to 1 (empty: random IR)
    int length;
  } rows[] = {{{0}, 1}, {{127}, 300}, {{128}, 300}, {{129}, 300}, {{0, 127, 128, 200}, 400}, {{}, 5000}, {{}, 50}};
  for (auto const& r : rows) {
    SCOPED_TRACE(r.length);
    convolver_ts_stack stack(4, 0);
    EXPECT_EQ(stack.latency(), 0);
    signal_set ir(4, std::vector<float>(r.length, 0.0f));
    if (r.impulses.empty())
      ir = noise_set(4, r.length, 70);
    else
      for (auto& ch : ir)
        for (int i : r.impulses) ch[i] = 1.0f;
    for (int c = 0; c < 4; ++c) stack.set_input_hints(true, c);
    auto ip = pointers(ir);
    stack.set_sample_frames(ip.data(), r.length);
    auto in = burst_input(4, 700, 700 + r.length + 300, 6);
    for (int c = 0; c < 4; c += 2) in[c + 1] = in[c];  // the owner feeds a pair the same signal
    auto out = run_blocks(in, 4, 64, [&](float** i, float** o, int n) { stack.process_frames(i, o, n); },
                          [](std::size_t) {});
    for (int c = 0; c < 4; ++c) EXPECT_LT(relative_error(out[c], direct_convolution(in[c], ir[c]), 0), 2e-5) << c;
  }
}

TEST(ConvolverStack, PowerOfTwoLengthDelaysAndBadLengthsThrow) {
  convolver_ts_stack stack(4, 512);
  EXPECT_EQ(stack.head, nullptr);
  signal_set ir(4, std::vector<float>(10, 0.0f));
  for (auto& ch : ir) ch[0] = 1.0f;
  auto ip = pointers(ir);
  stack.set_sample_frames(ip.data(), 10);
  auto in = burst_input(4, 300, 2000, 7);
  for (int c = 0; c < 4; ++c) stack.set_input_hints(true, c);
  auto out = run_blocks(in, 4, 100, [&](float** i, float** o, int n) { stack.process_frames(i, o, n); },
                        [](std::size_t) {});
  EXPECT_LT(relative_error(out[0], direct_convolution(in[0], ir[0]), 512), 1e-5);
  EXPECT_LT(relative_error(out[1], direct_convolution(in[0], ir[1]), 512), 1e-5);  // odd channel hears its pair

  for (int bad : {100, -4, 1, 3}) {
    try {
      convolver_ts_stack s(4, bad);
      ADD_FAILURE() << bad;
    } catch (std::runtime_error const& e) {
      EXPECT_STREQ(e.what(), "Convolver must be initialised with a buffer length as a power of two or zero");
    }
  }
}

TEST(ConvolverStack, EightChannelsAddHeadsAndSumFftGroups) {
  convolver_ts_stack stack(8, 0);
  auto ir = noise_set(8, 600, 80);
  auto ip = pointers(ir);
  stack.set_sample_frames(ip.data(), 600);
  for (int c = 0; c < 8; ++c) stack.set_input_hints(true, c);
  auto in = burst_input(8, 500, 1400, 8);
  for (int c = 0; c < 8; c += 2) in[c + 1] = in[c];
  auto out = run_blocks(in, 8, 64, [&](float** i, float** o, int n) { stack.process_frames(i, o, n); },
                        [](std::size_t) {});
  // Output 0: head of channel 0 (first 128 taps) plus the FFT parts (taps 128 on) of channels 0 and 4.
  signal_set tail4(1, ir[4]);
  std::fill(tail4[0].begin(), tail4[0].begin() + 128, 0.0f);
  auto expected = direct_convolution(in[0], ir[0]);
  auto extra = direct_convolution(in[4], tail4[0]);
  for (std::size_t i = 0; i < expected.size(); ++i) expected[i] += extra[i];
  EXPECT_LT(relative_error(out[0], expected, 0), 2e-5);
  // Output 5: only the head of channel 5.
  std::vector<float> head5(ir[5].begin(), ir[5].begin() + 128);
  EXPECT_LT(relative_error(out[5], direct_convolution(in[5], head5), 0), 2e-5);
}

TEST(ConvolverStack, FftPartSilentUntilHintsAreSet) {
  convolver_ts_stack stack(4, 256);
  auto ir = noise_set(4, 1000, 90);
  auto ip = pointers(ir);
  stack.set_sample_frames(ip.data(), 1000);
  auto in = burst_input(4, 1000, 3000, 9);
  auto out = run_blocks(in, 4, 128, [&](float** i, float** o, int n) { stack.process_frames(i, o, n); },
                        [](std::size_t) {});
  float loudest = 0;
  for (auto& ch : out)
    for (float v : ch) loudest = std::max(loudest, std::fabs(v));
  EXPECT_LT(loudest, 1e-6f);
}

// The audio thread processes while the IR thread loads IRs of changing lengths and clears the history.
TEST(ConvolverStack, ConcurrentLoadsWhileProcessing) {
  convolver_ts_stack stack(8, 0);
  for (int c = 0; c < 8; ++c) stack.set_input_hints(true, c);
  std::atomic<bool> stop{false};
  std::thread loader([&] {
    int lengths[] = {100, 20000, 300, 9000};
    for (int i = 0; i < 8; ++i) {
      auto ir = noise_set(8, lengths[i % 4], i);
      auto ip = pointers(ir);
      stack.set_sample_frames(ip.data(), lengths[i % 4]);
      if (i % 3 == 2) stack.clear_buffers();
      if (i % 4 == 3) stack.minimise_ir_data_memory();
    }
    stop = true;
  });
  signal_set in = noise_set(8, 256, 1), out(8, std::vector<float>(256));
  auto ip = pointers(in), op = pointers(out);
  int block = 0;
  while (!stop) {
    for (int c = 0; c < 8; ++c) stack.set_bypasses(false, (block + c) % 5 == 0, c);
    stack.process_frames(ip.data(), op.data(), 256);
    for (float v : out[0]) ASSERT_TRUE(std::isfinite(v));
    ++block;
  }
  loader.join();
}

}  // namespace
