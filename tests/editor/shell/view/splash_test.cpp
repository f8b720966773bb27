/*
 * Checks the splash screen's placement and text through plain functions, then opens and closes it
 * with mouse events sent to a whole editor view, reading the modal view and the splash control's
 * value together.
 */
#include <gtest/gtest.h>

#include "editor/shell/view/splash_screen_ext.h"
#include "tests/editor/shell/view/view_fixture.h"

namespace {

TEST(splash, picture_is_centred_and_lifted_100_pixels) {
  // Centring gives left (800 - 700) / 2 = 50 and top (600 - 400) / 2 = 100; the lift of 100 then
  // brings the top to 0.
  VSTGUI::CRect const r = splash_display_rect(800, 600, 700, 400);
  EXPECT_EQ(r, VSTGUI::CRect(50, 0, 750, 400));
}

TEST(splash, latency_line) {
  auto state = std::make_unique<EngineStateBlock>();
  std::memset(static_cast<void*>(state.get()), 0, sizeof *state);
  struct latency_case {
    uint8_t zero;
    int partition, rate;
    char const* text;
  };
  // The delay is two partitions: 2 x 1024 = 2048 samples, and 2048 / 44100 s is 46.44 ms. With the
  // zero-latency flag set, neither partition nor rate shows in the text.
  for (latency_case c : {latency_case{0, 1024, 44100, "Delay of 2048 samples, 46.44ms"},
                         {0, 512, 48000, "Delay of 1024 samples, 21.33ms"},
                         {1, 1024, 44100, "Zero latency mode active"}}) {
    state->zero_latency = c.zero;
    state->partition_size = c.partition;
    state->internal_rate = c.rate;
    EXPECT_EQ(splash_latency_line(*state), c.text);
  }
  EXPECT_EQ(splash_version_line(), "Version 2.101 (64-bit AAX, Build 066)");
}

TEST_F(view_test, hot_area_opens_the_splash_and_a_left_click_closes_it) {
  auto view = open();
  ASSERT_NE(view->splash, nullptr);
  VSTGUI::CView* picture = view->splash->getModalView();
  // At the same height 530 misses and 540 hits, so the hot area's left edge lies between them.
  VSTGUI::CPoint outside(530, 185);
  view->onMouseDown(outside, VSTGUI::kLButton);
  EXPECT_EQ(view->getModalView(), nullptr);

  VSTGUI::CPoint hot(540, 185);
  view->onMouseDown(hot, VSTGUI::kLButton);
  view->onMouseUp(hot, VSTGUI::kLButton);
  EXPECT_EQ(view->getModalView(), picture);
  EXPECT_EQ(view->splash->getValue(), 1.0f);

  VSTGUI::CRect const area = picture->getViewSize();
  VSTGUI::CPoint on_picture((area.left + area.right) / 2, (area.top + area.bottom) / 2);
  view->onMouseDown(on_picture, VSTGUI::kRButton);
  EXPECT_EQ(view->getModalView(), picture);
  view->onMouseDown(on_picture, VSTGUI::kLButton);
  EXPECT_EQ(view->getModalView(), nullptr);
  EXPECT_EQ(view->splash->getValue(), 0.0f);
}

}  // namespace
