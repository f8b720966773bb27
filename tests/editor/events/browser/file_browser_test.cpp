// The file browser page at work through its own controls: a fixture folder of 40 entries listed, paged and
// scrolled, the load radios' data blocks, the browser menu's commands with scripted message boxes and dialogs,
// and the bounds (offset, empty, unreadable and vanished folders and files).
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "editor/events/browser/eq_preview.h"
#include "editor/events/browser/file_browser.h"
#include "editor/layout/build/layout_values.h"
#include "engine/ir/tir_file.h"
#include "kits/gui/option_menu.h"
#include "kits/gui/slider.h"
#include "kits/gui/text_views.h"
#include "platform/file_dialogs.h"
#include "platform/file_paths.h"
#include "platform/settings_store.h"
#include "platform/typed_settings.h"
#include "editor/shell/controls/clickable_controls.h"
#include "tests/editor/display/recording_link.h"
#include "tests/support/test_support.h"
#include "tests/support/wav_files.h"

namespace {

using namespace VSTGUI;
using namespace halvane_events;
using namespace halvane_layout;

// Silent stereo 24-bit files at 48 kHz.
void write_wav(std::string const& path, int frames) {
  testing_support::write_silent_wav(path, 48000, 2, frames, SF_FORMAT_PCM_24);
}

// Two folders, then 38 files: ir00.wav .. ir36.wav and a stacked file; and entries the browser leaves out.
struct forty_entries {
  testing_support::temp_folder folder;
  forty_entries() {
    for (int i = 0; i < 37; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/ir%02d.wav", i);
      write_wav(folder.path() + name, 480);
    }
    unsigned char header[2048] = {};
    int32_t const words[] = {tir_magic, 2, 48000, 24, 0, 8, 0, 262144};
    std::memcpy(header, words, sizeof words);
    std::ofstream(folder.path() + "/Stack.tir", std::ios::binary).write(reinterpret_cast<char*>(header), sizeof header);
    std::ofstream(folder.path() + "/notes.txt") << "x";
    for (char const* d : {"Alpha", "beta", ".git"}) mkdir((folder.path() + "/" + d).c_str(), 0755);
  }
  std::string file(int i) const {
    char name[32];
    std::snprintf(name, sizeof name, "/ir%02d.wav", i);
    return folder.path() + name;
  }
};

class fake_host : public browser_host {
 public:
  int display_mode() override { return mode; }
  bool auto_pair() override { return pair; }
  void show_lower_pane(bool shown) override { log.push_back(shown ? "pane shown" : "pane hidden"); }
  void press_next(int slot) override { log.push_back("next " + std::to_string(slot)); }
  void update_all_elements() override { log.push_back("update all"); }
  int mode = 1;
  bool pair = false;
  std::vector<std::string> log;
};

// Folder chooser answers from a script, recording each request.
struct scripted_chooser {
  scripted_chooser() { set_file_dialog_provider(&answer, this); }
  ~scripted_chooser() { set_file_dialog_provider(nullptr, nullptr); }
  static std::string answer(void* self, file_dialog_request const&) {
    auto* me = static_cast<scripted_chooser*>(self);
    ++me->asked;
    return me->next;
  }
  std::string next;
  int asked = 0;
};

class browser_page_test : public ::testing::Test, public CControlListener {
 protected:
  static void SetUpTestSuite() { setBitmapResourceFolder(HALVANE_TEST_RESOURCES_DIR); }
  static void TearDownTestSuite() { setBitmapResourceFolder(""); }

  void SetUp() override { CheckPrefs(); }
  void TearDown() override {
    browser.reset();
    if (page) page->forget();
  }

  // The page as the editor builds it, listing `where` from `start_offset`.
  void open(std::string const& where, int32_t start_offset = 0) {
    folder = where;
    offset = start_offset;
    VST_Plugin_Program program;
    program_values values(program);
    scheme_bitmaps bitmaps(0);
    bitmap_sizes const sizes = bitmaps.sizes();
    build_context const ctx{bitmaps, sizes, values, this, nullptr};
    page = new CViewContainer(CRect(0, 0, 605, 300), nullptr);
    controls = set_up_file_browser_page(*page, ctx);
    browser = std::make_unique<file_browser>(controls, page, link, host, folder, offset);
    browser->start();
  }

  // The dispatch order: element dispatcher, then menus.
  void valueChanged(CControl* c) override {
    if (!browser->element(c)) browser->menu(c);
  }
  void press(CControl* c, float value = 1.0f) {
    c->setValue(value);
    valueChanged(c);
  }
  void choose(COptionMenu* menu, long entry) { ASSERT_TRUE(menu->chooseEntry(entry)); }
  std::string line_name(int line) const { return controls.columns[static_cast<size_t>(line)][0]->getText(); }
  CControl* radio(int line, int slot) const { return controls.radios[static_cast<size_t>(4 * line + slot)]; }

  testing_support::temp_preferences preferences;
  testing_support::scripted_message_boxes boxes;
  recording_link link;
  fake_host host;
  std::string folder;
  int32_t offset = 0;
  CViewContainer* page = nullptr;
  browser_page_controls controls;
  std::unique_ptr<file_browser> browser;
};

TEST_F(browser_page_test, PageHoldsEveryControlWithItsTagAndPlace) {
  forty_entries f;
  open(f.folder.path());
  ASSERT_TRUE(controls.has_lines() && controls.has_radios());
  EXPECT_EQ(controls.filter->getTag(), 845);
  EXPECT_STREQ(controls.filter->getText(), "File Filter Text");
  EXPECT_EQ(controls.folder_text->getText(), crop_file_name(f.folder.path(), 55));  // the folder listed
  EXPECT_EQ(controls.parent_text->getTag(), 846);
  EXPECT_EQ(controls.slider->getTag(), 848);
  for (int line = 0; line < 15; ++line) {
    CRect const r = controls.columns[static_cast<size_t>(line)][1]->getViewSize();
    EXPECT_EQ(r.left, 416);
    EXPECT_EQ(r.top, 56 + 16 * line);
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(radio(line, slot)->getTag(), 886 + 4 * line + slot);
  }
  // Radios of a line: w + 5 apart, 10 more between IR1 and IR2.
  auto left = [&](int slot) { return radio(0, slot)->getViewSize().left; };
  EXPECT_EQ(left(0), 8);
  EXPECT_EQ(left(1) - left(0), 13 + 5);
  EXPECT_EQ(left(2) - left(1), 13 + 5 + 10);
  ASSERT_NE(controls.menu, nullptr);
  EXPECT_STREQ(controls.menu->getEntry(12), "Hide Browser");
  EXPECT_EQ(controls.menu->getSubMenu(0), controls.load);
  EXPECT_EQ(controls.edit->getSubMenu(1), controls.save);
  EXPECT_EQ(controls.search->getSubMenu(10), controls.search_remove);
  EXPECT_STREQ(controls.save->getEntry(3), "Save As User 4 (empty)");
  EXPECT_STREQ(controls.load->getEntry(3), "4: Empty");
}

TEST_F(browser_page_test, ListsPagesAndScrollsThroughItsControls) {
  forty_entries f;
  open(f.folder.path(), 1000);  // an offset kept from a longer list comes back within this one
  EXPECT_EQ(offset, 25);
  EXPECT_EQ(line_name(14), "Stack.tir");
  struct step {
    CControl* control;
    float value;
    int offset;
    float slider;
    char const* first_line;
  };
  step const steps[] = {
      {controls.scroll_up, 1.0f, 24, 1.0f / 25, "ir22.wav"},
      {controls.slider, 1.0f, 0, 1.0f, "Alpha"},
      {controls.scroll_up, 1.0f, 0, 1.0f, "Alpha"},
      {controls.scroll_down, 1.0f, 1, 24.0f / 25, "beta"},
      {controls.slider, 0.3f, 17, 1.0f - 17.0f / 25, "ir15.wav"},  // floor(0.7 x 25), snapped to its line
      {controls.slider, 0.0f, 25, 0.0f, "ir23.wav"},
      {controls.scroll_down, 1.0f, 25, 0.0f, "ir23.wav"},
  };
  for (step const& s : steps) {
    press(s.control, s.value);
    EXPECT_EQ(offset, s.offset) << s.first_line;
    EXPECT_NEAR(controls.slider->getValue(), s.slider, 1e-6) << s.first_line;
    EXPECT_EQ(line_name(0), s.first_line);
  }
  // Folder lines: folder icon, no radios; file lines: file icon, radios; details in their columns.
  press(controls.slider, 1.0f);
  EXPECT_FLOAT_EQ(controls.icons[0]->getValue(), 0.0f);
  EXPECT_FALSE(radio(0, 0)->isVisible());
  EXPECT_FLOAT_EQ(controls.icons[2]->getValue(), 0.5f);
  EXPECT_TRUE(radio(2, 3)->isVisible());
  EXPECT_STREQ(controls.columns[2][1]->getText(), "48.0");
  EXPECT_STREQ(controls.columns[2][3]->getText(), "0.010");
  // The filter relists from the top; emptied, it shows its placeholder and lists everything again.
  press(controls.scroll_down);
  controls.filter->setText("IR3*");
  valueChanged(controls.filter);
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(browser->listing().entries(), 2 + 7);
  EXPECT_EQ(line_name(2), "ir30.wav");
  EXPECT_EQ(line_name(9), "");
  EXPECT_FALSE(controls.icons[9]->isVisible());
  controls.filter->setText("");
  valueChanged(controls.filter);
  EXPECT_STREQ(controls.filter->getText(), "File Filter Text");
  EXPECT_EQ(browser->listing().entries(), 40);
}

TEST_F(browser_page_test, EachLoadRadioSendsItsSlotsDataBlocks) {
  forty_entries f;
  open(f.folder.path());
  // Line 2 shows ir00.wav, line 3 ir01.wav.
  struct road {
    int slot;
    float topology;  // of the slot's IR
    int toggle, block;
    bool loads;
  } const roads[] = {
      {0, 0.0f, 7, 14, true},  {1, 1.0f / 3, 7, 15, true}, {1, 0.0f, 7, 15, false},
      {2, 0.0f, 43, 16, true}, {3, 1.0f / 3, 43, 17, true}, {3, 1.0f, 43, 17, false},
      {3, 2.0f / 3, 43, 17, false},  // Mono - Stereo never plays IR-B
  };
  for (road const& r : roads) {
    link = recording_link{};
    link.current().ir1_topology = link.current().ir2_topology = r.topology;
    browser->browser_ir_update_gui_elements();
    press(radio(2, r.slot));
    std::vector<std::string> const sent = link.sent(r.block);
    SCOPED_TRACE(r.slot);
    if (!r.loads) {
      EXPECT_TRUE(sent.empty());
      EXPECT_FLOAT_EQ(radio(2, r.slot)->getValue(), 0.0f);  // switched back off in an inactive B half
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], f.file(0));
    ASSERT_FALSE(link.parameters.empty());
    EXPECT_EQ(link.parameters[0].index, r.toggle);
    EXPECT_FLOAT_EQ(link.parameters[0].value, 1.0f);
    EXPECT_FLOAT_EQ(radio(2, r.slot)->getValue(), 1.0f);
    // One radio per slot column: the next line's radio takes over, and pressing it again unloads.
    press(radio(3, r.slot));
    EXPECT_FLOAT_EQ(radio(2, r.slot)->getValue(), 0.0f);
    EXPECT_EQ(link.sent(r.block).back(), f.file(1));
    press(radio(3, r.slot), 0.0f);
    EXPECT_EQ(link.sent(r.block).back(), "");
  }
  // Clicking a file line loads by the display's view: IR2 views into IR2-A, the post EQ nothing.
  link = recording_link{};
  host.mode = 3;
  press(controls.columns[4][2]);
  EXPECT_EQ(link.sent(16), std::vector<std::string>{f.file(2)});
  EXPECT_FLOAT_EQ(radio(4, 2)->getValue(), 1.0f);
  host.mode = 7;
  press(controls.icons[5]);
  EXPECT_EQ(link.blocks.size(), 1u);
}

TEST_F(browser_page_test, FoldersAreEnteredAndLeftByLinesAndParent) {
  forty_entries f;
  write_wav(f.folder.path() + "/Alpha/inner.wav", 10);
  open(f.folder.path());
  press(controls.scroll_down);
  press(controls.icons[0]);  // "beta" at the offset 1 line
  EXPECT_EQ(folder, f.folder.path() + "/beta");
  EXPECT_EQ(browser->listing().entries(), 0);
  EXPECT_EQ(line_name(0), "");
  EXPECT_FALSE(controls.icons[0]->isVisible());
  EXPECT_EQ(offset, 0);
  press(controls.parent_text);
  EXPECT_EQ(folder, f.folder.path());
  press(controls.columns[0][4]);  // any column of a line
  EXPECT_EQ(folder, f.folder.path() + "/Alpha");
  EXPECT_EQ(line_name(0), "inner.wav");
  EXPECT_NE(std::string(controls.folder_text->getText()).find("Alpha"), std::string::npos);
}

// A file name longer than its column is cut with an ellipsis and drawn at the list's own size, whole.
TEST_F(browser_page_test, AnOverLongNameIsCutWithAnEllipsisAtTheListsSize) {
  testing_support::temp_folder f;
  std::string const name = "Cathedral of Saint Something, far microphones, long tail, true stereo, 96 kHz capture.wav";
  write_wav(f.path() + "/" + name, 10);
  open(f.path());
  ASSERT_EQ(line_name(0), name);
  COffscreenContext image(605, 300);
  std::string drawn;
  int size = 0;
  bool whole = false;
  CDrawContext::setTextObserver([&](drawn_text const& t) {
    if (!t.text.starts_with("Cathedral")) return;
    drawn = t.text;
    size = t.context.getFontSize();
    whole = t.ink == t.shown;
  });
  controls.columns[0][0]->draw(&image);
  CDrawContext::setTextObserver(nullptr);
  EXPECT_TRUE(drawn.ends_with("\u2026")) << drawn;
  EXPECT_LT(drawn.size(), name.size());
  EXPECT_EQ(size, kNormalFontSmall->size);
  EXPECT_TRUE(whole);
}

// With no IR1-A file nothing is listed and the label keeps its build text until the first folder change.
TEST_F(browser_page_test, OpeningWithoutAFolderListsNothingUntilOneIsChosen) {
  forty_entries f;
  open("");
  EXPECT_STREQ(controls.folder_text->getText(), "Current directory text");
  EXPECT_EQ(browser->listing().entries(), 0);
  browser->go_to_folder(f.folder.path());
  EXPECT_EQ(controls.folder_text->getText(), crop_file_name(f.folder.path(), 55));
  EXPECT_EQ(browser->listing().entries(), 40);
  EXPECT_EQ(offset, 0);
}

TEST_F(browser_page_test, BoundsGiveAClearWordAndNeverACrash) {
  forty_entries f;
  open(f.folder.path());
  // A folder that went away since it was listed is said, and the browser stays put.
  rmdir((f.folder.path() + "/Alpha").c_str());
  press(controls.icons[0]);
  EXPECT_EQ(folder, f.folder.path());
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.boxes()[0].text.find("Alpha"), std::string::npos);
  // A file that went away: said, nothing loaded, its radio off.
  std::remove(f.file(0).c_str());
  press(radio(2, 0));
  EXPECT_TRUE(link.sent(14).empty());
  EXPECT_FLOAT_EQ(radio(2, 0)->getValue(), 0.0f);
  EXPECT_EQ(boxes.boxes().size(), 2u);
  // Clicks past the end of a short list and scrolling an empty one do nothing.
  testing_support::temp_folder empty;
  folder = empty.path();
  controls.filter->setText("");
  valueChanged(controls.filter);
  for (CControl* c : {controls.scroll_down, controls.scroll_up, static_cast<CControl*>(controls.slider)}) press(c, 0.0f);
  EXPECT_EQ(offset, 0);
  press(controls.icons[7]);
  press(radio(7, 1));
  EXPECT_EQ(folder, empty.path());
  EXPECT_TRUE(link.sent(15).empty());
  // A folder that cannot be read lists nothing.
  folder = f.folder.path() + "/missing";
  valueChanged(controls.filter);
  EXPECT_EQ(browser->listing().entries(), 0);
}

TEST_F(browser_page_test, MenuCommandsFollowTheirRoads) {
  forty_entries f;
  testing_support::temp_folder saved, search;
  scripted_chooser chooser;
  open(f.folder.path());
  link.set_path(1, f.folder.path() + "/Alpha/x.wav");
  // Go to IR1b's folder; IR2b is empty so its item keeps the folder, but still relists from the top.
  choose(controls.menu, 6);
  EXPECT_EQ(folder, f.folder.path() + "/Alpha");
  choose(controls.menu, 8);
  EXPECT_EQ(folder, f.folder.path() + "/Alpha");
  // Save into an empty entry at once; into a held one only after Yes.
  choose(controls.save, 2);
  EXPECT_EQ(extract_data_from_registry_home_browser_dir(2), f.folder.path() + "/Alpha");
  EXPECT_STREQ(controls.load->getEntry(2), ("3: " + f.folder.path() + "/Alpha").c_str());
  folder = saved.path();
  choose(controls.save, 2);  // answered No
  EXPECT_EQ(extract_data_from_registry_home_browser_dir(2), f.folder.path() + "/Alpha");
  boxes.answer_next(1);
  choose(controls.save, 2);
  EXPECT_EQ(extract_data_from_registry_home_browser_dir(2), saved.path());
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes()[0].text, "Are you sure you wish to overwrite this location?");
  EXPECT_EQ(boxes.boxes()[0].type, 1);
  EXPECT_EQ(boxes.boxes()[0].caption, "Quellwave: Halvane");
  // Load it, from another folder.
  choose(controls.menu, 5);  // IR1-A empty: stays
  folder = f.folder.path();
  choose(controls.load, 2);
  EXPECT_EQ(folder, saved.path());
  // Delete asks; No keeps it, Yes empties it.
  choose(controls.remove, 2);
  EXPECT_EQ(extract_data_from_registry_home_browser_dir(2), saved.path());
  boxes.answer_next(1);
  choose(controls.remove, 2);
  EXPECT_EQ(extract_data_from_registry_home_browser_dir(2), "");
  EXPECT_EQ(boxes.boxes().back().text, "Are you sure you wish to delete this location?");
  EXPECT_STREQ(controls.load->getEntry(2), "3: Empty");
  // A location whose folder is gone loads nothing.
  set_browser_dir_in_registry(f.folder.path() + "/gone", 4);
  choose(controls.load, 4);
  EXPECT_EQ(folder, saved.path());
  // Search locations: the chooser's folder is stored; a cancelled chooser stores nothing; delete asks nothing.
  chooser.next = search.path();
  choose(controls.search, 1);
  EXPECT_EQ(extract_data_from_registry_search_dir(1), search.path());
  EXPECT_STREQ(controls.search_remove->getEntry(1), ("Delete 2 (" + search.path() + ")").c_str());
  chooser.next = "";
  set_search_dir_in_registry(saved.path(), 0);
  choose(controls.search, 0);
  EXPECT_EQ(extract_data_from_registry_search_dir(0), saved.path());
  std::size_t const asked = boxes.boxes().size();
  choose(controls.search_remove, 1);
  EXPECT_EQ(extract_data_from_registry_search_dir(1), "");
  EXPECT_EQ(boxes.boxes().size(), asked);
  EXPECT_EQ(chooser.asked, 2);
  // Local drives, then hide the browser and show it again.
  choose(controls.menu, 4);
  EXPECT_EQ(folder, browser_local_drives_folder());
  choose(controls.menu, 12);
  EXPECT_EQ(extract_data_from_registry_int("HideLowerPane"), 1);
  CControl pane_button(CRect(0, 0, 10, 10), this, tag::show_lower_pane);
  pane_button.setValue(1.0f);
  valueChanged(&pane_button);
  EXPECT_EQ(extract_data_from_registry_int("HideLowerPane"), 0);
  EXPECT_EQ(host.log, (std::vector<std::string>{"pane hidden", "pane shown"}));
}

TEST_F(browser_page_test, BatchExportPressesTheNextButtonsAfterTheQuestionAndFolder) {
  forty_entries f;
  testing_support::temp_folder out;
  scripted_chooser chooser;
  chooser.next = out.path();
  open(f.folder.path());
  link.set_path(0, f.file(0));
  link.current().ir1_toggle = 1.0f;
  boxes.answer_next(1);
  choose(controls.tfx, 0);
  EXPECT_EQ(chooser.asked, 1);
  // The fake's next button changes nothing, so the batch writes the one file and stops.
  EXPECT_EQ(host.log, (std::vector<std::string>{"next 0", "next 0", "update all"}));
  std::ifstream written(out.path() + "/ir00.tfx");
  EXPECT_TRUE(written.good());
}

TEST(EqPreview, LabelSaysWhereAlongTheIr) {
  struct {
    float value;
    int length_ms;
    char const* text;
  } const cases[] = {{0.0f, 3000, "Start EQ"}, {1.0f, 3000, "Final EQ"}, {0.5f, 3000, "1.500s"},
                     {0.25f, 0, "0.000s"},     {-0.5f, 2000, "1.000s"}};
  for (auto const& c : cases) EXPECT_EQ(eq_preview_text(c.value, c.length_ms), c.text);
}

}  // namespace
