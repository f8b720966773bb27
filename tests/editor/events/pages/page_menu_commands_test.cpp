// The page menus: every item of every menu goes to the parameters object as its block and refreshes the whole
// editor; through a real parameters object the refreshed editor shows the changed program.
#include "editor/events/pages/page_menu_commands.h"

#include <limits>

#include "editor/events/binding/view_binding.h"
#include "editor/events/delay/delay_notes.h"
#include "editor/shell/view/rodazavo_gui.h"
#include "editor/shell/view/rodazavo_view.h"
#include "editor/shell/view_tree/view_tree.h"
#include "host/menus/page_menus.h"
#include "host/rodazavo_describe.h"
#include "kits/aax/host_core/plugin_instance.h"
#include "platform/settings_store.h"
#include "tests/editor/events/recording_editor.h"
#include "tests/support/test_support.h"

namespace halvane_events::testing {
namespace {

using lines = std::vector<std::string>;

// Fixture for the recorded road: a menu choice goes through the listener and the dispatch into
// page_menus, and the calls that reach the host end up in host.log for road() to read.
class page_menu_road : public dispatch_fixture {
 protected:
  // build() has to come first, because the hook is set on the dispatch object. A test that builds
  // again must come through here again.
  void build_menus() {
    build();
    dispatch->menus = [this](VSTGUI::CControl* c) { menus.menu(c); };
  }
  // Looks only at the first control with the tag: null when there is none or when that one is not
  // an option menu.
  VSTGUI::COptionMenu* menu_of(int tag) {
    std::vector<VSTGUI::CControl*> const found = editor->built().with_tag(tag);
    return found.empty() ? nullptr : dynamic_cast<VSTGUI::COptionMenu*>(found.front());
  }
  // Works on a copy and drops only the "cursor" entries; host.log itself keeps growing until a
  // test clears it.
  lines road() const {
    lines out = host.log;
    std::erase(out, "cursor");
    return out;
  }

  // The host is passed for both of the constructor's arguments. It is inherited, so it exists
  // before this member is built.
  page_menus menus{host, host};
};

// Every item, separators included, in the order the parameters object numbers them: the host's page menu
// tests give each number its operation, these the text the user chooses it by.
std::vector<std::string> section_items(std::string const& s, std::string const& sections, std::string const& ir2_reset) {
  // The position in this list is the number sent: 0 to 5 copy and paste, 6 and 11 are separators,
  // 12 resets the program. The IR2 reset text comes in whole because the delay menu writes it in
  // lower case ("Reset IR2 delay"), which s = "Delay" would not give.
  return {"Copy Post " + s + " to clipboard", "Copy IR1 " + s + " to clipboard", "Copy IR2 " + s + " to clipboard",
          "Paste to Post " + s + " from clipboard", "Paste to IR1 " + s + " from clipboard",
          "Paste to IR2 " + s + " from clipboard", "-", "Reset All " + sections, "Reset Post " + s,
          "Reset IR1 " + s, ir2_reset, "-", "Reset Program: IR1, IR2, " + sections + ", Post EQ, Mixer"};
}
std::vector<std::string> ir_items(std::string const& n, std::string const& other) {
  std::string const copy = "Copy IR" + n + " settings to IR" + other + ": everything";
  std::string const reset = "Reset IR" + n + " settings: ";
  // Thirteen entries with separators at 4, 9 and 11, so the swap is number 10, the entry the swap
  // test further down chooses.
  return {copy, copy + " except EQ, delay and chorus", copy + " except mixer",
          copy + " except EQ, delay, chorus and mixer", "-", reset + "everything",
          reset + "everything except EQ, delay and chorus", reset + "everything except EQ, delay chorus and mixer",
          reset + "EQ only", "-", "Swap IR1/IR2 settings", "-", "Reset Program: IR1, IR2, Choruses, Post EQ, Mixer"};
}

TEST_F(page_menu_road, every_item_of_every_menu) {
  struct shown {
    page_menu host;
    std::vector<std::string> items;
  };
  std::string const reset_program = "Reset Program: IR1, IR2, Choruses, Post EQ, Mixer";
  // Paired with page_menu_commands by index, so a new or moved command needs the same change here.
  shown const menus_in_order[] = {
      {page_menu::ir1, ir_items("1", "2")},
      {page_menu::ir2, ir_items("2", "1")},
      {page_menu::chorus, section_items("Chorus", "Choruses", "Reset IR2 Chorus")},
      {page_menu::delay, section_items("Delay", "Delays", "Reset IR2 delay")},
      {page_menu::post_eq, {"Reset Post EQ", "-", reset_program}},
      {page_menu::mixer, {"Reset Mixer", "-", reset_program}},
  };
  // Must stop the test on a mismatch, since the loop indexes both tables with the same m.
  ASSERT_EQ(page_menu_commands.size(), std::size(menus_in_order));
  for (size_t m = 0; m < page_menu_commands.size(); ++m) {
    page_menu_command const& command = page_menu_commands[m];
    EXPECT_EQ(command.block, page_menu_block(menus_in_order[m].host));
    host.reset();
    build_menus();
    VSTGUI::COptionMenu* menu = menu_of(command.tag);
    ASSERT_NE(menu, nullptr) << command.tag;
    std::vector<std::string> const& items = menus_in_order[m].items;
    // The count is asserted before the texts are compared, because items is indexed by the menu's
    // own entry numbers.
    ASSERT_EQ(menu->getNbEntries(), static_cast<long>(items.size())) << command.tag;
    for (long item = 0; item < menu->getNbEntries(); ++item) {
      EXPECT_EQ(std::string(menu->getEntry(item)), items[static_cast<size_t>(item)]) << command.tag << " " << item;
      // Cleared for each item, so that the road below holds the calls of this one choice.
      host.log.clear();
      if (menu->isSeparator(item)) {
        menu->setValue(static_cast<float>(item));  // never chosen through the menu, but its value still reaches us
        // Setting the value does not notify the listener by itself, so the event is sent by hand.
        listener.valueChanged(menu);
      } else {
        ASSERT_TRUE(menu->chooseEntry(item));
      }
      // Size 4 is the item as an int32_t. Item 7 must give "set <block> size 4 7" and then "update
      // all": the refresh has to follow the change or it would show the old program.
      EXPECT_EQ(road(), (lines{"set " + std::to_string(command.block) + " size 4 " + std::to_string(item), "update all"}))
          << command.tag << " " << item;
    }
  }
}

TEST_F(page_menu_road, without_a_parameters_object_nothing_happens) {
  build_menus();
  host.has_parameters = false;
  // Entry 2 of this menu is the program reset, a command that would otherwise send a block and
  // refresh.
  ASSERT_TRUE(menu_of(399)->chooseEntry(2));
  EXPECT_EQ(road(), lines{});
  // Other menus and controls pass.
  host.has_parameters = true;
  // This menu is not a page menu; its choice may log other calls, but must not refresh the whole
  // editor.
  ASSERT_TRUE(menu_of(388)->chooseEntry(0));
  for (std::string const& l : host.log) EXPECT_NE(l, "update all");
}

TEST(page_menu_item, values_no_menu_gives_are_no_item) {
  float const nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct row {
    float value;
    int32_t item;
  };
  // The fraction is cut towards zero, so 12.7 gives 12 and -0.5 gives 0. NaN, the infinities and
  // values beyond int32_t, such as 3e9 against a maximum of 2147483647, give -1, as converting
  // them directly would be undefined. A negative value in range passes unchanged: -3 stays -3.
  for (row const r : {row{0, 0}, row{12.7f, 12}, row{-0.5f, 0}, row{-3, -3}, row{nan, -1}, row{inf, -1}, row{-inf, -1},
                      row{3e9f, -1}, row{-3e9f, -1}})
    EXPECT_EQ(page_menu_item(r.value), r.item) << r.value;
}

// ---- Through the host core: the command changes the program and the refresh shows it ----

aax_host::effect_description const& described_effect() {
  // Static, so the description is made once and outlives the reference returned into its
  // collection.
  static auto const described = aax_host::describe(&GetEffectDescriptions);
  return described.collection->effects().front();
}

// Fixture with a real plug-in instance and an open editor: tests change the program through
// parameters, blocks or menus, then read the controls.
class page_menu_in_host : public ::testing::Test {
 protected:
  // The members are already built when this body runs, so CheckPrefs() works with the temporary
  // preferences. The GUI class and the binding are registered before the instance gets its window.
  page_menu_in_host() {
    CheckPrefs();
    VSTGUI::setBitmapResourceFolder(HALVANE_TEST_RESOURCES_DIR);
    register_rodazavo_gui();
    install_editor_binding();
    options.start_timer = false;
    plugin = std::make_unique<aax_host::plugin_instance>(described_effect(), options);
    // EXPECT rather than ASSERT, which returns from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(plugin->set_editor_window(&window));
    view = dynamic_cast<RodaZavo_GUI*>(plugin->gui())->view();
  }
  ~page_menu_in_host() override {
    // Undone in reverse: the window is detached while the instance still lives, and the binding
    // factory goes only after the instance.
    plugin->set_editor_window(nullptr);
    plugin.reset();
    set_editor_binding_factory(nullptr);
    VSTGUI::setBitmapResourceFolder("");
  }
  // The first control of the tag that is a T; fails the test when there is none.
  template <class T = VSTGUI::CControl>
  T& control(long tag) {
    T* found = nullptr;
    view_tree::for_each_control(view, tag, [&](VSTGUI::CControl* c) {
      if (!found) found = dynamic_cast<T*>(c);
    });
    // A function returning a reference cannot use ASSERT; the exception ends the test, and
    // GoogleTest reports it as a failure.
    if (!found) throw std::runtime_error("no control with tag " + std::to_string(tag));
    return *found;
  }
  // The current program's name, from the published bank.
  std::string program_name() {
    auto bank = std::make_unique<program_bank>();
    int32_t index = 0;
    // The index is checked before it is used on the bank; a short answer or an index out of range
    // gives an empty name.
    if (view->get_block(1, sizeof index, &index) != 4 || index < 0 || index >= programs_per_bank) return {};
    if (view->get_block(3, sizeof(program_bank), bank.get()) != sizeof(program_bank)) return {};
    VST_Plugin_Program const& p = (*bank)[static_cast<size_t>(index)];
    // The length is bounded because a name that fills the whole field has no terminating zero.
    return std::string(p.program_name, strnlen(p.program_name, program_name_bytes));
  }

  // Declared before the plug-in, so it is destroyed after it.
  testing_support::temp_preferences preferences;
  aax_host::instance_options options;
  std::unique_ptr<aax_host::plugin_instance> plugin;
  int window = 0;
  // Borrowed from the plug-in's GUI and not to be used once the plug-in is reset.
  RodaZavo_View* view = nullptr;
};

TEST_F(page_menu_in_host, program_reset_shows_the_defaults_and_the_new_name) {
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(plugin->set_parameter("ir1_pre_delay", 0.9), AAX_SUCCESS);
  ASSERT_EQ(plugin->set_parameter("ir1_delay_l_tempo_lock", 0.0), AAX_SUCCESS);
  float const tempo = 150.0f;
  view->set_block(40, sizeof tempo, &tempo);
  float const er = 1.0f;  // the IR type travels as a float
  view->set_block(18, sizeof er, &er);
  // Called by hand for the set-up only. After the menu choice below nothing here asks for a
  // refresh, so the new values must come from the command itself.
  view->update_all_elements();
  EXPECT_FLOAT_EQ(control(20).getValue(), 0.9f);
  EXPECT_STREQ(control<VSTGUI::CTextEdit>(568).getText(), "150.00");
  // The lock parameter at 0 shows as menu value 1; after the reset the same menu reads 0.
  EXPECT_EQ(control(388).getValue(), 1.0f);

  ASSERT_TRUE(control<VSTGUI::COptionMenu>(399).chooseEntry(2));  // "Reset Program: IR1, IR2, Choruses, Post EQ, Mixer"
  EXPECT_EQ(program_name(), "Default");
  EXPECT_FLOAT_EQ(control(20).getValue(), 0.0f);
  EXPECT_EQ(control(388).getValue(), 0.0f);
  float stored = 0.0f;
  ASSERT_EQ(view->get_block(40, sizeof stored, &stored), 4u);
  // The channel's own tempo is back at 120 even though the field does not show it.
  EXPECT_EQ(stored, 120.0f);
  // The reset locks the channel to the host again: the field shows the host's tempo, not its own.
  EXPECT_EQ(view->get_parameter(313), 1.0f);
  EXPECT_EQ(control<VSTGUI::CTextEdit>(568).getText(), tempo_text(view->plugin_snapshot->host_tempo_bpm));
}

TEST_F(page_menu_in_host, swap_shows_both_slots_exchanged) {
  // Two different values, so that copying one slot over the other would not pass for a swap.
  ASSERT_EQ(plugin->set_parameter("ir1_pre_delay", 0.25), AAX_SUCCESS);
  ASSERT_EQ(plugin->set_parameter("ir2_pre_delay", 0.75), AAX_SUCCESS);
  ASSERT_TRUE(control<VSTGUI::COptionMenu>(385).chooseEntry(10));  // "Swap IR1/IR2 settings"
  EXPECT_FLOAT_EQ(control(20).getValue(), 0.75f);
  EXPECT_FLOAT_EQ(control(56).getValue(), 0.25f);
}

}  // namespace
}  // namespace halvane_events::testing
