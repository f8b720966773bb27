// The Settings page over a settings folder in a temporary directory: each choice is stored, said and shown
// again by the next editor; the latency menu compares with the running engine; the home folder stays with the
// editor and never reaches the parameters object as a bank to load; a write that fails is said.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "editor/shell/settings/settings_menus.h"
#include "editor/shell/view_tree/view_tree.h"
#include "host/parameter_table.h"
#include "platform/file_dialogs.h"
#include "platform/message_box.h"
#include "platform/typed_settings.h"
#include "tests/editor/shell/view/view_fixture.h"

namespace {

using namespace VSTGUI;
namespace sp = settings_page;

// Fixture that stands in for the user: every message box text lands in messages, and every folder
// request is answered with chosen_folder. Tests open an editor, act on its menus, then compare the
// stored setting, the recorded texts and the calls that reached the parameters object.
class settings_page_test : public view_test {
 protected:
  // The providers are plain function pointers with a context pointer, so this is passed along and
  // cast back in record and choose.
  settings_page_test() {
    set_message_box_provider(&record, this);
    set_file_dialog_provider(&choose, this);
  }
  // Both providers hold a pointer to this fixture, so they are withdrawn before it is gone;
  // otherwise a later message or dialog would call into a destroyed object.
  ~settings_page_test() override {
    set_message_box_provider(nullptr, nullptr);
    set_file_dialog_provider(nullptr, nullptr);
  }

  // The caption is checked here once for all tests, so a message with another title fails
  // whichever test raised it.
  static int record(void* self, char const* text, char const* caption, int) {
    EXPECT_STREQ(caption, "Quellwave: Halvane");
    static_cast<settings_page_test*>(self)->messages.emplace_back(text);
    return 0;
  }
  // Returns whatever the test put in chosen_folder. An empty string plays the part of a cancelled
  // dialog.
  static std::string choose(void* self, file_dialog_request const& request) {
    EXPECT_EQ(request.kind, file_dialog_kind::choose_folder);
    return static_cast<settings_page_test*>(self)->chosen_folder;
  }

  // An editor in a host window: the latency reaction speaks only then.
  std::unique_ptr<RodaZavo_View, void (*)(RodaZavo_View*)> open_in_window() {
    // The view is released through forget() and not delete, because VSTGUI views are reference
    // counted. The deleter type is spelled out so that the pointer can be returned.
    auto view = std::unique_ptr<RodaZavo_View, void (*)(RodaZavo_View*)>(
        new RodaZavo_View(&window, &parameters, nullptr, nullptr), [](RodaZavo_View* v) { v->forget(); });
    // Drops anything said while the editor was being built, so a test counts only the messages its
    // own choices cause. Tests that need the opening messages construct the view themselves.
    messages.clear();
    return view;
  }
  // Finds the live control by walking the settings page for the tag in the menu's row. The enum
  // value is used as the index into sp::menus, so the enum and that table must keep the same
  // order.
  static COptionMenu& menu(RodaZavo_View& view, sp::menu m) {
    COptionMenu* c = nullptr;
    view_tree::for_each_control(view.main_pages[page_settings], sp::menus[static_cast<size_t>(m)].tag,
                                [&](CControl* found) { c = dynamic_cast<COptionMenu*>(found); });
    EXPECT_NE(c, nullptr);
    return *c;
  }
  // Looks for 's' calls on either of the two bank-loading blocks. Both have to be checked, since a
  // home folder sent under either id would be taken as a bank.
  bool sent_bank_load() const {
    return !parameters.of_block(block_fxb_load_with_program_load, 's').empty() ||
           !parameters.of_block(block_fxb_load, 's').empty();
  }

  std::vector<std::string> messages;
  std::string chosen_folder;
  // Only the address is used, as a non-null host window for the editor.
  int window = 0;
};

TEST_F(settings_page_test, builds_nine_menus_with_their_entries_and_the_busy_lamp) {
  auto view = open_in_window();
  CViewContainer* page = view->main_pages[page_settings];
  ASSERT_NE(page, nullptr);
  // The expectations come from the same table the page is described by, so this compares the built
  // controls with their rows: tag, number and text of the entries, and position.
  for (sp::menu_row const& row : sp::menus) {
    COptionMenu& m = menu(*view, row.which);
    EXPECT_EQ(m.getTag(), row.tag);
    EXPECT_EQ(m.getNbEntries(), static_cast<long>(row.entries.size()));
    for (size_t i = 0; i < row.entries.size(); ++i) EXPECT_STREQ(m.getEntry(static_cast<long>(i)), row.entries[i]);
    CRect const& r = m.getViewSize();
    // A row gives one horizontal coordinate, which is the left or the right edge of the menu
    // depending on left_edge, so only that edge is compared.
    EXPECT_EQ(row.left_edge ? r.left : r.right, row.x) << row.tag;
    EXPECT_EQ(r.top, row.y) << row.tag;
  }
  // A literal check besides the table comparison. The trailing spaces are part of the entry text.
  EXPECT_STREQ(menu(*view, sp::latency).getEntry(5), "2048 samples     ");
  CControl* lamp = view->busy_lamps[page_settings];
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->getTag(), 386);
  EXPECT_EQ(lamp->getValue(), 0.0f);
  EXPECT_TRUE(messages.empty());
}

// Each choice: the setting stored, the text the user reads, and what the next editor's menu shows.
TEST_F(settings_page_test, each_choice_is_stored_said_and_shown_by_the_next_editor) {
  struct choice {
    sp::menu which;
    int item;
    char const* setting;
    int stored;
    char const* says;  // the start of the one message; "" none; null not checked here
    int reopened;      // the next editor's entry; -1 not from the setting
  };
  // Settings carry over from row to row, so a menu that is tried with several entries ends on its
  // default entry where one is listed last, as with dial mode 2, 1, 0. Latency shows that the
  // stored value need not be the entry number: entry 4 stores 1024 and the next editor turns 1024
  // back into entry 4.
  choice const cases[] = {
      {sp::presets_visibility, 1, "HidePresets", 1,
       "The next time the editor is opened the presets tab will be hidden.", 1},
      {sp::presets_visibility, 0, "HidePresets", 0,
       "The next time the editor is opened the presets tab will be visible.", 0},
      {sp::sample_rate_normalisation, 0, "SRNorm", 0, "The sample rate setting of the host will not affect", 0},
      {sp::sample_rate_normalisation, 1, "SRNorm", 1, "The sample rate of the host can affect", 1},
      {sp::sample_rate_normalisation, 2, "SRNorm", 2, "Halvane will run at half the host sample rate", 2},
      {sp::latency, 4, "Latency", 1024, nullptr, 4},
      {sp::latency, 0, "Latency", 0, nullptr, 0},
      {sp::auto_pairing, 1, "AutoPairTS", 1, "When in true stereo mode and auto pairing is selected,\n", 1},
      {sp::auto_pairing, 0, "AutoPairTS", 0, "", 0},
      {sp::home_folder, 1, "HomePref", 1, "", 1},
      {sp::dial_mode, 2, "DialsMode", 2, "Linear (slider) mode selected. Holding the Apple key", 2},
      {sp::dial_mode, 1, "DialsMode", 1, "Relative circular dials mode selected. ", 1},
      {sp::dial_mode, 0, "DialsMode", 0, "Circular dials mode selected. ", 0},
      {sp::wet_lock, 1, "WetLock", 1, "New default wet-lock mode will be used the next time Halvane starts up", -1},
      {sp::display_selection, 1, "IRVisSelectionMode", 1, "", 1},
      {sp::display_selection, 0, "IRVisSelectionMode", 0, "", 0},
      {sp::colour_scheme, 5, "ColourScheme", 5, "Close and re-open the GUI to view the new colour scheme", 5},
      {sp::colour_scheme, 0, "ColourScheme", 0, "Close and re-open the GUI to view the new colour scheme", 0},
  };
  for (choice const& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + " item " + std::to_string(c.item));
    {
      // The inner block closes this editor before the next one opens, so what the second menu
      // shows can come only from the stored setting and not from a live view.
      auto view = open_in_window();
      ASSERT_TRUE(menu(*view, c.which).chooseEntry(c.item));
      EXPECT_EQ(menu(*view, c.which).getValue(), static_cast<float>(c.item));
      EXPECT_EQ(extract_data_from_registry_int(c.setting), c.stored);
      // Three outcomes: a text must be the start of exactly one message, an empty string demands
      // silence, and null leaves the messages to another test, as for latency, whose note depends
      // on the engine.
      if (c.says && *c.says) {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind(c.says, 0), 0u) << messages[0];
      } else if (c.says) {
        EXPECT_TRUE(messages.empty());
      }
    }
    auto next = open_in_window();
    // The wet lock row has -1 because a new editor shows the engine's mode and not the stored
    // default.
    if (c.reopened >= 0) {
      EXPECT_EQ(menu(*next, c.which).getValue(), static_cast<float>(c.reopened));
    }
    EXPECT_TRUE(messages.empty());
  }
  EXPECT_EQ(extract_data_from_registry_int("HideLowerPane"), 0);  // made visible again with the presets
  EXPECT_FALSE(sent_bank_load());
}

// Unlike the settings that wait for the next opening, these must alter the view that is already on
// screen. Each entry picked differs from the starting state where the shipped default is known:
// dial mode starts at 0 and auto pairing at 1.
TEST_F(settings_page_test, choices_that_act_at_once_change_the_open_editor) {
  auto view = open_in_window();
  menu(*view, sp::dial_mode).chooseEntry(1);
  EXPECT_EQ(view->getKnobMode(), 1);
  menu(*view, sp::auto_pairing).chooseEntry(0);
  EXPECT_EQ(view->auto_pair, 0);
  menu(*view, sp::display_selection).chooseEntry(1);
  // The flag runs opposite to the entry number: entry 1 gives 0, and entry 0 is the one that would
  // turn it on.
  EXPECT_EQ(view->multi_channel_view, 0);
  // Clears the calls made while opening the editor and by the earlier choices, so the single 'p'
  // call counted below belongs to the wet lock choice.
  parameters.calls.clear();
  menu(*view, sp::wet_lock).chooseEntry(1);
  auto const sent = parameters.of_block(0, 'p');
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, "master_mix");  // sent again so the host shows the lock
}

TEST_F(settings_page_test, sample_rate_texts_end_with_the_reload_note) {
  auto view = open_in_window();
  for (int item = 0; item < 3; ++item) {
    // Each entry must raise its own message, so the list is emptied before every choice; without
    // this the size check would fail from the second entry on.
    messages.clear();
    menu(*view, sp::sample_rate_normalisation).chooseEntry(item);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].ends_with("instance of Halvane is loaded.\n\nRequires session reload.")) << item;
  }
}

// The latency menu against the running engine (partition = half the latency).
TEST_F(settings_page_test, latency_choice_is_black_when_it_matches_the_engine_and_red_with_a_note_otherwise) {
  // One engine state, the entry chosen against it, and the expected verdict.
  struct latency_case {
    int partition;
    uint8_t zero_latency;
    int item;
    bool matches;
    char const* says;  // "" none
  };
  // A partition of 512 means 1024 samples, so zero delay differs from it; 256 means 512 samples,
  // which is entry 3. In the third row 128 would give the chosen 256 samples, but the engine runs
  // in zero latency mode, so it still counts as different. The delay in its text is 256 / 48000 s
  // = 5.33 ms.
  latency_case const cases[] = {
      {512, 0, 0, false,
       "Zero latency mode will be set next time the plugin is loaded (please reload the project for consistency "
       "as all instances use the same setting)."},
      {256, 0, 3, true, ""},
      {128, 1, 2, false,
       "A latency of 256 samples (5.33ms delay at the current samping rate of 48000Hz) will be used the next time "
       "the plugin is started  (please reload the project for consistency as all instances use the same "
       "setting)."},
      {128, 1, 0, true, ""},
  };
  set_latency_in_registry(300);  // not an entry: the menu shows "Zero delay"
  for (latency_case const& c : cases) {
    SCOPED_TRACE(c.item);
    EngineStateBlock block{};
    block.partition_size = c.partition;
    block.zero_latency = c.zero_latency;
    block.internal_rate = 48000;
    // The engine's answer is put in place before the editor opens, so the view never sees the
    // state of the previous row.
    parameters.answer(block_engine_state, block);
    auto view = open_in_window();
    COptionMenu& m = menu(*view, sp::latency);
    // Only the first editor opens on the odd value 300. Later ones find the entry stored by the
    // row before, so the fallback to entry 0 can be checked only here.
    if (&c == &cases[0]) {
      EXPECT_EQ(m.getValue(), 0.0f);
    }
    m.chooseEntry(c.item);
    // The setting is stored whether or not it matches the engine; the match decides only the
    // colour and the note.
    EXPECT_EQ(extract_data_from_registry_latency(), sp::latency_samples[static_cast<size_t>(c.item)]);
    EXPECT_EQ(m.getFontColor(), c.matches ? kBlackCColor : kRedCColor);
    if (*c.says) {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0], c.says);
    } else {
      EXPECT_TRUE(messages.empty());
    }
  }
}

TEST_F(settings_page_test, wet_lock_menu_shows_the_engines_mode_not_the_stored_default) {
  // The stored default and the engine's mode are given different values, 2 and 1, so the entry
  // shown reveals which of them was used.
  set_wet_lock_in_registry(2);
  EngineStateBlock block{};
  block.wet_lock = 1;
  parameters.answer(block_engine_state, block);
  auto view = open_in_window();
  EXPECT_EQ(menu(*view, sp::wet_lock).getValue(), 1.0f);
}

// The home folder is the editor's own: it sets where the IR dialog starts and never travels as the data block
// that loads a bank.
TEST_F(settings_page_test, home_folder_sets_the_dialog_folder_and_loads_no_bank) {
  // The folder and the preference are separate settings. Both are written before the editor opens,
  // because the start folder is expected to be right from the beginning.
  set_home_pref_dir_in_registry("/srv/impulses");
  set_home_pref_in_registry(2);
  auto view = open_in_window();
  EXPECT_EQ(view->ir_dialog_start_folder, "/srv/impulses");
  EXPECT_EQ(menu(*view, sp::home_folder).getValue(), 2.0f);
  COptionMenu& m = menu(*view, sp::home_folder);

  // Entry 0 empties the dialog folder and stores preference 0 but leaves the stored directory
  // alone, which is why entry 2 can bring the same path back below.
  m.chooseEntry(0);
  EXPECT_EQ(view->ir_dialog_start_folder, "");
  EXPECT_EQ(extract_data_from_registry_home_pref(), 0);

  m.chooseEntry(2);
  EXPECT_EQ(view->ir_dialog_start_folder, "/srv/impulses");
  EXPECT_EQ(extract_data_from_registry_home_pref(), 2);
  // One message since the editor was opened, so entry 0 said nothing and only entry 2 names the
  // folder.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "The home IR directory is currently set to:\n/srv/impulses");

  chosen_folder = "/home/user/My IRs";
  // Entry 3 is an action and not a lasting state: it asks for a folder, stores it, and the menu
  // settles on entry 2 with preference 2.
  m.chooseEntry(3);
  EXPECT_EQ(m.getValue(), 2.0f);
  EXPECT_EQ(extract_data_from_registry_home_pref_dir(), "/home/user/My IRs");
  EXPECT_EQ(extract_data_from_registry_home_pref(), 2);
  EXPECT_EQ(view->ir_dialog_start_folder, "/home/user/My IRs");

  // The preference is changed behind the open menu, which still shows 2. Falling back to 1 after
  // the cancel proves that the stored value is read again and not the last entry shown.
  set_home_pref_in_registry(1);
  chosen_folder.clear();  // cancelled: the stored choice is shown again
  m.chooseEntry(3);
  EXPECT_EQ(m.getValue(), 1.0f);
  EXPECT_EQ(extract_data_from_registry_home_pref_dir(), "/home/user/My IRs");

  EXPECT_FALSE(sent_bank_load());
}

TEST_F(settings_page_test, a_setting_that_cannot_be_saved_is_said_instead_of_its_note) {
  // These are written while the settings folder still works, so there is a known folder and
  // preference that the failed choices must leave in force.
  set_home_pref_dir_in_registry("/srv/impulses");
  set_home_pref_in_registry(2);
  auto view = open_in_window();
  long const knob_mode = view->getKnobMode();
  uint8_t const pairing = view->auto_pair;
  uint8_t const channels = view->multi_channel_view;
  ASSERT_EQ(pairing, 1);  // the shipped defaults: each failing choice below would change these
  ASSERT_EQ(channels, 0);
  ASSERT_EQ(knob_mode, 0);
  // A plain file where the settings folder should be: every later write fails.
  testing_support::scoped_environment environment;
  std::string const blocker = preferences.folder() + "/blocker";
  // The temporary stream is closed at the end of the statement, so the file exists before the
  // settings path is pointed through it. No folder can be made below a plain file.
  std::ofstream(blocker) << "x";
  environment.set("HALVANE_PREFERENCES_DIR", blocker + "/prefs/");
  // Must not be empty, or entry 3 would count as cancelled and never reach the write that has to
  // fail.
  chosen_folder = "/srv/other";
  struct failing_case {
    sp::menu which;
    int item;
    char const* says;
  };
  // Each text names the setting whose write failed. For home folder entry 3 that is HomePrefDir,
  // and since only one message is allowed, the switch must stop there without trying HomePref as
  // well.
  failing_case const cases[] = {
      {sp::sample_rate_normalisation, 1,
       "Preferences file error: the setting \"SRNorm\" could not be saved: Seen during default SR Normalisation "
       "switch"},
      {sp::latency, 3, "Preferences file error: the setting \"Latency\" could not be saved: Seen during latency switch"},
      {sp::auto_pairing, 0,
       "Preferences file error: the setting \"AutoPairTS\" could not be saved: Seen during default auto true "
       "selection stereo switch"},
      {sp::home_folder, 1,
       "Preferences file error: the setting \"HomePref\" could not be saved: Seen during default directory switch"},
      {sp::home_folder, 0,
       "Preferences file error: the setting \"HomePref\" could not be saved: Seen during default directory switch"},
      {sp::home_folder, 3,
       "Preferences file error: the setting \"HomePrefDir\" could not be saved: Seen during default directory "
       "switch"},
      {sp::dial_mode, 2,
       "Preferences file error: the setting \"DialsMode\" could not be saved: Seen during default dials mode switch"},
      {sp::wet_lock, 1,
       "Preferences file error: the setting \"WetLock\" could not be saved: Seen during default wet lock switch"},
      {sp::display_selection, 0,
       "Preferences file error: the setting \"IRVisSelectionMode\" could not be saved: Seen during IR display "
       "selection switch"},
      {sp::colour_scheme, 3, nullptr},  // not said, and not announced either
      {sp::presets_visibility, 1, "Preferences file error: the setting \"HidePresets\" could not be saved"},
  };
  for (failing_case const& c : cases) {
    messages.clear();
    // Emptied for each row, so the two checks on calls below speak only of the choice just made.
    parameters.calls.clear();
    menu(*view, c.which).chooseEntry(c.item);
    EXPECT_TRUE(parameters.of_block(0, 'p').empty()) << "master_mix is not sent again";
    if (c.which == sp::home_folder) {
      // Reading the IR type is the mark of a full refresh, so no 'g' call on this block means the
      // editor was not brought up to date for a change that was not stored.
      EXPECT_TRUE(parameters.of_block(block_ir1_type, 'g').empty()) << "no refresh";
    }
    if (!c.says) {
      EXPECT_TRUE(messages.empty());
      continue;
    }
    ASSERT_EQ(messages.size(), 1u) << c.says;
    EXPECT_EQ(messages[0], c.says);
  }
  // The switch stopped at the failed write: the open editor goes on as before.
  EXPECT_EQ(view->getKnobMode(), knob_mode);
  EXPECT_EQ(view->auto_pair, pairing);
  EXPECT_EQ(view->multi_channel_view, channels);
  // Entry 0 would have emptied this and entry 3 would have made it /srv/other, so the old path
  // shows that neither took effect.
  EXPECT_EQ(view->ir_dialog_start_folder, "/srv/impulses");
}

// Values the menus do not offer (a menu refuses them; another control of the tag can send them): the dials
// mode is stored and an empty box shown, a scheme beyond the nine is neither stored nor announced.
TEST_F(settings_page_test, values_beyond_the_entries) {
  auto view = open_in_window();
  // A value other than the default and other than the 9 sent below, so both a stored 9 and a reset
  // to 0 would be noticed.
  set_data_in_registry_int("ColourScheme", 4);
  struct row {
    long tag;
    char const* setting;
    int stored;
    std::vector<std::string> says;
  };
  // A list holding one empty string means a box with no text was shown; an empty list means no box
  // at all.
  row const table[] = {
      {sp::tag::dial_mode_setting, "DialsMode", 3, {""}},
      {sp::tag::colour_scheme_setting, "ColourScheme", 4, {}},
  };
  for (row const& r : table) {
    messages.clear();
    // A bare control with the menu's tag is handed straight to valueChanged, which goes round the
    // menu's own refusal. Its maximum is raised first so that 3 and 9 lie within its range; with
    // nine schemes numbered 0 to 8, 9 is the first one beyond.
    CControl stray(CRect(0, 0, 1, 1), view.get(), r.tag);
    stray.setMax(10.0f);
    stray.setValue(r.tag == sp::tag::dial_mode_setting ? 3.0f : 9.0f);
    view->valueChanged(&stray);
    EXPECT_EQ(extract_data_from_registry_int(r.setting), r.stored);
    EXPECT_EQ(messages, r.says);
  }
  // The open editor takes over the stored 3 too, although no entry stands for it.
  EXPECT_EQ(view->getKnobMode(), 3);
}

// Every change of the home folder brings the whole editor up to date (the full refresh alone reads the IR
// types); "Current IR" changes no folder.
TEST_F(settings_page_test, home_folder_changes_refresh_the_editor) {
  set_home_pref_dir_in_registry("/srv/impulses");
  auto view = open_in_window();
  COptionMenu& m = menu(*view, sp::home_folder);
  // Gives entry 3 a folder to store; a cancelled dialog would not be a change.
  chosen_folder = "/srv/other";
  for (long item : {0L, 1L, 2L, 3L}) {
    parameters.calls.clear();
    m.chooseEntry(item);
    // Both sides are booleans: the list of reads must be empty for entry 1 and must not be empty
    // for entries 0, 2 and 3.
    EXPECT_EQ(parameters.of_block(block_ir1_type, 'g').empty(), item == 1) << item;
  }
}

// A view without a parameters object (one the host is taking down) acts on no element: no switch stores or says
// anything.
TEST_F(settings_page_test, switches_act_only_with_a_parameters_object) {
  // Built by hand because open_in_window always passes the parameters object.
  auto view = std::unique_ptr<RodaZavo_View, void (*)(RodaZavo_View*)>(
      new RodaZavo_View(&window, nullptr, nullptr, nullptr), [](RodaZavo_View* v) { v->forget(); });
  messages.clear();
  set_data_in_registry_int("ColourScheme", 4);
  // Sends 1 under the tag of every menu. ColourScheme starts at 4 and the other settings checked
  // below are 0, so a switch that still acted would leave a 1 behind.
  for (sp::menu_row const& row : sp::menus) {
    CControl stray(CRect(0, 0, 1, 1), view.get(), row.tag);
    stray.setMax(10.0f);
    stray.setValue(1.0f);
    view->valueChanged(&stray);
  }
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(extract_data_from_registry_int("ColourScheme"), 4);
  EXPECT_EQ(extract_data_from_registry_int("DialsMode"), 0);
  EXPECT_EQ(extract_data_from_registry_int("SRNorm"), 0);
  EXPECT_EQ(extract_data_from_registry_int("HomePref"), 0);
}

TEST_F(settings_page_test, unreadable_settings_are_said_and_the_page_is_still_built) {
  // The root element is there but holds no settings, so reads find neither a stored value nor a
  // default.
  std::ofstream(settings_file_path()) << "<Registry/>\n";  // nothing stored, no shipped defaults
  // Not opened through open_in_window, which would throw away the opening messages this test is
  // about.
  auto view = std::unique_ptr<RodaZavo_View, void (*)(RodaZavo_View*)>(
      new RodaZavo_View(&window, &parameters, nullptr, nullptr), [](RodaZavo_View* v) { v->forget(); });
  // Compared by position, so the order in which the editor reads these settings is part of the
  // expectation. Only the endings are fixed; the middle of each text is left open.
  char const* const seen[] = {": Seen during SR Normalisation loading switch", ": Seen during latency switch",
                              ": Seen during auto-pair switch", ": Seen during home-pref switch"};
  ASSERT_EQ(messages.size(), std::size(seen));
  for (size_t i = 0; i < std::size(seen); ++i) {
    EXPECT_TRUE(messages[i].starts_with("Preferences file error: ")) << messages[i];
    EXPECT_TRUE(messages[i].ends_with(seen[i])) << messages[i];
  }
  EXPECT_EQ(extract_data_from_registry_int("HidePresets"), 1);  // written, not said
  EXPECT_EQ(menu(*view, sp::presets_visibility).getValue(), 1.0f);
  EXPECT_EQ(menu(*view, sp::sample_rate_normalisation).getValue(), 0.0f);
  EXPECT_EQ(menu(*view, sp::latency).getValue(), 0.0f);
  // Compared with the view's own flag and not with a number: what matters is that the menu and the
  // editor agree when nothing could be read.
  EXPECT_EQ(menu(*view, sp::auto_pairing).getValue(), static_cast<float>(view->auto_pair));
  EXPECT_EQ(menu(*view, sp::home_folder).getValue(), 0.0f);
}

// Slots 0 to 47 are translated to parameter indexes and back. The names are checked through the
// parameter table, so a parameter that moves to another index does not break the test as long as
// the slot still reaches it.
TEST(cc_assignment_slots, map_slots_to_parameters_and_back) {
  // The parameter each slot stands for, by name; "" for the slots without one.
  char const* const names[48] = {
      "", "master_gain", "master_mix", "ir1_gain", "ir2_gain", "ir1_balance", "ir2_balance", "master_ir1_ir2_mix",
      "lfo3_rate", "", "flt1_freq", "flt2_freq", "flt3_freq", "flt4_freq", "flt5_freq", "flt1_gain", "flt2_gain",
      "flt3_gain", "flt4_gain", "flt5_gain", "", "chorus_master_dry", "chorus_master_wet", "chorus_ir1_dry",
      "chorus_ir1_wet", "chorus_ir2_dry", "chorus_ir2_wet", "", "master_delay_dry", "master_delay_l_wet",
      "master_delay_r_wet", "ir1_delay_dry", "ir1_delay_l_wet", "ir1_delay_r_wet", "ir2_delay_dry",
      "ir2_delay_l_wet", "ir2_delay_r_wet", "", "ir1_adshr_a", "ir1_adshr_d", "ir1_adshr_s", "ir1_adshr_h",
      "ir1_adshr_r", "ir2_adshr_a", "ir2_adshr_d", "ir2_adshr_s", "ir2_adshr_h", "ir2_adshr_r"};
  for (int slot = 0; slot < 48; ++slot) {
    SCOPED_TRACE(slot);
    int const index = RodaZavo_View::get_cc_assignment_vst_param_num(slot);
    if (*names[slot] == 0) {
      EXPECT_EQ(index, -1);
      continue;
    }
    ASSERT_NE(parameter_at_index(index), nullptr);
    EXPECT_STREQ(parameter_at_index(index)->id, names[slot]);
    // The way back is checked only for slots with a parameter, since all the empty ones share the
    // answer -1 and could not be told apart.
    EXPECT_EQ(RodaZavo_View::get_cc_assignment_vst_param_num_reverse(index), slot);
  }
  // Outside 0 to 47 the answer is -2, distinct from the -1 of a valid slot without a parameter,
  // such as slot 9.
  EXPECT_EQ(RodaZavo_View::get_cc_assignment_vst_param_num(48), -2);
  EXPECT_EQ(RodaZavo_View::get_cc_assignment_vst_param_num(-1), -2);
  EXPECT_EQ(RodaZavo_View::get_cc_assignment_vst_param_num(9), -1);
  EXPECT_EQ(RodaZavo_View::get_cc_assignment_vst_param_num(8), 213);
  EXPECT_EQ(RodaZavo_View::get_cc_assignment_vst_param_num_reverse(213), 8);
  // An index that no slot stands for gives slot 0, which itself has no parameter, so 0 can be read
  // as not assigned.
  EXPECT_EQ(RodaZavo_View::get_cc_assignment_vst_param_num_reverse(2), 0);
  EXPECT_EQ(RodaZavo_View::get_cc_assignment_vst_param_num_reverse(-1), 0);
}

}  // namespace
