// IR preparation benchmark: wall-clock milliseconds for the work the IR thread does when an IR changes
// (loading and resampling a file, the noise treatments, generating reflections and tails). Best of 3 runs.
// Usage: bench_ir_preparation
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "dsp/reflection.h"
#include "engine/ir/ir_edit.h"
#include "engine/ir/ir_loader.h"
#include "engine/ir/tail.h"

namespace {

constexpr int file_rate = 44100;
constexpr int engine_rate = 48000;
constexpr int ir_frames = 3 * file_rate;

// Steps a 32-bit generator whose unsigned overflow wraps by definition, reads the state as signed
// and scales it to within plus or minus 0.1. The state runs on from one channel to the next, so
// channels differ, while the fixed start makes every set identical and runs comparable. The set
// must already hold at least `frames` samples per channel.
void fill_noise(IrBufferSet& set, int channels, int frames) {
  uint32_t s = 12345;
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < frames; ++i) {
      s = s * 1664525u + 1013904223u;
      set[c][i] = 0.1f * static_cast<float>(static_cast<int32_t>(s)) / 2147483648.0f;
    }
}

IrBufferSet noise_set(int channels) {
  IrBufferSet set;
  // Asks for 462436 frames although the noise fills only 132300. The resampling rows work inside
  // this buffer, and 3 s at 48 kHz takes 144000 frames, so the result has room to grow.
  set.allocate(ir_frames * 3 + 65536);
  fill_noise(set, channels, ir_frames);
  return set;
}

// Runs setup before each of the three runs but outside the clock, because most of the work alters
// its input in place and would otherwise start from the previous result. The minimum is kept as
// the run least disturbed by other load.
double best_ms(std::function<void()> const& setup, std::function<void()> const& work) {
  double best = 1e30;
  for (int run = 0; run < 3; ++run) {
    setup();
    auto const t0 = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

}  // namespace

int main() {
  // The process id keeps two benchmarks running at once from overwriting each other's file.
  std::string const wav = "/tmp/halvane-bench-ir-" + std::to_string(getpid()) + ".wav";
  {
    SF_INFO info{};
    info.samplerate = file_rate, info.channels = 2, info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* f = sf_open(wav.c_str(), SFM_WRITE, &info);
    IrBufferSet set = noise_set(2);
    std::vector<float> frames(2 * ir_frames);
    // libsndfile takes interleaved frames, so left goes to the even places and right to the odd
    // ones.
    for (int i = 0; i < ir_frames; ++i) frames[2 * i] = set[0][i], frames[2 * i + 1] = set[1][i];
    sf_writef_float(f, frames.data(), ir_frames);
    // Closing completes the file on disk, which has to happen before the load row opens it.
    sf_close(f);
  }

  IrBufferSet set;
  int buffer = 0, length = 0;
  // Builds a setup step that refills the shared set and resets buffer and length, so nothing an
  // earlier run or row did to them carries over. The returned lambda copies channels, since that
  // parameter is gone once fresh returns; the other captures are locals of main and outlive every
  // call.
  auto fresh = [&](int channels) {
    return [&, channels] {
      set = noise_set(channels);
      buffer = set.buffer_frames();
      length = ir_frames;
    };
  };
  struct row {
    char const* what;
    double ms;
  };
  std::vector<row> rows;
  // The set is created and destroyed inside the timed work, so its memory management counts
  // towards the load time. No setup is needed because the file stays the same between runs.
  rows.push_back({"load 3 s stereo 24-bit WAV, 44.1 -> 48 kHz",
                  best_ms([] {},
                          [&] {
                            IrBufferSet loaded;
                            int b, f, bits, r;
                            ir_load_failure failure;
                            load_libsndfile_into_unallocated_memory(wav.c_str(), "", loaded, engine_rate, b, f, bits, r,
                                                                    nullptr, false, 0, 0, false, 0, 0, 0, 0, failure);
                          })});
  rows.push_back({"polyphase resample, 2 ch x 3 s, 44.1 -> 48 kHz", best_ms(fresh(2), [&] {
                    resample_audio_file_into_preallocated_memory(set.channels(), file_rate, engine_rate, buffer, length,
                                                                 2);
                  })});
  rows.push_back({"high-quality resample, 2 ch x 3 s, 44.1 -> 48 kHz", best_ms(fresh(2), [&] {
                    resample_audio_file_into_preallocated_memory_r8b(set.channels(), file_rate, engine_rate, buffer,
                                                                     length, 2);
                  })});
  // Only channels 0 and 1 are filled beforehand. This row and the next two work at the file rate,
  // on the 132300 frames as generated.
  rows.push_back({"noise true stereo, 3 s, 80 ms bursts", best_ms(fresh(2), [&] {
                    convolve_ir_ch01_with_noise_to_ch23(set.channels(), buffer, length, 0.08f, file_rate, 0, 1.0f);
                  })});
  rows.push_back({"shaped noise, 4 ch x 3 s", best_ms(fresh(4), [&] {
                    add_shaped_noise(set.channels(), length, 4, 1.0f, 1.0f, 0, 0.5f, file_rate);
                  })});
  rows.push_back({"width 1.0, 4 ch x 3 s",
                  best_ms(fresh(4), [&] { multichannel_width(set.channels(), 4, length, 1.0f, file_rate); })});
  // One object serves all three runs and its construction is not timed. Room, scales and depth are
  // set again before each run, also off the clock, leaving only the computation in the figure.
  reflection er(4, engine_rate);
  er.reflection_budget = 100000;
  rows.push_back({"reflections, Grand Hall, depth 5, 4 ch", best_ms(
                                                                [&] {
                                                                  er.set_room_number(0);
                                                                  er.set_scale_x(1.0f);
                                                                  er.set_scale_y(1.0f);
                                                                  er.set_recusion_depth_unity(1.0f);
                                                                },
                                                                [&] { er.compute_reflections(true); })});
  tail generator(4, engine_rate);
  // The generator is reused, but each run writes into a new set whose creation and release fall
  // inside the timing.
  rows.push_back({"tail 30 s, tint 3, 4 ch, 44.1 -> 48 kHz",
                  best_ms(
                      [&] {
                        generator.set_length_unity(1.0f);
                        generator.set_tint(3);
                      },
                      [&] {
                        IrBufferSet t;
                        int a, f, b, r;
                        generator.create_multichannel_tails(t, engine_rate, a, f, b, r, 4, false, 0, 1, 0, 0.5f);
                      })});
  // The load row reads the file in every run, so it can go only after the measurements.
  unlink(wav.c_str());

  std::printf("%-52s %10s\n", "IR preparation step", "ms (best)");
  for (row const& r : rows) std::printf("%-52s %10.1f\n", r.what, r.ms);
  return 0;
}
