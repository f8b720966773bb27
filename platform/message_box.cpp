#include "platform/message_box.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/desktop_tools.h"

namespace {

constexpr std::size_t notices_waiting_limit = 16;  // beyond this a burst of errors is left to stderr
constexpr std::chrono::milliseconds closing_grace{2000};  // for a box to close when told to, at unloading

bool calling_thread_is_real_time() {
  int policy = SCHED_OTHER;
  sched_param parameters{};
  if (pthread_getschedparam(pthread_self(), &policy, &parameters) != 0) return false;
  return policy == SCHED_FIFO || policy == SCHED_RR;
}

// The tool's command for one box; empty when neither tool is installed. The text travels as one argument whose
// option name is part of it (zenity) or as the value of the option before it (kdialog), so it can never be read as
// an option of its own; zenity shows it as plain text, not as markup.
std::vector<std::string> box_command(std::string const& text, std::string const& caption, bool question) {
  if (std::string const zenity = find_program("zenity"); !zenity.empty()) {
    std::vector<std::string> args = {zenity, question ? "--question" : "--warning", "--title=" + caption,
                                     "--text=" + text, "--no-markup", "--width=480"};
    if (question) args.insert(args.end(), {"--ok-label=Yes", "--cancel-label=No", "--default-cancel"});
    return args;
  }
  if (std::string const kdialog = find_program("kdialog"); !kdialog.empty())
    return {kdialog, "--title", caption, question ? "--yesno" : "--sorry", text};
  return {};
}

// Shows notices one after another on a thread of its own, started when a notice arrives and ended when none is
// left. Destroyed when the plug-in is unloaded (or the host exits): every box still on screen, this thread's or
// a question another thread waits on, is closed, by force after a short grace, and the thread joined, so the
// host never waits for the user and no code of the unloaded library is left running.
class notice_shower {
 public:
  notice_shower() { alive.store(true); }
  ~notice_shower() {
    alive.store(false);
    {
      std::lock_guard<std::mutex> hold(mutex_);
      take_over_after_fork();
      stopping_ = true;
      queue_.clear();
    }
    end_desktop_tools(closing_grace);
    if (thread_.joinable()) thread_.join();
  }
  notice_shower(notice_shower const&) = delete;
  notice_shower& operator=(notice_shower const&) = delete;

  void post(std::vector<std::string> command) {
    std::lock_guard<std::mutex> hold(mutex_);
    take_over_after_fork();
    if (stopping_ || queue_.size() >= notices_waiting_limit) return;
    queue_.push_back(std::move(command));
    if (running_) return;
    if (thread_.joinable()) thread_.join();  // it has decided to end and takes the lock no more
    try {
      thread_ = std::thread(&notice_shower::run, this);
      owner_ = getpid();
      running_ = true;
    } catch (std::system_error const&) {
      queue_.clear();  // already on stderr
    }
  }

  void wait_until_idle() {
    std::unique_lock<std::mutex> hold(mutex_);
    take_over_after_fork();
    idle_.wait(hold, [this] { return !running_; });
    if (thread_.joinable()) thread_.join();  // it has ended; nothing is left behind, even for a forked child
  }

  static inline std::atomic<bool> alive{false};  // trivially destructible: valid even after the shower is gone

 private:
  // A child forked from the host has a copy of the showing thread's handle but not the thread, which it can
  // neither join nor let go of (either ends the process): the handle is put aside, never to be touched, and the
  // parent's notices stay the parent's. Called under the lock.
  void take_over_after_fork() {
    if (owner_ == getpid()) return;
    static auto* const abandoned = new std::vector<std::thread>;  // reachable for good: never destroyed
    if (thread_.joinable()) abandoned->push_back(std::move(thread_));
    running_ = false;
    queue_.clear();
    showing_.clear();
    owner_ = getpid();
  }

  void run() {
    for (;;) {
      {
        std::lock_guard<std::mutex> hold(mutex_);
        if (stopping_ || queue_.empty()) {
          running_ = false;
          idle_.notify_all();
          return;
        }
        showing_ = std::move(queue_.front());
        queue_.pop_front();
      }
      run_tool(showing_);  // the user's "OK", or the box closed at unloading
    }
  }

  std::mutex mutex_;                                // guards every member below
  std::condition_variable idle_;                    // signalled when the thread ends
  std::deque<std::vector<std::string>> queue_;      // commands of the notices not yet shown
  std::vector<std::string> showing_;                // the notice on screen; only the thread touches it meanwhile
  std::thread thread_;                              // the showing thread, joined before another starts
  pid_t owner_ = getpid();                          // the process whose thread thread_ is
  bool running_ = false;                            // the thread runs and will look at the queue again
  bool stopping_ = false;                           // the library is going away
};

notice_shower shower;

// Notices for the editor's window, oldest first. Never destroyed: a worker may say something while the host exits.
struct unshown_notices {
  std::mutex mutex;
  std::deque<unshown_notice> list;
};

unshown_notices& unshown() {
  static unshown_notices* const notices = new unshown_notices;
  return *notices;
}

void keep_unshown(std::string caption, std::string text) {
  unshown_notices& u = unshown();
  std::lock_guard<std::mutex> hold(u.mutex);
  if (u.list.size() < notices_waiting_limit) u.list.push_back({std::move(caption), std::move(text)});
}

int desktop_provider(void*, char const* text, char const* caption, int type) {
  std::string const t = text ? text : "";
  std::string const c = caption ? caption : "";
  std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
  if (!desktop_session_present() || calling_thread_is_real_time()) return 0;
  bool const question = type == MB_YESNO_QUESTION;
  std::vector<std::string> command = box_command(t, c, question);
  if (command.empty()) {
    if (!question) keep_unshown(c, t);  // a question keeps its default answer: nobody could give another
    return 0;
  }
  if (question) return run_tool(command).status == 0 ? 1 : 0;
  if (notice_shower::alive.load()) shower.post(std::move(command));
  return 0;  // "OK"
}

std::mutex provider_mutex;  // guards the pair below, never held while a box is shown
message_box_provider current_provider = desktop_provider;
void* current_context = nullptr;

}  // namespace

void set_message_box_provider(message_box_provider provider, void* context) {
  std::lock_guard<std::mutex> guard(provider_mutex);
  current_provider = provider ? provider : desktop_provider;
  current_context = provider ? context : nullptr;
}

int MessageBoxA(void*, char const* text, char const* caption, int type) {
  message_box_provider provider;
  void* context;
  {
    std::lock_guard<std::mutex> guard(provider_mutex);
    provider = current_provider;
    context = current_context;
  }
  int answer = provider(context, text, caption, type);
  return (type == MB_YESNO_QUESTION && answer == 1) ? 1 : 0;
}

void wait_for_desktop_notices() {
  if (notice_shower::alive.load()) shower.wait_until_idle();
}

bool take_unshown_notice(unshown_notice& notice) {
  unshown_notices& u = unshown();
  std::lock_guard<std::mutex> hold(u.mutex);
  if (u.list.empty()) return false;
  notice = std::move(u.list.front());
  u.list.pop_front();
  return true;
}
