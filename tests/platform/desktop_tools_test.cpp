// The desktop's dialog tools under what hosts do to their process: a thread that blocks signals, SIGCHLD ignored
// (the system then reaps every child, so no exit status can be waited for), an exit while boxes are open. The
// user's answer must still arrive as given, and the host must never wait for a box.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/file_dialogs.h"
#include "platform/message_box.h"
#include "tests/support/process_table.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::fake_dialog_tool;

// Runs `body` on a thread of its own that blocks SIGTERM and SIGINT, as some hosts' worker threads do.
void on_a_thread_blocking_terminate(std::function<void()> const& body) {
  std::thread thread([&] {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    body();
  });
  thread.join();
}

// Sets a signal's disposition for the scope.
class signal_disposition {
 public:
  signal_disposition(int signal, sighandler_t handler) : signal_(signal), old_(::signal(signal, handler)) {}
  ~signal_disposition() { ::signal(signal_, old_); }
  signal_disposition(signal_disposition const&) = delete;
  signal_disposition& operator=(signal_disposition const&) = delete;

 private:
  int signal_;
  sighandler_t old_;
};

TEST(DesktopTools, StartWithTheDefaultSignalMaskAndDispositions) {
  fake_dialog_tool tool;
  signal_disposition ignored(SIGUSR1, SIG_IGN);  // the host ignores a signal
  tool.answer(0);
  on_a_thread_blocking_terminate([] {
    EXPECT_EQ(MessageBoxA(nullptr, "Locate?", "Quellwave: Halvane", MB_YESNO_QUESTION), 1);
    MessageBoxA(nullptr, "A notice", "Quellwave: Halvane", MB_OK);  // its showing thread starts from here
  });
  wait_for_desktop_notices();
  auto const runs = tool.processes();
  ASSERT_EQ(runs.size(), 2u);
  // Signals 1 to 31 (the C library keeps two real-time signals of its own ignored in every child it spawns).
  auto const standard = [](std::string const& mask) { return std::stoull(mask, nullptr, 16) & 0x7fffffffu; };
  for (auto const& run : runs) {
    EXPECT_EQ(standard(run.blocked), 0u) << run.blocked;
    EXPECT_EQ(standard(run.ignored), 0u) << run.ignored;
  }
}

// Each answer as the user gave it, whether the host reaps its children itself or has the system do it.
TEST(DesktopTools, AnswersArriveWhenTheHostIgnoresSigchld) {
  struct row {
    char const* what;
    int status;
    std::string printed;
    std::function<std::string()> ask;
    std::string expected;
  } const rows[] = {
      {"Yes", 0, "", [] { return std::to_string(MessageBoxA(nullptr, "Overwrite file?", "t", MB_YESNO_QUESTION)); },
       "1"},
      {"No", 1, "", [] { return std::to_string(MessageBoxA(nullptr, "Overwrite file?", "t", MB_YESNO_QUESTION)); },
       "0"},
      {"a file chosen", 0, "/irs/hall.wav", [] { return create_cocoa_file_open_dialog("/", "", "m"); },
       "/irs/hall.wav"},
      {"a name of lines that look like a status", 0, "/irs/0\n1", [] { return create_cocoa_file_open_dialog("/", "", "m"); },
       "/irs/0\n1"},
      {"cancelled after printing", 1, "0", [] { return create_cocoa_directory_open_dialog("/"); }, ""},
  };
  for (sighandler_t disposition : {SIG_DFL, SIG_IGN}) {
    signal_disposition sigchld(SIGCHLD, disposition);
    for (row const& r : rows) {
      SCOPED_TRACE(std::string(r.what) + (disposition == SIG_IGN ? ", SIGCHLD ignored" : ""));
      fake_dialog_tool tool;
      tool.answer(r.status, r.printed);
      EXPECT_EQ(r.ask(), r.expected);
      ASSERT_EQ(tool.runs().size(), 1u);
    }
  }
}

bool process_gone(int pid) {
  if (kill(pid, 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::size_t const name_end = line.rfind(')');
  return name_end != std::string::npos && name_end + 2 < line.size() && line[name_end + 2] == 'Z';  // a zombie
}

// Runs `host` in a child process, which then exits as a host does (its static objects destroyed, as when the
// library is unloaded). The exit status, or -1 when the child had not ended by the wait limit (it is killed).
int exit_status_of(std::function<void()> const& host) {
  std::fflush(nullptr);  // nothing buffered here is written twice
  pid_t const pid = fork();
  if (pid == 0) {
    host();
    std::exit(0);
  }
  int status = 0;
  if (!testing_support::wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A box the user never answers does not keep the host from exiting, whichever thread opened it and whatever the
// tool does with SIGTERM; no tool is left on screen.
TEST(DesktopTools, BoxesLeftOpenAtExitAreClosed) {
  static std::atomic<int> answer{-1};  // static: the asking thread may still run while the child exits
  struct row {
    char const* what;
    bool ignores_terminate;
    std::function<void()> open_box;
  } const rows[] = {
      {"a notice from a thread that blocks SIGTERM", false,
       [] { on_a_thread_blocking_terminate([] { MessageBoxA(nullptr, "notice", "t", MB_OK); }); }},
      {"a notice in a tool that ignores SIGTERM", true, [] { MessageBoxA(nullptr, "notice", "t", MB_OK); }},
      {"a question asked on a thread that blocks SIGTERM, in a tool that ignores it", true,
       [] {
         std::thread([] {
           on_a_thread_blocking_terminate([] { answer = MessageBoxA(nullptr, "Locate?", "t", MB_YESNO_QUESTION); });
         }).detach();
       }},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.what);
    fake_dialog_tool tool;
    tool.hold();  // the user never answers
    if (r.ignores_terminate) tool.ignore_terminate();
    int const status = exit_status_of([&] {
      r.open_box();
      if (!tool.wait_for_runs(1)) std::_Exit(3);
    });
    EXPECT_EQ(status, 0) << "the host exited";
    auto const runs = tool.processes();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(testing_support::wait_until([&] { return process_gone(runs[0].pid); })) << "the box was closed";
  }
}

// A child forked from a host while a notice is on screen holds a copy of the showing thread's handle and state,
// not the thread: it shows its own notices, leaves the parent's box alone and exits as a host does.
TEST(DesktopTools, AChildForkedWhileANoticeShowsHasNoticesOfItsOwn) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer ends a child that starts a thread after a fork with threads running";
#endif
  fake_dialog_tool tool;
  tool.hold();  // the user reads the parent's box for as long as the child lives
  MessageBoxA(nullptr, "before the fork", "t", MB_OK);
  ASSERT_TRUE(tool.wait_for_runs(1));
  int const status = exit_status_of([&] {
    MessageBoxA(nullptr, "in the child", "t", MB_OK);
    if (!tool.wait_for_runs(2)) std::_Exit(3);
  });
  EXPECT_EQ(status, 0) << "the child exited";
  auto const runs = tool.runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1][2], "--text=in the child");
  auto const processes = tool.processes();
  ASSERT_EQ(processes.size(), 2u);
  EXPECT_FALSE(process_gone(processes[0].pid)) << "the parent's box stays";
}

// What the host holds without close-on-exec (a socket, a device, a pipe to another child) never reaches the box
// nor the script that runs it, and the answer still comes back through the tool's own pipes.
TEST(DesktopTools, TheHostsDescriptorsStayWithTheHost) {
  testing_support::temp_folder folder;
  std::string const held = folder.path() + "/held-by-the-host";
  std::ofstream(held) << "\n";
  int const opened = open(held.c_str(), O_RDONLY);  // no close-on-exec
  ASSERT_GE(opened, 0);
  int const high = fcntl(opened, F_DUPFD, 100);  // far above any descriptor the tools are given
  close(opened);
  ASSERT_GE(high, 100);
  fake_dialog_tool tool;
  tool.answer(0, "/irs/hall.wav");
  EXPECT_EQ(create_cocoa_file_open_dialog("/", "", "m"), "/irs/hall.wav");
  EXPECT_EQ(MessageBoxA(nullptr, "Locate?", "t", MB_YESNO_QUESTION), 1);
  close(high);
  auto const runs = tool.processes();
  ASSERT_EQ(runs.size(), 2u);
  for (auto const& run : runs) {
    EXPECT_FALSE(run.descriptors.empty());
    for (std::string const& target : run.descriptors) EXPECT_NE(target, held);
  }
}

// A process group with no process left but zombies (a killed host's children may wait for an init that reaps them).
bool group_gone(pid_t group) {
  if (kill(-group, 0) != 0) return errno == ESRCH;
  for (testing_support::process_status const& s : testing_support::all_processes())
    if (s.group == group && s.state != 'Z') return false;
  return true;
}

pid_t group_of(int pid) {
  auto const s = testing_support::read_process_status(pid);
  return s ? static_cast<pid_t>(s->group) : -1;
}

// A host killed while its question is open (SIGKILL leaves it no say) takes the box with it, also a box that
// ignores SIGTERM: nothing of the question is left on screen with no one to answer to.
TEST(DesktopTools, BoxesGoWithAHostThatWasKilled) {
  for (bool ignores_terminate : {false, true}) {
    SCOPED_TRACE(ignores_terminate ? "a tool that ignores SIGTERM" : "a tool that ends on SIGTERM");
    fake_dialog_tool tool;
    tool.hold();  // the user never answers
    if (ignores_terminate) tool.ignore_terminate();
    std::fflush(nullptr);
    pid_t const host = fork();
    if (host == 0) {
      MessageBoxA(nullptr, "Locate?", "t", MB_YESNO_QUESTION);
      _exit(0);
    }
    ASSERT_GT(host, 0);
    bool const opened = tool.wait_for_runs(1);
    auto const runs = tool.processes();
    pid_t const group = runs.size() == 1 ? group_of(runs[0].pid) : -1;
    kill(host, SIGKILL);
    waitpid(host, nullptr, 0);
    ASSERT_TRUE(opened);
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_GT(group, 1);
    EXPECT_NE(group, getpgrp());
    EXPECT_TRUE(testing_support::wait_until([&] { return group_gone(group); })) << "the box and its script ended";
  }
}

}  // namespace
