/*
 * Turns a menu's item number into an edit of the current program and a list of change names for
 * the caller to act on. apply_page_menu picks the menu: the two IR menus run from one table,
 * chorus and delay share one template, and the post EQ and the mixer have a small function each.
 * The record is edited in place before the result is built, and nothing here tells the engine
 * itself. Each menu also has an item that goes through reset_program, which asks for a full
 * recompute instead of naming changes.
 */
#include "host/menus/page_menus.h"

#include <iterator>

namespace {

using program_op = void (*)(VST_Plugin_Program&);

// A program operation as a plain function, so the tables below hold functions rather than member pointers.
template <void (VST_Plugin_Program::*operation)()>
void op(VST_Plugin_Program& p) {
  (p.*operation)();
}

// What a slot command makes the engine redo in a slot.
enum redo : unsigned {
  // Distinct powers of two, so that a table entry can combine them: redo_full | redo_silence is 1
  // + 16 = 17, and redo_everything is 31.
  redo_full = 1,     // reload and recompute the IR (covers every IR edit)
  redo_chorus = 2,
  redo_delay = 4,
  redo_pitch = 8,
  redo_silence = 16,  // the slot switch or pitch-modulation switches may have changed
  redo_everything = redo_full | redo_chorus | redo_delay | redo_pitch | redo_silence,
};

// Whose change names a command raises, seen from the menu it was chosen in: in the IR1 menu, own
// is slot 1 and other is slot 2. Separators use none, and program stands for a reset of the whole
// record.
enum class target { none, own, other, both, program };

struct ir_menu_item {
  // Read at slot - 1. Null in the separators and in the program reset.
  program_op run[2];  // in the IR1 menu, in the IR2 menu
  target slots;
  // Looked at only when slots is own, other or both.
  unsigned redo;
};

// The IR1 and IR2 menus, items 0 to 12 as the editor lists them (4, 9 and 11 are separators).
constexpr ir_menu_item ir_menu[] = {
    {{&op<&VST_Plugin_Program::push_ir1_to_ir2>, &op<&VST_Plugin_Program::push_ir2_to_ir1>},
     target::other,
     redo_everything},
    {{&op<&VST_Plugin_Program::push_ir1_to_ir2_except_eq_and_chorus_and_delay_and_pitchmod>,
      &op<&VST_Plugin_Program::push_ir2_to_ir1_except_eq_and_chorus_and_delay_and_pitchmod>},
     target::other,
     redo_full | redo_silence},
    {{&op<&VST_Plugin_Program::push_ir1_to_ir2_except_mixer>, &op<&VST_Plugin_Program::push_ir2_to_ir1_except_mixer>},
     target::other,
     redo_everything},
    {{&op<&VST_Plugin_Program::push_ir1_to_ir2_except_eq_and_chorus_and_delay_and_pitchmod_and_mixer>,
      &op<&VST_Plugin_Program::push_ir2_to_ir1_except_eq_and_chorus_and_delay_and_pitchmod_and_mixer>},
     target::other,
     redo_full | redo_silence},
    {{nullptr, nullptr}, target::none, 0},
    {{&op<&VST_Plugin_Program::reset_ir1>, &op<&VST_Plugin_Program::reset_ir2>},
     target::own,
     redo_everything},
    {{&op<&VST_Plugin_Program::reset_ir1_except_eq_and_chorus_and_delay_and_pitchmod>,
      &op<&VST_Plugin_Program::reset_ir2_except_eq_and_chorus_and_delay_and_pitchmod>},
     target::own,
     redo_full | redo_silence},
    {{&op<&VST_Plugin_Program::reset_ir1_except_eq_and_chorus_and_delay_and_pitchmod_and_mixer>,
      &op<&VST_Plugin_Program::reset_ir2_except_eq_and_chorus_and_delay_and_pitchmod_and_mixer>},
     target::own,
     redo_full | redo_silence},
    {{&op<&VST_Plugin_Program::reset_ir1_eq>, &op<&VST_Plugin_Program::reset_ir2_eq>},
     target::own,
     redo_full},
    {{nullptr, nullptr}, target::none, 0},
    {{&op<&VST_Plugin_Program::swap_ir1_ir2_everything>, &op<&VST_Plugin_Program::swap_ir1_ir2_everything>},
     target::both,
     redo_everything},
    {{nullptr, nullptr}, target::none, 0},
    {{nullptr, nullptr}, target::program, 0},  // the whole program back to its defaults
};

// Change names of one slot's redo bits, in the order the flags are raised.
void add_slot_changes(std::vector<char const*>& changes, int slot, unsigned bits) {
  struct name_of {
    unsigned bit;
    char const* name[2];
  };
  // The order of these rows fixes the order of the names in the result, however the bits were
  // combined.
  static constexpr name_of names[] = {
      {redo_full, {"force_full_recompute_IR1", "force_full_recompute_IR2"}},
      {redo_chorus, {"force_recompute_chorus_ir1", "force_recompute_chorus_ir2"}},
      {redo_delay, {"force_recompute_ir1_delay", "force_recompute_ir2_delay"}},
      {redo_pitch, {"force_recompute_pitch_delay_ir1", "force_recompute_pitch_delay_ir2"}},
      {redo_silence, {"ir1_toggle", "ir2_toggle"}},  // the slot switch's own flags: buffer silence
  };
  // For slot 2, redo_full | redo_silence gives force_full_recompute_IR2 and then ir2_toggle. The
  // slot must be 1 or 2, since it indexes the name pair unchecked.
  for (name_of const& n : names)
    if (bits & n.bit) changes.push_back(n.name[slot - 1]);
}

// The name has to be set after reset(), which writes one of its own.
page_menu_result reset_program(VST_Plugin_Program& p) {
  p.reset();
  set_program_name(p, "Default");
  return {{}, true};
}

page_menu_result apply_ir_menu(int slot, int item, VST_Plugin_Program& p) {
  // A number outside the table leaves the program alone and asks for nothing.
  if (item < 0 || item >= static_cast<int>(std::size(ir_menu))) return {};
  ir_menu_item const& entry = ir_menu[item];
  // Must come before the slot code: this entry has no operation to run, and its result is a full
  // recompute.
  if (entry.slots == target::program) return reset_program(p);
  if (entry.run[slot - 1]) entry.run[slot - 1](p);
  page_menu_result result;
  if (entry.slots == target::own) add_slot_changes(result.changes, slot, entry.redo);
  // 3 - slot swaps 1 and 2. Item 0 of the IR1 menu copies IR1 into IR2, so it is IR2 that must be
  // redone.
  if (entry.slots == target::other) add_slot_changes(result.changes, 3 - slot, entry.redo);
  if (entry.slots == target::both)
    for (int s : {1, 2}) add_slot_changes(result.changes, s, entry.redo);
  return result;
}

// The chorus and delay menus share their shape: copy to the clipboard, paste from it, reset sections.
struct section_menu {
  // Both arrays must keep this order, because apply_section_menu finds a section's reset by its
  // place.
  program_op reset[3];     // post, IR1, IR2
  char const* changes[3];  // post, IR1, IR2
};

// The clipboard type only has to offer the six copy and paste methods called here, which lets one
// switch serve both menus.
template <typename Clipboard>
page_menu_result apply_section_menu(section_menu const& menu, int item, VST_Plugin_Program& p,
                                    Clipboard& clipboard) {
  switch (item) {
    case 0: clipboard.copy_from_post(&p); break;
    case 1: clipboard.copy_from_ir1(&p); break;
    case 2: clipboard.copy_from_ir2(&p); break;
    case 3: clipboard.paste_to_post(&p); break;
    case 4: clipboard.paste_to_ir1(&p); break;
    case 5: clipboard.paste_to_ir2(&p); break;
    case 7:
      for (program_op reset : menu.reset) reset(p);
      break;
    case 8:
    case 9:
    // Items 8, 9 and 10 become entries 0, 1 and 2.
    case 10: menu.reset[item - 8](p); break;
    // Returns at once, so the section names below are not added to a full recompute.
    case 12: return reset_program(p);
    default: break;
  }
  // All three names go out for any item that gets here, not just for the section that was changed.
  return {{menu.changes[0], menu.changes[1], menu.changes[2]}, false};
}

constexpr section_menu chorus_menu = {
    {&op<&VST_Plugin_Program::reset_chorus_post>, &op<&VST_Plugin_Program::reset_chorus_ir1>,
     &op<&VST_Plugin_Program::reset_chorus_ir2>},
    {"force_recompute_chorus_master", "force_recompute_chorus_ir1", "force_recompute_chorus_ir2"}};

constexpr section_menu delay_menu = {
    {&op<&VST_Plugin_Program::reset_delay_master>, &op<&VST_Plugin_Program::reset_delay_ir1>,
     &op<&VST_Plugin_Program::reset_delay_ir2>},
    {"force_recompute_master_delay", "force_recompute_ir1_delay", "force_recompute_ir2_delay"}};

// Only item 0 resets the EQ, but every item except 2 asks for the master filter again.
page_menu_result apply_post_eq_menu(int item, VST_Plugin_Program& p) {
  if (item == 2) return reset_program(p);
  if (item == 0) p.reset_post_eq();
  return {{"force_master_filter_recompute"}, false};
}

// The mixer has no change name of its own here, so its result is a full recompute.
page_menu_result apply_mixer_menu(int item, VST_Plugin_Program& p) {
  if (item == 2) return reset_program(p);
  if (item == 0) p.reset_mixer();
  return {{}, true};
}

}  // namespace

// A copy made in one call is pasted in a later one, so the caller must pass the same clipboards
// each time.
page_menu_result apply_page_menu(page_menu menu, int item, VST_Plugin_Program& current, program_clipboards& clipboards) {
  switch (menu) {
    case page_menu::ir1: return apply_ir_menu(1, item, current);
    case page_menu::ir2: return apply_ir_menu(2, item, current);
    case page_menu::chorus: return apply_section_menu(chorus_menu, item, current, clipboards.chorus);
    case page_menu::delay: return apply_section_menu(delay_menu, item, current, clipboards.delay);
    case page_menu::post_eq: return apply_post_eq_menu(item, current);
    case page_menu::mixer: return apply_mixer_menu(item, current);
  }
  // Reached only with a value outside the enumeration.
  return {};
}
