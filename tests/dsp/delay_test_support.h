// Shared helpers of the modulated delay tests.
#pragma once

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace delay_testing {

// Runs a stereo pair of buffers through the processor in blocks.
template <class Processor>
void run(Processor& p, std::vector<float>& left, std::vector<float>& right, int block) {
  for (std::size_t at = 0; at < left.size(); at += block) {
    int n = int(std::min<std::size_t>(block, left.size() - at));
    float* buffers[2] = {left.data() + at, right.data() + at};
    p.process_replacing(buffers, n);
  }
}

// The text of the std::runtime_error that action throws, or "" when it throws none.
template <class Action>
std::string error_text(Action action) {
  try {
    action();
  } catch (std::runtime_error const& e) {
    return e.what();
  }
  return "";
}

}  // namespace delay_testing
