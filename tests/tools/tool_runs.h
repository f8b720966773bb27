// What the tool tests share: running a program as a shell command line, and writing the WAV files they feed it.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/wav_files.h"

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

using testing_support::write_wav;

}  // namespace tool_runs
