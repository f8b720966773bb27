// Stand-ins for the host's services around the plug-in's objects: a controller that records every post, a
// transport with a settable tempo, a hand-set clock, and a parameters object initialised against them.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "host/rodazavo_parameters.h"
#include "platform/tick_count.h"
#include "tests/support/test_support.h"

namespace host_test {

class recording_controller : public AAX_IController {
 public:
  AAX_Result PostPacket(AAX_CFieldIndex field, void const* payload, uint32_t size) override {
    std::lock_guard<std::mutex> hold(mutex_);
    auto const* bytes = static_cast<unsigned char const*>(payload);
    order_.push_back(field);
    last_[field].assign(bytes, bytes + size);
    return AAX_SUCCESS;
  }
  AAX_Result GetSampleRate(AAX_CSampleRate* rate) const override {
    *rate = 48000.0f;
    return AAX_SUCCESS;
  }
  std::vector<AAX_CFieldIndex> take_order() {
    std::lock_guard<std::mutex> hold(mutex_);
    return std::exchange(order_, {});
  }
  std::vector<unsigned char> last(AAX_CFieldIndex field) {
    std::lock_guard<std::mutex> hold(mutex_);
    return last_[field];
  }

 private:
  std::mutex mutex_;
  std::vector<AAX_CFieldIndex> order_;
  std::map<AAX_CFieldIndex, std::vector<unsigned char>> last_;
};

class fixed_transport : public AAX_ITransport {
 public:
  AAX_Result GetCurrentTempo(double* bpm) const override {
    *bpm = tempo;
    return AAX_SUCCESS;
  }
  double tempo = 120.0;
};

// The tick count as a test sets it, for as long as it lives.
class manual_clock {
 public:
  manual_clock() { set_tick_count_provider(&read, this); }
  ~manual_clock() { set_tick_count_provider(nullptr, nullptr); }
  manual_clock(manual_clock const&) = delete;
  manual_clock& operator=(manual_clock const&) = delete;
  void advance(int64_t ms) { now_ += ms; }

 private:
  static int64_t read(void* self) { return static_cast<manual_clock*>(self)->now_; }
  int64_t now_ = 1000000;
};

inline pending_flag_block take_flags(RodaZavo_Parameters& p) {
  pending_flag_block block{};
  uint32_t reported = 0;
  p.GetCustomData(block_pending_flags, sizeof block, &block, &reported);
  return block;
}

inline std::vector<int> raised_flags(pending_flag_block const& block) {
  std::vector<int> out;
  for (int f = 0; f < pending_flag_count; ++f)
    if (block.flag[f]) out.push_back(f);
  return out;
}

// A parameters object as a host sets one up: settings in a private folder, controller and transport attached,
// EffectInit run; its first flags are taken, so a test sees only what it causes.
struct initialised_parameters {
  testing_support::temp_preferences preferences;
  testing_support::scripted_message_boxes boxes;
  recording_controller controller;
  fixed_transport transport;
  std::unique_ptr<RodaZavo_Parameters> parameters;

  explicit initialised_parameters(bool with_transport = true, double tempo = 120.0) {
    transport.tempo = tempo;
    parameters = std::make_unique<RodaZavo_Parameters>();
    parameters->Initialize(&controller, with_transport ? &transport : nullptr, nullptr);
  }
  RodaZavo_Parameters& operator*() { return *parameters; }
  RodaZavo_Parameters* operator->() { return parameters.get(); }
  void clear() {
    take_flags(*parameters);
    controller.take_order();
  }
};

}  // namespace host_test
