#include "platform/desktop_tools.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

extern char** environ;

namespace {

// Runs the tool ("$@") with descriptors 3 and 4 closed, then writes its exit status to descriptor 3. TERM is caught,
// not ignored, so the tool still gets the default disposition, and the script waits for the tool when its group
// is told to end: the status pipe closes only once the tool has gone.
// Descriptor 4 reads a pipe whose other end only the asking process holds. A watcher in the background finds it
// closed once that process has gone, however it went (SIGKILL too), and ends the group as unloading would: TERM,
// then KILL two seconds later (sleep from the standard utilities should the host's PATH lack it). The watcher
// holds neither the status pipe nor the output, so it never delays an answer, and it is ended once the tool is.
char const wrapper_script[] =
    "trap : TERM; "
    "{ read -r line || { trap '' TERM; kill -s TERM 0; sleep 2 || command -p sleep 2; kill -s KILL 0; }; }"
    " <&4 >/dev/null 3>&- & "
    "watcher=$!; exec 4<&-; "
    "\"$@\" 3>&-; status=$?; kill \"$watcher\" 2>/dev/null; echo \"$status\" >&3";
constexpr int status_fd = 3;
constexpr int asker_fd = 4;
constexpr int first_unused_fd = 5;

std::string variable(char const* name) {
  char const* value = std::getenv(name);
  return value ? value : "";
}

// The tools running now, by process group, so that unloading can end them.
struct tool_registry {
  struct running {
    pid_t group;       // the script's pid, the id of its group
    pid_t started_by;  // this process, unless this is a child the host forked since
  };
  std::mutex mutex;
  std::condition_variable gone;  // signalled when a tool has left `tools`
  std::vector<running> tools;
  bool ending = false;           // end_desktop_tools ran: nothing starts any more
};

// Never destroyed: threads still waiting for a tool may outlive the other objects of an unloading library.
tool_registry& registry() {
  static tool_registry* const r = new tool_registry;
  return *r;
}

// Closes the descriptors on every way out.
struct pipe_ends {
  int read = -1, write = -1;
  ~pipe_ends() {
    if (read >= 0) close(read);
    close_write();
  }
  void close_write() {
    if (write >= 0) close(write);
    write = -1;
  }
};

// A pipe whose ends stay clear of the descriptors the child's file actions assign: a host that runs with a
// standard stream closed must not have one end taken for the other. Both ends close on exec, so no program the
// host starts holds one.
bool make_pipe(pipe_ends& p) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  for (int& end : ends)
    if (end < first_unused_fd) {
      int const moved = fcntl(end, F_DUPFD_CLOEXEC, first_unused_fd);
      close(end);
      end = moved;
    }
  p.read = ends[0];
  p.write = ends[1];
  return p.read >= 0 && p.write >= 0;
}

pid_t spawn_wrapped(std::vector<std::string> const& args, int output_fd, int status_write_fd, int asker_read_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output_fd, 1);
  posix_spawn_file_actions_adddup2(&actions, status_write_fd, status_fd);
  posix_spawn_file_actions_adddup2(&actions, asker_read_fd, asker_fd);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The host's own descriptors without close-on-exec (sockets, devices, pipes to its other children) stay with it.
  posix_spawn_file_actions_addclosefrom_np(&actions, first_unused_fd);
  // Whatever the asking thread blocks and the host ignores, the tool starts as from a fresh session, so that
  // SIGTERM ends it; its own group lets one signal reach the script and the tool together.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  std::vector<char*> argv = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                             const_cast<char*>(wrapper_script), const_cast<char*>("halvane-dialog")};
  for (auto const& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int const spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// Reads what the tool prints until the script closes the status pipe, which it does only when it ends, after the
// tool. What a program the tool left behind might still hold the output pipe for is not waited for.
void collect(int output_fd, int status_read_fd, std::string& output, std::string& status) {
  char buffer[4096];
  pollfd watched[2] = {{output_fd, POLLIN, 0}, {status_read_fd, POLLIN, 0}};
  std::string* into[2] = {&output, &status};
  while (watched[1].fd >= 0) {
    if (poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (watched[i].fd < 0 || watched[i].revents == 0) continue;
      ssize_t const n = read(watched[i].fd, buffer, sizeof buffer);
      if (n > 0)
        into[i]->append(buffer, static_cast<std::size_t>(n));
      else if (n == 0 || errno != EINTR)
        watched[i].fd = -1;
    }
  }
  if (watched[0].fd < 0) return;
  fcntl(output_fd, F_SETFL, fcntl(output_fd, F_GETFL) | O_NONBLOCK);
  for (;;) {
    ssize_t const n = read(output_fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    output.append(buffer, static_cast<std::size_t>(n));
  }
}

// The script's line: the exit status and a newline; anything else (a script killed before it wrote) is no answer.
int parse_status(std::string const& text) {
  std::size_t digits = 0;
  int value = 0;
  while (digits < text.size() && digits < 3 && text[digits] >= '0' && text[digits] <= '9')
    value = value * 10 + (text[digits++] - '0');
  return digits > 0 && text.compare(digits, std::string::npos, "\n") == 0 ? value : -1;
}

}  // namespace

bool desktop_session_present() { return !variable("DISPLAY").empty() || !variable("WAYLAND_DISPLAY").empty(); }

std::string find_program(char const* name) {
  std::string const path = variable("PATH");
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string const folder = path.substr(start, end - start);
    if (!folder.empty()) {
      std::string const candidate = folder + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return "";
}

tool_answer run_tool(std::vector<std::string> const& args) {
  tool_answer answer;
  if (args.empty()) return answer;
  pipe_ends output, status, asker;  // asker: held open here until the answer is in, never written
  if (!make_pipe(output) || !make_pipe(status) || !make_pipe(asker)) return answer;
  tool_registry& r = registry();
  pid_t pid = -1;
  {
    // Started under the lock: end_desktop_tools either sees the tool or keeps it from starting.
    std::lock_guard<std::mutex> hold(r.mutex);
    if (r.ending) return answer;
    pid = spawn_wrapped(args, output.write, status.write, asker.read);
    if (pid < 0) return answer;
    r.tools.push_back({pid, getpid()});
  }
  output.close_write();
  status.close_write();
  close(asker.read);
  asker.read = -1;
  std::string status_text;
  collect(output.read, status.read, answer.output, status_text);
  {
    std::lock_guard<std::mutex> hold(r.mutex);
    std::erase_if(r.tools, [pid](tool_registry::running const& t) { return t.group == pid; });
  }
  r.gone.notify_all();
  // The script has ended. Reaped here unless the host has the system reap its children (then ECHILD).
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  answer.status = parse_status(status_text);
  if (!answer.output.empty() && answer.output.back() == '\n') answer.output.pop_back();
  return answer;
}

void end_desktop_tools(std::chrono::milliseconds grace) {
  tool_registry& r = registry();
  std::unique_lock<std::mutex> hold(r.mutex);
  r.ending = true;
  // A child the host forked and that exits this way leaves its parent's boxes alone; no thread here waits on them.
  std::erase_if(r.tools, [self = getpid()](tool_registry::running const& t) { return t.started_by != self; });
  auto const none_left = [&r] { return r.tools.empty(); };
  auto const signal_all = [&r](int signal) {
    for (tool_registry::running const& t : r.tools) kill(-t.group, signal);
  };
  signal_all(SIGTERM);
  if (r.gone.wait_for(hold, grace, none_left)) return;
  signal_all(SIGKILL);
  r.gone.wait_for(hold, grace, none_left);
}
