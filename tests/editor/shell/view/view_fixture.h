// A parameters object that records the editor's data-block and parameter calls in order and answers the
// blocks a test sets up, and a fixture that opens views on it with test settings and the build's bitmaps, the
// pages and their dispatch bound as the plug-in binds them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/events/binding/view_binding.h"
#include "editor/shell/view/rodazavo_view.h"
#include "kits/aax/aax_effect_parameters.h"
#include "kits/gui/bitmap.h"
#include "platform/settings_store.h"
#include "tests/support/test_support.h"

struct recorded_call {
  char kind;  // 'g' get, 's' set, 'p' parameter
  uint32_t block;
  std::vector<unsigned char> bytes;  // set: the data; get: empty
  std::string id;                     // parameter
  double value = 0.0;
};

class recording_parameters : public AAX_CEffectParameters {
 public:
  AAX_Result GetCustomData(AAX_CTypeID block, uint32_t size, void* data, uint32_t* reported) const override {
    calls.push_back({'g', block, {}, {}, 0.0});
    *reported = 0;
    auto it = answers.find(block);
    if (it == answers.end() || it->second.size() > size) return AAX_SUCCESS;
    std::memcpy(data, it->second.data(), it->second.size());
    *reported = static_cast<uint32_t>(it->second.size());
    return AAX_SUCCESS;
  }
  AAX_Result SetCustomData(AAX_CTypeID block, uint32_t size, void const* data) override {
    auto const* p = static_cast<unsigned char const*>(data);
    calls.push_back({'s', block, std::vector<unsigned char>(p, p + (p ? size : 0)), {}, 0.0});
    return AAX_SUCCESS;
  }
  AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) override {
    calls.push_back({'p', 0, {}, id, value});
    return AAX_SUCCESS;
  }

  template <class T>
  void answer(uint32_t block, T const& value) {
    auto const* p = reinterpret_cast<unsigned char const*>(&value);
    answers[block].assign(p, p + sizeof value);
  }
  std::vector<recorded_call> of_block(uint32_t block, char kind) const {
    std::vector<recorded_call> out;
    for (recorded_call const& c : calls)
      if (c.block == block && c.kind == kind) out.push_back(c);
    return out;
  }

  mutable std::vector<recorded_call> calls;
  std::map<uint32_t, std::vector<unsigned char>> answers;
};

inline EditorGuiState gui_state_of(recorded_call const& call) {
  EditorGuiState s{};
  if (call.bytes.size() == sizeof s) std::memcpy(&s, call.bytes.data(), sizeof s);
  return s;
}

class view_test : public ::testing::Test {
 protected:
  view_test() {
    CheckPrefs();
    VSTGUI::setBitmapResourceFolder(HALVANE_TEST_RESOURCES_DIR);
    VSTGUI::CFrame::setTickSource([] { return now; });
    now = 1000;
    halvane_events::install_editor_binding();
  }
  ~view_test() override {
    set_editor_binding_factory(nullptr);
    VSTGUI::CFrame::setTickSource(nullptr);
    VSTGUI::setBitmapResourceFolder("");
  }

  std::unique_ptr<RodaZavo_View, void (*)(RodaZavo_View*)> open() {
    return {new RodaZavo_View(nullptr, &parameters, nullptr, nullptr), [](RodaZavo_View* v) { v->forget(); }};
  }

  static inline uint64_t now = 0;
  testing_support::temp_preferences preferences;
  recording_parameters parameters;
};
