// The eject, previous and next buttons of the IR file pages, pressed on a bound editor view over a real
// parameters object: the path blocks it is sent, in order, for a fixture folder and a scripted file dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/events/binding/view_binding.h"
#include "editor/shell/view/rodazavo_view.h"
#include "editor/shell/view_tree/view_tree.h"
#include "kits/gui/bitmap.h"
#include "platform/file_dialogs.h"
#include "platform/settings_store.h"
#include "tests/host/host_test_support.h"

namespace {

// Records every path block and parameter the editor sends, and stores them as the plug-in does.
class recording_host : public RodaZavo_Parameters {
 public:
  AAX_Result SetCustomData(AAX_CTypeID block, uint32_t size, void const* data) override {
    if (block >= 14 && block <= 17)
      sent.push_back(std::to_string(block) + " " +
                     std::string(static_cast<char const*>(data), strnlen(static_cast<char const*>(data), size)));
    return RodaZavo_Parameters::SetCustomData(block, size, data);
  }
  AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) override {
    if (recording && std::string(id).find("gain") == std::string::npos)
      sent.push_back(std::string(id) + " " + std::to_string(value));
    return RodaZavo_Parameters::SetParameterNormalizedValue(id, value);
  }
  std::vector<std::string> sent;
  bool recording = false;
};

// Answers each open dialog with the next scripted path and keeps the requests.
struct scripted_dialogs {
  scripted_dialogs() { set_file_dialog_provider(&answer, this); }
  ~scripted_dialogs() { set_file_dialog_provider(nullptr, nullptr); }
  static std::string answer(void* self, file_dialog_request const& request) {
    auto* d = static_cast<scripted_dialogs*>(self);
    d->requests.push_back(request);
    return d->answers.empty() ? "" : d->answers[d->requests.size() - 1];
  }
  std::vector<std::string> answers;
  std::vector<file_dialog_request> requests;
};

constexpr double true_stereo = 1.0 / 3.0;
constexpr double mono_stereo = 2.0 / 3.0;
constexpr double parallel_stereo = 0.0;

class file_buttons : public ::testing::Test {
 protected:
  file_buttons() {
    CheckPrefs();
    VSTGUI::setBitmapResourceFolder(HALVANE_TEST_RESOURCES_DIR);
    halvane_events::install_editor_binding();
    host.Initialize(&controller, &transport, nullptr);
    for (char const* name : {"Hall C.wav", "Hall L.wav", "Hall R.wav", "Room L.wav", "Room R.wav", "notes.txt"})
      std::ofstream(folder() + name) << "x";
    view = new RodaZavo_View(nullptr, &host, nullptr, nullptr);
  }
  ~file_buttons() override {
    view->forget();
    set_editor_binding_factory(nullptr);
    VSTGUI::setBitmapResourceFolder("");
  }

  std::string folder() const { return files.path() + "/"; }

  // Puts the slot in a known state, then records only what one press sends.
  void prepare(int slot, double topology, std::string const& a, std::string const& b = "") {
    std::string const prefix = slot == 0 ? "ir1" : "ir2";
    host.RodaZavo_Parameters::SetParameterNormalizedValue((prefix + "_toggle").c_str(), 1.0);
    host.RodaZavo_Parameters::SetParameterNormalizedValue((prefix + "_topology").c_str(), topology);
    for (int file = 0; file < 2; ++file) {
      std::string const path = file == 0 ? a : b;
      host.RodaZavo_Parameters::SetCustomData(static_cast<AAX_CTypeID>(14 + 2 * slot + file),
                                              static_cast<uint32_t>(path.size() + 1), path.c_str());
    }
    host.sent.clear();
    host.recording = true;
  }

  void press(long tag) {
    VSTGUI::CControl* found = nullptr;
    view_tree::for_each_control(view, tag, [&](VSTGUI::CControl* c) {
      if (!found) found = c;
    });
    ASSERT_NE(found, nullptr) << "no control with tag " << tag;
    view->valueChanged(found);
  }

  testing_support::temp_preferences preferences;
  testing_support::scripted_message_boxes boxes;
  testing_support::temp_folder files;
  host_test::recording_controller controller;
  host_test::fixed_transport transport;
  recording_host host;
  RodaZavo_View* view = nullptr;
};

std::string block(int b, std::string const& path) { return std::to_string(b) + " " + path; }

TEST_F(file_buttons, previous_and_next_send_the_neighbour_as_the_halfs_block) {
  struct step {
    int slot;
    double topology;
    char const* a;
    char const* b;
    long tag;
    std::vector<std::pair<int, char const*>> expected;  // block, file name ("" for the empty path)
  };
  std::vector<step> const steps = {
      // Parallel Stereo: the A buttons step one file and never pair.
      {0, parallel_stereo, "Hall C.wav", "", 371, {{14, "Hall L.wav"}}},
      {0, parallel_stereo, "Hall L.wav", "", 370, {{14, "Hall C.wav"}}},
      {1, parallel_stereo, "Room L.wav", "", 380, {{16, "Room R.wav"}}},
      {1, parallel_stereo, "Hall R.wav", "", 379, {{16, "Hall L.wav"}}},
      // True Stereo with pairing: A moves from pair to pair and B follows.
      {0, true_stereo, "Hall C.wav", "", 371, {{14, "Hall L.wav"}, {15, "Hall R.wav"}}},
      {0, true_stereo, "Hall L.wav", "Hall R.wav", 371, {{14, "Room L.wav"}, {15, "Room R.wav"}}},
      {1, true_stereo, "Room L.wav", "Room R.wav", 379, {{16, "Hall L.wav"}, {17, "Hall R.wav"}}},
      {1, true_stereo, "Hall L.wav", "Hall R.wav", 379, {{16, "Hall C.wav"}, {17, ""}}},
      // The B buttons step B alone.
      {0, true_stereo, "Hall L.wav", "Hall R.wav", 375, {{15, "Room L.wav"}}},
      {1, true_stereo, "Hall L.wav", "Hall R.wav", 383, {{17, "Hall L.wav"}}},
      // Mono - Stereo never plays IR-B: A steps alone.
      {0, mono_stereo, "Hall C.wav", "", 371, {{14, "Hall L.wav"}}},
      {1, mono_stereo, "Room L.wav", "Room R.wav", 379, {{16, "Hall R.wav"}}},
      // A hidden file loaded from the dialog steps from where its name sorts: before every listed name here.
      {0, parallel_stereo, ".Plate.wav", "", 371, {{14, "Hall C.wav"}}},
      // Ends of the folder (the sub-folder "zz.wav" is no file) and a B button where B is not heard: nothing is
      // sent.
      {0, parallel_stereo, "Room R.wav", "", 371, {}},
      {1, parallel_stereo, "Hall C.wav", "", 379, {}},
      {0, parallel_stereo, ".Plate.wav", "", 370, {}},
      {0, true_stereo, "Room L.wav", "Room R.wav", 371, {}},
      {0, parallel_stereo, "Hall L.wav", "Hall R.wav", 375, {}},
      {0, mono_stereo, "Hall L.wav", "Hall R.wav", 375, {}},
      {1, mono_stereo, "Hall L.wav", "Hall R.wav", 383, {}},
  };
  std::ofstream(folder() + ".Plate.wav") << "x";
  std::filesystem::create_directory(folder() + "zz.wav");
  for (step const& s : steps) {
    SCOPED_TRACE(std::string(s.a) + " tag " + std::to_string(s.tag));
    prepare(s.slot, s.topology, folder() + s.a, *s.b ? folder() + s.b : "");
    press(s.tag);
    std::vector<std::string> expected;
    for (auto const& [b, name] : s.expected) expected.push_back(block(b, *name ? folder() + name : ""));
    EXPECT_EQ(host.sent, expected);
  }
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(file_buttons, a_step_switches_an_off_slot_on_first) {
  prepare(1, parallel_stereo, folder() + "Hall C.wav");
  host.RodaZavo_Parameters::SetParameterNormalizedValue("ir2_toggle", 0.0);
  press(380);
  EXPECT_EQ(host.sent, (std::vector<std::string>{"ir2_toggle 1.000000", block(16, folder() + "Hall L.wav")}));
}

TEST_F(file_buttons, eject_loads_the_chosen_file_and_pairs_an_a_file) {
  scripted_dialogs dialogs;
  dialogs.answers = {folder() + "Room L.wav", folder() + "Room L.wav", folder() + "Hall R.wav", ""};

  // IR1-A in True Stereo: the file, then its partner into B; the dialog opens in the current file's folder.
  prepare(0, true_stereo, folder() + "Hall C.wav");
  press(369);
  EXPECT_EQ(host.sent,
            (std::vector<std::string>{block(14, folder() + "Room L.wav"), block(15, folder() + "Room R.wav")}));
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.requests[0].kind, file_dialog_kind::open_file);
  EXPECT_EQ(dialogs.requests[0].start_folder, folder());

  // IR2-A in Parallel Stereo: no pairing.
  prepare(1, parallel_stereo, "");
  press(378);
  EXPECT_EQ(host.sent, (std::vector<std::string>{block(16, folder() + "Room L.wav")}));

  // IR2-B in True Stereo: B alone, never paired.
  prepare(1, true_stereo, folder() + "Hall C.wav");
  press(382);
  EXPECT_EQ(host.sent, (std::vector<std::string>{block(17, folder() + "Hall R.wav")}));

  // A cancelled dialog changes nothing.
  prepare(0, true_stereo, folder() + "Hall L.wav", folder() + "Hall R.wav");
  press(369);
  EXPECT_TRUE(host.sent.empty());
  EXPECT_EQ(dialogs.requests.size(), 4u);
  EXPECT_TRUE(boxes.boxes().empty());
}

// The file chosen for IR-A sets the slot's topology by its kind as the parameters object takes it: a ".tir" file
// (in any letter case, one named ".tir" alone too) into Tressel IR, any other existing file out of it. The slot
// counts as Tressel IR wherever the engine plays it so: at 1.0, and at a value below 0.3 that a host's slider may
// stand at.
TEST_F(file_buttons, an_a_files_kind_sets_the_topology_as_it_is_taken) {
  for (char const* name : {"hall.tir", "hall.TIR", "room.wav", "plain", ".tir"}) std::ofstream(folder() + name) << "x";
  struct row {
    double from;
    char const* file;
    double to;  // sent when it differs from `from`
  };
  row const table[] = {
      {true_stereo, "hall.tir", 1.0},
      {1.0, "room.wav", 0.0},
      {0.2, "hall.tir", 0.2},  // Tressel IR already
      {0.2, "room.wav", 0.0},
      {0.05, "room.wav", 0.0},
      {0.5, "hall.tir", 1.0},  // True Stereo
      {true_stereo, "hall.TIR", 1.0},
      {1.0, "hall.TIR", 1.0},
      {true_stereo, "plain", true_stereo},
      {true_stereo, "missing.tir", true_stereo},
      {1.0, "hall.tir", 1.0},
      {true_stereo, ".tir", 1.0},  // a set saved without a name is hidden, and a set all the same
      {1.0, "room.wav", 0.0},
      {0.2, ".tir", 0.2},
  };
  scripted_dialogs dialogs;
  for (row const& r : table) {
    SCOPED_TRACE(std::string(r.file) + " from " + std::to_string(r.from));
    dialogs.answers.assign(dialogs.requests.size() + 1, folder() + r.file);
    prepare(0, r.from, "");
    press(369);
    std::vector<std::string> topology;
    for (std::string const& s : host.sent)
      if (s.rfind("ir1_topology", 0) == 0) topology.push_back(s);
    std::vector<std::string> const sent{"ir1_topology " + std::to_string(r.to)};
    EXPECT_EQ(topology, r.to != r.from ? sent : std::vector<std::string>{});
    ASSERT_FALSE(host.sent.empty());
    EXPECT_EQ(host.sent.front(), block(14, folder() + r.file));
    EXPECT_EQ(host.return_parameter_float_value("ir1_topology"), float(r.to));
  }
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(file_buttons, eject_of_a_stacked_file_sets_the_topology_and_does_not_pair) {
  std::ofstream(folder() + "Plate.tir") << "x";
  scripted_dialogs dialogs;
  dialogs.answers = {folder() + "Plate.tir"};
  prepare(0, true_stereo, "");
  press(369);
  // The topology is set while the path block is taken, and no partner is looked for.
  ASSERT_EQ(host.sent.size(), 2u);
  EXPECT_EQ(host.sent[0], block(14, folder() + "Plate.tir"));
  EXPECT_EQ(host.sent[1], "ir1_topology 1.000000");
}

}  // namespace
