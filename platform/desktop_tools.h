// The desktop's dialog tools (zenity, else kdialog), through which file dialogs and message boxes reach the user
// where a display is there. A tool is run as a child process without a shell, each argument its own vector entry,
// so no text handed to it (a file name, a message) can change what the command does.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// True when a desktop session is there to show a window: DISPLAY or WAYLAND_DISPLAY is set and not empty.
bool desktop_session_present();

// The full path of an executable program on PATH, or "".
std::string find_program(char const* name);

// Starts the program args[0] with the arguments that follow, standard input and standard error on /dev/null (the
// tools chatter there); `output_fd` (may be null) receives a pipe carrying its standard output, else that goes to
// /dev/null. The pid, or -1 when the program could not be started.
pid_t start_tool(std::vector<std::string> const& args, int* output_fd);

// Waits for a started tool to end: its exit status, or -1 when it did not exit normally.
int wait_tool(pid_t pid);

// Runs the tool to its end: exit status (-1: not started or killed) and what it printed (last newline removed).
struct tool_answer {
  int status = -1;
  std::string output;
};
tool_answer run_tool(std::vector<std::string> const& args);
