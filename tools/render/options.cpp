#include "tools/render/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace render {

char const* const usage_text =
    "usage: halvane_render [options] [input.wav [impulse [output.wav]]] [parameter=value ...]\n"
    "\n"
    "Renders the input through the plug-in into the output (default halvane-render.wav), with the\n"
    "latency compensated and the whole reverb tail. Without an input a built-in signal is used; without an\n"
    "impulse response a generated synthetic tail.\n"
    "\n"
    "  impulse               IR file (WAV, AIFF, FLAC, ... or \".wir\"), or a stacked \".tir\" (Tressel topology)\n"
    "  --ir-b FILE           pair B of a true-stereo pair (the right input's IR); the impulse is pair A\n"
    "  --generate KIND       generated IR in place of a file: \"reflections\" or \"tail\"\n"
    "  --topology NAME       parallel, true-stereo, mono-stereo or tressel\n"
    "  --latency N           0 (zero latency) or 128 .. 8192 in powers of two\n"
    "  --block N             host block size in frames, 1 .. 16384 (default 512)\n"
    "  -o, --output FILE     output file (also the third positional argument)\n"
    "  parameter=value       a host parameter by its identifier, normalised 0 .. 1, e.g. ir1_pre_delay=0.3\n"
    "  --list                every host parameter: identifier, name, default and what its value means\n"
    "  -h, --help            this text\n";

namespace {

int whole_number(std::string const& text, char const* what) {
  char* end = nullptr;
  errno = 0;
  long const v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || v < -1000000 || v > 1000000)
    throw usage_error(std::string("not a whole number for ") + what + ": " + text);
  return static_cast<int>(v);
}

int topology_code(std::string const& name) {
  char const* const names[4] = {"parallel", "true-stereo", "mono-stereo", "tressel"};
  for (int code = 0; code < 4; ++code)
    if (name == names[code]) return code;
  throw usage_error("unknown topology: " + name);
}

}  // namespace

options parse_options(int argc, char** argv) {
  options o;
  std::vector<std::string> positional;
  bool output_given = false;
  for (int i = 1; i < argc; ++i) {
    std::string const arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw usage_error("missing value after " + arg);
      return argv[++i];
    };
    if (arg == "-h" || arg == "--help") {
      o.help = true;
    } else if (arg == "--list") {
      o.list = true;
    } else if (arg == "--ir-b") {
      o.impulse_b = value();
    } else if (arg == "--generate") {
      std::string const kind = value();
      if (kind == "reflections")
        o.generate = generator::reflections;
      else if (kind == "tail")
        o.generate = generator::tail;
      else
        throw usage_error("unknown generator: " + kind);
    } else if (arg == "--topology") {
      o.topology = topology_code(value());
    } else if (arg == "--latency") {
      o.latency = whole_number(value(), "--latency");
    } else if (arg == "--block") {
      o.block = whole_number(value(), "--block");
      if (o.block < 1 || o.block > 16384) throw usage_error("--block must be 1 .. 16384");
    } else if (arg == "-o" || arg == "--output") {
      o.output = value();
      output_given = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw usage_error("unknown option: " + arg);
    } else if (std::size_t const eq = arg.find('='); eq != std::string::npos && eq > 0) {
      o.fields.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() > 3) throw usage_error("too many arguments");
  if (!positional.empty()) o.input = positional[0];
  if (positional.size() > 1) o.impulse = positional[1];
  if (positional.size() > 2) {
    if (output_given) throw usage_error("the output is given twice");
    o.output = positional[2];
  }
  if (o.generate != generator::none && !o.impulse.empty())
    throw usage_error("give an impulse file or --generate, not both");
  if (!o.impulse_b.empty() && o.impulse.empty()) throw usage_error("--ir-b needs an impulse file as pair A");
  if (o.output.empty()) throw usage_error("empty output name");
  return o;
}

}  // namespace render
