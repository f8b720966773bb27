// Command line of the render program.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace render {

// A bad command line: exit code 2 with the usage text.
struct usage_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class generator { none, reflections, tail };

// The names --topology takes, by topology code.
extern char const* const topology_options[4];

struct options {
  std::string input;       // empty: the built-in signal
  std::string impulse;     // pair A, a ".wir" or a ".tir"; empty with no generator: the built-in generated tail
  std::string impulse_b;   // pair B of a true-stereo pair
  std::string output = "halvane-render.wav";
  generator generate = generator::none;
  int topology = -1;       // 0 parallel, 1 true stereo, 2 mono - stereo, 3 Tressel; -1: from the IR given
  int latency = -1;        // the "Latency" setting; -1: the shipped default
  int block = 512;         // host block, frames
  std::vector<std::pair<std::string, std::string>> fields;  // record fields by host identifier, each given once
  bool help = false;
  bool list = false;       // print the host parameters and stop
};

options parse_options(int argc, char** argv);
extern char const* const usage_text;

}  // namespace render
