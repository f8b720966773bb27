/*
 * Checks what an empty or partly filled settings store leads to when presets are set up: the
 * default impulse response path, the contents of the bank and the seeded list of recent folders.
 * The fixture points the library at a temporary folder and empties the store, so its tests begin
 * without settings and store what they need before calling initialise_presets or
 * seed_recent_ir_paths. Results are read back from the bank, the list and the store. The
 * FactoryFolders tests set up the environment themselves and look at paths, or at the real default
 * file when the build names a library folder.
 */
#include "host/presets/initial_presets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <optional>

#include "platform/file_paths.h"
#include "platform/lost_files.h"
#include "platform/settings_store.h"
#include "platform/typed_settings.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// A read that throws becomes nullopt, which equals no text, so an expectation on a missing setting
// fails with a message instead of ending the test by an exception.
std::optional<std::string> setting(std::string const& name) {
  try {
    return extract_data_from_registry_string(name);
  } catch (std::exception const&) {
    return std::nullopt;
  }
}

class InitialPresets : public ::testing::Test {
 protected:
  InitialPresets() {
    environment.set("HALVANE_LIBRARY_DIR", library.path());
    prefs.empty_store();  // every value missing
  }
  std::string factory(char const* folder, char const* file) const {
    return library.path() + "/Audio/Impulse Responses/Quellwave/Halvane/" + folder + file;
  }

  // Members are destroyed in reverse order, so environment goes before the library folder whose
  // path it was given.
  testing_support::temp_preferences prefs;
  testing_support::temp_folder library, folders;
  testing_support::scoped_environment environment;
};

TEST_F(InitialPresets, EmptyInitialPresetSetting) {
  std::string const default_ir = factory("Factory 2/", "LongPlate-01-44100Hz.wav");
  EXPECT_EQ(default_impulse_response_path(), default_ir);
  struct case_ {
    std::optional<int> stored;
    std::string ir1a;
    std::string afterwards;
  } const cases[] = {
      {std::nullopt, default_ir, "0"},  // missing: written as 0
      {1, "", "1"},
      {2, default_ir, "2"},
      {-1, default_ir, "-1"},
      {0, default_ir, "0"},
  };
  // The rows share one store and run in order: the row that stores nothing has to come first,
  // while the value is still missing.
  for (auto const& c : cases) {
    if (c.stored) {
      ASSERT_TRUE(set_data_in_registry_int("AAXEmptyInitialPreset", *c.stored));
    }
    auto bank = std::make_unique<program_bank>();
    for (VST_Plugin_Program& p : *bank) {
      // These values differ from the defaults so that a reset shows: the gain has to go from 0.9
      // back to 0.3 and the IR2b path has to empty, while the name survives.
      set_program_name(p, "Kept");
      set_program_path(p.ir2b_path, "/old.wav");
      p.ir1_gain = 0.9f;
    }
    recent_ir_paths recent;
    initialise_presets(*bank, recent);
    EXPECT_EQ(program_path_text((*bank)[0].ir1a_path), c.ir1a);
    EXPECT_EQ(setting("AAXEmptyInitialPreset"), c.afterwards);
    for (VST_Plugin_Program const& p : *bank) {
      EXPECT_EQ(program_path_text(p.ir2b_path), "");
      EXPECT_EQ(p.ir1_gain, 0.3f) << "every program at its defaults";
      EXPECT_EQ(program_name_text(p), "Kept");
      if (&p != &(*bank)[0]) {
        EXPECT_EQ(program_path_text(p.ir1a_path), "");
      }
    }
  }
}

TEST_F(InitialPresets, HideLowerPaneOnlyTestedForPresence) {
  auto bank = std::make_unique<program_bank>();
  recent_ir_paths recent;
  initialise_presets(*bank, recent);
  EXPECT_EQ(setting("InitialPresets"), "1") << "missing HideLowerPane writes InitialPresets 1";
  ASSERT_TRUE(set_initial_presets_in_registry("/my/bank.fxb"));
  initialise_presets(*bank, recent);
  EXPECT_EQ(setting("InitialPresets"), "1") << "again, while HideLowerPane stays missing";

  // Even a stored 0 makes the setting present, so the bank path stored next survives the call that
  // replaced it with 1 above.
  ASSERT_TRUE(set_data_in_registry_int("HideLowerPane", 0));
  ASSERT_TRUE(set_initial_presets_in_registry("/my/bank.fxb"));
  initialise_presets(*bank, recent);
  EXPECT_EQ(setting("InitialPresets"), "/my/bank.fxb");
}

TEST_F(InitialPresets, RecentFoldersSeededInOrder) {
  recent_ir_paths bare;
  seed_recent_ir_paths(bare);
  // None of these folders exists in the temporary library: factory entries are seeded without a
  // look at the disk, unlike the browser folder removed below.
  EXPECT_EQ(bare.entries(), (std::vector<std::string>{factory("Factory/", "anyoldfile.wav"),
                                                      factory("Factory 2/", "anyoldfile.wav"),
                                                      factory("OpenAirLib/", "anyoldfile.wav"),
                                                      factory("Factory-flac/", "anyoldfile.flac")}));

  std::string const b1 = folders.path() + "/b1", b3 = folders.path() + "/b3", b5 = folders.path() + "/b5";
  std::string const lost = folders.path() + "/lost/";
  for (auto const& f : {b1, b3, b5, lost}) fs::create_directories(f);
  ASSERT_TRUE(set_browser_dir_in_registry(b1, 1));
  ASSERT_TRUE(set_browser_dir_in_registry(b3, 3));
  ASSERT_TRUE(set_browser_dir_in_registry(b5, 5));
  ASSERT_TRUE(add_user_specified_lost_locations(lost));
  fs::remove(b3);  // a browser folder deleted since it was saved

  recent_ir_paths recent;
  seed_recent_ir_paths(recent);
  std::vector<std::string> expected = bare.entries();
  // lost already ends in a slash, so only the browser folders get one added. The deleted b3 drops
  // out without leaving an empty entry.
  expected.insert(expected.end(), {b1 + "/anyoldfile.wav", b5 + "/anyoldfile.wav", lost + "anyoldfile.wav"});
  EXPECT_EQ(recent.entries(), expected);
}

TEST(FactoryFolders, UnknownOrTooLongLibraryGivesNoDefaultFile) {
  testing_support::scoped_environment environment;
  // 251 characters plus the 77 of the factory folders and file name make 328, more than the 299
  // that a program's path field can give back.
  std::string long_library(251, 'L');
  long_library[0] = '/';
  environment.set("HALVANE_LIBRARY_DIR", long_library);
  EXPECT_EQ(default_impulse_response_path(), "") << "a cut path would name another file";
  environment.set("HALVANE_LIBRARY_DIR", "");
  environment.unset("XDG_DATA_HOME");
  environment.unset("HOME");
  // A library may still be found with the override empty and both variables unset, so the empty
  // results are expected only when the raw path is empty too.
  if (GetLibraryPathRaw().empty()) {
    EXPECT_EQ(factory_ir_root(), "");
    EXPECT_EQ(default_impulse_response_path(), "");
  }
}

}  // namespace

#ifdef HALVANE_TEST_FACTORY_LIBRARY_DIR
TEST(FactoryFolders, BuildTreeHoldsTheDefaultImpulseResponse) {
  testing_support::scoped_environment environment;
  environment.set("HALVANE_LIBRARY_DIR", HALVANE_TEST_FACTORY_LIBRARY_DIR);
  std::string const path = default_impulse_response_path();
  ASSERT_TRUE(check_file_path(path.c_str())) << path;
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> head(44);
  in.read(reinterpret_cast<char*>(head.data()), 44);
  EXPECT_EQ(std::string(head.begin(), head.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(head.begin() + 8, head.begin() + 12), "WAVE");
  uint32_t rate = 0;
  // With the format chunk right after "WAVE", the sample rate lies at bytes 24 to 27, low byte
  // first: 44 AC 00 00 is 44100. The copy takes the machine's own byte order, so this holds on
  // little-endian machines.
  std::memcpy(&rate, &head[24], 4);
  EXPECT_EQ(rate, 44100u);
}
#endif
