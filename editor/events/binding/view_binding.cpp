#include "editor/events/binding/view_binding.h"

#include <cstring>

#include "editor/display/files/editor_link.h"
#include "editor/display/files/ir_folder_steps.h"
#include "editor/display/files/ir_slot_loading.h"
#include "editor/events/binding/browser_binding.h"
#include "editor/events/dispatch/event_dispatch.h"
#include "editor/layout/build/page_builder.h"
#include "editor/layout/build/slot_texts.h"
#include "editor/layout/build/visibility.h"
#include "editor/shell/view/rodazavo_view.h"
#include "editor/shell/view/tab_views.h"
#include "editor/shell/view/view_settings.h"
#include "engine/program/plugin_programs.h"
#include "platform/message_box.h"
#include "platform/typed_settings.h"

using namespace halvane_layout;

namespace halvane_events {
namespace {

constexpr int collapsed_height = 421;  // window height while the lower pane is hidden

// The file selection's view of the parameters: the same calls the dispatch makes, by editor index.
class view_file_link final : public editor_link {
 public:
  explicit view_file_link(RodaZavo_View& view) : view_(view) {}
  float get_parameter(int index) override { return view_.get_parameter(index); }
  void set_parameter(int index, float value) override { view_.set_parameter(index, value); }
  uint32_t get_block(int block, uint32_t size, void* data) override { return view_.get_block(block, size, data); }
  void set_block(int block, uint32_t size, void const* data) override { view_.set_block(block, size, data); }

 private:
  RodaZavo_View& view_;
};

class view_binding final : public editor_binding,
                           public parameter_port,
                           public editor_services,
                           public layout_values {
 public:
  explicit view_binding(RodaZavo_View& view) : view_(view), dispatch_(built_, *this, *this) {}

  // ---- editor_binding ----
  void set_up_all_tabs(VSTGUI::CFrame* frame) override;
  void value_changed(VSTGUI::CControl* control) override;
  void element(VSTGUI::CControl* control) override { dispatch_.element(control); }
  void redraw_parameter(int index) override { dispatch_.redraw().redraw(index); }
  void redraw_filename_text(int slot) override;
  void browser_turn_off_all_ir_radios() override {
    if (file_browser* b = browser_.browser()) b->browser_turn_off_all_ir_radios();
  }
  void browser_ir_update_gui_elements() override {
    if (file_browser* b = browser_.browser()) b->browser_ir_update_gui_elements();
  }

  // ---- parameter_port ----
  bool present() const override { return view_.getParameters() != nullptr; }
  float get_parameter(int index) override { return view_.get_parameter(index); }
  void send(char const* id, double value) override {
    if (AAX_IEffectParameters* p = view_.getParameters()) p->SetParameterNormalizedValue(id, value);
  }
  uint32_t get_block(int block, uint32_t size, void* data) override { return view_.get_block(block, size, data); }
  void set_block(int block, uint32_t size, void const* data) override { view_.set_block(block, size, data); }

  // ---- editor_services ----
  layout_values const& refreshed_values() override {
    view_.update_plugin_snapshot();
    return *this;
  }
  void mark_display() override { view_.redraw_vis(); }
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
    return std::string(path, strnlen(path, program_path_bytes));
  }
  float sim_ts_high_pass_hz(int slot) const override { return snapshot().sts_high_pass_hz[slot]; }
  float eq_preview(int slot) const override {
    return slot == 0 ? view_.ir1_eq_preview_position : view_.ir2_eq_preview_position;
  }

 private:
  EngineStateBlock const& snapshot() const { return *view_.plugin_snapshot; }

  RodaZavo_View& view_;
  built_editor built_;
  event_dispatch dispatch_;
  view_browser browser_{view_, built_};
};

void view_binding::set_up_all_tabs(VSTGUI::CFrame* frame) {
  tab_tree_options options;
  options.presets_hidden = view_settings::hide_presets();
  options.hide_lower_pane = view_settings::hide_lower_pane() ? 1 : 0;
  options.main_tab = static_cast<long>(view_.gui_state.main_tab);
  options.lower_tab = static_cast<long>(view_.gui_state.lower_tab);
  view_.presets_hidden = options.presets_hidden ? 1 : 0;

  scheme_bitmaps bitmaps(view_.colour_scheme);
  bitmap_sizes const sizes = bitmaps.sizes();
  build_context const ctx{bitmaps, sizes, *this, &view_, frame};
  build_tab_tree(*frame, ctx, options, built_);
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
  for (int m = 0; m < main_page_count; ++m)
    view_.main_pages[static_cast<size_t>(m)] = built_.container(static_cast<page>(static_cast<int>(page::ir1_edit) + m));
  view_.browser_container = built_.container(page::browser);
  view_.presets_container = built_.container(page::presets);
  for (int slot = 0; slot < 2; ++slot) {
    view_.filename_labels[static_cast<size_t>(2 * slot)] = built_.find(file_page(slot), "ir_a_file_name");
    view_.filename_labels[static_cast<size_t>(2 * slot + 1)] = built_.find(file_page(slot), "ir_b_file_name");
    view_.eq_preview_knobs[static_cast<size_t>(slot)] = built_.find(ir_eq_page(slot), "eq_preview");
  }
  view_.ir1a_next_button = built_.find(page::ir1_file, "ir_a_next");
  view_.ir2a_next_button = built_.find(page::ir2_file, "ir_a_next");
  for (int m = 0; m < main_page_count; ++m)
    view_.busy_lamps[static_cast<size_t>(m)] =
        built_.find(static_cast<page>(static_cast<int>(page::ir1_edit) + m), "busy_lamp");

  dispatch_.redraw().update_glows(*this);
  if (options.hide_lower_pane == 1) frame->setSize(sizes.get(130).w, collapsed_height);
}

void view_binding::value_changed(VSTGUI::CControl* control) {
  // The element step is the view's, which adds the families it handles itself to the IR slot controls.
  view_.valueChanged_tag_element(control);
  dispatch_.menu(control);
  dispatch_.parameter(control);
  dispatch_.copies(control);
  long const tag = control->getTag();
  if (tag >= 0 && tag <= tag::last_parameter) dispatch_.redraw().redraw(static_cast<int>(tag));
  reset_cursor();
}

void view_binding::load_file(int slot, int file, file_step step) {
  view_file_link link(view_);
  int const half = 2 * slot + file;  // IR1-A, IR1-B, IR2-A, IR2-B
  bool const pair = view_.auto_pair != 0;
  if (step == file_step::dialog)
    reload_ir_from_editor(link, half, view_.ir_dialog_start_folder, pair);
  else
    step_ir_slot_half(link, half, step == file_step::next, pair);
}

void view_binding::redraw_filename_text(int slot) {
  view_.update_plugin_snapshot();
  int const t = VST_Plugin_Program::get_topology_from_unity(parameter(slot == 0 ? 8 : 44), false, false);
  file_name_texts const texts = file_name_texts_for(slot, t, file_path(slot, 0), file_path(slot, 1));
  if (auto* a = built_.find_as<VSTGUI::CTextLabel>(file_page(slot), "ir_a_file_name")) a->setText(texts.a.c_str());
  if (auto* b = built_.find_as<VSTGUI::CTextLabel>(file_page(slot), "ir_b_file_name")) b->setText(texts.b.c_str());
  show_second_row(built_, slot, t, parameter(slot == 0 ? 332 : 337));
}

std::unique_ptr<editor_binding> make_binding(RodaZavo_View& view) { return std::make_unique<view_binding>(view); }

}  // namespace

void install_editor_binding() { set_editor_binding_factory(&make_binding); }

}  // namespace halvane_events
