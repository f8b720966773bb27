// A tiny plug-in for the host core's tests: one gain, a master bypass, a timer-fed "engine" in private data,
// a GUI that records what it hears, and a log of the calls the host makes.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "kits/aax/aax.h"

namespace fake_plugin {

// What the algorithm's init procedure creates per instance.
struct engine {
  std::atomic<float> scale{1.0f};     // set by the direct-data timer from the parameters object
  std::atomic<int> timer_calls{0};
};

struct context {
  int32_t* bypass;            // 0
  float* const* in;           // 1
  float* const* out;          // 2
  int32_t* frames;            // 3
  float* meters;              // 4
  float* rate;                // 5
  float* gain;                // 6
  engine** private_engine;    // 7
  void* midi;                 // 8
};

// Custom data block 1: the scale the direct-data timer hands to the engine (float); setting it logs "custom " and
// the value.
constexpr AAX_CTypeID scale_block = 1;

// Calls seen, in order ("init add", "params uninit", ...); cleared by the tests.
std::vector<std::string>& log();
// Identifiers and values the GUI was told about, with the value the parameters object held at that moment.
std::vector<std::pair<std::string, double>>& gui_heard();

// Direct-data timer rounds that reached an engine, over all instances.
std::atomic<int>& timer_rounds();

AAX_Result describe(AAX_ICollection* collection);

}  // namespace fake_plugin
