#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <tinyxml.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/file_paths.h"
#include "tests/support/access_counts.h"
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

std::string octal(unsigned bits) {
  char text[16];
  std::snprintf(text, sizeof text, "0%03o", bits);
  return text;
}

class SettingsStore : public ::testing::Test {
 protected:
  void SetUp() override { CreateDirectory(settings_folder_path()); }
  testing_support::temp_preferences prefs;
};

// Without a settings file (its defaults could not be installed) the program runs on the shipped defaults, and the
// first value saved starts the file from them: a file of that value alone would lack what the engine needs, and no
// later start would install the defaults over it. New values follow in the order first written.
TEST_F(SettingsStore, FileLayoutAndElementNames) {
  ASSERT_EQ(set_value(HKEY_CURRENT_USER, "Latency", "1024"), ERROR_SUCCESS);
  ASSERT_EQ(set_value(HKEY_CURRENT_USER, "C", "x", "A\\B"), ERROR_SUCCESS);
  ASSERT_EQ(set_value(HKEY_CURRENT_USER, "Latency", "2048"), ERROR_SUCCESS);

  std::string const text = read_text(settings_file_path());
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" ?>", 0), 0u) << text;
  TiXmlDocument doc, shipped;
  ASSERT_TRUE(doc.Parse(text.c_str()));
  ASSERT_TRUE(shipped.Parse(read_text(shipped_settings_file_path()).c_str()));
  TiXmlElement const* root = doc.FirstChildElement();
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->Value(), "Registry");
  auto const text_of = [](TiXmlElement const* e) { return std::string(e->GetText() ? e->GetText() : ""); };
  TiXmlElement const* child = root->FirstChildElement();
  for (TiXmlElement const* d = shipped.FirstChildElement()->FirstChildElement(); d; d = d->NextSiblingElement()) {
    ASSERT_NE(child, nullptr) << d->Value();
    EXPECT_STREQ(child->Value(), d->Value());
    EXPECT_EQ(text_of(child), text_of(d)) << d->Value();
    child = child->NextSiblingElement();
  }
  ASSERT_NE(child, nullptr);
  EXPECT_STREQ(child->Value(), "HKEY_CURRENT_USER:SOFTWARE:Quellwave:Halvane:Latency");
  EXPECT_EQ(text_of(child), "2048");
  TiXmlElement const* second = child->NextSiblingElement();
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

TEST_F(SettingsStore, DamagedFileIsNeverWrittenOver) {
  std::string const latency = "HKEY_CURRENT_USER:SOFTWARE:Quellwave:Halvane:Latency";
  std::string const damaged = "<Registry><" + latency + ">512</" + latency + "><unclosed>";
  write_text(settings_file_path(), damaged);
  EXPECT_EQ(query(HKEY_CURRENT_USER, "Latency"), "<missing>");
  EXPECT_EQ(query(HKEY_LOCAL_MACHINE, "Latency"), "1024") << "the program runs on the shipped defaults";
  EXPECT_EQ(set_value(HKEY_CURRENT_USER, "SRNorm", "1"), ERROR_WRITE_FAULT);
  EXPECT_EQ(read_text(settings_file_path()), damaged);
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

// What is wrong with a file that is to serve as a settings file, as the render program says of its defaults.
TEST(SettingsFileFault, SaysWhatKeepsAFileFromServing) {
  testing_support::temp_folder folder;
  std::string const at = folder.path() + "/";
  write_text(at + "good.xml", "<?xml version=\"1.0\" ?>\n<Registry>\n<A>1</A>\n</Registry>\n");
  write_text(at + "empty.xml", "");
  write_text(at + "cut.xml", "<?xml version=\"1.0\" ?>\n<Registry>\n<A>1</A>\n");
  write_text(at + "bare.xml", "<?xml version=\"1.0\" ?>\n");
  ASSERT_EQ(mkfifo((at + "fifo.xml").c_str(), 0600), 0);
  struct row {
    char const* name;
    std::string fault;  // the start of it
  } const rows[] = {
      {"good.xml", ""},
      {"empty.xml", ""},  // an empty store
      {"missing.xml", "No such file or directory"},
      {"fifo.xml", "not a regular file"},
      {"cut.xml", "not a settings file (line 4, column 1: "},  // where the parser gave up
      {"bare.xml", "not a settings file (no root element)"},
  };
  for (row const& r : rows) {
    std::string const fault = settings_file_fault(at + r.name);
    EXPECT_EQ(fault.substr(0, r.fault.size()), r.fault) << r.name << ": " << fault;
    EXPECT_EQ(fault.empty(), r.fault.empty()) << r.name;
  }
}

// A settings file kept elsewhere behind a link (managed dotfiles) stays a link through every write, the shipped
// defaults' installation and the moving aside of a damaged file: the file it leads to gets the changes.
TEST_F(SettingsStore, LinkedSettingsFileStaysALink) {
  testing_support::temp_folder managed;
  std::string const file = settings_file_path(), kept = managed.path() + "/halvane.xml";
  auto link_intact = [&] {
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_TRUE(std::filesystem::equivalent(file, kept));
  };
  write_text(kept, "");  // an empty file gets the defaults, as one in its place would
  std::filesystem::remove(file);
  std::filesystem::create_symlink(kept, file);
  CheckPrefs();
  link_intact();
  EXPECT_EQ(query(HKEY_LOCAL_MACHINE, "Latency"), "1024");

  EXPECT_EQ(set_value(HKEY_CURRENT_USER, "Latency", "256"), ERROR_SUCCESS);
  link_intact();
  EXPECT_NE(read_text(kept).find("Halvane:Latency>256<"), std::string::npos);
  EXPECT_EQ(query(HKEY_CURRENT_USER, "Latency"), "256");

  write_text(kept, "<Registry><unclosed>");
  testing_support::scripted_message_boxes boxes;
  CheckPrefs();
  link_intact();
  std::vector<std::string> aside;
  for (auto const& e : std::filesystem::directory_iterator(managed.path()))
    if (e.path().filename().string().rfind("Halvane.damaged-", 0) == 0) aside.push_back(e.path().string());
  ASSERT_EQ(aside.size(), 1u) << "moved aside beside the file itself";
  EXPECT_EQ(read_text(aside[0]), "<Registry><unclosed>");
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.boxes()[0].text.find(aside[0]), std::string::npos) << boxes.boxes()[0].text;
  EXPECT_EQ(query(HKEY_LOCAL_MACHINE, "Latency"), "1024") << "the defaults behind the link";
}

// Lets a reader that got stuck opening the FIFO go after a generous while, so a regression fails the test
// instead of hanging it.
class fifo_watchdog {
 public:
  explicit fifo_watchdog(std::string path)
      : path_(std::move(path)), thread_([this] {
          std::unique_lock<std::mutex> hold(mutex_);
          if (done_cv_.wait_for(hold, std::chrono::seconds(30), [this] { return done_; })) return;
          while (!done_) {
            int const fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
              fired_ = true;
              close(fd);
            }
            done_cv_.wait_for(hold, std::chrono::milliseconds(10));
          }
        }) {}
  ~fifo_watchdog() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    thread_.join();
  }
  bool fired() {
    std::lock_guard<std::mutex> hold(mutex_);
    return fired_;
  }

 private:
  std::string path_;
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false, fired_ = false;
  std::thread thread_;
};

// A settings file that cannot be read is never destroyed: one that cannot be opened stays where it is and the
// program runs on the shipped defaults; a damaged one is moved aside under a name that says so, and the user is
// told either way. Root opens files of any mode, so the unopenable cases are things root cannot open either.
TEST_F(SettingsStore, CheckPrefsNeverDestroysAFileItCannotRead) {
  std::string const file = settings_file_path();
  std::string const user_scheme = "<?xml version=\"1.0\" ?>\n<Registry>\n<HKEY_CURRENT_USER:SOFTWARE:Quellwave:"
                                  "Halvane:ColourScheme>4</HKEY_CURRENT_USER:SOFTWARE:Quellwave:Halvane:ColourScheme>";
  enum outcome { kept, moved_aside, replaced };
  struct row {
    char const* what;
    std::function<void()> make;
    outcome expected;
    char const* said;  // a part of the message, or "" for none
  } const rows[] = {
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, kept, "cannot be opened (not a regular file)"},
      {"a folder", [&] { std::filesystem::create_directory(file); }, kept, "cannot be opened (it is a folder)"},
      {"a link to itself", [&] { std::filesystem::create_symlink(file, file); }, kept, "cannot be opened ("},
      {"no read permission", [&] { write_text(file, user_scheme + "</Registry>\n"); chmod(file.c_str(), 0); }, kept,
       "cannot be opened ("},
      {"cut short", [&] { write_text(file, user_scheme); }, moved_aside, "moved aside to:\n"},
      {"no root element", [&] { write_text(file, "<?xml version=\"1.0\" ?>\n"); }, moved_aside, "moved aside to:\n"},
      {"an empty file", [&] { write_text(file, ""); }, replaced, ""},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.what);
    if (std::string(r.what) == "no read permission" && geteuid() == 0) continue;  // root reads it all the same
    std::filesystem::remove_all(settings_folder_path());
    CreateDirectory(settings_folder_path());
    r.make();
    struct stat before;
    ASSERT_EQ(lstat(file.c_str(), &before), 0);
    std::string const bytes = r.expected == moved_aside ? read_text(file) : "";
    testing_support::scripted_message_boxes boxes;
    {
      fifo_watchdog watchdog(file);
      CheckPrefs();
      CheckPrefs();  // said once, not at every instance
      EXPECT_EQ(query(HKEY_LOCAL_MACHINE, "Latency"), "1024") << "the program runs on the defaults";
      EXPECT_EQ(set_value(HKEY_CURRENT_USER, "Latency", "512") == ERROR_SUCCESS, r.expected != kept);
      EXPECT_FALSE(watchdog.fired()) << "blocked on the FIFO";
    }
    auto const said = boxes.boxes();
    ASSERT_EQ(said.size(), std::string(r.said).empty() ? 0u : 1u);
    std::vector<std::string> aside;
    for (auto const& e : std::filesystem::directory_iterator(settings_folder_path()))
      if (e.path().filename().string().rfind("Halvane.damaged-", 0) == 0) aside.push_back(e.path().string());
    struct stat after;
    ASSERT_EQ(lstat(file.c_str(), &after), 0);
    if (r.expected == kept) {
      EXPECT_EQ(after.st_ino, before.st_ino) << "left in place";
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_TRUE(aside.empty());
    } else {
      EXPECT_TRUE(S_ISREG(after.st_mode));
      EXPECT_EQ(query(HKEY_CURRENT_USER, "Latency"), "512");
      EXPECT_NE(read_text(file).find("HKEY_LOCAL_MACHINE:SOFTWARE:Quellwave:Halvane:Latency>1024<"), std::string::npos);
    }
    if (r.expected == moved_aside) {
      ASSERT_EQ(aside.size(), 1u);
      EXPECT_EQ(read_text(aside[0]), bytes) << "the user's file, byte for byte";
      EXPECT_NE(said[0].text.find(r.said + aside[0]), std::string::npos) << said[0].text;
    } else if (!said.empty()) {
      EXPECT_NE(said[0].text.find(r.said), std::string::npos) << said[0].text;
      EXPECT_NE(said[0].text.find(file), std::string::npos) << said[0].text;
    }
    if (r.expected == replaced) {
      EXPECT_TRUE(aside.empty());
    }
    chmod(file.c_str(), 0600);
  }
}

// The defaults' data is installed, not their permissions: the new file gets what the umask leaves, as other
// programs' files do. A write keeps the settings file's own permissions exactly.
TEST_F(SettingsStore, NewFilesFollowTheUmaskAndWritesKeepTheMode) {
  testing_support::temp_folder bundle;
  std::filesystem::create_directories(bundle.path() + "/Contents/Resources");
  std::string const defaults = bundle.path() + "/Contents/Resources/Halvane.xml";
  write_text(defaults, read_text(shipped_settings_file_path()));
  chmod(defaults.c_str(), 0444);
  testing_support::scoped_environment environment;
  environment.set("HALVANE_BUNDLE_DIR", bundle.path());
  auto mode = [] {
    struct stat st{};
    EXPECT_EQ(stat(settings_file_path().c_str(), &st), 0);
    return st.st_mode & 07777;
  };
  struct {
    unsigned mask, installed;
  } const masks[] = {{077, 0600}, {022, 0644}, {002, 0664}};
  for (auto const& m : masks) {
    SCOPED_TRACE(octal(m.mask));
    std::filesystem::remove(settings_file_path());
    testing_support::scoped_umask mask(m.mask);
    CheckPrefs();
    EXPECT_EQ(mode(), m.installed);
    EXPECT_EQ(read_text(settings_file_path()), read_text(defaults));
  }
  for (unsigned kept : {0640u, 0444u, 0604u}) {
    SCOPED_TRACE(octal(kept));
    chmod(settings_file_path().c_str(), kept);
    testing_support::scoped_umask mask(077);
    EXPECT_EQ(set_value(HKEY_CURRENT_USER, "Latency", std::to_string(kept).c_str()), ERROR_SUCCESS);
    EXPECT_EQ(query(HKEY_CURRENT_USER, "Latency"), std::to_string(kept));
    EXPECT_EQ(mode(), kept);
  }
}

// A settings file that is a link another user may have planted in a shared folder is neither read nor written
// through: the user is told it cannot be opened, as for a FIFO, and the file it leads to is left alone.
TEST_F(SettingsStore, LinkAnotherUserMayHavePlantedIsNotFollowed) {
  testing_support::temp_folder elsewhere;
  std::string const file = settings_file_path(), victim = elsewhere.path() + "/notes.xml";
  std::string const theirs = "<?xml version=\"1.0\" ?>\n<Registry><HKEY_CURRENT_USER:SOFTWARE:Quellwave:Halvane:"
                             "ColourScheme>4</HKEY_CURRENT_USER:SOFTWARE:Quellwave:Halvane:ColourScheme></Registry>\n";
  write_text(victim, theirs);
  std::filesystem::create_symlink(victim, file);
  if (!testing_support::give_to_another_user(file)) GTEST_SKIP() << "cannot give a link to another user here";
  ASSERT_EQ(chmod(settings_folder_path().c_str(), 01777), 0);
  testing_support::scripted_message_boxes boxes;
  CheckPrefs();
  CheckPrefs();  // said once
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.boxes()[0].text.find("cannot be opened (the link " + file +
                                       " belongs to another user, in a folder anyone can write to):\n" + file),
            std::string::npos)
      << boxes.boxes()[0].text;
  EXPECT_EQ(query(HKEY_LOCAL_MACHINE, "Latency"), "1024") << "the program runs on the defaults";
  EXPECT_EQ(query(HKEY_CURRENT_USER, "ColourScheme"), "<missing>") << "the file behind the link is not read";
  EXPECT_EQ(set_value(HKEY_CURRENT_USER, "Latency", "512"), ERROR_WRITE_FAULT);
  EXPECT_TRUE(std::filesystem::is_symlink(file));
  EXPECT_EQ(read_text(victim), theirs);
}

// Holds every file the process writes to at most `bytes`, which binds root too: a write beyond fails (EFBIG, the
// signal it would raise ignored meanwhile) as on a full disk.
class file_size_limit {
 public:
  explicit file_size_limit(rlim_t bytes) : handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~file_size_limit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, handler_);
  }
  file_size_limit(file_size_limit const&) = delete;
  file_size_limit& operator=(file_size_limit const&) = delete;

 private:
  rlimit saved_{};
  void (*handler_)(int);
};

// When the shipped defaults cannot be installed (here no file may grow past 64 bytes), the user is told so instead
// of being promised a fresh start, and the next start installs them: in place of a missing file, and behind a
// link whose file was moved aside, which stays a link.
TEST_F(SettingsStore, FailedInstallIsSaidAndALaterStartMendsIt) {
  testing_support::temp_folder managed;
  std::string const file = settings_file_path(), linked = managed.path() + "/halvane.xml";
  std::string const shipped_text = read_text(shipped_settings_file_path());
  ASSERT_FALSE(shipped_text.empty());
  struct row {
    char const* what;
    bool damaged, behind_link;
  } const rows[] = {
      {"no file yet", false, false},
      {"a damaged file", true, false},
      {"a damaged file behind a link", true, true},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.what);
    std::filesystem::remove_all(settings_folder_path());
    std::filesystem::remove_all(linked);
    CreateDirectory(settings_folder_path());
    std::string const kept = r.behind_link ? linked : file;
    if (r.damaged) write_text(kept, "<Registry><unclosed>");
    if (r.behind_link) std::filesystem::create_symlink(kept, file);
    {
      testing_support::scripted_message_boxes boxes;
      {
        file_size_limit full_disk(64);
        CheckPrefs();
        CheckPrefs();  // said once
        EXPECT_EQ(query(HKEY_LOCAL_MACHINE, "Latency"), "1024") << "meanwhile the program runs on the defaults";
      }
      auto const said = boxes.boxes();
      ASSERT_EQ(said.size(), 1u);
      std::string const& text = said[0].text;
      EXPECT_NE(text.find("The default preferences could not be installed (" + std::string(std::strerror(EFBIG)) +
                          "):\n" + kept + "\n\nHalvane tries again the next time it starts."),
                std::string::npos)
          << text;
      EXPECT_EQ(text.find("starts again from its default preferences"), std::string::npos) << text;
      EXPECT_EQ(text.find("moved aside to:\n") != std::string::npos, r.damaged) << text;
      EXPECT_FALSE(std::filesystem::exists(kept));
      EXPECT_EQ(std::filesystem::is_symlink(file), r.behind_link);
    }
    testing_support::scripted_message_boxes boxes;
    CheckPrefs();
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
    EXPECT_EQ(std::filesystem::is_symlink(file), r.behind_link);
    EXPECT_EQ(read_text(kept), shipped_text);
    EXPECT_EQ(set_value(HKEY_CURRENT_USER, "Latency", "512"), ERROR_SUCCESS);
    EXPECT_EQ(query(HKEY_CURRENT_USER, "Latency"), "512");
    EXPECT_EQ(query(HKEY_LOCAL_MACHINE, "Latency"), "1024");
  }
}

// Reads of a file left unchanged for a while parse it once, however many values they read and from however many
// threads; the file changed in place, at the same size, is what the next read answers from.
TEST_F(SettingsStore, AnUnchangedFileIsParsedOnceForAllReads) {
  ASSERT_EQ(set_value(HKEY_CURRENT_USER, "Latency", "512"), ERROR_SUCCESS);
  std::string const file = settings_file_path();
  testing_support::wait_until_unchanged_for_a_while(file);
  testing_support::access_counts accesses({file});
  ASSERT_TRUE(accesses.watching());
  EXPECT_EQ(query(HKEY_CURRENT_USER, "Latency"), "512");
  std::vector<std::thread> readers;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([&] {
      for (int i = 0; i < 50; ++i) wrong += query(HKEY_CURRENT_USER, "Latency") != "512";
    });
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(wrong, 0);
  bool complete = false;
  auto const read = accesses.take(complete)[0];
  ASSERT_TRUE(complete);
  EXPECT_GE(read.opened, 200) << "each query looks at the file";
  EXPECT_EQ(read.read, 1) << "and one of them read it";

  std::string text = read_text(file);
  std::size_t const at = text.find(":Latency>512<");
  ASSERT_NE(at, std::string::npos) << text;
  write_text(file, text.replace(at, 13, ":Latency>256<"));
  EXPECT_EQ(query(HKEY_CURRENT_USER, "Latency"), "256");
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
