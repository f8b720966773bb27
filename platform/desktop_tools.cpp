#include "platform/desktop_tools.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace {

std::string variable(char const* name) {
  char const* value = std::getenv(name);
  return value ? value : "";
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

pid_t start_tool(std::vector<std::string> const& args, int* output_fd) {
  if (output_fd) *output_fd = -1;
  if (args.empty()) return -1;
  int pipe_ends[2] = {-1, -1};
  if (output_fd && pipe2(pipe_ends, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (output_fd)
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (auto const& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int const spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (output_fd) {
    close(pipe_ends[1]);
    if (spawned == 0)
      *output_fd = pipe_ends[0];
    else
      close(pipe_ends[0]);
  }
  return spawned == 0 ? pid : -1;
}

int wait_tool(pid_t pid) {
  if (pid <= 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

tool_answer run_tool(std::vector<std::string> const& args) {
  tool_answer answer;
  int output = -1;
  pid_t const pid = start_tool(args, &output);
  if (pid < 0) return answer;
  char buffer[4096];
  for (;;) {
    ssize_t const n = read(output, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    answer.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(output);
  answer.status = wait_tool(pid);
  if (!answer.output.empty() && answer.output.back() == '\n') answer.output.pop_back();
  return answer;
}
