#include "tools/render/program_setup.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/engine_slot_layout.h"
#include "engine/ir/tir_file.h"
#include "engine/program/switch_words.h"
#include "engine/program/word_ranges.h"

namespace render {

namespace {

constexpr char const* topology_names[4] = {"Parallel Stereo", "True Stereo", "Mono - Stereo", "Tressel IR"};
constexpr char const* sts_names[3] = {"Sim-TS Off", "Sim-TS Clear", "Sim-TS Dense"};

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

// A float word as the messages show it, as it would be typed: 0.2, not 0.200000003.
std::string word_text(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
  return text;
}

std::string slot_field(int slot, char const* word) { return "ir" + std::to_string(slot) + "_" + word; }

std::string const* field_given(options const& o, std::string const& name) {
  for (auto const& [given, text] : o.fields)
    if (given == name) return &text;
  return nullptr;
}

// A slot's IR type: 0 a file, 1 early reflections, 2 a tail.
int slot_type(VST_Plugin_Program const& p, int slot) { return slot == 1 ? p.ir1_type : p.ir2_type; }

// What each IR type plays.
constexpr char const* type_names[3] = {"an impulse file", "generated early reflections", "a generated tail"};

// A field that sets what an option sets must agree with it: neither may silently win. The topology counts as the
// engine plays it, so ir1_topology=0.4 agrees with --topology true-stereo.
void check_fields_against_options(VST_Plugin_Program const& p, options const& o) {
  if (std::string const* text = field_given(o, "ir1_topology"); text && o.topology >= 0) {
    int const played = decode_slot_layout(p, 1).topology;
    if (played != o.topology)
      throw usage_error("--topology " + std::string(topology_options[o.topology]) + " and ir1_topology=" + *text +
                        " contradict each other: the field plays the " + topology_names[played] + " topology");
  }
  std::string option;  // what gives IR1's type on the command line, if anything does
  if (o.generate != generator::none)
    option = o.generate == generator::reflections ? "--generate reflections" : "--generate tail";
  else if (!o.impulse.empty())
    option = "the impulse file " + o.impulse;
  std::string const* text = field_given(o, "ir1_type");
  if (!text || option.empty()) return;
  int const wanted = o.generate == generator::reflections ? 1 : o.generate == generator::tail ? 2 : 0;
  if (p.ir1_type != wanted)
    throw usage_error(option + " and ir1_type=" + *text + " contradict each other: the field plays " +
                      type_names[p.ir1_type] + ", the option " + type_names[wanted]);
}

// Refuses a slot that is on and cannot play its IR: the plug-in would play silence in its place. Asked of the
// finished record as the engine decodes it, so a field counts as much as an option.
void check_slot(VST_Plugin_Program const& p, int slot, std::string const& file) {
  slot_layout const layout = decode_slot_layout(p, slot);
  if (!layout.on) return;
  int const type = slot_type(p, slot);
  bool const from_file = type == 0;
  if (from_file && file.empty())
    throw usage_error("IR" + std::to_string(slot) + " is on and plays an impulse file (" + slot_field(slot, "type") +
                      "=0), but none is given");
  if (topology_plays_ir(layout, type, file.c_str())) return;
  float const word = slot == 1 ? p.ir1_topology : p.ir2_topology;
  std::string const topology = "the " + std::string(topology_names[layout.topology]) + " topology (" +
                               slot_field(slot, "topology") + "=" + word_text(word) + ")";
  if (from_file && is_stacked_ir_file(file))
    throw usage_error(file + " is a stacked \".tir\" file, which plays only in the Tressel IR topology, not in " +
                      topology);
  throw usage_error((from_file ? file : std::string("a generated IR")) + " cannot play in " + topology +
                    ", which takes a stacked \".tir\" file");
}

// The topology a slot plays, with its Sim-TS mode where one plays: "Parallel Stereo with Sim-TS Clear".
std::string played_topology(slot_layout const& layout) {
  std::string text = topology_names[layout.topology];
  if (layout.sts != sts_off) text += std::string(" with ") + sts_names[layout.sts];
  return text;
}

// How the command line gave a slot's topology and Sim-TS mode, as the user typed them: "--topology parallel",
// "ir1_topology=0, ir1_sts_toggle=0.5".
std::string topology_given(VST_Plugin_Program const& p, options const& o, int slot, slot_layout const& layout) {
  std::string const field = slot_field(slot, "topology");
  std::string text;
  if (std::string const* given = field_given(o, field))
    text = field + "=" + *given;
  else if (slot == 1 && o.topology >= 0)
    text = std::string("--topology ") + topology_options[o.topology];
  else
    text = field + "=" + word_text(slot == 1 ? p.ir1_topology : p.ir2_topology);
  if (layout.sts != sts_off) {
    std::string const sts = slot_field(slot, "sts_toggle");
    std::string const* given = field_given(o, sts);
    text += ", " + sts + "=" + (given ? *given : word_text(slot == 1 ? p.ir1_sts_toggle : p.ir2_sts_toggle));
  }
  return text;
}

// How the command line gave a slot's IR type, as the user typed it: "ir2_type=1", "--generate tail"; IR2 plays
// IR1's type unless ir2_type gives one.
std::string type_given(VST_Plugin_Program const& p, options const& o, int slot) {
  std::string const field = slot_field(slot, "type");
  if (std::string const* given = field_given(o, field)) return field + "=" + *given;
  if (slot == 2) return type_given(p, o, 1);
  if (o.generate != generator::none)
    return o.generate == generator::reflections ? "--generate reflections" : "--generate tail";
  return field + "=" + std::to_string(p.ir1_type);
}

// A switch field as the command line gave it, or its value in the record: "ir2_toggle=0".
std::string switch_given(options const& o, std::string const& field, float value) {
  std::string const* given = field_given(o, field);
  return field + "=" + (given ? *given : word_text(value));
}

// Refuses a pair B that no slot plays, as the engine decodes the slots: only a slot that is on, plays the impulse
// file and convolves its B file (True Stereo) plays it. Taken and dropped, it would name a file that is not heard.
// Every slot that is on is named as given, a generated one by its type, whatever topology it is in.
void check_pair_b(VST_Plugin_Program const& p, options const& o) {
  if (o.impulse_b.empty()) return;
  std::string where;      // the slots that play the impulse file without pair B
  std::string generated;  // the slots that play a generated IR
  bool made_from_a = false;  // a Sim-TS mode makes its own pair B
  for (int slot : {1, 2}) {
    slot_layout const layout = decode_slot_layout(p, slot);
    if (!layout.on) continue;
    std::string const name = "IR" + std::to_string(slot);
    if (int const type = slot_type(p, slot); type != 0) {
      generated += (generated.empty() ? "" : " and ") + name + ", which plays " + type_names[type] + " (" +
                   type_given(p, o, slot) + ")";
      continue;
    }
    if (layout.plays_file_b) return;
    made_from_a = made_from_a || layout.sts != sts_off;
    where += std::string(where.empty() ? " in " : " nor in ") + name + "'s " + topology_names[layout.topology] +
             " topology" + (layout.sts != sts_off ? std::string(" with ") + sts_names[layout.sts] : "") + " (" +
             topology_given(p, o, slot, layout) + ")";
  }
  std::string const refused = "--ir-b " + o.impulse_b + " plays no part";
  if (where.empty())
    throw usage_error(refused + ": no slot that is on plays the impulse file" +
                      (generated.empty() ? std::string(" (IR1 and IR2 are off)") : ": " + generated));
  throw usage_error(refused + where + (generated.empty() ? "" : " nor in " + generated) +
                    ": only the True Stereo topology plays pair B" +
                    (made_from_a ? " (Sim-TS makes its pair B from pair A)" : ""));
}

// Refuses chained slots with one of them off: chained, IR2 takes IR1's output as its input and only IR2's output
// is heard, so with either slot off the reverb is silent, and a report would name what cannot sound.
void check_chain(VST_Plugin_Program const& p, options const& o) {
  if (!switches::chain.is_on(p.ir1_ir2_chain)) return;
  bool const on1 = decode_slot_layout(p, 1).on, on2 = decode_slot_layout(p, 2).on;
  if (on1 == on2) return;  // both play, or neither does and the report says so
  std::string const chain = switch_given(o, "ir1_ir2_chain", p.ir1_ir2_chain);
  if (!on1)
    throw usage_error(chain + " and " + switch_given(o, "ir1_toggle", p.ir1_toggle) +
                      " contradict each other: chained, IR2 plays IR1's output, which is silent with IR1 off");
  throw usage_error(chain + " and " + switch_given(o, "ir2_toggle", p.ir2_toggle) +
                    " contradict each other: chained, IR1 is heard only through IR2, which is off");
}

// What a slot that is on plays, for the report.
played_slot slot_played(VST_Plugin_Program const& p, options const& o, int slot, slot_layout const& layout) {
  std::string impulse;
  switch (slot_type(p, slot)) {
    case 0:
      impulse = o.impulse;
      if (layout.plays_file_b && !o.impulse_b.empty()) impulse += " + " + o.impulse_b;
      break;
    case 1: impulse = "(generated early reflections)"; break;
    default: impulse = "(generated tail)"; break;
  }
  return {slot, impulse, played_topology(layout)};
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
  } else {
    p.ir1_type = o.generate == generator::reflections ? 1 : 2;
    if (topology < 0) topology = 0;
  }
  p.ir1_topology = VST_Plugin_Program::get_topology_as_unity(topology, false);
  for (auto const& [name, value] : o.fields) set_field(p, name, value);
  // IR2 plays IR1's source, in a type of its own where ir2_type gives one. Off, it still has something to load,
  // so that it reports no missing file.
  if (!field_given(o, "ir2_type")) p.ir2_type = p.ir1_type;
  std::memcpy(p.ir2a_path, p.ir1a_path, sizeof p.ir2a_path);
  std::memcpy(p.ir2b_path, p.ir1b_path, sizeof p.ir2b_path);
  check_fields_against_options(p, o);
  for (int slot : {1, 2}) check_slot(p, slot, o.impulse);
  check_chain(p, o);
  check_pair_b(p, o);
  for (int slot : {1, 2})
    if (slot_layout const layout = decode_slot_layout(p, slot); layout.on)
      r.playing.push_back(slot_played(p, o, slot, layout));
  return r;
}

}  // namespace render
