/*
 * Turns the command line into one options record in a single left-to-right pass, followed by
 * checks on the whole. Options and field=value pairs are stored as they are met, while bare words
 * wait in a list, because their meaning depends on their position among the other bare words. Bad
 * input leaves as a usage_error, so a caller gets a finished record or none. Field names and
 * values stay plain text here: only a repeated name is refused.
 */
#include "tools/render/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

namespace render {

// The limits named here are only text; those enforced stand in latency_supported and
// parse_options, so a change to one needs the other.
char const* const usage_text =
    "usage: halvane_render [options] [input.wav [impulse [output.wav]]] [field=value ...]\n"
    "\n"
    "Renders the input through the plug-in into the output (default halvane-render.wav), with the\n"
    "latency compensated and the whole reverb tail. Without an input a built-in signal is used; without an\n"
    "impulse response a generated synthetic tail. A file name is never empty: to leave the impulse out and\n"
    "still name the output, give it with -o.\n"
    "\n"
    "  impulse               IR file (WAV, AIFF, FLAC, ... or \".wir\"), or a stacked \".tir\" (Tressel topology)\n"
    "  --ir-b FILE           pair B of a true-stereo pair (the right input's IR); the impulse is pair A\n"
    "  --generate KIND       generated IR in place of a file: \"reflections\" or \"tail\"\n"
    "  --topology NAME       parallel, true-stereo, mono-stereo or tressel\n"
    "  --latency N           0 (zero latency) or 128 .. 8192 in powers of two\n"
    "  --block N             host block size in frames, 1 .. 16384 (default 512)\n"
    "  -o, --output FILE     output file (also the third positional argument)\n"
    "  field=value           any field of the program record by its host identifier, within its range,\n"
    "                        e.g. ir1_pre_delay=0.3; a host parameter is set as the host automates it;\n"
    "                        each once, and agreeing with an option that sets the same (--topology and\n"
    "                        ir1_topology, --generate or the impulse and ir1_type)\n"
    "  --list                every host parameter: identifier, name, default and what its value means\n"
    "  -h, --help            this text\n";

// The index is the code that topology_code returns, so "mono-stereo" gives 2; reordering the names
// would change what each one selects.
char const* const topology_options[4] = {"parallel", "true-stereo", "mono-stereo", "tressel"};

namespace {

// A whole number for an option; `range` (such as "1 .. 16384") is what the option takes, for the messages.
long long whole_number(std::string const& text, char const* what, char const* range) {
  char* end = nullptr;
  // strtoll sets errno only on failure, so an older ERANGE left standing would condemn a good
  // number.
  errno = 0;
  long long const v = std::strtoll(text.c_str(), &end, 10);
  // Trailing text such as "12x" leaves end on the "x". Empty text needs its own test, since end
  // then already points at the terminator.
  if (text.empty() || *end != '\0') throw usage_error(std::string("not a whole number for ") + what + ": " + text);
  // A number too large for long long comes back clamped, so it is reported as out of range, not as
  // malformed.
  if (errno == ERANGE) throw usage_error(std::string(what) + " must be " + range + ": " + text);
  return v;
}

bool latency_supported(long long latency) {
  if (latency == 0) return true;
  // Doubling from 128 reaches 8192 after six steps, giving seven accepted values besides 0; 192 or
  // a negative number matches none of them.
  for (long long v = 128; v <= 8192; v *= 2)
    if (v == latency) return true;
  return false;
}

int topology_code(std::string const& name) {
  for (int code = 0; code < 4; ++code)
    if (name == topology_options[code]) return code;
  throw usage_error("unknown topology: " + name);
}

// A file named on the command line. An empty name, as an unset shell variable gives, is refused: taken as no
// name at all it would render the built-in signal or tail over the user's output.
std::string file_name(std::string const& text, char const* what) {
  if (text.empty()) throw usage_error(std::string("empty ") + what + " name");
  return text;
}

}  // namespace

options parse_options(int argc, char** argv) {
  options o;
  std::vector<std::string> positional;
  std::set<std::string> given;  // options that take a value: given twice, neither may silently win
  for (int i = 1; i < argc; ++i) {
    std::string const arg = argv[i];
    // Takes the next argument as the value and moves i past it, so the loop does not read it again
    // as an option or a file. It is taken even if it begins with a dash. Both spellings of the
    // output option are recorded as "-o", which makes "-o a --output b" a repeat.
    auto value = [&]() -> std::string {
      std::string const name = arg == "--output" ? "-o" : arg;
      if (!given.insert(name).second)
        throw usage_error(name == "-o" ? "the output is given twice" : arg + " is given twice");
      if (i + 1 >= argc) throw usage_error("missing value after " + arg);
      return argv[++i];
    };
    if (arg == "-h" || arg == "--help") {
      // Parsing goes on after this, so "--help --bogus" still ends in a usage_error.
      o.help = true;
    } else if (arg == "--list") {
      o.list = true;
    } else if (arg == "--ir-b") {
      o.impulse_b = file_name(value(), "--ir-b");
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
      std::string const text = value();
      char const* const range = "0 or a power of two from 128 to 8192";
      long long const latency = whole_number(text, "--latency", range);
      if (!latency_supported(latency)) throw usage_error(std::string("--latency must be ") + range + ": " + text);
      o.latency = static_cast<int>(latency);
    } else if (arg == "--block") {
      std::string const text = value();
      long long const block = whole_number(text, "--block", "1 .. 16384");
      // Tested while still a long long: 4294967297 cast first to a 32-bit int would come out as 1
      // and pass.
      if (block < 1 || block > 16384) throw usage_error("--block must be 1 .. 16384: " + text);
      o.block = static_cast<int>(block);
    } else if (arg == "-o" || arg == "--output") {
      o.output = file_name(value(), "output");
    } else if (arg.size() > 1 && arg[0] == '-') {
      // "--block=64" ends here too, since the dash is tested before the "=". A lone "-" is too
      // short for this branch and becomes a positional argument.
      throw usage_error("unknown option: " + arg);
    } else if (std::size_t const eq = arg.find('='); eq != std::string::npos && eq > 0) {
      // A field given twice is refused, as an option is: the later one would silently win.
      std::string const name = arg.substr(0, eq);
      for (auto const& [earlier, value] : o.fields)
        if (earlier == name) throw usage_error(name + " is given twice: " + name + "=" + value + " and " + arg);
      // The split is at the first "=", so "a=b=c" gives the value "b=c" and "a=" an empty one. A
      // bare file name with "=" after its first character also lands here, whereas "=x" counts as
      // positional.
      o.fields.emplace_back(name, arg.substr(eq + 1));
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() > 3) throw usage_error("too many arguments");
  if (!positional.empty()) o.input = file_name(positional[0], "input");
  if (positional.size() > 1) o.impulse = file_name(positional[1], "impulse");
  if (positional.size() > 2) {
    // The set holds "-o" for either spelling; without this test the third positional would
    // silently replace the output already given.
    if (given.count("-o")) throw usage_error("the output is given twice");
    o.output = file_name(positional[2], "output");
  }
  // Conflicts between arguments can be judged only after the loop, because options and file names
  // may come in any order.
  if (o.generate != generator::none && !o.impulse.empty())
    throw usage_error("give an impulse file or --generate, not both");
  if (!o.impulse_b.empty() && o.impulse.empty()) throw usage_error("--ir-b needs an impulse file as pair A");
  return o;
}

}  // namespace render
