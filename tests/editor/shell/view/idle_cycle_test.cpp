#include <gtest/gtest.h>

#include "tests/editor/shell/view/view_fixture.h"

namespace {

class idle_test : public view_test {
 protected:
  size_t gets_of(uint32_t block) const { return parameters.of_block(block, 'g').size(); }
};

TEST_F(idle_test, throttled_work_waits_200_ms_but_the_state_block_is_fetched_every_call) {
  auto view = open();  // opened at 1000 ms
  size_t const state_gets = gets_of(block_engine_state);
  now = 1150;
  view->doIdleStuff();
  now = 1200;  // not later than 200 ms after the opening
  view->doIdleStuff();
  EXPECT_EQ(gets_of(block_engine_state), state_gets + 2);
  EXPECT_EQ(gets_of(block_gui_refresh), 0u);
  now = 1201;
  view->doIdleStuff();
  EXPECT_EQ(gets_of(block_gui_refresh), 1u);
  now = 1350;
  view->doIdleStuff();
  EXPECT_EQ(gets_of(block_gui_refresh), 1u);
  now = 1402;
  view->doIdleStuff();
  EXPECT_EQ(gets_of(block_gui_refresh), 2u);
}

TEST_F(idle_test, engine_update_is_acknowledged_and_refresh_requests_are_served_once) {
  auto view = open();
  auto state = std::make_unique<EngineStateBlock>(*view->plugin_snapshot);
  state->engine_updated = 1;
  parameters.answer(block_engine_state, *state);
  parameters.answer(block_gui_refresh, uint8_t{1});
  parameters.calls.clear();
  now += 201;
  view->doIdleStuff();
  auto acks = parameters.of_block(block_update_acknowledge, 's');
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(acks[0].bytes, std::vector<unsigned char>{1});
  auto cleared = parameters.of_block(block_gui_refresh, 's');
  ASSERT_EQ(cleared.size(), 1u);
  EXPECT_EQ(cleared[0].bytes, std::vector<unsigned char>{0});
}

TEST_F(idle_test, busy_lamps_follow_the_engine_within_one_pass) {
  auto view = open();
  VSTGUI::CControl lamps[3] = {VSTGUI::CControl(VSTGUI::CRect(0, 0, 1, 1)), VSTGUI::CControl(VSTGUI::CRect(0, 0, 1, 1)),
                               VSTGUI::CControl(VSTGUI::CRect(0, 0, 1, 1))};
  view->busy_lamps[page_ir2_edit] = &lamps[0];
  view->busy_lamps[page_chorus] = &lamps[1];
  view->busy_lamps[page_settings] = &lamps[2];
  auto state = std::make_unique<EngineStateBlock>(*view->plugin_snapshot);
  state->ir_busy = 1;
  parameters.answer(block_engine_state, *state);
  now += 201;
  view->doIdleStuff();
  for (auto& lamp : lamps) EXPECT_EQ(lamp.getValue(), 1.0f);
  state->ir_busy = 0;
  parameters.answer(block_engine_state, *state);
  now += 201;
  view->doIdleStuff();
  for (auto& lamp : lamps) EXPECT_EQ(lamp.getValue(), 0.0f);
  view->busy_lamps.fill(nullptr);
}

}  // namespace
