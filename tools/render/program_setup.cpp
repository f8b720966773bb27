#include "tools/render/program_setup.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/ir/tir_file.h"
#include "engine/program/word_ranges.h"

namespace render {

namespace {

constexpr char const* topology_names[4] = {"Parallel Stereo", "True Stereo", "Mono - Stereo", "Tressel IR"};

std::string number_text(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

// Writes one record field by its name. A value outside the field's stored range is refused rather than clamped:
// the engine would play it at the nearer end, which is not what was asked for.
void set_field(VST_Plugin_Program& p, std::string const& name, std::string const& text) {
  for (program_word_info const& w : program_words) {
    if (name != w.name) continue;
    word_range const range = program_word_range(w);
    char* end = nullptr;
    errno = 0;
    double value = 0.0;
    if (w.is_int) {
      long long const v = std::strtoll(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0') throw usage_error("not a whole number for " + name + ": " + text);
      value = errno == ERANGE ? (v < 0 ? -HUGE_VAL : HUGE_VAL) : static_cast<double>(v);
    } else {
      value = std::strtod(text.c_str(), &end);
      if (text.empty() || *end != '\0' || std::isnan(value)) throw usage_error("not a number for " + name + ": " + text);
    }
    if (!(value >= range.low && value <= range.high))
      throw usage_error(name + " must be " + number_text(range.low) + " .. " + number_text(range.high) + ": " + text);
    unsigned char* at = reinterpret_cast<unsigned char*>(&p) + 4 * w.word;
    if (w.is_int) {
      int32_t const stored = static_cast<int32_t>(value);
      std::memcpy(at, &stored, 4);
    } else {
      float const stored = static_cast<float>(value);
      std::memcpy(at, &stored, 4);
    }
    return;
  }
  throw usage_error("unknown record field: " + name);
}

// Refuses a topology IR1 cannot play in: a stacked set plays only in Tressel IR, and Tressel IR plays nothing else
// (the plug-in would play silence). Asked of the finished record, so a topology given as a field counts too.
void check_topology(VST_Plugin_Program const& p, options const& o) {
  if (p.ir1_type == 0 && o.impulse.empty()) return;  // no IR to play, in any topology
  int const played = VST_Plugin_Program::get_topology_from_unity(p.ir1_topology, false, false);
  bool const from_file = p.ir1_type == 0;
  bool const stacked = from_file && is_stacked_ir_file(o.impulse);
  if (stacked == (played == 3)) return;
  char given[48];
  std::snprintf(given, sizeof given, " (ir1_topology=%g)", static_cast<double>(p.ir1_topology));
  std::string const topology = "the " + std::string(topology_names[played]) + " topology" + given;
  if (stacked)
    throw usage_error(o.impulse + " is a stacked \".tir\" file, which plays only in the Tressel IR topology, not in " +
                      topology);
  throw usage_error((from_file ? o.impulse : std::string("a generated IR")) + " cannot play in " + topology +
                    ", which takes a stacked \".tir\" file");
}

}  // namespace

render_program make_program(options const& o) {
  render_program r;
  VST_Plugin_Program& p = r.record;
  set_program_name(p, "Render");
  p.ir2_toggle = 0.0f;
  p.ir1_toggle = 1.0f;
  int topology = o.topology;
  if (o.generate == generator::none && !o.impulse.empty()) {
    p.ir1_type = 0;
    if (!set_program_path(p.ir1a_path, o.impulse) || !set_program_path(p.ir1b_path, o.impulse_b))
      throw std::runtime_error("Impulse response path too long (at most 299 bytes)");
    if (topology < 0) topology = is_stacked_ir_file(o.impulse) ? 3 : o.impulse_b.empty() ? 0 : 1;
    r.impulse = o.impulse_b.empty() ? o.impulse : o.impulse + " + " + o.impulse_b;
  } else {
    p.ir1_type = o.generate == generator::reflections ? 1 : 2;
    if (topology < 0) topology = 0;
    r.impulse = o.generate == generator::reflections ? "(generated early reflections)" : "(generated tail)";
  }
  p.ir1_topology = VST_Plugin_Program::get_topology_as_unity(topology, false);
  for (auto const& [name, value] : o.fields) set_field(p, name, value);
  check_topology(p, o);
  r.topology = topology_names[VST_Plugin_Program::get_topology_from_unity(p.ir1_topology, false, false)];
  return r;
}

}  // namespace render
