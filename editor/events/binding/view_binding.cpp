/*
 * Builds the editor's tab tree and joins the view to the classes that handle its events. One
 * view_binding object serves them as parameter port, service provider and source of layout values,
 * passing most calls on to the view. Control events enter through value_changed and element and
 * run through the dispatcher, whose hooks are filled in the constructor and completed with the
 * browser in set_up_all_tabs. Values come either live from the parameters or from the view's
 * snapshot of the engine state, which is only as fresh as its last update.
 */
#include "editor/events/binding/view_binding.h"

#include <cstring>
#include <functional>

#include "editor/display/files/editor_link.h"
#include "editor/display/files/ir_folder_steps.h"
#include "editor/display/files/ir_slot_loading.h"
#include "editor/display/view/overview_switches.h"
#include "editor/events/binding/browser_binding.h"
#include "editor/events/copies/copy_controls.h"
#include "editor/events/delay/delay_notes.h"
#include "editor/events/dispatch/editor_refresh.h"
#include "editor/events/dispatch/event_dispatch.h"
#include "editor/events/entry/typed_entry.h"
#include "editor/events/eq/eq_commands.h"
#include "editor/events/pages/page_menu_commands.h"
#include "editor/events/presets/presets_tab.h"
#include "editor/events/settings/initial_presets_switch.h"
#include "editor/layout/build/page_builder.h"
#include "editor/layout/build/slot_texts.h"
#include "editor/layout/build/visibility.h"
#include "editor/layout/pages/eq_band_pages.h"
#include "editor/shell/view/rodazavo_view.h"
#include "editor/shell/view/tab_views.h"
#include "editor/shell/view/view_settings.h"
#include "editor/shell/view_tree/view_tree.h"
#include "engine/program/plugin_programs.h"
#include "platform/message_box.h"
#include "platform/typed_settings.h"

using namespace halvane_layout;

namespace halvane_events {
namespace {

constexpr int collapsed_height = 421;  // window height while the lower pane is hidden

// Adds a family of commands to a dispatcher's hook, after the families already there.
void append_family(std::function<void(VSTGUI::CControl*)>& hook, std::function<void(VSTGUI::CControl*)> family) {
  // The old hook is moved into the new one and called first, so families run in the order they
  // were added. Each of them sees the event: none can stop it from reaching the next, so a family
  // has to ignore controls that aren't its own.
  hook = [before = std::move(hook), family = std::move(family)](VSTGUI::CControl* c) {
    if (before) before(c);
    family(c);
  };
}

// The file selection's view of the parameters: the same calls the dispatch makes, by editor index.
class view_file_link final : public editor_link {
 public:
  // The IR loading functions take an editor_link, which view_binding doesn't implement, so
  // load_file makes this small adapter for the length of one call.
  explicit view_file_link(RodaZavo_View& view) : view_(view) {}
  float get_parameter(int index) override { return view_.get_parameter(index); }
  void set_parameter(int index, float value) override { view_.set_parameter(index, value); }
  uint32_t get_block(int block, uint32_t size, void* data) override { return view_.get_block(block, size, data); }
  bool set_block(int block, uint32_t size, void const* data) override { return view_.set_block(block, size, data); }

 private:
  RodaZavo_View& view_;
};

class view_binding final : public editor_binding,
                           public parameter_port,
                           public editor_services,
                           public layout_values {
 public:
  // The members receive *this while it is still being built. Their constructors may keep the
  // reference, but must not call anything that needs a member declared later, such as entry_ or
  // browser_. The hooks are filled in the body, when all members exist.
  explicit view_binding(RodaZavo_View& view)
      : view_(view),
        dispatch_(built_, *this, *this),
        refresh_(built_, *this, *this, dispatch_.redraw()),
        copies_(built_, *this, dispatch_.redraw()),
        initial_presets_(*this),
        eq_(*this, *this),
        presets_(built_, *this, *this, [this]() -> EngineStateBlock const& { return *refreshed_snapshot(); },
                 *view.scratch_program) {
    // Typed values are set before the later element steps look at the same event.
    append_family(dispatch_.other_elements, [this](VSTGUI::CControl* c) { entry_.element(c); });
    // The order of these statements matters, because each appended family runs after those already
    // in the hook: typed entry comes before the delay notes, and those before the presets.
    copies_.install(dispatch_);
    initial_presets_.install(dispatch_);
    append_family(dispatch_.other_elements, [this](VSTGUI::CControl* c) { delay_notes_.element(c); });
    append_family(dispatch_.menus, [this](VSTGUI::CControl* c) { page_menus_.menu(c); });
    append_family(dispatch_.other_elements, [this](VSTGUI::CControl* c) { presets_.element(c); });
    append_family(dispatch_.menus, [this](VSTGUI::CControl* c) { presets_.menu(c); });
    // Assigned, not appended: the EQ hook has this one handler.
    dispatch_.eq_elements = [this](VSTGUI::CControl* control) { eq_.element(control); };
    // The entry's element step is the view's, which adds the families it handles itself to the IR slot controls.
    dispatch_.view_elements = [this](VSTGUI::CControl* control) { view_.valueChanged_tag_element(control); };
  }

  // ---- editor_binding ----
  void set_up_all_tabs(VSTGUI::CFrame* frame) override;
  void value_changed(VSTGUI::CControl* control) override { dispatch_.value_changed(control); }
  void element(VSTGUI::CControl* control) override { dispatch_.element(control); }
  void redraw_parameter(int index) override { dispatch_.redraw().redraw(index); }
  void redraw_filename_text(int slot) override { refresh_.redraw_filename_text(slot); }
  void full_refresh() override { refresh_.update_all_elements(); }
  void redraw_tagged_parameter(int tag) override { refresh_.redraw_tagged_parameter(tag); }
  void browser_update_preset_names() override { presets_.browser_update_preset_names(); }
  void browser_update_update_all_presets_radios() override { presets_.browser_update_update_all_presets_radios(); }
  void browser_turn_off_all_ir_radios() override {
    // There is no browser before set_up_all_tabs has run, or when its page is missing; this call
    // and the two below then do nothing.
    if (file_browser* b = browser_.browser()) b->browser_turn_off_all_ir_radios();
  }
  void browser_ir_update_gui_elements() override {
    if (file_browser* b = browser_.browser()) b->browser_ir_update_gui_elements();
  }
  void browser_go_to_folder(std::string const& folder) override {
    if (file_browser* b = browser_.browser()) b->go_to_folder(folder);
  }

  // ---- parameter_port ----
  bool present() const override { return view_.getParameters() != nullptr; }
  float get_parameter(int index) override { return view_.get_parameter(index); }
  void send(char const* id, double value) override {
    // Sends by parameter id, while get_parameter reads by editor index. Without a parameters
    // object the value is dropped; present() tells callers beforehand.
    if (AAX_IEffectParameters* p = view_.getParameters()) p->SetParameterNormalizedValue(id, value);
  }
  uint32_t get_block(int block, uint32_t size, void* data) override { return view_.get_block(block, size, data); }
  bool set_block(int block, uint32_t size, void const* data) override { return view_.set_block(block, size, data); }

  // ---- editor_services ----
  layout_values const& refreshed_values() override {
    // The result is this same object, not a copy: a later update of the snapshot changes what a
    // kept reference reports.
    view_.update_plugin_snapshot();
    return *this;
  }
  void mark_display() override { view_.redraw_vis(); }
  // Row 0 is "All", so the display shows every channel of the slot again.
  void reset_channel_row(int slot) override { (slot == 0 ? view_.ir1_channel_row : view_.ir2_channel_row) = 0; }
  int home_pref() override { return extract_data_from_registry_home_pref(); }
  void set_dialog_start_folder(std::string const& folder) override { view_.ir_dialog_start_folder = folder; }
  void load_file(int slot, int file, file_step step) override;
  void browser_reset_load_buttons() override { browser_.reset_load_buttons(); }
  int message(char const* text, int type) override {
    return MessageBoxA(view_.system_window, text, "Quellwave: Halvane", type);
  }
  void reset_cursor() override { view_.setCursor(0); }
  void update_all_elements() override { view_.update_all_elements(); }
  void show_in_section_overview(int index) override;
  void update_display_biquads(int eq, int band) override;
  void refresh_tags_idle() override { view_.refresh_tags_idle(); }
  // As old as the last snapshot update; nothing is refreshed here.
  float host_tempo() override { return snapshot().host_tempo_bpm; }

  // ---- layout_values, from the state block copy ----
  float parameter(int index) const override { return view_.get_parameter(index); }
  int full_length_ms(int slot) const override { return snapshot().ir_source_length_ms[slot]; }
  int edited_length_ms(int slot) const override { return snapshot().ir_length_ms[slot]; }
  float normalisation_gain(int slot) const override { return snapshot().ir_normalise_gain[slot]; }
  gain_range ir_gain_range() const override { return {snapshot().ir_gain_min_db, snapshot().ir_gain_max_db}; }
  gain_range master_gain_range() const override {
    return {snapshot().master_gain_min_db, snapshot().master_gain_max_db};
  }
  int ir_type(int slot) const override {
    return slot == 0 ? snapshot().current_program.ir1_type : snapshot().current_program.ir2_type;
  }
  std::string file_path(int slot, int file) const override {
    VST_Plugin_Program const& p = snapshot().current_program;
    char const* path = slot == 0 ? (file == 0 ? p.ir1a_path : p.ir1b_path) : (file == 0 ? p.ir2a_path : p.ir2b_path);
    // The length is bounded by the field size, so a path that fills its field without a closing
    // zero isn't read past the end.
    return std::string(path, strnlen(path, program_path_bytes));
  }
  float sim_ts_high_pass_hz(int slot) const override { return snapshot().sts_high_pass_hz[slot]; }
  float balance_mod_offset(int slot) const override {
    return slot == 0 ? snapshot().ir1_balance_mod_offset : snapshot().ir2_balance_mod_offset;
  }
  float mix_mod_offset() const override { return snapshot().mix_mod_offset; }
  float eq_preview(int slot) const override {
    return slot == 0 ? view_.ir1_eq_preview_position : view_.ir2_eq_preview_position;
  }
  generator_display generators(int slot) const override;
  int32_t program_word(int word) const override;
  uint32_t data_block(int block, void* data, uint32_t size) const override {
    // A null destination returns 0 bytes without asking the view.
    return data ? view_.get_block(static_cast<AAX_CTypeID>(block), size, data) : 0;
  }
  halvane_dsp::biquad_filter const* display_biquad(int eq, int band) const override {
    // EQ 0 is the post EQ, 1 and 2 the IR EQs. The filter stays owned by the view's model, so
    // callers should fetch it again rather than keep the pointer; null stands for a number out of
    // range or a filter not made yet.
    if (eq < 0 || eq > 2 || band < 0 || band >= eq_bands) return nullptr;
    return view_.eq_model.filters_of(eq)[band].get();
  }

 private:
  // Dereferences without a test, so the view must hold a snapshot before any layout value is read.
  EngineStateBlock const& snapshot() const { return *view_.plugin_snapshot; }
  // Used by the presets tab, which thereby gets a fresh state block each time it asks. Plain
  // snapshot() serves the many small reads that can share one update.
  EngineStateBlock const* refreshed_snapshot() {
    view_.update_plugin_snapshot();
    return view_.plugin_snapshot.get();
  }

  RodaZavo_View& view_;
  // The order of declaration is the order of construction. built_ comes before the members that
  // take a reference to it, and dispatch_ before refresh_, copies_ and entry_, which use its
  // redraw object. Moving them would hand out references to objects not yet built.
  built_editor built_;
  event_dispatch dispatch_;
  editor_refresh refresh_;
  copy_controls copies_;
  initial_presets_switch initial_presets_;
  eq_commands eq_;
  presets_tab presets_;
  typed_entry entry_{built_, *this, *this, dispatch_.redraw(), [this] { return view_.eq_state(); }};
  delay_notes delay_notes_{*this, *this};
  page_menus page_menus_{*this, *this};
  view_browser browser_{view_, built_};
};

generator_display view_binding::generators(int slot) const {
  // A slot other than 0 or 1 gives an empty result instead of indexing past the two-slot arrays.
  if (slot < 0 || slot > 1) return {};
  EngineStateBlock const& s = snapshot();
  generator_display g;
  g.er_scale_x = s.er_scale_x[slot];
  g.er_scale_y = s.er_scale_y[slot];
  g.er_depth = s.er_depth[slot];
  g.er_distance_m = s.er_distance_m[slot];
  g.er_position_m = s.er_position_m[slot];
  g.er_separation_m = s.er_separation_m[slot];
  g.tail_length_ms = s.tail_length_ms[slot];
  g.tail_variant = s.tail_variant[slot];
  return g;
}

int32_t view_binding::program_word(int word) const {
  VST_Plugin_Program const& p = snapshot().current_program;
  // Words are four bytes, so word 3 is bytes 12 to 15 of the program. The division rounds down, so
  // an accepted index lies wholly inside the struct; others, negative ones included, read as 0.
  if (word < 0 || static_cast<size_t>(word) >= sizeof p / 4) return 0;
  int32_t v = 0;
  // Copied bytewise because a word may hold a float or characters, which must not be read through
  // an int pointer.
  std::memcpy(&v, reinterpret_cast<unsigned char const*>(&p) + 4 * word, sizeof v);
  return v;
}

// Recomputes the filters behind the display and the EQ boxes. A negative band means all bands of
// an IR EQ; for the post EQ the band is ignored. So eq 1 with band 2 updates one filter, eq 0 with
// band 2 all five, and an eq outside 0 to 2 none.
void view_binding::update_display_biquads(int eq, int band) {
  // The engine's copy of the program trails the parameters object; the bands take the parameters' own values.
  VST_Plugin_Program parameters;
  // Works on a local copy, which leaves the snapshot untouched. Fields that aren't parameters keep
  // the engine's values; the loop then overwrites each parameter that has a word in the program.
  copy_program(parameters, snapshot().current_program);
  for (int i = 0; i <= tag::last_parameter; ++i)
    if (float* word = parameter_value(parameters, i)) *word = view_.get_parameter(i);
  eq_engine_state const engine = view_.eq_state();
  editor_eq_model& model = view_.eq_model;
  if (eq == 0) {
    model.update_gui_mono_master_filter_coeffs(parameters, engine);  // all five, as the idle cycle does
  } else if (eq == 1) {
    if (band < 0)
      model.update_gui_mono_ir1_filter_coeffs(parameters, engine);
    else
      model.update_gui_mono_ir1_filter_coeffs(band, parameters, engine);
  } else if (eq == 2) {
    if (band < 0)
      model.update_gui_mono_ir2_filter_coeffs(parameters, engine);
    else
      model.update_gui_mono_ir2_filter_coeffs(band, parameters, engine);
  }
}

// Runs once per binding, since each run would add the browser to the hooks again. The order is
// fixed: filters first, as the boxes show them, then the tab tree, then the lookups in built_,
// which find nothing before the tree exists.
void view_binding::set_up_all_tabs(VSTGUI::CFrame* frame) {
  // The boxes start from the parameters' values, not from the engine's copy of the program.
  for (int eq = 0; eq < 3; ++eq) update_display_biquads(eq, -1);
  tab_tree_options options;
  options.hide_lower_pane = view_settings::hide_lower_pane();
  options.presets_hidden = view_settings::hide_presets();
  // The tabs come from the view's saved state, so the editor opens on the pages it had before.
  options.main_tab = static_cast<long>(view_.gui_state.main_tab);
  options.lower_tab = static_cast<long>(view_.gui_state.lower_tab);
  view_.presets_hidden = options.presets_hidden ? 1 : 0;

  scheme_bitmaps bitmaps(view_.colour_scheme);
  bitmap_sizes const sizes = bitmaps.sizes();
  build_context const ctx{bitmaps, sizes, *this, &view_, frame};
  build_tab_tree(*frame, ctx, options, built_);
  view_.base_zoom = built_.base_knob_zoom;
  browser_.set_up_file_browser(ctx);
  // The browser's tags join the other families of the element and menu dispatchers.
  dispatch_.other_elements = [this, others = std::move(dispatch_.other_elements)](VSTGUI::CControl* c) {
    if (others) others(c);
    browser_.element(c);
  };
  dispatch_.menus = [this, others = std::move(dispatch_.menus)](VSTGUI::CControl* c) {
    if (others) others(c);
    browser_.menu(c);
  };

  // The members the rest of the view reaches its tab tree by.
  view_.top_tab_view = dynamic_cast<CTabView_ext1*>(built_.tabs(tab_view::top));
  if (view_.top_tab_view) view_.top_tab_view->set_editor_parent(&view_);
  view_.splitmod_tab_view = dynamic_cast<CTabView_ext2*>(built_.tabs(tab_view::splitmod));
  if (view_.splitmod_tab_view) view_.splitmod_tab_view->set_editor_parent(&view_);
  view_.lower_tab_view = built_.tabs(tab_view::lower);
  // Relies on the main pages standing one after another in the page enum, beginning with ir1_edit:
  // m 0 is ir1_edit, m 1 the value after it. The busy lamps below use the same offset, so a page
  // inserted between them would shift both.
  for (int m = 0; m < main_page_count; ++m)
    view_.main_pages[static_cast<size_t>(m)] = built_.container(static_cast<page>(static_cast<int>(page::ir1_edit) + m));
  view_.browser_container = built_.container(page::browser);
  view_.presets_container = built_.container(page::presets);
  for (int slot = 0; slot < 2; ++slot) {
    // Labels are stored flat as 2 * slot + file: IR1-A 0, IR1-B 1, IR2-A 2, IR2-B 3, the order
    // load_file uses too.
    view_.filename_labels[static_cast<size_t>(2 * slot)] = built_.find(file_page(slot), "ir_a_file_name");
    view_.filename_labels[static_cast<size_t>(2 * slot + 1)] = built_.find(file_page(slot), "ir_b_file_name");
    view_.eq_preview_knobs[static_cast<size_t>(slot)] = built_.find(ir_eq_page(slot), "eq_preview");
  }
  view_.post_eq_master_toggle = built_.find(page::post_eq, "eq_on");
  for (int band = 0; band < eq_bands; ++band) {
    view_.post_eq_freq_mod_knobs[static_cast<size_t>(band)] = built_.find(post_eq_band_page(band), "frequency_mod_depth");
    view_.post_eq_gain_mod_knobs[static_cast<size_t>(band)] = built_.find(post_eq_band_page(band), "gain_mod_depth");
  }
  for (size_t k = 0; k < view_.delay_bpm_boxes.size(); ++k) {
    // More than one control can carry a tempo tag; the view keeps the first, or null when there is
    // none.
    std::vector<VSTGUI::CControl*> const fields = built_.with_tag(tag::tempo_field + static_cast<int>(k));
    view_.delay_bpm_boxes[k] = fields.empty() ? nullptr : fields.front();
  }
  view_.ir1a_next_button = built_.find(page::ir1_file, "ir_a_next");
  view_.ir2a_next_button = built_.find(page::ir2_file, "ir_a_next");
  for (int m = 0; m < main_page_count; ++m)
    view_.busy_lamps[static_cast<size_t>(m)] =
        built_.find(static_cast<page>(static_cast<int>(page::ir1_edit) + m), "busy_lamp");
  // The Mixer's live read-outs, fed by the idle cycle: the second balance lines, the mix-modulation boxes and
  // the meters, each row in the order master, IR1, IR2.
  auto mixer = [this](char const* role) { return built_.find(page::mixer, role); };
  view_.balance_indicators = {mixer("ir1_balance_live"), mixer("ir2_balance_live")};
  view_.mix_indicators = {mixer("ir1_share_mod"), mixer("ir2_share_mod")};
  view_.level_meters_left = {mixer("meter_master_left"), mixer("meter_ir1_left"), mixer("meter_ir2_left")};
  view_.level_meters_right = {mixer("meter_master_right"), mixer("meter_ir1_right"), mixer("meter_ir2_right")};

  dispatch_.redraw().update_glows(*this);
  // Set before the presets browser is built, so that its setup already knows whether there is a
  // window.
  presets_.has_window = view_.system_window != nullptr;
  presets_.set_up_presets_browser();
  // Done last, on the finished tree. The width comes from the same bitmap that show_lower_pane
  // measures, so hiding the pane there gives the same size.
  if (options.hide_lower_pane == 1) frame->setSize(sizes.get(130).w, collapsed_height);
}

// The section overview holds parameter buttons of its own and copies of section switches.
void view_binding::show_in_section_overview(int index) {
  if (!view_.overview_container) return;
  float const value = view_.get_parameter(index);
  // Visits each control in the overview and updates those whose own tag is the parameter, or whose
  // tag is a copy that mirrors it. Several may match, so the walk doesn't stop at the first.
  view_tree::for_each_view(view_.overview_container, [&](VSTGUI::CView* v) {
    auto* c = dynamic_cast<VSTGUI::CControl*>(v);
    if (!c) return;
    std::optional<copy_mirror> const m = mirror_of(c->getTag());
    if (c->getTag() != index && !(m && m->index == index)) return;
    // Shows what overview_switch_shows makes of the value, not the raw value. setValue doesn't
    // notify the listener, so the parameter isn't written back.
    c->setValue(overview_switch_shows(index, value));
    c->invalid();
  });
}

void view_binding::load_file(int slot, int file, file_step step) {
  view_file_link link(view_);
  // IR2-A, for example, is slot 1 and file 0, which gives 2.
  int const half = 2 * slot + file;  // IR1-A, IR1-B, IR2-A, IR2-B
  // With pairing on, the loading functions are told to treat the A and B files as a pair. Any step
  // other than dialog or next is passed on as a step back.
  bool const pair = view_.auto_pair != 0;
  if (step == file_step::dialog)
    reload_ir_from_editor(link, half, view_.ir_dialog_start_folder, pair);
  else
    step_ir_slot_half(link, half, step == file_step::next, pair);
}

std::unique_ptr<editor_binding> make_binding(RodaZavo_View& view) { return std::make_unique<view_binding>(view); }

}  // namespace

// Only registers the factory; a binding is made when the factory is called with a view.
void install_editor_binding() { set_editor_binding_factory(&make_binding); }

}  // namespace halvane_events
