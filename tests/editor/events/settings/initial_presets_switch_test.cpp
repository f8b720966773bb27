// The initial-presets menu over a settings folder in a temporary directory and a scripted bank dialog: what
// each choice stores, what it says and which entry the menu ends on.
#include <filesystem>
#include <fstream>

#include "editor/events/settings/initial_presets_switch.h"
#include "platform/file_dialogs.h"
#include "platform/settings_store.h"
#include "platform/typed_settings.h"
#include "tests/editor/events/recording_editor.h"
#include "tests/support/test_support.h"

namespace halvane_events::testing {
namespace {

using lines = std::vector<std::string>;

// Drives the switch with a menu of its own rather than one from the built editor. The menu carries
// the setting's tag and the fixture's listener, so a choice travels through listener and dispatch
// to the installed switch. The switch then works on the temporary settings store and may ask the
// scripted dialog, which answers with `chosen` and keeps each request.
class initial_presets : public dispatch_fixture {
 protected:
  initial_presets() : menu(VSTGUI::CRect(0, 0, 10, 10), &listener, tag::initial_presets_setting) {
    for (char const* entry : {"Initialise as Factory Presets", "Initialise as 48 Empty Presets",
                              "Initialise with User Defined Bank", "Choose User Defined Bank File"})
      menu.addEntry(entry);
    CheckPrefs();
    set_file_dialog_provider(&answer, this);
    bank = preferences.folder() + "/My Bank.fxb";
    // The bank has to exist on disk, since a path to a missing file is one of the refused cases.
    // One byte of content is enough here.
    std::ofstream(bank) << "x";
  }
  // The provider was registered with `this`; clearing it keeps a later dialog from calling answer
  // with a dead pointer.
  ~initial_presets() override { set_file_dialog_provider(nullptr, nullptr); }

  // build() makes a new dispatch each time, so the switch has to be created and installed again
  // after it.
  void build_with_switch() {
    build();
    settings = std::make_unique<initial_presets_switch>(host);
    settings->install(*dispatch);
  }
  // Static because the provider is a plain function plus a context pointer, which is cast back to
  // the fixture here.
  static std::string answer(void* self, file_dialog_request const& request) {
    auto* t = static_cast<initial_presets*>(self);
    t->requests.push_back(request);
    return t->chosen;
  }
  lines messages() const {
    lines out;
    for (std::string const& l : host.log)
      if (l.rfind("message", 0) == 0) out.push_back(l);
    return out;
  }

  testing_support::temp_preferences preferences;
  VSTGUI::COptionMenu menu;
  std::unique_ptr<initial_presets_switch> settings;
  std::vector<file_dialog_request> requests;
  std::string chosen;
  std::string bank;
};

TEST_F(initial_presets, each_choice_stores_says_and_shows_the_stored_setting) {
  struct row {
    char const* stored_before;
    long item;
    char const* chosen;  // the dialog's answer for item 3; "@" the test's bank file
    char const* stored_after;  // "@" the test's bank file
    float menu_after;
    char const* says;  // "" nothing
  };
  row const table[] = {
      {"1", 0, "", "0", 0.0f, ""},
      {"0", 1, "", "1", 1.0f, ""},
      // No user bank stored: the menu goes back to the stored choice and nothing is written.
      {"1", 2, "", "1", 1.0f, "message 0 No user selected presets file is saved (choose set default to set an fxb bank file)."},
      {"0", 2, "", "0", 0.0f, "message 0 No user selected presets file is saved (choose set default to set an fxb bank file)."},
      {"@", 2, "", "@", 2.0f, "message 0 User selected presets file: @"},
      {"0", 3, "@", "@", 2.0f, ""},
      // Cancelled or a file that is not there: the menu shows what is stored.
      {"1", 3, "", "1", 1.0f, ""},
      {"@", 3, "", "@", 2.0f, ""},
      {"0", 3, "/no/such/bank.fxb", "0", 0.0f, ""},
  };
  // The bank's path is known only at run time, so the table writes "@" and this puts the real path
  // in.
  auto resolve = [&](char const* s) { return std::string(s) == "@" ? bank : std::string(s); };
  for (row const& r : table) {
    SCOPED_TRACE(std::string(r.stored_before) + " item " + std::to_string(r.item));
    host.reset();
    requests.clear();
    build_with_switch();
    // host.reset() does not touch the settings store, so each row writes its own starting setting,
    // directly and not through the menu.
    ASSERT_TRUE(set_initial_presets_in_registry(resolve(r.stored_before)));
    chosen = resolve(r.chosen);
    ASSERT_TRUE(menu.chooseEntry(r.item));

    EXPECT_EQ(extract_data_from_registry_initial_presets(), resolve(r.stored_after));
    EXPECT_EQ(menu.getValue(), r.menu_after);
    std::string says = r.says;
    if (auto at = says.find('@'); at != std::string::npos) says.replace(at, 1, bank);
    EXPECT_EQ(messages(), says.empty() ? lines{} : lines{says});
    EXPECT_EQ(host.sends_and_blocks(), lines{}) << "the running instance is not touched";
    // Only item 3 may open the dialog; item 2 has to work from the stored setting alone.
    EXPECT_EQ(requests.size(), r.item == 3 ? 1u : 0u);
  }
  // Requests are cleared at the start of each row, and the last row picks item 3, so the one
  // looked at here is from that row.
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].kind, file_dialog_kind::open_file);
  EXPECT_EQ(requests[0].start_folder, "");
}

// Items 0 and 3 fail while writing and item 2 fails while reading, hence the two kinds of message.
// Each ends with the same words naming the switch.
TEST_F(initial_presets, a_setting_that_cannot_be_stored_or_read_is_said_with_the_switch_named) {
  build_with_switch();
  ASSERT_TRUE(set_initial_presets_in_registry("1"));
  {
    // A store without the setting whose lock file cannot be used: writes fail, and reads find nothing stored.
    testing_support::temp_preferences blocked;
    blocked.empty_store();
    // A directory under the lock file's name keeps it from being opened as a file.
    std::filesystem::create_directory(settings_file_path() + ".lock");
    struct row {
      long item;
      char const* says;
    };
    row const table[] = {
        {0, "message 0 Preferences file error: the setting \"InitialPresets\" could not be saved: Seen during "
            "default initial preset switch"},
        {3, "message 0 Preferences file error: the setting \"InitialPresets\" could not be saved: Seen during "
            "default initial preset switch"},
        {2, "message 0 Preferences file error: Could not query key for size (Code #42: initial presets).\n"
            "Processing will be disabled and plugin locked.\nPlease contact technical support: Seen during default "
            "initial preset switch"},
    };
    // Item 3 needs an existing file, or it would stop at the dialog's answer and never reach the
    // write that has to fail.
    chosen = bank;
    for (row const& r : table) {
      host.log.clear();
      menu.chooseEntry(r.item);
      EXPECT_EQ(messages(), lines{r.says}) << r.item;
    }
  }
  // The blocked store is out of scope, so this reads the outer one again, where "1" was saved at
  // the start.
  EXPECT_EQ(extract_data_from_registry_initial_presets(), "1") << "nothing was written";
}

TEST_F(initial_presets, other_tags_and_no_parameters_object_leave_it_alone) {
  // Choosing entry 0 would normally store "0", so a setting still at "1" shows that the switch did
  // nothing.
  host.has_parameters = false;
  build_with_switch();
  ASSERT_TRUE(set_initial_presets_in_registry("1"));
  menu.chooseEntry(0);
  EXPECT_EQ(extract_data_from_registry_initial_presets(), "1");
  host.has_parameters = true;
  // Uses the same listener and dispatch with a different tag, so only the switch's own tag check
  // can keep the setting at "1".
  VSTGUI::COptionMenu other(VSTGUI::CRect(0, 0, 10, 10), &listener, tag::latency_setting);
  other.addEntry("a");
  other.chooseEntry(0);
  EXPECT_EQ(extract_data_from_registry_initial_presets(), "1");
  EXPECT_TRUE(messages().empty());
}

}  // namespace
}  // namespace halvane_events::testing
