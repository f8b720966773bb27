#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/engine/tir_test_support.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::temp_folder;

struct outcome {
  int exit_code;
  std::string output;
};

// Runs the render program with the arguments (already quoted for the shell) and collects stdout and stderr.
outcome render(std::string const& args) {
  std::string command = std::string("'") + HALVANE_RENDER_PATH + "' " + args + " 2>&1";
  outcome o{-1, ""};
  FILE* p = popen(command.c_str(), "r");
  if (!p) return o;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, p)) o.output += buffer;
  int status = pclose(p);
  o.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

void write_wav(std::string const& path, std::vector<std::vector<float>> const& channels, int rate) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = static_cast<int>(channels.size());
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  for (std::size_t i = 0; i < channels[0].size(); ++i) {
    std::vector<float> frame;
    for (auto const& ch : channels) frame.push_back(ch[i]);
    sf_writef_float(f, frame.data(), 1);
  }
  sf_close(f);
}

std::vector<std::vector<float>> read_wav(std::string const& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return {};
  std::vector<float> all(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_float(f, all.data(), info.frames);
  sf_close(f);
  std::vector<std::vector<float>> ch(info.channels, std::vector<float>(info.frames));
  for (sf_count_t i = 0; i < info.frames; ++i)
    for (int c = 0; c < info.channels; ++c) ch[c][i] = all[i * info.channels + c];
  return ch;
}

TEST(RenderProgram, BadFilesAndArgumentsGiveClearErrors) {
  temp_folder dir;
  std::string const junk = dir.path() + "/junk.wav";
  std::ofstream(junk) << "not audio at all";
  std::string const bad_tir = dir.path() + "/bad.tir";
  std::ofstream(bad_tir) << std::string(4096, 'x');
  // A sound header over a block that is not a number: only the blocks show it.
  std::string const nan_tir = dir.path() + "/nan.tir";
  auto nan_image = tir_testing::tir_image({});
  float const nan = std::nanf("");
  std::memcpy(&nan_image[tir_header_bytes + 8], &nan, 4);
  tir_testing::write_file(nan_tir, nan_image);
  std::string const quad = dir.path() + "/three.wav";
  write_wav(quad, {{0.5f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}}, 48000);
  std::string const ir = dir.path() + "/ir.wav";
  write_wav(ir, {{0.5f, 0.25f}}, 48000);
  std::string const out = dir.path() + "/out.wav";
  std::ofstream(out) << "keep me";
  auto q = [](std::string const& s) { return "'" + s + "'"; };
  struct row {
    std::string args;
    int exit_code;
    std::string message;
  } rows[] = {
      {q(dir.path() + "/missing.wav"), 1, "File not found"},
      {q(junk), 1, "Cannot read"},
      {"a b c d", 2, "usage"},
      {q(junk) + " " + q(junk) + " " + q(out), 1, "Cannot read"},
      {"'' " + q(bad_tir) + " " + q(out), 1, "Cannot read"},
      {"'' " + q(nan_tir) + " " + q(out), 1, "not finite"},
      {"'' " + q(quad) + " " + q(out), 1, "only mono, stereo and quad"},
      {"'' " + q(ir) + " " + q(out) + " ir1_no_such_field=1", 2, "unknown host parameter"},
      {"'' " + q(ir) + " " + q(out) + " ir1_pre_delay=1.5", 2, "normalised 0 .. 1"},
      {"'' " + q(ir) + " " + q(out) + " ir1_pre_delay=loud", 2, "not a number"},
      {"--latency 300 '' " + q(ir) + " " + q(out), 2, "--latency"},
      {"--topology sideways", 2, "unknown topology"},
      {"--generate tail '' " + q(ir), 2, "not both"},
      {"--help", 0, "parameter=value"},
  };
  for (auto const& r : rows) {
    outcome o = render(r.args);
    EXPECT_EQ(o.exit_code, r.exit_code) << r.args << "\n" << o.output;
    EXPECT_NE(o.output.find(r.message), std::string::npos) << r.args << "\n" << o.output;
  }
  std::ifstream kept(out);
  std::string content((std::istreambuf_iterator<char>(kept)), {});
  EXPECT_EQ(content, "keep me");  // a failed render never touches an existing output
}

// Every kind of impulse renders: the report names what played, and the reverb rings on after the input.
TEST(RenderProgram, RendersGeneratedPairedAndStackedImpulses) {
  temp_folder dir;
  std::string const in = dir.path() + "/in.wav", a = dir.path() + "/a.wav", b = dir.path() + "/b.wav";
  std::string const tir = dir.path() + "/set.tir", out = dir.path() + "/out.wav";
  write_wav(in, {testing_support::noise(4800, 3), testing_support::noise(4800, 4)}, 48000);
  write_wav(a, {testing_support::noise(1000, 5), testing_support::noise(1000, 6)}, 44100);  // converted to 48 kHz
  write_wav(b, {testing_support::noise(1000, 7), testing_support::noise(1000, 8)}, 44100);
  tir_testing::write_file(tir, tir_testing::tir_image({}));
  struct row {
    std::string args, reported;
  } const rows[] = {
      {"--generate reflections", "generated early reflections), Parallel Stereo"},
      {"--generate tail --topology mono-stereo", "generated tail), Mono - Stereo"},
      {"'" + in + "' '" + a + "' --ir-b '" + b + "'", "True Stereo"},
      {"'" + in + "' '" + tir + "'", "Tressel IR"},
  };
  for (row const& r : rows) {
    std::remove(out.c_str());
    outcome o = render(r.args + " -o '" + out + "'");
    ASSERT_EQ(o.exit_code, 0) << r.args << "\n" << o.output;
    EXPECT_NE(o.output.find(r.reported), std::string::npos) << o.output;
    auto y = read_wav(out);
    ASSERT_EQ(y.size(), 2u);
    double tail = 0;
    for (std::size_t i = 4800; i < std::min<std::size_t>(y[0].size(), 5800); ++i) tail = std::max(tail, double(std::fabs(y[0][i])));
    EXPECT_GT(y[0].size(), 4800u) << r.args;
    EXPECT_GT(tail, 0.0) << r.args;
  }
}

// Through the whole engine at 44.1 kHz (no rate level factor), slot gain 0 dB, normalisation off: the mono
// output is the direct convolution times the IR1 share of the default mix (squared law at the centre: 0.5).
TEST(RenderProgram, RendersADirectConvolutionWithTheTail) {
  temp_folder dir;
  auto x = testing_support::noise(3000, 1);
  auto h = testing_support::noise(2000, 2);
  write_wav(dir.path() + "/in.wav", {x}, 44100);
  write_wav(dir.path() + "/ir.wav", {h}, 44100);
  auto want = testing_support::direct_convolution(x, h);
  double peak = 0;
  for (double& v : want) peak = std::max(peak, std::fabs(v *= 0.5));
  struct row {
    char const* options;
  } const rows[] = {{""}, {"--latency 0 --block 100"}, {"--latency 4096 --block 1000"}};
  for (row const& r : rows) {
    SCOPED_TRACE(r.options);
    std::string const out = dir.path() + "/out.wav";
    outcome o = render(std::string(r.options) + " '" + dir.path() + "/in.wav' '" + dir.path() + "/ir.wav' '" + out +
                       "' ir1_normalise=0 ir1_gain=0.5");
    ASSERT_EQ(o.exit_code, 0) << o.output;
    EXPECT_NE(o.output.find("latency:"), std::string::npos);
    auto y = read_wav(out);
    ASSERT_EQ(y.size(), 1u);
    ASSERT_GE(y[0].size(), want.size());
    double worst = 0;
    for (std::size_t i = 0; i < y[0].size(); ++i)
      worst = std::max(worst, std::fabs(y[0][i] - (i < want.size() ? want[i] : 0.0)));
    EXPECT_LT(worst / peak, 2e-5);
  }
}

// The README's example: 100 % wet at unity gain. At 44.1 kHz (no rate level factor), normalisation off, the
// squared mix law's 0.5 share made up by +6.02 dB of slot gain: the output is the direct convolution itself.
// Rendering twice gives the same file, byte for byte.
TEST(RenderProgram, PlainWetConvolutionAtUnityGainIsReproducible) {
  temp_folder dir;
  auto x = testing_support::noise(3000, 11);
  auto h = testing_support::noise(1500, 12);
  write_wav(dir.path() + "/in.wav", {x}, 44100);
  write_wav(dir.path() + "/ir.wav", {h}, 44100);
  auto const want = testing_support::direct_convolution(x, h);
  double peak = 0;
  for (double v : want) peak = std::max(peak, std::fabs(v));
  std::string bytes[2];
  for (int run = 0; run < 2; ++run) {
    std::string const out = dir.path() + "/out" + std::to_string(run) + ".wav";
    outcome o = render("'" + dir.path() + "/in.wav' '" + dir.path() + "/ir.wav' '" + out +
                       "' master_mix=1 ir1_normalise=0 ir1_gain=0.560206");
    ASSERT_EQ(o.exit_code, 0) << o.output;
    auto y = read_wav(out);
    ASSERT_EQ(y.size(), 1u);
    ASSERT_GE(y[0].size(), want.size());
    double worst = 0;
    for (std::size_t i = 0; i < y[0].size(); ++i)
      worst = std::max(worst, std::fabs(y[0][i] - (i < want.size() ? want[i] : 0.0)));
    EXPECT_LT(worst / peak, 2e-5);
    std::ifstream f(out, std::ios::binary);
    bytes[run].assign((std::istreambuf_iterator<char>(f)), {});
  }
  EXPECT_EQ(bytes[0], bytes[1]);
}

// --list names every host parameter once, with its default and meaning; the bypass is not a setting.
TEST(RenderProgram, ListsEveryHostParameter) {
  outcome o = render("--list");
  ASSERT_EQ(o.exit_code, 0) << o.output;
  int lines = 0;
  for (char c : o.output) lines += c == '\n';
  EXPECT_EQ(lines, 1 + 366);
  EXPECT_NE(o.output.find("master_mix"), std::string::npos);
  EXPECT_NE(o.output.find("1 = 100 % wet"), std::string::npos);
  EXPECT_NE(o.output.find("0 = Off, 1 = On"), std::string::npos);
  EXPECT_EQ(o.output.find("Master Bypass"), std::string::npos);
}

}  // namespace
