/*
 * Runs the typed settings readers and writers against a real settings file kept apart for each
 * test. A test puts values in place either by writing the XML itself or by calling the setters,
 * then reads them back through the typed readers and, where the key matters, through the generic
 * readers by key name. Readers report trouble by throwing, which is turned into text for
 * comparison, while writers report it by returning false. The last tests cover the defaults
 * written at start-up and a settings file that cannot be written.
 */
#include "platform/typed_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "platform/settings_store.h"
#include "tests/support/test_support.h"

namespace {

// The tail shared by the expected failure texts. Each detail put before it ends in a newline, so
// this starts on a line of its own.
std::string const closing = "Processing will be disabled and plugin locked.\nPlease contact technical support";

// The exception text a reader throws, or "" when it does not throw.
std::string failure_of(std::function<void()> const& read) {
  // Only std::runtime_error is turned into text; an exception of another type leaves here and
  // fails the test by itself.
  try {
    read();
  } catch (std::runtime_error const& e) {
    return e.what();
  }
  return "";
}

// GoogleTest builds a new fixture for each test, so settings stored by one test are not carried to
// the next by this object.
class TypedSettings : public ::testing::Test {
 protected:
  // An ofstream creates a file but not its folder, so the folder has to exist before store_file is
  // called.
  void SetUp() override { CreateDirectory(settings_folder_path()); }
  // Replaces the whole file, dropping whatever was stored before. The stream is a temporary, so it
  // is flushed and closed by the end of the statement and a reader called next sees the full text.
  void store_file(std::string const& children) {
    std::ofstream(settings_file_path()) << "<?xml version=\"1.0\" ?>\n<Registry>" << children << "</Registry>\n";
  }
  // The tag spells the key path with colons, where RegOpenKeyEx below takes backslashes. The text
  // goes in unescaped, so it must hold no markup characters.
  static std::string element(char const* root, std::string const& name, std::string const& text) {
    std::string const tag = std::string(root) + ":SOFTWARE:Quellwave:Halvane:" + name;
    return "<" + tag + ">" + text + "</" + tag + ">";
  }
  testing_support::temp_preferences prefs;
};

// Values of magnitude 16000 and up read as -1, including those too long for an int, while 15999 is
// kept. Leading blanks and one sign are accepted and reading stops at the first other character,
// so " 42a" gives 42. Leading zeros do not count towards the size: twenty digits ending in 5 still
// give 5.
TEST(TypedSettingsParse, IntegersWithRangeRule) {
  struct case_ {
    char const* text;
    int value;
  } const cases[] = {
      {"1024", 1024},  {"16000", -1},        {"-15999", -15999}, {"15999", 15999}, {"-16000", -1},
      {"abc", 0},      {" 42a", 42},         {"", 0},            {"-", 0},         {"+7", 7},
      {"\t -0012", -12}, {"99999999999999999999999", -1}, {"-99999999999999999999999", -1}, {"00000000000000000005", 5},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(parse_setting_integer(c.text), c.value) << '"' << c.text << '"';
    // A text holds a number when the reader finds a digit at all; otherwise its 0 is a stand-in.
    bool const digit = std::string(c.text).find_first_of("0123456789") != std::string::npos;
    EXPECT_EQ(is_setting_integer(c.text), digit) << '"' << c.text << '"';
  }
  // Here a digit somewhere in the text is not enough: in "x42" and "+-1" something else stands
  // before it, so the shortcut used for the table above would give the wrong answer.
  for (char const* text : {"banana", " -", "x42", "", "+-1"}) EXPECT_FALSE(is_setting_integer(text)) << text;
}

TEST_F(TypedSettings, UserValueWinsOverMachineValue) {
  // Latency stands under both roots and shows which one wins; WetLock stands only under the
  // machine's, so it shows the fallback, with 16000 falling to the range rule.
  store_file(element(HKEY_CURRENT_USER, "Latency", "1024") + element(HKEY_LOCAL_MACHINE, "Latency", "512") +
             element(HKEY_LOCAL_MACHINE, "WetLock", "16000"));
  EXPECT_EQ(extract_data_from_registry_latency(), 1024);
  EXPECT_EQ(extract_data_from_registry_wet_lock(), -1);
  // The user's element is gone after this rewrite, so a reader still holding the earlier file's
  // contents would answer 1024 instead of 512.
  store_file(element(HKEY_LOCAL_MACHINE, "Latency", "512"));
  EXPECT_EQ(extract_data_from_registry_latency(), 512);

  // Writers go to the user's key, which then wins.
  ASSERT_TRUE(set_latency_in_registry(-5));
  EXPECT_EQ(extract_data_from_registry_latency(), -5);
  EXPECT_EQ(extract_data_from_registry_string("Latency"), "-5");
  // Reading the machine's key directly shows that the write above left its value alone.
  HKEY key = nullptr;
  RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quellwave\\Halvane", 0, KEY_READ, &key);
  char text[8];
  int size = sizeof(text);
  EXPECT_EQ(RegQueryValueEx(key, "Latency", nullptr, nullptr, text, &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, "512");
  RegCloseKey(key);
}

TEST_F(TypedSettings, NamedAccessorsUseTheirKeys) {
  struct case_ {
    char const* key;
    std::function<bool(int)> write;
    std::function<int()> read;
  } const cases[] = {
      {"Latency", set_latency_in_registry, extract_data_from_registry_latency},
      {"SRNorm", set_sr_gain_in_registry, extract_data_from_registry_sr_gain},
      {"WetLock", set_wet_lock_in_registry, extract_data_from_registry_wet_lock},
      {"AutoPairTS", set_auto_pair_ts_in_registry, extract_data_from_registry_auto_pair_ts},
      {"DialsMode", set_dials_mode_in_registry, extract_data_from_registry_dials_mode},
      {"HomePref", set_home_pref_in_registry, extract_data_from_registry_home_pref},
  };
  // Each row writes a different number, 4 for Latency up to 9 for HomePref, so an accessor tied to
  // another row's key would not read back its own value.
  int value = 3;
  for (auto const& c : cases) {
    ASSERT_TRUE(c.write(++value)) << c.key;
    // Reading by the literal key first catches a writer and reader that agree with each other on a
    // wrong key.
    EXPECT_EQ(extract_data_from_registry_int(c.key), value) << c.key;
    EXPECT_EQ(c.read(), value) << c.key;
  }
  // An empty string is a stored value, not a missing one, so both readers return it without
  // throwing. The index becomes the end of the key, here BrowserDir3.
  ASSERT_TRUE(set_browser_dir_in_registry("", 3));
  EXPECT_EQ(extract_data_from_registry_string("BrowserDir3"), "");
  EXPECT_EQ(extract_data_from_registry_home_browser_dir(3), "");
  ASSERT_TRUE(set_search_dir_in_registry("/irs", 9));
  EXPECT_EQ(extract_data_from_registry_string("SearchDir9"), "/irs");
  ASSERT_TRUE(set_browser_preset_recent_in_registry("/b.fxb", 0));
  EXPECT_EQ(extract_data_from_registry_preset_recent_file(0), "/b.fxb");
  ASSERT_TRUE(set_home_pref_dir_in_registry("/home/ann/IRs"));
  EXPECT_EQ(extract_data_from_registry_home_pref_dir(), "/home/ann/IRs");
  ASSERT_TRUE(set_initial_presets_in_registry("1"));
  EXPECT_EQ(extract_data_from_registry_initial_presets(), "1");
}

TEST_F(TypedSettings, FailureTexts) {
  // With an empty registry each reader's first call finds its value missing.
  store_file("");
  std::string const too_long(1000, 'x');  // the indexed readers hold at most 999 characters
  struct case_ {
    std::function<void()> read;
    std::string key;  // stored too long to read, where the reader has a fixed buffer
    // The first detail is expected when the value is missing, the second when it is present but
    // too long; the second is used only in rows that name a key.
    std::string size_detail, data_detail;
  } const cases[] = {
      {[] { extract_data_from_registry_latency(); }, "", "Could not query key for size (Latency).\n", ""},
      {[] { extract_data_from_registry_string("UserFXB4"); }, "", "Could not query key for size (UserFXB4).\n", ""},
      {[] { extract_data_from_registry_home_pref_dir(); }, "", "Could not query key for size (Code #87: home pref dir).\n", ""},
      {[] { extract_data_from_registry_initial_presets(); }, "",
       "Could not query key for size (Code #42: initial presets).\n", ""},
      {[] { extract_data_from_registry_home_browser_dir(3); }, "BrowserDir3",
       "Could not query key for size (Code #60: home browser dir).\n",
       "Could not query key for data (Code #60: home browser dir).\n"},
      {[] { extract_data_from_registry_search_dir(0); }, "SearchDir0",
       "Could not query key for size (Code #60b: home browser dir).\n",
       "Could not query key for data (Code #60b: home browser dir).\n"},
      {[] { extract_data_from_registry_preset_recent_file(9); }, "PresetRecent9",
       "Could not query key for size (Code #63: Preset recent).\n",
       "Could not query key for data (Code #63: Preset recent).\n"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(failure_of(c.read), "Preferences file error: " + c.size_detail + closing);
    if (c.key.empty()) continue;
    ASSERT_TRUE(set_data_in_registry_string(c.key, too_long));
    EXPECT_EQ(failure_of(c.read), "Preferences file error: " + c.data_detail + closing);
    // Dropping one character leaves 999, the longest text that still fits, so the same reader now
    // succeeds.
    ASSERT_TRUE(set_data_in_registry_string(c.key, too_long.substr(1)));
    EXPECT_EQ(failure_of(c.read), "");
  }
}

TEST_F(TypedSettings, ShippedDefaultsHoldEverySettingReadAtStartUp) {
  // No file has been stored in this test, so what the readers find from here on comes from this
  // call.
  CheckPrefs();
  for (char const* key : {"Latency", "SRNorm", "ProgramChangeBlocksAudio", "IRGainMin", "IRGainMax", "MasterGainMin",
                          "MasterGainMax", "WetLock", "AutoPairTS", "DialsMode", "HomePref", "ColourScheme",
                          "IRVisSelectionMode", "HideLowerPane", "HidePresets", "AAXEmptyInitialPreset"})
    EXPECT_EQ(failure_of([key] { EXPECT_NE(extract_data_from_registry_int(key), -1) << key; }), "") << key;
  EXPECT_EQ(failure_of([] { extract_data_from_registry_home_pref_dir(); }), "");
  EXPECT_EQ(failure_of([] { extract_data_from_registry_initial_presets(); }), "");
  for (int n = 0; n < 10; ++n) {
    EXPECT_EQ(failure_of([n] { extract_data_from_registry_home_browser_dir(n); }), "") << n;
    EXPECT_EQ(failure_of([n] { extract_data_from_registry_search_dir(n); }), "") << n;
    EXPECT_EQ(failure_of([n] { extract_data_from_registry_preset_recent_file(n); }), "") << n;
    EXPECT_EQ(failure_of([n] { extract_data_from_registry_string("UserFXB" + std::to_string(n)); }), "") << n;
  }
  int const latency = extract_data_from_registry_latency();
  // Zero is allowed apart from the range. The mask test passes only powers of two: 512 & 511 is 0,
  // but 768 & 767 is 512.
  EXPECT_TRUE(latency == 0 || (latency >= 128 && latency <= 8192 && (latency & (latency - 1)) == 0));
  EXPECT_LT(extract_data_from_registry_int("IRGainMin"), extract_data_from_registry_int("IRGainMax"));
  EXPECT_LT(extract_data_from_registry_int("MasterGainMin"), extract_data_from_registry_int("MasterGainMax"));
}

TEST_F(TypedSettings, FailedWriteIsReported) {
  std::filesystem::create_directory(settings_file_path());  // cannot be replaced by a file
  // Both the typed integer setter and the generic string setter must hand the failure back as
  // false.
  EXPECT_FALSE(set_latency_in_registry(512));
  EXPECT_FALSE(set_data_in_registry_string("HomePrefDir", "/x"));
}

}  // namespace
