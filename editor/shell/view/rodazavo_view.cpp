/*
 * Opens and closes the editor window and carries data between it and the parameters object. The
 * constructor fills a local engine state copy with defaults, overlays the engine's answer, and
 * only then computes the EQ coefficients and builds the pages, display and splash. Parameter
 * access translates editor indices through the parameter table, while larger state travels as
 * sized data blocks. The destructor collects the tab, scroll and preview positions and sends them
 * before the children are removed.
 */
#include "editor/shell/view/rodazavo_view.h"

#include <cstring>

#include "editor/shell/view/splash_screen_ext.h"
#include "editor/shell/view/tab_views.h"
#include "editor/shell/view/view_settings.h"
#include "host/parameter_table.h"
#include "platform/file_paths.h"

using namespace VSTGUI;

namespace {

// Takes the view's reference to a loaded bitmap and clears the member.
void release(CBitmap*& bitmap) {
  // Clearing the member makes a second release harmless and lets load fill it again.
  if (bitmap) bitmap->forget();
  bitmap = nullptr;
}

// An already filled member is kept, so repeated calls do not leak a reference.
void load(CBitmap*& member, long id) {
  if (!member) member = new CBitmap(id);
}

}  // namespace

RodaZavo_View::RodaZavo_View(void* window, AAX_IEffectParameters* parameters, VSTGUIEditorInterface* editor,
                             AAX_IViewContainer* container)
    : VSTGUI_ContentView(window, parameters, editor), view_container(container) {
  plugin_snapshot = std::make_unique<EngineStateBlock>();
  std::memset(static_cast<void*>(plugin_snapshot.get()), 0, sizeof(EngineStateBlock));
  build_bare_essential_plugin_snapshot();
  scratch_program = std::make_unique<VST_Plugin_Program>();
  scratch_program->reset();
  system_window = getSystemWindow();
  configure_scheme_colours();

  colour_scheme = view_settings::colour_scheme();
  // Needed before the first bitmap_id call: with a stride of 200, scheme 2 gives base 400 and its
  // background is bitmap 530.
  bitmap_base = colour_scheme * halvane_layout::scheme_bitmap_stride;
  null_gui_objects();

  // Any size but the exact one, a failure included, resets the whole struct, since part of it may
  // have been overwritten.
  if (get_block(block_gui_state, sizeof gui_state, &gui_state) != sizeof gui_state) gui_state = EditorGuiState{};
  browser_scroll_offset = gui_state.browser_scroll_offset;
  last_idle_ticks = getTicks();
  base_zoom = 1.0f;
  knob_mode = view_settings::knob_mode();

  scratch_bitmap = new CBitmap(bitmap_id(bitmap_background));
  setSize(scratch_bitmap->getWidth(), scratch_bitmap->getHeight());
  setBackground(scratch_bitmap);
  release(scratch_bitmap);

  ir1_channel_row = 0;
  ir2_channel_row = 0;
  multi_channel_view = view_settings::multi_channel_view();
  auto_pair = view_settings::auto_pair();

  // Comes before the coefficient updates, which read the snapshot; if the fetch fails they work
  // from the start-up defaults.
  update_plugin_snapshot();
  configure_gui_mono_filters();
  update_gui_mono_ir1_filter_coeffs();
  update_gui_mono_ir2_filter_coeffs();
  update_gui_mono_master_filter_coeffs();
  ir1_eq_preview_position = gui_state.ir1_eq_preview_position;
  ir2_eq_preview_position = gui_state.ir2_eq_preview_position;
  // strnlen stops at the field's size, so a path that fills it without a terminator is not read
  // past its end.
  char const* ir1a = plugin_snapshot->current_program.ir1a_path;
  browser_folder = get_file_path_no_slash(std::string(ir1a, strnlen(ir1a, program_path_bytes)));

  if (editor_binding_factory make = get_editor_binding_factory()) binding = make(*this);
  // The shared bitmaps are held only while the pages are built, so a control that keeps one needs
  // its own reference by forget_bitmaps.
  set_up_bitmaps();
  set_up_all_tabs(this);
  forget_bitmaps();
  set_up_vis(this);
  set_up_splash(this);
  set_dials_zoom_factor(8.0f);
  set_all_mViewContainer_mParamID();
  // Follows set_up_vis because CTabView_ext1::selectTab sets the display mode only while
  // vis_mode() is non-zero; called earlier, the restored page would not set its display.
  if (top_tab_view) top_tab_view->selectTab(static_cast<long>(gui_state.main_tab));

  gui_state.open = 1;
  send_gui_state();
  set_block(block_editor_opened, 0, nullptr);
}

RodaZavo_View::~RodaZavo_View() {
  // Hidden presets are outside the lower tab view, so removing the frame's children would not
  // release this container.
  if (presets_hidden && presets_container) {
    presets_container->forget();
    presets_container = nullptr;
  }
  gui_state.ir1_eq_preview_position = ir1_eq_preview_position;
  gui_state.ir2_eq_preview_position = ir2_eq_preview_position;
  if (top_tab_view) gui_state.main_tab = static_cast<CTabView*>(top_tab_view)->getCurrentSelectedTab();
  if (lower_tab_view) gui_state.lower_tab = lower_tab_view->getCurrentSelectedTab();
  gui_state.browser_scroll_offset = browser_scroll_offset;
  gui_state.open = 0;
  send_gui_state();
  // The frame's destructor removes and releases every child; nothing may reach the view's members after it.
  removeAll();
  null_gui_objects();
}

void RodaZavo_View::send_gui_state() { set_block(block_gui_state, sizeof gui_state, &gui_state); }

// A missing parameters object, a failed call and a reported size above the buffer all give 0, so
// callers need just one comparison with the expected size.
uint32_t RodaZavo_View::get_block(AAX_CTypeID block, uint32_t size, void* data) const {
  AAX_IEffectParameters* const parameters = getParameters();
  if (!parameters) return 0;
  uint32_t reported = 0;
  if (parameters->GetCustomData(block, size, data, &reported) != AAX_SUCCESS) return 0;
  return reported <= size ? reported : 0;
}

bool RodaZavo_View::set_block(AAX_CTypeID block, uint32_t size, void const* data) {
  AAX_IEffectParameters* const parameters = getParameters();
  return parameters && parameters->SetCustomData(block, size, data) == AAX_SUCCESS;
}

void RodaZavo_View::update_plugin_snapshot() {
  // Fetched through a scratch record so that a short or failed answer never leaves half a block behind.
  auto incoming = std::make_unique<EngineStateBlock>();
  if (get_block(block_engine_state, plugin_snapshot_size, incoming.get()) == plugin_snapshot_size)
    *plugin_snapshot = *incoming;
}

void RodaZavo_View::build_bare_essential_plugin_snapshot() {
  EngineStateBlock& s = *plugin_snapshot;
  std::memset(static_cast<void*>(&s), 0, sizeof s);
  default_bank = std::make_unique<program_bank>();
  (*default_bank)[0].reset();
  // Points into default_bank, so it is valid only until that bank is replaced; a rebuild sets both
  // together.
  default_program = &(*default_bank)[0];
  s.current_program = *default_program;
  for (int p = 0; p < programs_per_bank; ++p)
    std::memcpy(s.program_names[p], (*default_bank)[static_cast<size_t>(p)].program_name, program_name_bytes);
  s.current_program_index = 0;

  float rate = 44100.0f;
  // The fallback is written again because an unsuccessful call may have altered rate.
  if (get_block(block_sample_rate, sizeof rate, &rate) != sizeof rate) rate = 44100.0f;
  s.internal_rate = static_cast<int32_t>(rate);
  view_settings::start_up_latency(s, rate);
  for (int slot = 0; slot < 2; ++slot) {
    s.ir_length_ms[slot] = s.internal_rate;
    s.ir_source_length_ms[slot] = s.internal_rate;
  }
  s.ir_busy = 0;
  view_settings::start_up_gain_ranges(s);
  s.ir_picture_floor_db[0] = s.ir_picture_floor_db[1] = -80;
}

float RodaZavo_View::get_parameter(int index) const {
  parameter_row const* row = parameter_at_index(index);
  auto* parameters = dynamic_cast<RodaZavo_Parameters*>(getParameters());
  if (!row || !parameters) return 0.0f;
  return parameters->return_parameter_float_value(row->id);
}

void RodaZavo_View::set_parameter(int index, float value) {
  parameter_row const* row = parameter_at_index(index);
  if (!row || row->position < 0) return;  // the tail variants are no host parameters
  if (AAX_IEffectParameters* parameters = getParameters()) parameters->SetParameterNormalizedValue(row->id, value);
}

// Rows with a negative position, the tail variants, also give -1 and are not redrawn from here.
int RodaZavo_View::redrawn_index_of(char const* id) {
  if (!id) return -1;
  parameter_row const* row = find_parameter(id);
  if (!row || row->index < 0 || row->position < 0) return -1;
  // Every host parameter, the mix law and the split modulation included: a host's automation of them is drawn at
  // once, as it plays, not at the next full refresh.
  return row->index;
}

void RodaZavo_View::set_up_bitmaps() {
  load(menu_background_bitmap, bitmap_id(bitmap_menu_background));
  load(knob_bitmap_137, bitmap_id(bitmap_knob_strip_137));
  load(knob_bitmap_138, bitmap_id(bitmap_knob_strip_138));
  load(knob_bitmap_139, bitmap_id(bitmap_knob_strip_139));
  load(knob_bitmap_140, bitmap_id(bitmap_knob_strip_140));
  load(switch_bitmap_133, bitmap_id(bitmap_switch_strip));
}

void RodaZavo_View::forget_bitmaps() {
  release(menu_background_bitmap);
  release(knob_bitmap_137);
  release(knob_bitmap_138);
  release(knob_bitmap_139);
  release(knob_bitmap_140);
  release(switch_bitmap_133);
}

void RodaZavo_View::configure_scheme_colours() { scheme_colours = halvane_layout::scheme_colours; }

// Built afresh from the snapshot at each call; a rate of zero or below leaves the default of
// eq_engine_state in place.
eq_engine_state RodaZavo_View::eq_state() const {
  eq_engine_state e;
  EngineStateBlock const& s = *plugin_snapshot;
  if (s.internal_rate > 0) e.internal_rate = s.internal_rate;
  e.host_rate_dependent = s.host_rate_dependent != 0;
  std::memcpy(e.post_eq_lfo, s.post_eq_lfo, sizeof e.post_eq_lfo);
  e.ir_length_frames[0] = s.ir_length_frames[0];
  e.ir_length_frames[1] = s.ir_length_frames[1];
  return e;
}

// update_plugin_snapshot does not call this, so the coefficients stay as they were until a caller
// asks again after a refresh.
void RodaZavo_View::update_gui_mono_ir1_filter_coeffs() {
  eq_model.update_gui_mono_ir1_filter_coeffs(plugin_snapshot->current_program, eq_state());
}
void RodaZavo_View::update_gui_mono_ir2_filter_coeffs() {
  eq_model.update_gui_mono_ir2_filter_coeffs(plugin_snapshot->current_program, eq_state());
}
void RodaZavo_View::update_gui_mono_master_filter_coeffs() {
  eq_model.update_gui_mono_master_filter_coeffs(plugin_snapshot->current_program, eq_state());
}

void RodaZavo_View::redraw(CView* view) {
  if (view) view->invalid();
}

// Null when the tag is absent or belongs to a view that is not a control.
CControl* RodaZavo_View::find_control(long tag) const { return dynamic_cast<CControl*>(findViewByTag(tag)); }
