// Renders through the plug-in as a host runs it: the plug-in's description and an instance of the host core;
// the program the command line makes enters as a bank (the editor's road), the settings that are host
// parameters as host parameter changes; the host timers run until the plug-in has taken everything in, then
// host-sized blocks go through the algorithm.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tools/render/audio_stream.h"
#include "tools/render/options.h"

namespace render {

// A slot that plays: what, in which topology, and how long its IR is.
struct slot_report {
  int slot = 1;
  std::string impulse;
  std::string topology;
  int ir_frames = 0;        // the IR's length after every edit, at the processing rate
};

struct render_report {
  std::vector<slot_report> slots;  // each slot that is on, IR1 first; none when both are off
  int processing_rate = 0;
  int latency = 0;          // samples, compensated in the output
  level_meter input;        // what was read from the source
  std::vector<std::string> notes;  // files rendered as far as they go, for standard error
};

// Checks the files named by the options before the engine sees them; throws std::runtime_error naming the file.
void check_impulse_files(options const& o);

// Every file the render reads: the input, the impulse files and the shipped settings defaults.
std::vector<file_read> files_read(options const& o);

// Checks that the engine can play the source (channels, sample rate); throws std::runtime_error naming it.
void check_input(audio_source const& in);

// Renders the source (mono or stereo) through the engine into the sink, block by block: the output has the
// input's channels, the latency removed and the IR's tail appended. Throws std::runtime_error with the engine's
// own message when it reports one, and `interrupted` when SIGINT or SIGTERM comes.
void render_with_engine(options const& o, audio_source& in, audio_sink& out, render_report& report);

// Prints every host parameter: identifier, name, default and what its value means.
void list_parameters(std::FILE* out);

}  // namespace render
