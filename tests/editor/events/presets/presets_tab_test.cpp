// Roads through the presets tab: program selection and naming, and the preset and bank menu commands, with a
// parameters object that keeps a bank and records what reaches it, scripted message boxes and dialogs.
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "editor/display/presets/preset_banks.h"
#include "editor/events/presets/presets_tab.h"
#include "editor/layout/build/preset_menus.h"
#include "editor/shell/controls/clickable_controls.h"
#include "host/state/fxb_file.h"
#include "platform/file_dialogs.h"
#include "platform/settings_store.h"
#include "platform/typed_settings.h"
#include "tests/editor/events/recording_editor.h"
#include "tests/support/test_support.h"

namespace halvane_events::testing {
namespace {

using lines = std::vector<std::string>;

std::vector<unsigned char> read_all(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Answers the dialogs in turn (cancel when the script has run out) and remembers what each asked.
struct scripted_dialogs {
  scripted_dialogs() { set_file_dialog_provider(&answer, this); }
  ~scripted_dialogs() { set_file_dialog_provider(nullptr, nullptr); }
  static std::string answer(void* self, file_dialog_request const& request) {
    auto* s = static_cast<scripted_dialogs*>(self);
    s->asked.push_back(request);
    if (s->answers.empty()) return "";
    std::string const a = s->answers.front();
    s->answers.pop_front();
    return a;
  }
  std::deque<std::string> answers;
  std::vector<file_dialog_request> asked;
};

// A parameters object holding a bank: blocks 1 (index), 2 (name), 3 (bank) and 8 (FXB file) act on it as the
// plug-in's do; everything else is the shared recording's.
class bank_host : public recording {
 public:
  uint32_t get_block(int block, uint32_t size, void* data) override {
    if (block == 1 || block == 3) log.push_back("get " + std::to_string(block));
    if (block == 1 && size == 4) {
      std::memcpy(data, &(*bank)[0].program_index, 4);
      return 4;
    }
    if (block == 3) {
      if (refuse_bank || size != sizeof(program_bank)) return 0;
      std::memcpy(data, bank->data(), sizeof(program_bank));
      return size;
    }
    return recording::get_block(block, size, data);
  }
  bool set_block(int block, uint32_t size, void const* data) override {
    char const* bytes = static_cast<char const*>(data);
    if (block == 1 && size == 4) {
      int32_t index;
      std::memcpy(&index, data, 4);
      (*bank)[0].program_index = index;
      log.push_back("set 1 " + std::to_string(index));
    } else if (block == 2) {
      std::string const name(bytes, strnlen(bytes, size));
      set_program_name(current(), name.substr(0, program_name_bytes));
      log.push_back("set 2 size " + std::to_string(size) + " \"" + name + "\"");
    } else if (block == 3 && size == sizeof(program_bank)) {
      std::memcpy(bank->data(), data, size);
      log.push_back("set 3 bank");
    } else if (block == 8) {
      std::string const path(bytes, strnlen(bytes, size));
      log.push_back("set 8 size " + std::to_string(size) + " \"" + path + "\"");
      if (read_fxb_bank(path.c_str(), *bank) != fxb_read_status::ok) return false;
      (*bank)[0].program_index = 0;
    } else {
      return recording::set_block(block, size, data);
    }
    return true;
  }
  VST_Plugin_Program& current() { return (*bank)[static_cast<std::size_t>((*bank)[0].program_index)]; }
  // The engine state block as the bridge would publish it from this bank.
  EngineStateBlock const& state() {
    state_->current_program_index = (*bank)[0].program_index;
    copy_program(state_->current_program, current());
    for (int p = 0; p < programs_per_bank; ++p)
      std::memcpy(state_->program_names[p], (*bank)[static_cast<std::size_t>(p)].program_name, program_name_bytes);
    if (engine_lags) std::memcpy(state_->program_names[index_of_lag], "Engine's old name", 18);
    return *state_;
  }
  void name_programs(char const* prefix) {
    for (int p = 0; p < programs_per_bank; ++p)
      set_program_name((*bank)[static_cast<std::size_t>(p)], prefix + std::to_string(p));
  }

  std::unique_ptr<program_bank> bank = std::make_unique<program_bank>();
  std::unique_ptr<EngineStateBlock> state_ = std::make_unique<EngineStateBlock>();
  bool refuse_bank = false;
  bool engine_lags = false;  // the engine's names still those of before the last change
  int index_of_lag = 0;
};

class presets_road : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { VSTGUI::setBitmapResourceFolder(HALVANE_TEST_RESOURCES_DIR); }
  static void TearDownTestSuite() { VSTGUI::setBitmapResourceFolder(""); }

  void SetUp() override {
    CheckPrefs();
    host.name_programs("Hall ");
  }

  void build() {
    tab_tree_options options;
    options.presets_hidden = false;
    editor = std::make_unique<standalone_editor>(0, host, options, &listener);
    dispatch = std::make_unique<event_dispatch>(editor->built(), host, host);
    tab = std::make_unique<presets_tab>(editor->built(), host, host,
                                        [this]() -> EngineStateBlock const& { return host.state(); }, clipboard);
    dispatch->other_elements = [this](VSTGUI::CControl* c) { tab->element(c); };
    dispatch->menus = [this](VSTGUI::CControl* c) { tab->menu(c); };
    listener.dispatch = dispatch.get();
    tab->set_up_presets_browser();
    host.log.clear();
  }
  VSTGUI::CControl* control(int tag) {
    auto const found = editor->built().with_tag(tag);
    EXPECT_EQ(found.size(), 1u) << tag;
    return found.empty() ? nullptr : found[0];
  }
  void click(int tag) { listener.valueChanged(control(tag)); }
  VSTGUI::COptionMenu& menu(int tag) {
    VSTGUI::COptionMenu* m = find_preset_menu(editor->built(), tag);
    EXPECT_NE(m, nullptr) << tag;
    return *m;
  }
  void choose(int tag, long entry) { ASSERT_TRUE(menu(tag).chooseEntry(entry)) << tag << " " << entry; }
  void select(int index) { (*host.bank)[0].program_index = index; }
  std::string name_of(int p) { return program_name_text((*host.bank)[static_cast<std::size_t>(p)]); }
  int current() const { return (*host.bank)[0].program_index; }
  std::string line_text(int p) {
    return dynamic_cast<CTextClickableLabel*>(control(tag::preset_name_label + p))->getText();
  }
  std::string field_text() { return dynamic_cast<VSTGUI::CTextEdit*>(control(tag::preset_name_field))->getText(); }
  // The log without the redraws of the dispatch's fixed steps.
  lines road() const {
    lines out;
    for (std::string const& l : host.log)
      if (l != "display" && l.rfind("channel row", 0) != 0 && l != "cursor") out.push_back(l);
    return out;
  }

  testing_support::temp_preferences preferences;
  testing_support::scripted_message_boxes boxes;
  scripted_dialogs dialogs;
  bank_host host;
  forwarding_listener listener;
  VST_Plugin_Program clipboard;
  std::unique_ptr<standalone_editor> editor;
  std::unique_ptr<event_dispatch> dispatch;
  std::unique_ptr<presets_tab> tab;
};

TEST_F(presets_road, the_page_shows_the_bank_and_the_current_program) {
  select(17);
  build();
  EXPECT_EQ(line_text(0), "1: Hall 0");
  EXPECT_EQ(line_text(47), "48: Hall 47");
  EXPECT_EQ(field_text(), "Hall 17");
  for (int p = 0; p < 48; ++p) EXPECT_EQ(control(tag::preset_button + p)->getValue(), p == 17 ? 1.0f : 0.0f) << p;
  EXPECT_STREQ(menu(tag::preset_swap_menu).getEntry(4), "5: Hall 4");
  EXPECT_EQ(menu(tag::preset_swap_menu).getNbEntries(), 48);

  // Columns of sixteen: radios at 2 + 200c, 16 apart down a column (element 172 is 13 high); lines beside them.
  struct where {
    int p, left, top;
  } const radios[] = {{0, 2, 41}, {15, 2, 281}, {16, 202, 41}, {47, 402, 281}};
  for (where const& r : radios) {
    VSTGUI::CRect const at = control(tag::preset_button + r.p)->getViewSize();
    EXPECT_EQ(at.left, r.left) << r.p;
    EXPECT_EQ(at.top, r.top) << r.p;
    VSTGUI::CRect const line = control(tag::preset_name_label + r.p)->getViewSize();
    EXPECT_EQ(line.left, r.left + 14) << r.p;
    EXPECT_EQ(line.top, r.top - 1) << r.p;
    EXPECT_EQ(line.width(), 182);
  }

  // The menu tree, texts as the user reads them.
  VSTGUI::COptionMenu& top = menu(tag::presets_submenus);
  EXPECT_EQ(top.getSubMenu(0), &menu(tag::preset_menu));
  EXPECT_EQ(top.getSubMenu(1), &menu(tag::bank_menu));
  EXPECT_EQ(top.getSubMenu(3), &menu(tag::factory_bank_menu));
  EXPECT_EQ(menu(tag::preset_menu).getSubMenu(4), &menu(tag::preset_swap_menu));
  EXPECT_STREQ(menu(tag::preset_menu).getEntry(6), "Save Preset to Pro Tools .tfx file");
  EXPECT_STREQ(menu(tag::bank_menu).getEntry(7), "Save All Presets as Individual Pro Tools .tfx files");
  EXPECT_STREQ(menu(tag::recent_bank_menu).getEntry(11), "Clear List");
  EXPECT_EQ(menu(tag::recent_bank_menu).getSubMenu(12), &menu(tag::recent_bank_menu + 1));
  EXPECT_STREQ(menu(tag::favourite_bank_menu).getEntry(9), "10: Empty");
  EXPECT_STREQ(menu(tag::favourite_bank_menu + 1).getEntry(0), "Select FXB for 1");
  EXPECT_STREQ(menu(tag::favourite_bank_menu + 2).getEntry(9), "Clear 10");
  EXPECT_STREQ(menu(tag::factory_bank_menu).getEntry(2), "Customisable Early Reflections Set");
}

TEST_F(presets_road, program_selection_by_radio_line_and_arrows) {
  struct row {
    int from;
    int tag;
    int to;  // -1: nothing is sent
  } const table[] = {
      {3, tag::preset_button + 10, 10},     {3, tag::preset_name_label + 10, 10}, {0, tag::previous_program, -1},
      {5, tag::previous_program, 4},        {46, tag::next_program, 47},          {47, tag::next_program, -1},
  };
  for (row const& r : table) {
    select(r.from);
    build();
    click(r.tag);
    bool const arrow = r.tag == tag::previous_program || r.tag == tag::next_program;
    lines want = arrow ? lines{"get 1"} : lines{};
    if (r.to >= 0) want.insert(want.end(), {"set 1 " + std::to_string(r.to), "get 1", "get 3", "update all"});
    EXPECT_EQ(road(), want) << r.tag << " from " << r.from;
    int const now = r.to < 0 ? r.from : r.to;
    EXPECT_EQ(current(), now);
    EXPECT_EQ(control(tag::preset_button + now)->getValue(), 1.0f);
    if (r.to >= 0) {
      EXPECT_EQ(control(tag::preset_button + r.from)->getValue(), 0.0f);
    }
    EXPECT_EQ(field_text(), "Hall " + std::to_string(now));
  }

  // The field shows the name the program lines show, also while the engine's copy of the bank lags.
  host.engine_lags = true;
  host.index_of_lag = 12;
  click(tag::preset_button + 12);
  EXPECT_EQ(field_text(), "Hall 12");
  host.refuse_bank = true;
  click(tag::preset_button + 12);
  EXPECT_EQ(field_text(), "Engine's old name") << "without the bank the engine's name is all there is";
}

TEST_F(presets_road, renaming_keeps_24_characters_and_the_name_as_typed) {
  struct row {
    std::string typed, kept;
  } const table[] = {
      {"A very long hall name of thirty", "A very long hall name of"},  // cut after the 24th character
      {"Room 1/2 Dark", "Room 1/2 Dark"},                                // a "/" is part of the name
      {"Grosse Halle f\xC3\xBCr Chor 1234", "Grosse Halle f\xC3\xBCr Chor 1"},  // 24 bytes, whole characters
      {"Grosse Halle Chor 12345\xC3\xBC", "Grosse Halle Chor 12345"},  // never half of a character
  };
  for (row const& r : table) {
    select(2);
    build();
    auto* field = dynamic_cast<VSTGUI::CTextEdit*>(control(tag::preset_name_field));
    field->setText(r.typed.c_str());
    listener.valueChanged(field);
    EXPECT_EQ(field_text(), r.kept);
    EXPECT_EQ(road().at(0), "set 2 size 1000 \"" + r.kept + "\"");
    EXPECT_EQ(name_of(2), r.kept);
    EXPECT_EQ(line_text(2), "3: " + r.kept);
  }

  // Exported as a preset file, the "/" becomes "_" so that the file lands in the chosen folder.
  testing_support::temp_folder folder;
  dialogs.answers = {folder.path()};
  boxes.answer_next(0);
  choose(tag::preset_menu, 6);
  EXPECT_EQ(boxes.boxes().at(0).text, "Over-ride the dry/wet setting to 100% wet?");
  EXPECT_EQ(read_all(folder.path() + "/Grosse Halle Chor 12345.tfx").size(), 142714u);
  select(2);
  copy_program(host.current(), VST_Plugin_Program{});
  set_program_name(host.current(), "Room 1/2 Dark");
  dialogs.answers = {folder.path()};
  choose(tag::preset_menu, 6);
  EXPECT_EQ(read_all(folder.path() + "/Room 1_2 Dark.tfx").size(), 142714u);
}

TEST_F(presets_road, copy_paste_clear_and_swap_of_the_current_program) {
  // Paste before any copy writes a default program.
  select(4);
  build();
  choose(tag::preset_menu, 1);
  EXPECT_EQ(road(), (lines{"get 3", "get 1", "set 3 bank", "update all"}));
  EXPECT_EQ(name_of(4), "Default");
  EXPECT_EQ(current(), 4);

  // Copy takes the current program as the engine holds it; paste puts it over another.
  select(3);
  host.log.clear();
  choose(tag::preset_menu, 0);
  EXPECT_EQ(road(), lines{}) << "copy sends nothing and redraws nothing";
  select(9);
  choose(tag::preset_menu, 1);
  EXPECT_EQ(name_of(9), "Hall 3");
  EXPECT_EQ(current(), 9);

  // Swap with the sixth entry while program 2 is current: programs 2 and 5 trade places, 2 stays current, and
  // the clipboard keeps the copy.
  select(2);
  host.log.clear();
  choose(tag::preset_swap_menu, 5);
  EXPECT_EQ(road(), (lines{"get 3", "get 1", "set 3 bank", "update all"}));
  EXPECT_EQ(name_of(2), "Hall 5");
  EXPECT_EQ(name_of(5), "Hall 2");
  EXPECT_EQ(current(), 2);
  choose(tag::preset_menu, 1);
  EXPECT_EQ(name_of(2), "Hall 3");

  // Program 0 carries the current index: swapping it away or into it leaves the selection alone.
  select(6);
  choose(tag::preset_swap_menu, 0);
  EXPECT_EQ(current(), 6);
  EXPECT_EQ(name_of(0), "Hall 6");
  select(0);
  choose(tag::preset_swap_menu, 7);
  EXPECT_EQ(current(), 0);
  EXPECT_EQ(name_of(7), "Hall 6");

  // Clear asks; No changes nothing but still refreshes, Yes writes a default program.
  select(8);
  host.log.clear();
  boxes.answer_next(0);
  choose(tag::preset_menu, 2);
  EXPECT_EQ(road(), lines{"update all"});
  EXPECT_EQ(name_of(8), "Hall 8");
  boxes.answer_next(1);
  choose(tag::preset_menu, 2);
  EXPECT_EQ(boxes.boxes().back().text, "Are you sure you wish to clear the current preset?");
  EXPECT_EQ(boxes.boxes().back().caption, "Quellwave: Halvane");
  EXPECT_EQ(name_of(8), "Default");

  // A bank that does not answer is never replaced.
  host.refuse_bank = true;
  host.log.clear();
  choose(tag::preset_menu, 1);
  choose(tag::preset_swap_menu, 1);
  for (std::string const& l : host.log) EXPECT_NE(l, "set 3 bank");
}

TEST_F(presets_road, bank_saved_as_fxb_loads_back_through_the_menu) {
  testing_support::temp_folder folder;
  select(5);
  build();
  // Save: the dialog's name gets ".fxb"; the file is the whole stamped bank.
  dialogs.answers = {folder.path() + "/Hall"};
  choose(tag::bank_menu, 1);
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].title, "Save FXB Presets Bank");
  std::string const saved = folder.path() + "/Hall.fxb";
  EXPECT_EQ(read_all(saved).size(), 142816u);

  // Clear the bank (asked first), then load the saved file back.
  boxes.answer_next(1);
  host.log.clear();
  choose(tag::bank_menu, 5);
  EXPECT_EQ(boxes.boxes().back().text, "Are you sure you wish to clear all presets in this bank?");
  EXPECT_EQ(road(), (lines{"set 3 bank", "set 1 0", "update all"}));
  EXPECT_EQ(name_of(47), "Default");

  dialogs.answers = {saved};
  host.log.clear();
  choose(tag::bank_menu, 0);
  EXPECT_EQ(dialogs.asked.back().message, "Select FXB Presets File (.fxb extension)");
  EXPECT_EQ(road(), (lines{"set 8 size 1000 \"" + saved + "\"", "update all", "set 1 0"}));
  EXPECT_EQ(name_of(47), "Hall 47");
  EXPECT_EQ(current(), 0);
  EXPECT_STREQ(menu(tag::recent_bank_menu).getEntry(0), "Hall.fxb");
  EXPECT_STREQ(menu(tag::recent_bank_menu + 1).getEntry(0), "Hall.fxb");
  EXPECT_STREQ(menu(tag::recent_bank_menu).getEntry(1), "Empty");

  // A refused overwrite leaves the file alone.
  std::ofstream(folder.path() + "/Kept.fxb") << "old";
  dialogs.answers = {folder.path() + "/Kept.fxb"};
  boxes.answer_next(0);
  choose(tag::bank_menu, 1);
  EXPECT_EQ(boxes.boxes().back().text, "Overwrite file?");
  EXPECT_EQ(read_all(folder.path() + "/Kept.fxb").size(), 3u);
}

// A settings store that cannot be written (its file replaced by a folder the program cannot open) ends a menu
// command with a message; a bank loaded by then stays loaded, with its first program selected.
TEST_F(presets_road, settings_errors_of_menu_commands_are_said) {
  testing_support::temp_folder folder;
  std::string const bank_file = folder.path() + "/Hall.fxb";
  set_program_name((*host.bank)[47], "From file");
  ASSERT_TRUE(write_fxb_file(bank_file, *host.bank));
  set_program_name((*host.bank)[47], "Before");
  select(9);
  build();
  std::filesystem::remove(settings_file_path());
  std::filesystem::create_directory(settings_file_path());

  std::string const seen = ": Seen during presets menu command";
  struct row {
    char const* what;
    int tag;
    long item;
    std::string answer;  // the dialog's
    lines road;
  } const rows[] = {
      {"load a bank", tag::bank_menu, 0, bank_file,
       {"set 8 size 1000 \"" + bank_file + "\"", "update all", "set 1 0",
        "message 0 Preferences file error: the setting \"PresetRecent0\" could not be saved" + seen}},
      {"set a favourite", tag::favourite_bank_menu + 1, 2, bank_file,
       {"message 0 Preferences file error: the setting \"UserFXB2\" could not be saved" + seen}},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.what);
    dialogs.answers = {r.answer};
    host.log.clear();
    choose(r.tag, r.item);
    EXPECT_EQ(road(), r.road);
  }
  EXPECT_EQ(name_of(47), "From file");
  EXPECT_EQ(current(), 0);
}

TEST_F(presets_road, bank_exports_as_tfx_files) {
  testing_support::temp_folder folder;
  build();
  struct row {
    long item;
    int wet;
    std::string folder;
    std::size_t count;
    std::vector<std::string> files;
  } const table[] = {
      {8, 1, folder.path(), 1, {"Complete Bank.tfx"}},
      {7, 0, folder.path(), 48, {"Hall 0.tfx", "Hall 47.tfx"}},
      {8, 1, "", 0, {}},  // the folder chooser cancelled: nothing written
  };
  for (row const& r : table) {
    std::filesystem::remove_all(folder.path());
    std::filesystem::create_directory(folder.path());
    dialogs.answers = {r.folder};
    boxes.answer_next(r.wet);
    choose(tag::bank_menu, r.item);
    EXPECT_EQ(boxes.boxes().back().text, "Over-ride the dry/wet setting to 100% wet?");
    std::size_t const written = static_cast<std::size_t>(std::distance(
        std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()));
    EXPECT_EQ(written, r.count) << r.item;
    for (std::string const& f : r.files) EXPECT_EQ(read_all(folder.path() + "/" + f).size(), 142714u) << f;
  }
}

TEST_F(presets_road, recent_favourite_and_factory_banks) {
  testing_support::temp_folder folder;
  std::vector<std::string> banks;
  for (int i = 0; i < 4; ++i) {
    banks.push_back(folder.path() + "/b" + std::to_string(i) + ".fxb");
    ASSERT_TRUE(write_fxb_file(banks.back(), *host.bank));
    move_to_front_of_recent(banks.back());  // b3 first
  }
  set_browser_preset_recent_in_registry(folder.path() + "/gone.fxb", 4);
  build();
  EXPECT_EQ(extract_data_from_registry_preset_recent_file(4), "") << "missing banks leave the list";
  EXPECT_STREQ(menu(tag::recent_bank_menu).getEntry(2), "b1.fxb");

  // Recent item 2 loads b1 and moves it to the front; the refresh comes last.
  choose(tag::recent_bank_menu, 2);
  EXPECT_EQ(road().front(), "set 8 size 1000 \"" + banks[1] + "\"");
  EXPECT_EQ(road().back(), "update all");
  lines const order = {"b1.fxb", "b3.fxb", "b2.fxb", "b0.fxb", "Empty"};
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_STREQ(menu(tag::recent_bank_menu).getEntry(long(i)), order[i].c_str());

  // "Clear Recent Item" 1 moves the later entries up; "Clear List" empties both menus and refreshes.
  choose(tag::recent_bank_menu + 1, 1);
  EXPECT_STREQ(menu(tag::recent_bank_menu).getEntry(1), "b2.fxb");
  EXPECT_STREQ(menu(tag::recent_bank_menu + 1).getEntry(1), "b2.fxb");
  host.log.clear();
  choose(tag::recent_bank_menu, 11);
  EXPECT_EQ(road(), lines{"update all"});
  for (long i = 0; i < 10; ++i) {
    EXPECT_STREQ(menu(tag::recent_bank_menu).getEntry(i), "Empty");
    EXPECT_STREQ(menu(tag::recent_bank_menu + 1).getEntry(i), "Empty");
  }

  // Favourites: set from the open dialog (only ".fxb" files), load, clear after the question.
  dialogs.answers = {banks[2]};
  choose(tag::favourite_bank_menu + 1, 3);
  EXPECT_EQ(dialogs.asked.back().message, "Select FXB Presets File (.fxb extension)");
  EXPECT_STREQ(menu(tag::favourite_bank_menu).getEntry(3), "4: b2.fxb");
  dialogs.answers = {folder.path() + "/notes.txt"};
  choose(tag::favourite_bank_menu + 1, 4);
  EXPECT_STREQ(menu(tag::favourite_bank_menu).getEntry(4), "5: Empty");
  host.log.clear();
  choose(tag::favourite_bank_menu, 3);
  EXPECT_EQ(road().front(), "set 8 size 1000 \"" + banks[2] + "\"");
  boxes.answer_next(1);
  choose(tag::favourite_bank_menu + 2, 3);
  EXPECT_EQ(boxes.boxes().back().text, "Clear entry?");
  EXPECT_STREQ(menu(tag::favourite_bank_menu).getEntry(3), "4: Empty");
  host.log.clear();
  choose(tag::favourite_bank_menu, 3);
  EXPECT_EQ(road(), lines{}) << "an empty favourite does nothing";

  // A factory bank that is not installed: the message and the refresh; the current program stays.
  select(7);
  host.log.clear();
  choose(tag::factory_bank_menu, 1);
  EXPECT_EQ(boxes.boxes().back().text.rfind("The factory bank is not installed", 0), 0u) << boxes.boxes().back().text;
  EXPECT_EQ(road(), (lines{"update all"}));
}

}  // namespace
}  // namespace halvane_events::testing
