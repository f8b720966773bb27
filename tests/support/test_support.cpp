/*
 * Gives tests reference signals to compare with and surroundings they control. The signal helpers
 * compute a convolution the direct way and measure how far another result strays from it. The
 * scoped classes change something outside themselves, such as a provider, a mask, a capability or
 * a variable, and put it back in their destructors, so objects that touch the same thing must be
 * nested. The fake dialog tool and its shell script talk through files in a temporary folder: the
 * test leaves orders there, and the script appends records that are parsed back.
 */
#include "tests/support/test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <linux/capability.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "platform/message_box.h"
#include "platform/settings_store.h"

namespace testing_support {

// Each input sample adds a scaled copy of h at its own position, so lengths 3 and 2 give 4
// results. Zero samples are skipped, which makes sparse inputs such as impulses cheap.
std::vector<double> direct_convolution(std::vector<float> const& x, std::vector<float> const& h) {
  if (x.empty() || h.empty()) return {};
  std::vector<double> y(x.size() + h.size() - 1, 0.0);
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (x[i] == 0.0f) continue;
    for (std::size_t k = 0; k < h.size(); ++k) y[i + k] += static_cast<double>(x[i]) * h[k];
  }
  return y;
}

// Largest deviation of `got` from `reference` delayed by `delay`, relative to the reference peak.
double relative_error(std::vector<float> const& got, std::vector<double> const& reference, int delay) {
  // The tiny starting peak keeps the division below defined when the reference is empty or silent.
  double peak = 1e-30, worst = 0.0;
  for (double r : reference) peak = std::max(peak, std::fabs(r));
  for (std::size_t t = 0; t < got.size(); ++t) {
    // Signed, since the index falls below zero during the delay: with a delay of 2, t = 0 gives -2
    // and expects silence, while t = 5 is compared with reference[3].
    long long i = static_cast<long long>(t) - delay;
    double want = (i >= 0 && i < static_cast<long long>(reference.size())) ? reference[i] : 0.0;
    worst = std::max(worst, std::fabs(got[t] - want));
  }
  return worst / peak;
}

bool wait_until(std::function<bool()> const& done, std::chrono::milliseconds limit) {
  auto const deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the clock, so one that already holds succeeds even with a limit
  // of zero.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::vector<float> noise(std::size_t n, uint32_t seed) {
  std::vector<float> v(n);
  // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same sequence on every run. Read as
  // signed and divided by 2^31, a state of 0x40000000 becomes 0.5 and 0x80000000 becomes -1.
  uint32_t s = seed * 2654435761u + 1u;
  for (auto& x : v) {
    s = s * 1664525u + 1013904223u;
    x = static_cast<float>(static_cast<int32_t>(s)) / 2147483648.0f;
  }
  return v;
}

scripted_message_boxes::scripted_message_boxes() { set_message_box_provider(&provide, this); }

// Threads kept in provide() still use this object's mutex and lists, so they are let go and
// counted out before the members are destroyed.
scripted_message_boxes::~scripted_message_boxes() {
  release();
  std::unique_lock<std::mutex> guard(mutex_);
  released_.wait(guard, [&] { return held_ == 0; });
  guard.unlock();
  set_message_box_provider(nullptr, nullptr);
}

void scripted_message_boxes::hold() {
  std::lock_guard<std::mutex> guard(mutex_);
  holding_ = true;
}

void scripted_message_boxes::release() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    holding_ = false;
  }
  // Wakes all, because held boxes and the destructor wait on the same condition variable for
  // different things.
  released_.notify_all();
}

int scripted_message_boxes::held() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return held_;
}

void scripted_message_boxes::answer_next(int answer) {
  std::lock_guard<std::mutex> guard(mutex_);
  answers_.push_back(answer);
}

std::vector<scripted_message_boxes::box> scripted_message_boxes::boxes() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return boxes_;
}

// The box is recorded before any wait, so boxes() shows it while it is still held. The answer is
// taken only afterwards, so one queued during the hold still reaches it. Answers are used first
// in, first out.
int scripted_message_boxes::provide(void* self, char const* text, char const* caption, int type) {
  auto* me = static_cast<scripted_message_boxes*>(self);
  std::unique_lock<std::mutex> guard(me->mutex_);
  me->boxes_.push_back({text ? text : "", caption ? caption : "", type});
  if (me->holding_) {
    ++me->held_;
    me->released_.wait(guard, [&] { return !me->holding_; });
    --me->held_;
    me->released_.notify_all();
  }
  if (me->answers_.empty()) return 0;
  int a = me->answers_.front();
  me->answers_.erase(me->answers_.begin());
  return a;
}

temp_folder::temp_folder() {
  // mkdtemp writes the final name over the X's, so it needs a string it may change. On failure the
  // path stays empty, and the destructor then removes nothing.
  std::string pattern = (std::filesystem::temp_directory_path() / "halvane-test-XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  path_ = made ? made : "";
}

temp_folder::~temp_folder() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

// umask() returns the mask it replaces, so one call both sets the new one and saves the old.
scoped_umask::scoped_umask(unsigned mask) : saved_(umask(static_cast<mode_t>(mask))) {}

scoped_umask::~scoped_umask() { umask(static_cast<mode_t>(saved_)); }

namespace {

constexpr uint32_t permission_override = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// The calling thread's capabilities (capget and capset with pid 0 concern that thread alone).
bool thread_capabilities(__user_cap_data_struct (&data)[2]) {
  // Version 3 of this interface passes capabilities as two 32-bit words, hence the array of two;
  // both bits of permission_override lie in the first.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(SYS_capget, &header, data) == 0;
}

bool set_thread_capabilities(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

// Only the effective set is reduced; the permitted set keeps the bits, which is what lets the
// destructor raise them again. A thread that lacks both bits already counts as held with nothing
// to restore.
scoped_permission_checks::scoped_permission_checks() {
  __user_cap_data_struct data[2] = {};
  if (!thread_capabilities(data)) return;
  saved_ = data[0].effective;
  if (!(saved_ & permission_override)) {
    held_ = true;
    return;
  }
  data[0].effective &= ~permission_override;
  changed_ = held_ = set_thread_capabilities(data);
}

// Capabilities belong to a thread, so this must run on the thread that constructed the object.
scoped_permission_checks::~scoped_permission_checks() {
  __user_cap_data_struct data[2] = {};
  if (!changed_ || !thread_capabilities(data)) return;
  data[0].effective = saved_;
  set_thread_capabilities(data);
}

bool give_to_another_user(std::string const& path) {
  uid_t const other = geteuid() == 65534 ? 65533 : 65534;  // "nobody", or a neighbour when that is the tester
  // A group of -1 leaves the group unchanged.
  return lchown(path.c_str(), other, static_cast<gid_t>(-1)) == 0;
}

namespace {
std::string const unset_marker(1, '\0');  // an environment value cannot hold it
}  // namespace

scoped_environment::~scoped_environment() {
  // Newest first, so a variable changed twice ends at its first value: going from a to b to c
  // saves a, then b, and restores b, then a.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second == unset_marker)
      unsetenv(it->first.c_str());
    else
      setenv(it->first.c_str(), it->second.c_str(), 1);
  }
}

// Must run before the change. The old value is copied because a later setenv may invalidate what
// getenv returned, and the marker keeps an unset variable apart from an empty one.
void scoped_environment::remember(char const* name) {
  char const* old = std::getenv(name);
  saved_.emplace_back(name, old ? std::string(old) : unset_marker);
}

void scoped_environment::set(char const* name, std::string const& value) {
  remember(name);
  setenv(name, value.c_str(), 1);
}

void scoped_environment::unset(char const* name) {
  remember(name);
  unsetenv(name);
}

temp_preferences::temp_preferences() {
  environment_.set("HALVANE_PREFERENCES_DIR", folder_.path());
  environment_.set("HALVANE_BUNDLE_DIR", HALVANE_TEST_BUNDLE_DIR);
}

// Members are destroyed in reverse order, so the variables are restored before the folder they
// point to is removed.
temp_preferences::~temp_preferences() = default;

void temp_preferences::empty_store() const {
  CreateDirectory(settings_folder_path());
  std::ofstream(settings_file_path()) << "<?xml version=\"1.0\" ?>\n<Registry />\n";
}

// The script looks for its order files while it runs, so an answer written during a hold still
// counts. It sets its own PATH because the one it inherits holds only this folder, where cat and
// sleep are not found. It writes its process record before its arguments, so a run that runs()
// lists is already in processes().
fake_dialog_tool::fake_dialog_tool(char const* name) {
  std::string const dir = folder_.path();
  std::string const script = dir + "/" + name;
  std::ofstream(script) << "#!/bin/sh\n"
                           "PATH=/usr/bin:/bin\n"
                           "dir='" << dir << "'\n"
                           "[ -e \"$dir/stubborn\" ] && trap '' TERM\n"
                           "{ echo \"$$\"\n"
                           // read without a child: a shell blocks signals for a moment each time it forks one
                           "  while read -r line; do case $line in SigBlk:*|SigIgn:*) echo \"$line\";; esac\n"
                           "  done < /proc/$$/status\n"
                           "  for fd in /proc/$$/fd/* /proc/$PPID/fd/*; do echo \"Fd:\t$(readlink \"$fd\")\"; done\n"
                           "} >> \"$dir/processes\"\n"
                           "{ printf '%s\\0' \"$@\"; printf 'end-of-run\\0'; } >> \"$dir/runs\"\n"
                           "while [ -e \"$dir/hold\" ]; do sleep 0.02; done\n"
                           "[ -e \"$dir/output\" ] && cat \"$dir/output\"\n"
                           "exit $(cat \"$dir/status\" 2>/dev/null || echo 0)\n";
  chmod(script.c_str(), 0755);
  environment_.set("PATH", dir);
  environment_.set("DISPLAY", ":99");
  environment_.unset("WAYLAND_DISPLAY");
}

fake_dialog_tool::~fake_dialog_tool() {
  // A run still held would loop until its hold file goes, so this comes before the wait.
  release();
  wait_for_desktop_notices();  // no notice may outlive the tool or the environment it ran in
}

// Stays in force for later runs until changed, unlike the message boxes' queue. Without it a run
// prints nothing and exits with 0.
void fake_dialog_tool::answer(int exit_status, std::string const& printed) {
  std::ofstream(folder_.path() + "/status") << exit_status << "\n";
  std::ofstream(folder_.path() + "/output") << printed << (printed.empty() ? "" : "\n");
}

void fake_dialog_tool::hold() { std::ofstream(folder_.path() + "/hold") << "\n"; }

// Removing a file that is not there is no error, so releasing without a hold is harmless.
void fake_dialog_tool::release() { std::filesystem::remove(folder_.path() + "/hold"); }

void fake_dialog_tool::ignore_terminate() { std::ofstream(folder_.path() + "/stubborn") << "\n"; }

// A line without a known prefix is a process id and opens a new entry; the prefixed lines after it
// fill that entry with the text behind their tab.
std::vector<fake_dialog_tool::process> fake_dialog_tool::processes() const {
  std::ifstream in(folder_.path() + "/processes");
  std::vector<process> all;
  for (std::string line; std::getline(in, line);) {
    std::size_t const tab = line.find('\t');
    if (line.rfind("SigBlk:", 0) == 0 && !all.empty())
      all.back().blocked = line.substr(tab + 1);
    else if (line.rfind("SigIgn:", 0) == 0 && !all.empty())
      all.back().ignored = line.substr(tab + 1);
    else if (line.rfind("Fd:", 0) == 0 && !all.empty())
      all.back().descriptors.push_back(line.substr(tab + 1));
    else if (!line.empty())
      all.push_back({std::atoi(line.c_str()), "", "", {}});
  }
  return all;
}

// Fields end in NUL because an argument may contain line breaks. A run is added only at its
// end-of-run field, so one still being written is left out.
std::vector<std::vector<std::string>> fake_dialog_tool::runs() const {
  std::ifstream in(folder_.path() + "/runs", std::ios::binary);
  std::vector<std::vector<std::string>> all;
  std::vector<std::string> run;
  for (std::string field; std::getline(in, field, '\0');) {
    if (field == "end-of-run") {
      all.push_back(run);
      run.clear();
    } else {
      run.push_back(field);
    }
  }
  return all;
}

bool fake_dialog_tool::wait_for_runs(std::size_t count) const {
  // 6000 rounds of 10 ms make at least a minute. It waits for runs to be recorded, not to finish,
  // so it also works while they are held.
  for (int i = 0; i < 6000; ++i) {
    if (runs().size() >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace testing_support
