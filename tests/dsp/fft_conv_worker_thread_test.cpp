#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "dsp/fft_conv_worker_thread.h"
#include "tests/support/test_support.h"

namespace {

using halvane_dsp::fft_conv_worker_thread;
using testing_support::direct_convolution;
using testing_support::noise;
using testing_support::relative_error;

struct convolver_deleter {
  void operator()(fft_conv_worker_thread* c) const {
    c->trigger_kill();
    while (!c->thread_exited.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    delete c;
  }
};
using convolver_ptr = std::unique_ptr<fft_conv_worker_thread, convolver_deleter>;

convolver_ptr make_convolver(int channels, int block_size) {
  fft_conv_worker_thread* c = nullptr;
  ThreadHandle thread = nullptr;
  unsigned int id = 0;
  EXPECT_TRUE(fft_conv_worker_thread::fft_conv_worker_thread_initialise(c, thread, id, channels, block_size));
  return convolver_ptr(c);
}

void load(fft_conv_worker_thread& conv, std::vector<std::vector<float>>& irs) {
  std::vector<float*> ptrs;
  for (auto& ir : irs) ptrs.push_back(ir.data());
  conv.load_ir_data(ptrs.data(), static_cast<int>(irs[0].size()));
}

// Runs every channel's input through the convolver in calls of random size (1 frame up to `max_call`).
std::vector<std::vector<float>> run(fft_conv_worker_thread& conv, std::vector<std::vector<float>> const& in,
                                    int max_call, uint32_t seed) {
  std::size_t const channels = in.size(), total = in[0].size();
  std::vector<std::vector<float>> out(channels, std::vector<float>(total));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> size(1, max_call);
  std::vector<std::vector<float>> in_block(channels), out_block(channels);
  std::vector<float*> ip(channels), op(channels);
  for (std::size_t pos = 0; pos < total;) {
    int n = std::min<int>(size(rng), static_cast<int>(total - pos));
    for (std::size_t c = 0; c < channels; ++c) {
      in_block[c].assign(in[c].begin() + pos, in[c].begin() + pos + n);
      out_block[c].assign(n, 12345.0f);  // the convolver must overwrite, not add to, its output
      ip[c] = in_block[c].data();
      op[c] = out_block[c].data();
    }
    conv.process_not_replacing(ip.data(), op.data(), n);
    for (std::size_t c = 0; c < channels; ++c) std::copy(out_block[c].begin(), out_block[c].end(), out[c].begin() + pos);
    pos += n;
  }
  return out;
}

TEST(StageSchedule, FollowsGrowthAndPadding) {
  struct row {
    int block_size, length;
    std::vector<std::pair<int, int>> stages;  // (partition size, partitions)
  } rows[] = {
      {512, 480000, {{512, 6}, {2048, 6}, {8192, 6}, {32768, 13}}},
      {512, 8192, {{512, 6}, {2048, 3}}},
      {512, 65536, {{512, 6}, {2048, 6}, {8192, 6}, {32768, 2}}},
      {16384, 100000, {{16384, 7}}},
      {64, 0, {{64, 2}}},
      {64, 100, {{64, 2}}},
      {1, 7, {{1, 6}, {4, 2}}},
  };
  for (auto const& r : rows) {
    auto conv = make_convolver(1, r.block_size);
    std::vector<std::vector<float>> ir(1, std::vector<float>(r.length, 0.0f));
    std::vector<float*> p{ir[0].data()};
    conv->load_ir_data(p.data(), r.length);
    ASSERT_EQ(conv->num_stages, static_cast<int>(r.stages.size())) << r.block_size << "/" << r.length;
    long long padded = 0;
    for (int s = 0; s < conv->num_stages; ++s) {
      auto const& b = conv->stages[0][s];
      EXPECT_EQ(b.block_size, r.stages[s].first);
      EXPECT_EQ(b.num_blocks, r.stages[s].second);
      EXPECT_EQ(b.threaded, b.block_size > 4096);
      padded += static_cast<long long>(b.block_size) * b.num_blocks;
    }
    EXPECT_EQ(fft_conv_worker_thread::calc_num_samples_for_buffered_load(r.length, r.block_size), padded);
  }
}

TEST(StageSchedule, PaddedLengthNeverShorterThanTheIr) {
  // Lengths where a single-precision quotient alone would round the last stage's partitions down.
  for (long long length : {16777217LL * 4 + 1, 2000000001LL, 16777216LL * 32768 + 1}) {
    auto s = halvane_dsp::compute_stage_schedule(fft_conv_worker_thread::rules, length, 512);
    EXPECT_GE(s.padded_length, length) << length;
  }
}

TEST(FftConvolver, MatchesDirectConvolutionDelayedByTwoBlocks) {
  struct row {
    int block_size, ir_length, stagger, max_call;
  } rows[] = {
      {64, 300, 0, 7},           // one stage
      {64, 5000, 777, 200},      // inline stages only
      {16, 40000, 12345, 1000},  // reaches a threaded stage (16384) from a tiny base block
      {256, 40000, 0, 5000},     // calls longer than several partitions
      {1024, 70000, 3, 3000},    // two threaded stages
  };
  for (auto const& r : rows) {
    SCOPED_TRACE(::testing::Message() << "B=" << r.block_size << " L=" << r.ir_length);
    auto conv = make_convolver(2, r.block_size);
    conv->stagger_samples = r.stagger;
    std::vector<std::vector<float>> irs{noise(r.ir_length, 1), noise(r.ir_length, 2)};
    for (auto& v : irs[1]) v *= 0.25f;
    load(*conv, irs);
    int const signal = 2500, total = signal + r.ir_length + 2 * r.block_size + 100;
    std::vector<std::vector<float>> in(2, std::vector<float>(total, 0.0f));
    auto x0 = noise(signal, 3), x1 = noise(signal, 4);
    std::copy(x0.begin(), x0.end(), in[0].begin());
    std::copy(x1.begin(), x1.end(), in[1].begin());
    auto out = run(*conv, in, r.max_call, 99);
    EXPECT_LT(relative_error(out[0], direct_convolution(x0, irs[0]), 2 * r.block_size), 2e-5);
    EXPECT_LT(relative_error(out[1], direct_convolution(x1, irs[1]), 2 * r.block_size), 2e-5);
  }
}

TEST(FftConvolver, SilentBeforeAnyIrAndPassesThroughAfterKill) {
  auto conv = make_convolver(1, 64);
  std::vector<std::vector<float>> in{noise(1000, 5)};
  auto out = run(*conv, in, 100, 1);
  EXPECT_EQ(*std::max_element(out[0].begin(), out[0].end()), 0.0f);
  conv->trigger_kill();
  out = run(*conv, in, 100, 1);
  EXPECT_EQ(out[0], in[0]);
}

TEST(FftConvolver, ZeroFramesChangesNothing) {
  auto conv = make_convolver(1, 64);
  std::vector<std::vector<float>> ir{noise(200, 6)};
  load(*conv, ir);
  int const position = conv->stages[0][0].position;
  float x = 1.0f, y = 7.0f;
  float* ip = &x;
  float* op = &y;
  conv->process_not_replacing(&ip, &op, 0);
  EXPECT_EQ(y, 7.0f);
  EXPECT_EQ(conv->stages[0][0].position, position);
}

// An IR that goes in while the convolver plays on (no exact installs) keeps the input that came before it, in the
// layout it had and in a new one alike: each partition plays out what it had made and takes the new IR from its next
// boundary, and from three periods of the largest partition on the output is the new IR over the whole input, as
// far back as the old layout kept it. The new IRs sound only after a pre-delay longer than those three periods, so
// the output checked comes from the input before the load alone (a new layout that started from silence played
// nothing there: a pre-delayed IR's reverb dropped out).
TEST(FftConvolver, SwapInRealTimeKeepsTheInputBeforeItInEveryLayout) {
  struct row {
    char const* name;
    int block_size, first_length, second_length, sounding_from, sounding_to, max_call, swap_at;
    bool new_layout;
  } const rows[] = {
      {"same layout", 64, 1000, 1000, 950, 1000, 50, 3000, false},
      {"a longer layout", 64, 1000, 1900, 900, 1100, 50, 3000, true},
      {"a longer layout with a threaded stage", 64, 70000, 100000, 55000, 75000, 1000, 90011, true},
  };
  for (auto const& r : rows) {
    SCOPED_TRACE(r.name);
    auto conv = make_convolver(1, r.block_size);
    std::vector<std::vector<float>> first{noise(r.first_length, 8)}, second{noise(r.second_length, 9)};
    std::fill(second[0].begin(), second[0].begin() + r.sounding_from, 0.0f);
    std::fill(second[0].begin() + r.sounding_to, second[0].end(), 0.0f);
    load(*conv, first);
    int const stages_before = conv->num_stages, blocks_before = conv->stages[0][stages_before - 1].num_blocks;
    int const latency = 2 * r.block_size;
    std::vector<float> const x = noise(std::size_t(r.swap_at) + 60000, 7);
    std::vector<std::vector<float>> in1{std::vector<float>(x.begin(), x.begin() + r.swap_at)};
    std::vector<std::vector<float>> in2{std::vector<float>(x.begin() + r.swap_at, x.end())};
    auto before = run(*conv, in1, r.max_call, 2);
    load(*conv, second);
    EXPECT_EQ(conv->num_stages != stages_before || conv->stages[0][conv->num_stages - 1].num_blocks != blocks_before,
              r.new_layout);
    int const largest = conv->stages[0][conv->num_stages - 1].block_size;
    auto after = run(*conv, in2, r.max_call, 3);
    // Checked against the sum itself, from three periods of the largest partition after the swap.
    std::size_t const from = std::size_t(3 * largest), checked = 4096;
    ASSERT_LT(from + latency, std::size_t(r.sounding_from)) << "the output checked first plays the input before";
    ASSERT_LE(from + checked, after[0].size());
    auto output_of = [&](std::vector<float> const& h, std::size_t n) {  // the convolver's output at input frame n
      double sum = 0.0;
      for (std::size_t k = 0; k < h.size() && k + latency <= n; ++k) sum += double(h[k]) * double(x[n - latency - k]);
      return sum;
    };
    std::vector<double> expected(checked);
    for (std::size_t t = 0; t < checked; ++t) expected[t] = output_of(second[0], r.swap_at + from + t);
    std::vector<float> const got(after[0].begin() + long(from), after[0].begin() + long(from + checked));
    EXPECT_LT(relative_error(got, expected, 0), 2e-5);
    std::size_t const first_from = std::size_t(std::max(0, r.swap_at - int(checked)));
    std::vector<double> first_expected(std::size_t(r.swap_at) - first_from);
    for (std::size_t t = 0; t < first_expected.size(); ++t) first_expected[t] = output_of(first[0], first_from + t);
    std::vector<float> const first_got(before[0].begin() + long(first_from), before[0].end());
    EXPECT_LT(relative_error(first_got, first_expected, 0), 2e-5) << "the first IR, before the swap";
  }
}

// The owner's stagger sets where a first layout's stages start; a new layout that goes in while the convolver plays
// stands where the old one's stages stood (its input with them), so the stagger still holds after it.
TEST(FftConvolver, StaggerHoldsFromTheFirstLayoutThroughANewOneInRealTime) {
  constexpr int b = 64, stagger = 12345, played = 3000;
  auto conv = make_convolver(1, b);
  conv->stagger_samples = stagger;
  auto stands_at = [&](long long frames) {
    for (int s = 0; s < conv->num_stages; ++s) {
      int const n = conv->stages[0][s].block_size;
      EXPECT_EQ(conv->stages[0][s].position, int((stagger + frames) % n)) << "stage of " << n;
    }
  };
  // Stages of 64 to 4096 samples; the second IR's last stage has more partitions.
  std::vector<std::vector<float>> first{noise(20000, 1)}, second{noise(30000, 2)};
  load(*conv, first);
  stands_at(0);
  run(*conv, {noise(played, 3)}, 50, 4);
  int const stages_before = conv->num_stages, last_blocks = conv->stages[0][stages_before - 1].num_blocks;
  load(*conv, second);
  ASSERT_EQ(conv->num_stages, stages_before);
  ASSERT_GT(conv->stages[0][stages_before - 1].num_blocks, last_blocks) << "a new layout";
  stands_at(played);
}

// With exact installs an IR that goes in between calls is heard from the very next sample, over the whole input
// it reaches back to, wherever the partitions stand: within a layout, and across layouts that grow (a threaded
// stage added), shrink or change stage length, as long as the new IR reaches no further back than the old layout's
// rings kept.
TEST(FftConvolver, ExactInstallPlaysTheNewIrFromTheNextSample) {
  struct row {
    char const* name;
    int block_size, first_length, second_length, second_sounding, stagger, max_call, swap_at;
  } const rows[] = {
      {"same layout, inline stages", 64, 300, 300, 300, 777, 50, 1000},
      {"same layout, a threaded stage", 16, 40000, 40000, 40000, 12345, 1000, 45011},
      {"a longer layout", 64, 300, 3000, 300, 777, 50, 1000},
      {"a shorter layout", 64, 3000, 300, 300, 777, 50, 3333},
      {"a threaded stage added", 16, 20000, 40000, 20000, 12345, 1000, 45011},
  };
  for (auto const& r : rows) {
    SCOPED_TRACE(r.name);
    auto conv = make_convolver(2, r.block_size);
    conv->stagger_samples = r.stagger;
    std::vector<std::vector<float>> first{noise(r.first_length, 1), noise(r.first_length, 2)};
    std::vector<std::vector<float>> second{noise(r.second_length, 3), noise(r.second_length, 4)};
    for (auto& ir : second) std::fill(ir.begin() + r.second_sounding, ir.end(), 0.0f);
    load(*conv, first);
    conv->exact_installs = 1;
    int const total = r.swap_at + 6000;
    std::vector<std::vector<float>> x{noise(total, 5), noise(total, 6)};
    std::vector<std::vector<float>> in1(2), in2(2);
    for (int c = 0; c < 2; ++c) {
      in1[c].assign(x[c].begin(), x[c].begin() + r.swap_at);
      in2[c].assign(x[c].begin() + r.swap_at, x[c].end());
    }
    auto before = run(*conv, in1, r.max_call, 7);
    ASSERT_NE(conv->stages[0][0].position, 0) << "the swap falls inside a partition";
    load(*conv, second);
    auto after = run(*conv, in2, r.max_call, 8);
    int const latency = 2 * r.block_size;
    for (int c = 0; c < 2; ++c) {
      SCOPED_TRACE(c);
      EXPECT_LT(relative_error(before[c], direct_convolution(x[c], first[c]), latency), 2e-5);
      std::vector<double> const whole = direct_convolution(x[c], second[c]);
      std::vector<double> const from_swap(whole.begin() + r.swap_at - latency, whole.end());
      EXPECT_LT(relative_error(after[c], from_swap, 0), 2e-5);
    }
  }
}

// The input a convolver is handed replaces what it kept of the input it was fed: from the next sample it plays as if
// it had been given that input all along, wherever its partitions stand, whether it was fed another input up to
// then, fed one long before, or never; a threaded pass still owed convolves the input handed over.
TEST(FftConvolver, ReplacedInputHistoryPlaysAsIfGivenAllAlong) {
  struct history final : halvane_dsp::input_history {
    std::vector<std::vector<float>> const& x;
    int end;  // the frame the convolver takes next
    history(std::vector<std::vector<float>> const& input, int next) : x(input), end(next) {}
    void read(int channel, long long back, int count, float* to) const override {
      for (int i = 0; i < count; ++i) {
        long long const n = end - back + i;
        to[i] = n < 0 ? 0.0f : x[std::size_t(channel)][std::size_t(n)];
      }
    }
  };
  struct row {
    char const* name;
    int block_size, ir_length, stagger, max_call, fed, swap_at;
  } const rows[] = {
      {"inline stages, fed another input", 64, 3000, 777, 50, 4000, 4000},
      {"a threaded stage, fed another input", 16, 40000, 12345, 1000, 45011, 45011},
      {"a threaded stage, fed long before", 16, 40000, 12345, 1000, 20011, 45011},
      {"never fed", 64, 30000, 777, 50, 0, 33333},
  };
  std::map<std::tuple<int, int, int>, std::vector<double>> references;  // the same IR and input, convolved once
  for (auto const& r : rows) {
    SCOPED_TRACE(r.name);
    auto conv = make_convolver(2, r.block_size);
    conv->stagger_samples = r.stagger;
    std::vector<std::vector<float>> h{noise(r.ir_length, 1), noise(r.ir_length, 2)};
    load(*conv, h);
    int const total = r.swap_at + 6000;
    std::vector<std::vector<float>> x{noise(total, 5), noise(total, 6)};
    if (r.fed > 0) {
      std::vector<std::vector<float>> other{noise(r.fed, 7), noise(r.fed, 8)};
      run(*conv, other, r.max_call, 9);
    }
    conv->replace_input_history(history(x, r.swap_at));
    std::vector<std::vector<float>> rest(2);
    for (int c = 0; c < 2; ++c) rest[c].assign(x[c].begin() + r.swap_at, x[c].end());
    auto const after = run(*conv, rest, r.max_call, 10);
    int const latency = 2 * r.block_size;
    for (int c = 0; c < 2; ++c) {
      SCOPED_TRACE(c);
      std::vector<double> const& whole = references[{r.ir_length, total, c}];
      if (whole.empty()) references[{r.ir_length, total, c}] = direct_convolution(x[c], h[c]);
      std::vector<double> const from_swap(whole.begin() + r.swap_at - latency, whole.end());
      EXPECT_LT(relative_error(after[c], from_swap, 0), 2e-5);
    }
  }
}

TEST(FftConvolver, MinimiseShrinksOnceAndZeroLengthIsOneStageOfTwo) {
  auto conv = make_convolver(2, 512);
  std::vector<std::vector<float>> irs{noise(480000, 10), noise(480000, 11)};
  load(*conv, irs);
  EXPECT_EQ(conv->num_stages, 4);
  conv->minimise_ir_data_memory();
  EXPECT_EQ(conv->ir_loaded.load(), 0);
  EXPECT_EQ(conv->num_stages, 4);
  EXPECT_EQ(conv->stages[0][3].num_blocks, 2);  // the layout of a 65536-sample IR
  auto* layout = conv->stages;
  conv->minimise_ir_data_memory();
  EXPECT_EQ(conv->stages, layout);  // nothing reloaded the second time

  std::vector<float*> none{nullptr, nullptr};
  conv->load_ir_data(none.data(), 0);
  EXPECT_EQ(conv->num_stages, 1);
  EXPECT_EQ(conv->stages[0][0].num_blocks, 2);
}

TEST(FftConvolver, RefusesBadBlockSizesAndTearsDownWithoutKill) {
  for (int bad : {0, -4, 100, 3}) {
    EXPECT_THROW(fft_conv_worker_thread(1, bad), std::runtime_error) << bad;
    fft_conv_worker_thread* c = nullptr;
    ThreadHandle t = nullptr;
    unsigned int id = 0;
    EXPECT_FALSE(fft_conv_worker_thread::fft_conv_worker_thread_initialise(c, t, id, 1, bad));
    EXPECT_EQ(c, nullptr);
  }
  fft_conv_worker_thread* c = nullptr;
  ThreadHandle t = nullptr;
  unsigned int id = 0;
  ASSERT_TRUE(fft_conv_worker_thread::fft_conv_worker_thread_initialise(c, t, id, 2, 64));
  delete c;  // the destructor stops and joins the worker itself
}

// A kill that lands inside one call spanning several threaded periods: the worker leaves and sets done_handle
// no more, so the audio thread must not wait for it again.
TEST(FftConvolver, KillInsideALongCallNeverHangsTheAudioThread) {
  auto conv = make_convolver(1, 1024);  // stages of 1024, 4096 and 16384 (threaded)
  conv->stagger_samples = 0;
  std::vector<std::vector<float>> ir{noise(100000, 12)};
  load(*conv, ir);
  int const frames = 4 * 16384;  // four threaded period ends in the one call
  std::vector<float> x = noise(frames, 13), y(frames);
  float* ip = x.data();
  float* op = y.data();
  WaitForSingleObject(conv->done_handle, INFINITE);  // the audio thread will wait at its first hand-over
  std::atomic<bool> returned{false};
  std::thread audio([&] {
    conv->process_not_replacing(&ip, &op, frames);
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  conv->trigger_kill();
  EXPECT_TRUE(testing_support::wait_until([&] { return returned.load(); }));
  while (!returned) {  // release a stuck audio thread so the test can end
    SetEvent(conv->done_handle);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  audio.join();
}

// A real-time caller waits for its worker when a threaded partition falls due, so the worker must not queue
// behind time-shared threads: after a hand-over from a real-time thread it runs one priority below it, and
// after a hand-over from a time-shared thread it is time-shared again.
TEST(FftConvolver, WorkerRunsJustBelowARealTimeCaller) {
  auto conv = make_convolver(1, 1024);  // stages of 1024, 4096 and 16384 (threaded)
  conv->stagger_samples = 0;
  std::vector<std::vector<float>> ir{noise(100000, 12)};
  load(*conv, ir);
  int const period = 16384;  // one hand-over of the threaded stage per call
  std::vector<float> x = noise(period, 13), y(period);
  float* ip = x.data();
  float* op = y.data();
  auto worker_class = [&] {
    int policy = -1;
    sched_param p{};
    pthread_getschedparam(reinterpret_cast<pthread_t>(conv->worker_thread), &policy, &p);
    return std::pair(policy, p.sched_priority);
  };
  auto becomes = [&](std::pair<int, int> wanted) {
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (worker_class() != wanted && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return worker_class() == wanted;
  };
  EXPECT_EQ(worker_class(), std::pair(SCHED_OTHER, 0));
  bool permitted = false;
  std::thread audio([&] {
    sched_param p{};
    p.sched_priority = 20;
    permitted = pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0;
    if (permitted) conv->process_not_replacing(&ip, &op, period);
  });
  audio.join();
  if (!permitted) GTEST_SKIP() << "real-time scheduling is not permitted here";
  EXPECT_TRUE(becomes({SCHED_FIFO, 19}));
  conv->process_not_replacing(&ip, &op, period);  // from this time-shared thread
  EXPECT_TRUE(becomes({SCHED_OTHER, 0}));
}

// An IR handed over while a worker pass runs (here: worker_lock held by the test) must not keep the audio
// thread waiting for that pass: the load waits for it without holding process_lock, which every call takes.
TEST(FftConvolver, ALoadWaitingForAWorkerPassLetsTheAudioThreadRun) {
  auto conv = make_convolver(1, 64);  // an IR of 3000 samples: stages of 64, 256 and 1024, none threaded
  std::vector<std::vector<float>> first{noise(3000, 1)}, second{noise(3000, 2)};
  load(*conv, first);  // the layout the second load keeps
  EnterCriticalSection(&conv->worker_lock);
  std::atomic<bool> loaded{false};
  std::thread loader([&] {
    load(*conv, second);
    loaded = true;
  });
  // The load's transforms take microseconds; the calls go on well past that, a few milliseconds apart.
  constexpr int calls = 50;
  std::atomic<int> returned{0};
  std::thread audio([&] {
    std::vector<float> x = noise(64, 3), y(64);
    float* ip = x.data();
    float* op = y.data();
    for (int i = 0; i < calls; ++i) {
      conv->process_not_replacing(&ip, &op, 64);
      ++returned;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (returned < calls && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(returned.load(), calls);
  EXPECT_FALSE(loaded.load());  // still waiting for the pass
  LeaveCriticalSection(&conv->worker_lock);
  audio.join();
  loader.join();
  EXPECT_TRUE(loaded.load());
}

// A host that runs its audio flat out keeps calling while an IR loads, and the IR is long enough for a worker
// stage that is busy most of the time: the load still goes in while the calls run, and afterwards the output is
// the new IR's: a few periods of the largest stage after the load with the history kept (same layout), once the
// new IR's length has played after that with a new layout, whose longer IR reaches back further than the input the
// old one kept.
TEST(FftConvolver, ALoadGoesInWhileTheAudioThreadCallsFlatOut) {
  constexpr int b = 64, call = 64, length = 40000, largest = 16384;  // stages of 64 .. 16384, the last threaded
  constexpr std::size_t checked = 8192;
  struct row {
    int second_length;
    bool keeps_history;
  } const rows[] = {{length, true}, {length + 30000, false}};
  for (row const& r : rows) {
    SCOPED_TRACE(r.keeps_history ? "same layout" : "another layout");
    auto conv = make_convolver(1, b);
    std::vector<std::vector<float>> first{noise(length, 21)}, second{noise(r.second_length, 22)};
    load(*conv, first);
    std::vector<float> const x = noise(1 << 22, 23);
    std::vector<float> y(x.size(), 0.0f);
    // A pass that ran before the load went in is heard for up to three periods of its stage.
    std::size_t const settle = (r.keeps_history ? 0 : std::size_t(r.second_length)) + 4 * largest;
    std::atomic<std::size_t> played{0};
    std::atomic<bool> loaded{false};
    std::atomic<std::size_t> loaded_at{0};
    std::thread loader([&] {
      while (played.load() < 4 * largest) std::this_thread::yield();
      load(*conv, second);
      loaded_at = played.load();
      loaded = true;
    });
    std::size_t pos = 0;
    for (; pos + call <= x.size(); pos += call) {
      if (loaded.load() && pos >= loaded_at.load() + settle + checked) break;
      float* ip = const_cast<float*>(x.data() + pos);
      float* op = y.data() + pos;
      conv->process_not_replacing(&ip, &op, call);
      played.store(pos + call);
    }
    loader.join();
    ASSERT_TRUE(loaded.load());
    std::size_t const from = loaded_at.load() + settle;
    ASSERT_LE(from + checked, pos) << "the load went in while the calls ran";
    std::vector<double> expected(checked, 0.0);
    for (std::size_t t = 0; t < checked; ++t) {
      std::size_t const out = from + t - 2 * b;  // the convolver's latency
      double sum = 0.0;
      for (std::size_t k = 0; k < second[0].size() && k <= out; ++k) sum += double(second[0][k]) * double(x[out - k]);
      expected[t] = sum;
    }
    std::vector<float> const got(y.begin() + long(from), y.begin() + long(from + checked));
    EXPECT_LT(relative_error(got, expected, 0), 2e-5);
  }
}

// The audio thread processes while another thread loads IRs of changing lengths and clears history.
TEST(FftConvolver, ConcurrentLoadsWhileProcessing) {
  auto conv = make_convolver(2, 32);
  std::atomic<bool> stop{false};
  std::thread loader([&] {
    int lengths[] = {100, 20000, 300, 70000, 5000};
    for (int i = 0; i < 10; ++i) {
      int n = lengths[i % 5];
      std::vector<std::vector<float>> irs{noise(n, i), noise(n, i + 100)};
      load(*conv, irs);
      if (i % 3 == 2) conv->silence_x_y_buffers();
      if (i % 4 == 3) conv->minimise_ir_data_memory();
    }
    stop = true;
  });
  std::vector<float> a(256), b(256), oa(256), ob(256);
  float* in[] = {a.data(), b.data()};
  float* out[] = {oa.data(), ob.data()};
  auto x = noise(256, 1);
  std::copy(x.begin(), x.end(), a.begin());
  std::copy(x.begin(), x.end(), b.begin());
  while (!stop) {
    conv->process_not_replacing(in, out, 256);
    for (float v : oa) ASSERT_TRUE(std::isfinite(v));
  }
  loader.join();
}

}  // namespace
