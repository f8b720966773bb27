// The desktop's dialog tools (zenity, else kdialog), through which file dialogs and message boxes reach the user
// where a display is there. A tool is run as a child process without a shell parsing its command, each argument
// its own vector entry, so no text handed to it (a file name, a message) can change what the command does.
//
// The host owns the process: it may block or ignore signals on the thread that asks, and it may ignore SIGCHLD,
// so that the system reaps its children and no exit status can be waited for. A tool therefore starts with the
// default signal mask and dispositions, in a process group of its own, under a small fixed shell script that runs
// it ("$@", never parsed) and sends its exit status back through a pipe of its own; the answer never depends on
// waitpid. It gets standard input, output and error and nothing else of the host's descriptors. At unloading every
// tool still on screen is ended, and a tool whose asking process has gone (killed, or exited without unloading)
// ends with it.
#pragma once

#include <chrono>
#include <string>
#include <vector>

// True when a desktop session is there to show a window: DISPLAY or WAYLAND_DISPLAY is set and not empty.
bool desktop_session_present();

// The full path of an executable program on PATH, or "".
std::string find_program(char const* name);

// What a tool answered: its exit status (-1: not started, or ended by a signal before it could answer) and what it
// printed on its standard output (one last newline removed).
struct tool_answer {
  int status = -1;
  std::string output;
};

// Runs the program args[0] with the arguments that follow to its end, standard input and standard error on
// /dev/null (the tools chatter there). Safe from any thread; the calling thread waits. Once end_desktop_tools has
// run, nothing starts any more and the answer is "not started".
tool_answer run_tool(std::vector<std::string> const& args);

// Ends every tool still running, whichever thread waits for it: SIGTERM to its process group, SIGKILL to the
// groups still there after `grace`. Returns once every waiting run_tool has its answer (or after a second grace
// period should a tool survive even that). For the library's unloading: no tool starts afterwards.
void end_desktop_tools(std::chrono::milliseconds grace);
