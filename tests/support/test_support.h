// Helpers shared by the test binaries.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// Direct time-domain convolution in double precision: the independent reference for every convolver.
std::vector<double> direct_convolution(std::vector<float> const& x, std::vector<float> const& h);

// Largest deviation of `got` from `reference` delayed by `delay` samples, relative to the reference's peak;
// outside the reference the expected value is 0.
double relative_error(std::vector<float> const& got, std::vector<double> const& reference, int delay);

// Deterministic uniform noise in [-1, 1).
std::vector<float> noise(std::size_t n, uint32_t seed);

// Waits for another thread's doing: polls `done` (which may also drive the side it waits for) until it holds.
// The limit only ends a test whose event never comes; it is far beyond any wait on a loaded machine.
bool wait_until(std::function<bool()> const& done, std::chrono::milliseconds limit = std::chrono::seconds(120));

// Records every message box while installed and answers from a script (default 0 when it runs out).
class scripted_message_boxes {
 public:
  scripted_message_boxes();
  ~scripted_message_boxes();
  scripted_message_boxes(scripted_message_boxes const&) = delete;
  scripted_message_boxes& operator=(scripted_message_boxes const&) = delete;

  struct box {
    std::string text, caption;
    int type;
  };
  void answer_next(int answer);
  std::vector<box> boxes() const;
  // From now on a box keeps the thread that shows it, as a user who leaves it open would, until release() (or the
  // end of this object's life). held(): how many threads it keeps now.
  void hold();
  void release();
  int held() const;

 private:
  static int provide(void* self, char const* text, char const* caption, int type);
  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::vector<box> boxes_;
  std::vector<int> answers_;
  bool holding_ = false;
  int held_ = 0;
};

// A fresh folder under the system temporary folder, removed with its contents on destruction.
class temp_folder {
 public:
  temp_folder();
  ~temp_folder();
  temp_folder(temp_folder const&) = delete;
  temp_folder& operator=(temp_folder const&) = delete;
  std::string const& path() const { return path_; }

 private:
  std::string path_;
};

// Sets the process's file-creation mask while it lives, and restores the earlier one.
class scoped_umask {
 public:
  explicit scoped_umask(unsigned mask);
  ~scoped_umask();
  scoped_umask(scoped_umask const&) = delete;
  scoped_umask& operator=(scoped_umask const&) = delete;

 private:
  unsigned saved_;
};

// While it lives, the calling thread is held to files' permission bits as any user is: a privileged user (root in
// a container) sets aside its power to override them, so a read-only folder is read-only to it too. Given back on
// destruction.
class scoped_permission_checks {
 public:
  scoped_permission_checks();
  ~scoped_permission_checks();
  scoped_permission_checks(scoped_permission_checks const&) = delete;
  scoped_permission_checks& operator=(scoped_permission_checks const&) = delete;
  bool held() const { return held_; }  // false when the power could not be set aside

 private:
  uint32_t saved_ = 0;  // the thread's effective capabilities before
  bool changed_ = false;
  bool held_ = false;
};

// Gives the file or link at `path` (not what a link leads to) to a user other than the one running the test, as
// a link another user planted would be; false when the test may not (it needs root or CAP_CHOWN).
bool give_to_another_user(std::string const& path);

// Sets or unsets environment variables and restores their earlier values on destruction.
class scoped_environment {
 public:
  scoped_environment() = default;
  ~scoped_environment();
  scoped_environment(scoped_environment const&) = delete;
  scoped_environment& operator=(scoped_environment const&) = delete;
  void set(char const* name, std::string const& value);
  void unset(char const* name);

 private:
  void remember(char const* name);
  std::vector<std::pair<std::string, std::string>> saved_;  // variable, old value ("\0" when it was unset)
};

// While it lives, the settings store uses a fresh temporary Preferences folder (HALVANE_PREFERENCES_DIR) and the
// build's plug-in bundle (HALVANE_BUNDLE_DIR) for its shipped defaults; both variables are restored afterwards.
class temp_preferences {
 public:
  temp_preferences();
  ~temp_preferences();
  temp_preferences(temp_preferences const&) = delete;
  temp_preferences& operator=(temp_preferences const&) = delete;
  std::string const& folder() const { return folder_.path(); }
  // Makes the settings file a store of no values (a "Registry" root alone), where a test needs a setting missing:
  // without a file the program runs on the shipped defaults.
  void empty_store() const;

 private:
  temp_folder folder_;
  scoped_environment environment_;
};

// A stand-in desktop dialog tool (a shell script named zenity or kdialog) alone on PATH, with a display set: it
// records the arguments of every run and answers with a scripted exit status and output. While held, a run waits
// until released, as a box waits for the user. PATH and DISPLAY are restored on destruction.
class fake_dialog_tool {
 public:
  explicit fake_dialog_tool(char const* name = "zenity");
  ~fake_dialog_tool();
  fake_dialog_tool(fake_dialog_tool const&) = delete;
  fake_dialog_tool& operator=(fake_dialog_tool const&) = delete;

  void answer(int exit_status, std::string const& printed = "");
  void hold();
  void release();
  // Runs from now on ignore SIGTERM (a box that will not close when told to).
  void ignore_terminate();
  // Each run's process: its id, its blocked and ignored signal masks (hexadecimal, as /proc shows them) and what
  // it and the process that started it held open (each descriptor's link target, as /proc shows it).
  struct process {
    int pid = 0;
    std::string blocked, ignored;
    std::vector<std::string> descriptors;
  };
  std::vector<process> processes() const;
  // The arguments of every run started so far (without the program), in order.
  std::vector<std::vector<std::string>> runs() const;
  // Waits (with a generous limit) until `count` runs have started; false when they never did.
  bool wait_for_runs(std::size_t count) const;

 private:
  temp_folder folder_;
  scoped_environment environment_;
};

}  // namespace testing_support
