// The program record a render plays, made from the command line.
#pragma once

#include <string>
#include <vector>

#include "engine/program/plugin_programs.h"
#include "tools/render/options.h"

namespace render {

// A slot that is on, for the report.
struct played_slot {
  int slot;              // 1 or 2
  std::string impulse;   // what it plays: the impulse file (with pair B where the slot plays B) or a generator
  std::string topology;  // the topology it plays, with its Sim-TS mode
};

struct render_program {
  VST_Plugin_Program record;
  std::vector<played_slot> playing;  // each slot that is on, IR1 first
};

// IR1 playing the chosen IR, IR2 off with the same source, every other field at its default unless the command
// line sets it. Throws usage_error for a field that does not exist, a value that is not a number or lies outside
// the field's range, a field that contradicts an option, a slot that is on and cannot play its IR, chained slots
// with one of them off, and a pair B that no slot plays.
render_program make_program(options const& o);

}  // namespace render
