// The editor's background work, run from the host's GUI timer: the state block on every call, everything else
// at most every 200 ms.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "editor/shell/view/mixer_readouts.h"
#include "editor/shell/view/rodazavo_view.h"
#include "platform/file_dialogs.h"
#include "platform/file_paths.h"
#include "platform/lost_files.h"
#include "platform/message_box.h"
#include "platform/message_title.h"
#include "platform/regular_file.h"

using namespace VSTGUI;

namespace {

constexpr uint64_t idle_period_ms = 200;
constexpr uint32_t path_bytes = 300;
constexpr std::array<int, 4> path_blocks = {14, 15, 16, 17};  // IR1-A, IR1-B, IR2-A, IR2-B

// Editor indices whose shown value depends on the engine's results, in redraw order.
constexpr auto async_parameters = [] {
  // The size must equal the number of entries written: two IR slots of 18, two split points and
  // two EQ groups of 26 make 90. One too many fails to compile; one too few would leave a trailing
  // 0 and redraw parameter 0.
  std::array<int, 90> list{};
  size_t n = 0;
  auto ir_slot = [&](int base) {
    for (int i : {17, 18, 10, 21, 22, 23, 24, 25}) list[n++] = base + i;
    for (int i = 32; i <= 41; ++i) list[n++] = base + i;
  };
  ir_slot(0);
  list[n++] = 346;
  list[n++] = 353;
  ir_slot(36);
  // Each of five bands adds its toggle and four sweep values; offsets 2 and 5 of each six are left
  // out. For the first call that is 79, then 80 with 132, 133, 135, 136, then 85 with 138, 139,
  // 141, 142.
  auto ir_eq = [&](int master, int toggle, int sweep) {
    list[n++] = master;
    for (int k = 0; k < 5; ++k) {
      list[n++] = toggle + 5 * k;
      for (int j : {0, 1, 3, 4}) list[n++] = sweep + 6 * k + j;
    }
  };
  ir_eq(79, 80, 132);
  ir_eq(105, 106, 162);
  return list;
}();
static_assert(async_parameters[18] == 346 && async_parameters[20] == 53, "IR2 follows the split points");

// The length is limited to 300 bytes, so a path that fills the block without a terminator is still
// read whole.
std::string path_of(char const (&buffer)[path_bytes + 1]) { return std::string(buffer, strnlen(buffer, path_bytes)); }

}  // namespace

void RodaZavo_View::doIdleStuff() {
  update_plugin_snapshot();
  // The comparison is strict: after a pass at tick 1000, a call at 1200 returns and one at 1201
  // goes on.
  if (!(getTicks() > last_idle_ticks + idle_period_ms)) return;
  check_filenames_lost_in_data_model();
  show_unshown_notice();
  // Taken after the two calls above, so time spent in their dialogs does not count towards the 200
  // ms.
  last_idle_ticks = getTicks();
  EngineStateBlock const& s = *plugin_snapshot;

  if (s.engine_updated) {
    uint8_t const acknowledge = 1;
    // Acknowledged before redrawing, so a result arriving during the redraw is not covered by this
    // acknowledgement.
    set_block(block_update_acknowledge, 1, &acknowledge);
    redraw_possible_async_params();
    refresh_tags_idle();
    redraw_ir1_filename_text();
    redraw_ir2_filename_text();
  }

  uint8_t refresh = 0;
  if (get_block(block_gui_refresh, 1, &refresh) == 1 && refresh) {
    update_all_elements();
    uint8_t const done = 0;
    set_block(block_gui_refresh, 1, &done);
  }

  // The first lamp present speaks for all, because set_egg_timer_status gives them all the same
  // value. Comparing it with the busy flag means lamps are redrawn only on a change.
  auto first_lamp = std::find_if(busy_lamps.begin(), busy_lamps.end(), [](CControl* c) { return c != nullptr; });
  if (first_lamp != busy_lamps.end()) {
    float const shown = (*first_lamp)->getValue();
    if (plugin_snapshot->ir_busy && shown == 0.0f) set_egg_timer_status(1.0f);
    if (!plugin_snapshot->ir_busy && shown == 1.0f) set_egg_timer_status(0.0f);
  }

  if (post_eq_freq_mod_knobs[0] && vis_mode() != 0) {
    update_gui_mono_master_filter_coeffs();
    bool modulated = false;
    // One nonzero frequency or gain knob is enough; missing knobs are skipped. The redraw also
    // needs the master toggle on and mode 5, while the coefficients are updated in any mode but 0.
    for (CControl* knob : post_eq_freq_mod_knobs) modulated = modulated || (knob && knob->getValue() != 0.0f);
    for (CControl* knob : post_eq_gain_mod_knobs) modulated = modulated || (knob && knob->getValue() != 0.0f);
    if (post_eq_master_toggle && post_eq_master_toggle->getValue() > 0.0f && modulated && vis_mode() == 5)
      redraw_vis();
  }

  if (vis_mode() == 8) {
    EngineStateBlock const& e = *plugin_snapshot;
    if (balance_indicators[0] && balance_indicators[1]) {
      balance_indicators[0]->setValue(live_balance(get_parameter(12), get_parameter(13), e.ir1_balance_mod_offset));
      // IR2's parameters lie 36 above IR1's: 48 and 49 for 12 and 13.
      balance_indicators[1]->setValue(live_balance(get_parameter(48), get_parameter(49), e.ir2_balance_mod_offset));
      redraw(balance_indicators[0]);
      redraw(balance_indicators[1]);
    }
    if (mix_indicators[0] && mix_indicators[1]) {
      float const m = live_mix(get_parameter(3), e.mix_mod_offset);
      for (CControl* c : mix_indicators) {
        c->setValue(m);
        redraw(c);
      }
    }
    auto meters = [&](std::array<CControl*, 3> const& row, int side) {
      // A row with a missing meter is skipped whole. Side 0 is the left channel and 1 the right in
      // all three level arrays.
      if (!row[0] || !row[1] || !row[2]) return;
      row[0]->setValue(e.level_master[side]);
      row[1]->setValue(e.level_ir1[side]);
      row[2]->setValue(e.level_ir2[side]);
      redraw(row[1]);
      redraw(row[2]);
      redraw(row[0]);
    };
    meters(level_meters_left, 0);
    meters(level_meters_right, 1);
  }
}

void RodaZavo_View::set_egg_timer_status(float value) {
  // Lamp order: IR1 Edit, IR1 EQ, IR2 Edit, IR2 EQ, Chorus, SplitMod, Delay, Post EQ, Mixer, Settings.
  for (int page : {page_ir1_edit, page_ir1_eq, page_ir2_edit, page_ir2_eq, page_chorus, page_splitmod, page_delay,
                   page_post_eq, page_mixer, page_settings}) {
    if (CControl* lamp = busy_lamps[static_cast<size_t>(page)]) {
      lamp->setValue(value);
      redraw(lamp);
    }
  }
}

void RodaZavo_View::check_filenames_lost_in_data_model() {
  uint8_t request = 0;
  if (get_block(block_locate_lost_files, 1, &request) != 1 || request == 0) return;
  uint8_t const served = 0;
  // Cleared before any dialog opens, so one request leads to one round of questions, even if the
  // user cancels.
  set_block(block_locate_lost_files, 1, &served);

  std::array<std::string, 4> paths;
  for (size_t slot = 0; slot < paths.size(); ++slot) {
    char buffer[path_bytes + 1] = {};
    get_block(static_cast<AAX_CTypeID>(path_blocks[slot]), path_bytes, buffer);
    paths[slot] = path_of(buffer);
  }
  auto accept = [&](size_t slot, std::string const& path) {
    set_block(static_cast<AAX_CTypeID>(path_blocks[slot]), static_cast<uint32_t>(path.size()), path.c_str());
  };
  std::string found_folder;
  for (size_t slot = 0; slot < paths.size(); ++slot) {
    std::string const& missing = paths[slot];
    if (missing.empty() || check_file_path(missing.c_str())) continue;
    // Once the user has located a file, later slots try the same folder first: with "/New/" found,
    // a missing "/Old/HallR.wav" is looked for as "/New/HallR.wav". The parts are joined directly,
    // so the folder must end in its separator.
    if (slot > 0 && !found_folder.empty()) {
      std::string const candidate = found_folder + get_filename_from_path(missing);
      // Taken unasked only where the loader takes it: a FIFO or a device so named is asked for instead.
      if (program_path_fits(candidate) && is_regular_file(candidate)) {
        accept(slot, candidate);
        continue;
      }
    }
    std::string const message = "Locate file: " + missing;
    std::string const chosen = create_cocoa_file_open_dialog(nullptr, nullptr, message.c_str());
    // A path the slot cannot hold whole is refused rather than stored cut, where it would name another file.
    if (!chosen.empty() && !program_path_fits(chosen)) {
      MessageBoxA(system_window, program_path_too_long_text(chosen).c_str(), halvane_message_title, MB_OK);
      continue;
    }
    // With no choice, the slot keeps its old path and the loop goes on to the next one.
    if (!chosen.empty() && check_file_path(chosen.c_str())) {
      accept(slot, chosen);
      found_folder = get_file_path(chosen);
      add_user_specified_lost_locations(found_folder);
    }
  }
}

void RodaZavo_View::redraw_possible_async_params() {
  for (int index : async_parameters) redraw_parameter(index);
}

// Runs the tag handler on each box and knob with the value it already holds.
void RodaZavo_View::refresh_tags_idle() {
  for (CControl* box : delay_bpm_boxes)
    if (box) valueChanged_tag_element(box);
  for (CControl* knob : eq_preview_knobs)
    if (knob) valueChanged_tag_element(knob);
}
