#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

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
  std::string const out = dir.path() + "/out.wav";
  std::ofstream(out) << "keep me";
  struct row {
    std::string args;
    int exit_code;
    std::string message;
  } rows[] = {
      {"'" + dir.path() + "/missing.wav'", 1, "File not found"},
      {"'" + junk + "'", 1, "Cannot read"},
      {"a b c d", 2, "usage"},
      {"'" + junk + "' '" + junk + "' '" + out + "'", 1, "Cannot read"},
  };
  for (auto const& r : rows) {
    outcome o = render(r.args);
    EXPECT_EQ(o.exit_code, r.exit_code) << r.args << "\n" << o.output;
    EXPECT_NE(o.output.find(r.message), std::string::npos) << o.output;
  }
  std::ifstream kept(out);
  std::string content((std::istreambuf_iterator<char>(kept)), {});
  EXPECT_EQ(content, "keep me");  // a failed render never touches an existing output
}

TEST(RenderProgram, RendersADirectConvolutionWithTheTail) {
  temp_folder dir;
  auto x = testing_support::noise(3000, 1);
  auto h = testing_support::noise(2000, 2);
  write_wav(dir.path() + "/in.wav", {x}, 48000);
  write_wav(dir.path() + "/ir.wav", {h}, 48000);
  std::string const out = dir.path() + "/out.wav";
  outcome o = render("'" + dir.path() + "/in.wav' '" + dir.path() + "/ir.wav' '" + out + "'");
  ASSERT_EQ(o.exit_code, 0) << o.output;
  auto y = read_wav(out);
  ASSERT_EQ(y.size(), 1u);
  auto want = testing_support::direct_convolution(x, h);
  ASSERT_GE(y[0].size(), want.size());
  double peak = 0, worst = 0;
  for (double v : want) peak = std::max(peak, std::fabs(v));
  for (std::size_t i = 0; i < y[0].size(); ++i) worst = std::max(worst, std::fabs(y[0][i] - (i < want.size() ? want[i] : 0.0)));
  EXPECT_LT(worst / peak, 2e-5);
}

}  // namespace
