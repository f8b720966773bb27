#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/file_paths.h"
#include "tests/support/test_support.h"

namespace {

char const subkey[] = "SOFTWARE\\Quellwave\\Halvane";

std::string read_text(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_text(std::string const& path, std::string const& text) { std::ofstream(path, std::ios::binary) << text; }

int set_value(char const* root, char const* name, char const* value, char const* key = subkey) {
  HKEY k = nullptr;
  EXPECT_EQ(RegCreateKeyEx(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
  int const result = RegSetValueEx(k, name, nullptr, REG_SZ, value, static_cast<int>(std::strlen(value) + 1));
  RegCloseKey(k);
  return result;
}

// The value as a reader sees it, or "<missing>".
std::string query(char const* root, char const* name) {
  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKeyEx(root, subkey, 0, KEY_READ, &k), ERROR_SUCCESS);
  int size = 0;
  std::string result = "<missing>";
  if (RegQueryValueEx(k, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
    std::vector<char> buffer(size);
    EXPECT_EQ(RegQueryValueEx(k, name, nullptr, nullptr, buffer.data(), &size), ERROR_SUCCESS);
    result = buffer.data();
  }
  RegCloseKey(k);
  return result;
}

class SettingsStore : public ::testing::Test {
 protected:
  void SetUp() override { CreateDirectory(settings_folder_path()); }
  testing_support::temp_preferences prefs;
};

TEST_F(SettingsStore, FileLayoutAndElementNames) {
  ASSERT_EQ(set_value(HKEY_CURRENT_USER, "Latency", "1024"), ERROR_SUCCESS);
  ASSERT_EQ(set_value(HKEY_CURRENT_USER, "C", "x", "A\\B"), ERROR_SUCCESS);
  ASSERT_EQ(set_value(HKEY_CURRENT_USER, "Latency", "2048"), ERROR_SUCCESS);

  std::string const text = read_text(settings_file_path());
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" ?>", 0), 0u) << text;
  TiXmlDocument doc;
  ASSERT_TRUE(doc.Parse(text.c_str()));
  TiXmlElement const* root = doc.FirstChildElement();
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->Value(), "Registry");
  TiXmlElement const* first = root->FirstChildElement();
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->Value(), "HKEY_CURRENT_USER:SOFTWARE:Quellwave:Halvane:Latency");
  EXPECT_STREQ(first->GetText(), "2048");
  TiXmlElement const* second = first->NextSiblingElement();
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->Value(), "HKEY_CURRENT_USER:A:B:C");
  EXPECT_EQ(second->NextSiblingElement(), nullptr);
}

TEST_F(SettingsStore, QueriesReportSizesAndNeverOverrunTheBuffer) {
  std::string const prefix = "HKEY_CURRENT_USER:SOFTWARE:Quellwave:Halvane:";
  write_text(settings_file_path(), "<?xml version=\"1.0\" ?>\n<Anything>\n<" + prefix + "Empty />\n<" + prefix +
                                       "Twice>first</" + prefix + "Twice>\n<" + prefix + "Twice>second</" + prefix +
                                       "Twice>\n</Anything>\n");
  EXPECT_EQ(query(HKEY_CURRENT_USER, "Twice"), "first");
  EXPECT_EQ(query(HKEY_CURRENT_USER, "Empty"), "");
  EXPECT_EQ(query(HKEY_CURRENT_USER, "Missing"), "<missing>");
  EXPECT_EQ(query(HKEY_LOCAL_MACHINE, "Twice"), "<missing>");

  HKEY k = nullptr;
  RegOpenKeyEx(HKEY_CURRENT_USER, subkey, 0, KEY_READ, &k);
  int size = -7, type = 99;
  EXPECT_EQ(RegQueryValueEx(k, "Empty", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 1);
  EXPECT_EQ(type, 99);
  char buffer[8];
  std::memset(buffer, '#', sizeof(buffer));
  size = 3;  // "first" needs 6: nothing may be written
  EXPECT_EQ(RegQueryValueEx(k, "Twice", nullptr, nullptr, buffer, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 6);
  EXPECT_EQ(std::string(buffer, sizeof(buffer)), std::string(8, '#'));
  size = -1;
  EXPECT_EQ(RegQueryValueEx(k, "Missing", nullptr, nullptr, buffer, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(size, -1);
  RegCloseKey(k);

  // Writing a duplicated name changes the first one; the root keeps its name.
  set_value(HKEY_CURRENT_USER, "Twice", "changed");
  EXPECT_EQ(query(HKEY_CURRENT_USER, "Twice"), "changed");
  std::string const text = read_text(settings_file_path());
  EXPECT_NE(text.find("second"), std::string::npos);
  EXPECT_NE(text.find("<Anything>"), std::string::npos);
}

TEST_F(SettingsStore, UnparsableFileIsAnEmptyStore) {
  std::string const latency = "HKEY_CURRENT_USER:SOFTWARE:Quellwave:Halvane:Latency";
  write_text(settings_file_path(), "<Registry><" + latency + ">512</" + latency + "><unclosed>");
  EXPECT_EQ(query(HKEY_CURRENT_USER, "Latency"), "<missing>");
  ASSERT_EQ(set_value(HKEY_CURRENT_USER, "SRNorm", "1"), ERROR_SUCCESS);
  EXPECT_EQ(query(HKEY_CURRENT_USER, "SRNorm"), "1");
  EXPECT_EQ(query(HKEY_CURRENT_USER, "Latency"), "<missing>");
  EXPECT_EQ(read_text(settings_file_path()).find("unclosed"), std::string::npos);
}

TEST_F(SettingsStore, ValuesReadBackExactlyAsWritten) {
  // Folder names may hold runs of blanks or end in one; the XML parser would fold or trim them in plain text.
  for (char const* value : {"/irs/Hall  2/", " lead", "trail ", "  ", "a\tb\nc", "x&y<z>\"'", "/home/ann/R\xc3\xa4ume"}) {
    ASSERT_EQ(set_value(HKEY_CURRENT_USER, "V", value), ERROR_SUCCESS) << value;
    EXPECT_EQ(query(HKEY_CURRENT_USER, "V"), value);
  }
  set_value(HKEY_CURRENT_USER, "Latency", "1024");
  EXPECT_NE(read_text(settings_file_path()).find(":Latency>1024</"), std::string::npos) << "plain values stay plain";
}

TEST_F(SettingsStore, DeeplyNestedFileIsAnEmptyStoreNotACrash) {
  std::string text = "<Registry><HKEY_CURRENT_USER:SOFTWARE:Quellwave:Halvane:Latency>512"
                     "</HKEY_CURRENT_USER:SOFTWARE:Quellwave:Halvane:Latency>";
  for (int i = 0; i < 200000; ++i) text += "<a>";
  write_text(settings_file_path(), text);
  EXPECT_EQ(query(HKEY_CURRENT_USER, "Latency"), "<missing>");
  CheckPrefs();
  EXPECT_EQ(query(HKEY_LOCAL_MACHINE, "Latency"), "1024");
}

TEST_F(SettingsStore, FailedWritesAreReported) {
  EXPECT_EQ(set_value(HKEY_CURRENT_USER, "Long", std::string(1024, 'x').c_str()), ERROR_WRITE_FAULT);
  EXPECT_EQ(set_value(HKEY_CURRENT_USER, "Long", std::string(1023, 'x').c_str()), ERROR_SUCCESS);
  EXPECT_EQ(query(HKEY_CURRENT_USER, "Long").size(), 1023u);

  // A name that would not parse back as an element is refused rather than saved as a file nobody can read.
  for (char const* name : {"My Key", "a/b", "x&y", "q\"r", "a<b"}) {
    EXPECT_EQ(set_value(HKEY_CURRENT_USER, name, "1"), ERROR_WRITE_FAULT) << name;
    EXPECT_EQ(query(HKEY_CURRENT_USER, "Long").size(), 1023u) << name;
  }
  EXPECT_EQ(set_value(HKEY_CURRENT_USER, "Browser.Dir-3_x", "ok"), ERROR_SUCCESS);
  EXPECT_EQ(query(HKEY_CURRENT_USER, "Browser.Dir-3_x"), "ok");

  // A settings "file" that is a folder cannot be replaced (this holds even for a privileged user).
  std::filesystem::remove(settings_file_path());
  std::filesystem::create_directory(settings_file_path());
  EXPECT_EQ(set_value(HKEY_CURRENT_USER, "Latency", "512"), ERROR_WRITE_FAULT);
  EXPECT_EQ(query(HKEY_CURRENT_USER, "Latency"), "<missing>");
}

TEST_F(SettingsStore, CheckPrefsInstallsTheShippedDefaults) {
  std::filesystem::remove_all(GetPreferencePathRaw() + "Quellwave");
  CheckPrefs();
  std::string const shipped = read_text(GetCurrentBundlePathName() + "Resources/Halvane.xml");
  ASSERT_FALSE(shipped.empty());
  EXPECT_EQ(read_text(settings_file_path()), shipped);
  EXPECT_EQ(query(HKEY_LOCAL_MACHINE, "Latency"), "1024");

  // A parsable file is left alone, an unparsable one replaced.
  set_value(HKEY_CURRENT_USER, "Latency", "256");
  std::string const mine = read_text(settings_file_path());
  CheckPrefs();
  EXPECT_EQ(read_text(settings_file_path()), mine);
  write_text(settings_file_path(), "<Registry><unclosed>");
  CheckPrefs();
  EXPECT_EQ(read_text(settings_file_path()), shipped);
}

TEST_F(SettingsStore, CheckPrefsCopiesDataNotPermissions) {
  testing_support::temp_folder bundle;
  std::filesystem::create_directories(bundle.path() + "/Contents/Resources");
  std::string const defaults = bundle.path() + "/Contents/Resources/Halvane.xml";
  write_text(defaults, "<?xml version=\"1.0\" ?>\n<Registry>\n<X>1</X>\n</Registry>\n");
  chmod(defaults.c_str(), 0444);
  testing_support::scoped_environment environment;
  environment.set("HALVANE_BUNDLE_DIR", bundle.path());
  CheckPrefs();
  struct stat st;
  ASSERT_EQ(stat(settings_file_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(read_text(settings_file_path()), read_text(defaults));
}

TEST_F(SettingsStore, TwoProcessesWritingAtOnceLoseNothing) {
  set_value(HKEY_CURRENT_USER, "Sentinel", "here");
  constexpr int writers = 2, values = 25;
  std::vector<pid_t> children;
  for (int w = 0; w < writers; ++w) {
    pid_t const pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = true;
      for (int v = 0; v < values; ++v) {
        std::string const name = "W" + std::to_string(w) + "_" + std::to_string(v);
        ok = set_value(HKEY_CURRENT_USER, name.c_str(), std::to_string(v).c_str()) == ERROR_SUCCESS && ok;
      }
      _exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  // Meanwhile this process keeps reading: it must never meet a half-written, empty-looking file.
  int seen_missing = 0;
  for (int i = 0; i < 200; ++i) seen_missing += query(HKEY_CURRENT_USER, "Sentinel") != "here";
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(seen_missing, 0);
  for (int w = 0; w < writers; ++w)
    for (int v = 0; v < values; ++v) {
      std::string key = "W";  // appended, not "W" + ...: GCC 12 warns falsely on that at -O3
      key += std::to_string(w);
      key += "_";
      key += std::to_string(v);
      EXPECT_EQ(query(HKEY_CURRENT_USER, key.c_str()), std::to_string(v));
    }
}

TEST(SettingsPaths, HfsConversions) {
  EXPECT_EQ(ToUnix_additional_slashes("Macintosh HD:Users:ann:Library:Preferences"),
            "/Volumes/Macintosh HD/Users/ann/Library/Preferences/");
  EXPECT_EQ(ToUnixVolumes_additional_slashes("Disk:a"), "/Volumes/Disk/a/");
  EXPECT_EQ(ToUnixUsers_additional_slashes("ann:Music"), "/Users/ann/Music/");
  EXPECT_EQ(ToUnixUsers_additional_slashes(""), "/Users//");
}

TEST(SettingsPaths, CreateDirectoryMakesTheWholeChain) {
  testing_support::temp_folder root;
  for (std::string tail : {"/a/b/c/", "/x/y/z"}) {
    CreateDirectory(root.path() + tail);
    std::string const top = root.path() + tail.substr(0, 2);
    EXPECT_TRUE(check_dir_path(top.c_str())) << tail;
    EXPECT_TRUE(check_dir_path((root.path() + tail).c_str())) << tail;
  }
  EXPECT_EQ(CreateDirectory(""), 0);
  EXPECT_EQ(CreateDirectory("/"), 0);
}

TEST(SettingsPaths, PreferenceAndLibraryFolders) {
  char const* const names[] = {"HALVANE_PREFERENCES_DIR", "XDG_CONFIG_HOME", "HALVANE_LIBRARY_DIR", "XDG_DATA_HOME",
                               "HOME"};
  struct case_ {
    char const* values[5];
    std::string prefs, library;
  } const cases[] = {
      {{"/p", "/x", "/l", "/d", "/h"}, "/p/", "/l/"},
      {{nullptr, "/x/", nullptr, "/d", "/h"}, "/x/", "/d/"},
      {{nullptr, "relative", nullptr, "", "/h"}, "/h/.config/", "/h/.local/share/"},
      {{nullptr, nullptr, nullptr, nullptr, "/home/ann/"}, "/home/ann/.config/", "/home/ann/.local/share/"},
  };
  for (auto const& c : cases) {
    testing_support::scoped_environment environment;
    for (int i = 0; i < 5; ++i) c.values[i] ? environment.set(names[i], c.values[i]) : environment.unset(names[i]);
    EXPECT_EQ(GetPreferencePathRaw(), c.prefs);
    EXPECT_EQ(GetLibraryPathRaw(), c.library);
  }
}

TEST(SettingsPaths, BundleIsTwoLevelsAboveTheBinary) {
  testing_support::scoped_environment environment;
  environment.unset("HALVANE_BUNDLE_DIR");
  std::filesystem::path const binary = std::filesystem::canonical("/proc/self/exe");
  EXPECT_EQ(GetCurrentBundlePathName(), binary.parent_path().parent_path().string() + "/");
  environment.set("HALVANE_BUNDLE_DIR", "/opt/Halvane.bundle");
  EXPECT_EQ(GetCurrentBundlePathName(), "/opt/Halvane.bundle/Contents/");
}

}  // namespace
