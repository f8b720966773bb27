/*
 * Pushes stored values back onto the controls: parameters through the redraw object, program words
 * through get_block, file names from the refreshed layout values. update_all_elements runs the
 * whole pass and leaves the type, room and tempo controls and the file rows to the other two
 * public methods, which also work alone. Its order matters, since some later steps overwrite what
 * earlier ones showed. This code sends no parameter and writes no block itself.
 */
#include "editor/events/dispatch/editor_refresh.h"

#include <cstdio>

#include "editor/layout/build/slot_texts.h"
#include "editor/layout/build/visibility.h"
#include "editor/layout/control_tags.h"
#include "editor/shell/format/delay_note_menu.h"
#include "engine/core/engine_slot_layout.h"
#include "engine/program/plugin_programs.h"

using namespace halvane_layout;

namespace halvane_events {
namespace {

// Searches all controls with the tag for the first of type T; null when there is none, which
// callers must test.
template <class T>
T* first_of(built_editor const& editor, int tag) {
  for (VSTGUI::CControl* c : editor.with_tag(tag))
    if (auto* as = dynamic_cast<T*>(c)) return as;
  return nullptr;
}

// The tail menus and the word each shows, in the order they are set.
struct word_menu {
  int tag;
  int block;
};
constexpr word_menu tail_menus[] = {
    {tag::ir1_tail_character_menu, block::ir1_tail_character},
    {tag::ir1_tail_density_menu, block::ir1_tail_density},
    {tag::ir2_tail_character_menu, block::ir2_tail_character},
    {tag::ir2_tail_density_menu, block::ir2_tail_density},
};

// The note menus in the order they are set: left Post, IR1, IR2, then right.
struct note_menu {
  int tag;
  delay_line line;
};
constexpr note_menu note_menus[] = {
    {tag::left_note_menu, delay_line::master_l},      {tag::left_note_menu + 1, delay_line::ir1_l},
    {tag::left_note_menu + 2, delay_line::ir2_l},     {tag::right_note_menu, delay_line::master_r},
    {tag::right_note_menu + 1, delay_line::ir1_r},    {tag::right_note_menu + 2, delay_line::ir2_r},
};

constexpr int tempo_field_count = 6;

}  // namespace

// Only a complete four-byte read counts; a refused or short one gives 0, so a menu set from it
// goes to item 0.
int32_t editor_refresh::word_block(int block_id) {
  int32_t value = 0;
  if (parameters_.get_block(block_id, sizeof value, &value) != sizeof value) return 0;
  return value;
}

void editor_refresh::update_all_elements() {
  // Called for its effect: the idle pass below takes the host tempo from this state block copy and
  // would otherwise show an old one.
  services_.refreshed_values();
  for (int index = 0; index <= tag::last_parameter; ++index) redraw_.redraw(index);
  services_.refresh_tags_idle();
  // After the topology entries above, so the file controls' visibility is the one the file names set.
  redraw_filename_text(0);
  redraw_filename_text(1);
  services_.browser_update_preset_names();
  services_.browser_update_update_all_presets_radios();
  services_.browser_reset_load_buttons();
  services_.mark_display();
  for (int t : {tag::ir1_type_menu, tag::ir2_type_menu, tag::ir1_room_menu, tag::ir2_room_menu})
    redraw_tagged_parameter(t);
  for (word_menu const& m : tail_menus) {
    int32_t const value = word_block(m.block);
    if (auto* menu = first_of<VSTGUI::COptionMenu>(editor_, m.tag)) menu->setValue(static_cast<float>(value));
  }
  // calculate_delay_menu_index hands its reader the buffer before the size; the port takes them
  // the other way round.
  auto read = [this](int block_id, void* data, uint32_t size) { return parameters_.get_block(block_id, size, data); };
  for (note_menu const& m : note_menus) {
    int const item = calculate_delay_menu_index(m.line, read);
    if (auto* menu = first_of<VSTGUI::COptionMenu>(editor_, m.tag)) menu->setValue(static_cast<float>(item));
  }
  for (int k = 0; k < tempo_field_count; ++k) redraw_tagged_parameter(tag::tempo_field + k);
  // The loop above wrote each channel's own tempo, even where the tempo lock is on. Running the
  // field handlers again corrects that: with 120 stored, the lock on and the host at 96, the field
  // goes from "120.00" to "96.00".
  services_.refresh_tags_idle();
}

void editor_refresh::redraw_tagged_parameter(int t) {
  if (t == tag::ir1_type_menu || t == tag::ir2_type_menu) {
    int const slot = t == tag::ir1_type_menu ? 0 : 1;
    auto* menu = first_of<VSTGUI::COptionMenu>(editor_, t);
    VSTGUI::CTabView* types = editor_.tabs(slot == 0 ? tab_view::ir1_type : tab_view::ir2_type);
    if (!menu || !types) return;
    int32_t const type = word_block(block::ir_type(slot));
    if (type >= 0 && type <= 2) types->selectTab(type);
    menu->setValue(static_cast<float>(type));  // the menu itself refuses an item it does not have
  } else if (t == tag::ir1_room_menu || t == tag::ir2_room_menu) {
    auto* menu = first_of<VSTGUI::COptionMenu>(editor_, t);
    if (!menu) return;
    menu->setValue(static_cast<float>(word_block(t == tag::ir1_room_menu ? block::ir1_room : block::ir2_room)));
    menu->invalid();
  } else if (t >= tag::tempo_field && t < tag::tempo_field + tempo_field_count) {
    auto* field = first_of<VSTGUI::CTextEdit>(editor_, t);
    if (!field) return;
    float bpm = 0.0f;
    // Tags and tempo blocks run in parallel: tag 568 is field 2 and reads block 38 + 2 = 40. A
    // short read shows "0.00".
    if (parameters_.get_block(block::first_tempo + (t - tag::tempo_field), sizeof bpm, &bpm) != sizeof bpm) bpm = 0.0f;
    // The longest float needs 44 bytes: sign, 39 digits, point, two decimals and the terminator.
    char text[48];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(bpm));
    field->setText(text);
  }
}

void editor_refresh::redraw_filename_text(int slot) {
  // Topology, paths and second-row value come from one refreshed set, so names and visibility
  // agree.
  layout_values const& v = services_.refreshed_values();
  slot_topology const t = slot_topology_of(v.parameter(slot == 0 ? 8 : 44));
  file_name_texts const texts = file_name_texts_for(slot, t, v.file_path(slot, 0), v.file_path(slot, 1));
  if (auto* a = editor_.find_as<VSTGUI::CTextLabel>(file_page(slot), "ir_a_file_name")) a->setText(texts.a.c_str());
  if (auto* b = editor_.find_as<VSTGUI::CTextLabel>(file_page(slot), "ir_b_file_name")) b->setText(texts.b.c_str());
  show_second_row(editor_, slot, t, v.parameter(slot == 0 ? 332 : 337));
}

}  // namespace halvane_events
