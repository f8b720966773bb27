// Renders through the plug-in as a host runs it: the plug-in's description, an instance of the host core, the
// command line's settings as host parameter changes (and the IR choice as the editor's data blocks), a wait
// until the plug-in has taken them in, then host-sized blocks through the algorithm.
#pragma once

#include <cstdio>
#include <string>

#include "tools/render/options.h"
#include "tools/render/wav_io.h"

namespace render {

struct render_report {
  std::string impulse;      // what IR1 plays
  std::string topology;
  int ir_frames = 0;        // IR1's length after every edit, at the processing rate
  int processing_rate = 0;
  int latency = 0;          // samples, compensated in the output
};

// Checks the files named by the options before the plug-in sees them; throws std::runtime_error naming the file.
void check_impulse_files(options const& o);

// Renders `in` (mono or stereo) through the plug-in; the output has the input's channels, the latency removed
// and the IR's tail appended. Throws std::runtime_error with the plug-in's own message when it reports one,
// usage_error for a setting the plug-in does not have.
audio render_through_plugin(options const& o, audio const& in, render_report& report);

// Prints every host parameter: identifier, name, default and what its value means.
void list_parameters(std::FILE* out);

}  // namespace render
