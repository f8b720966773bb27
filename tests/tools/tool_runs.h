// What the tool tests share: running a program as a shell command line, and writing the WAV files they feed it.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tool_runs {

struct outcome {
  int exit_code;
  std::string output;
};

// Runs the command line and collects its standard output and error (the command redirects the latter).
inline outcome run(std::string const& command) {
  outcome o{-1, ""};
  FILE* p = popen(command.c_str(), "r");
  if (!p) return o;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, p)) o.output += buffer;
  int const status = pclose(p);
  o.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

// A float WAV file of the channels, all of one length.
inline void write_wav(std::string const& path, std::vector<std::vector<float>> const& channels, int rate) {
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

}  // namespace tool_runs
