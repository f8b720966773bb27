// The editor view's display area: the IR and EQ display in its container, the overview of section switches that
// the Chorus, Delay, Mixer and Settings pages show in its place, and the view's display hooks.
#include <memory>

#include "editor/display/view/overview_switches.h"
#include "editor/display/vis/vis_panel.h"
#include "editor/shell/controls/host_aware_controls.h"
#include "editor/shell/view/rodazavo_view.h"
#include "host/parameter_table.h"

using namespace VSTGUI;

namespace {

constexpr long vis_panel_tag = 387;
constexpr CPoint display_origin(display_area_left, display_area_top);

// The editor's parameters and data blocks through the view.
class view_link : public editor_link {
 public:
  explicit view_link(RodaZavo_View& view) : view_(view) {}
  float get_parameter(int index) override { return view_.get_parameter(index); }
  void set_parameter(int index, float value) override { view_.set_parameter(index, value); }
  uint32_t get_block(int block, uint32_t size, void* data) override {
    return view_.get_block(static_cast<AAX_CTypeID>(block), size, data);
  }
  bool set_block(int block, uint32_t size, void const* data) override {
    return view_.set_block(static_cast<AAX_CTypeID>(block), size, data);
  }

 private:
  RodaZavo_View& view_;
};

// Presents RodaZavo_View to the panel through the vis_panel_editor interface. It holds references
// to the view, so the view must outlive it. Slot 1 selects the IR1 members; any other slot number
// selects those of IR2.
class view_display_editor : public vis_panel_editor {
 public:
  explicit view_display_editor(RodaZavo_View& view) : view_(view), link_(view) {}
  editor_link& link() override { return link_; }
  // The snapshot pointer is dereferenced without a test, so it must be set before the panel first
  // draws.
  EngineStateBlock const& engine_state() const override { return *view_.plugin_snapshot; }
  // at() throws for a word outside the table; CVisPanel::draw catches that and shows a message.
  uint32_t scheme_word(int word) const override { return view_.scheme().words.at(static_cast<std::size_t>(word)); }
  int32_t& channel_row(int slot) override { return slot == 1 ? view_.ir1_channel_row : view_.ir2_channel_row; }
  bool multi_channel_view() const override { return view_.multi_channel_view != 0; }
  bool auto_pair() const override { return view_.auto_pair != 0; }
  editor_eq_model& eq_model() override { return view_.eq_model; }
  eq_engine_state eq_state() const override { return view_.eq_state(); }
  float eq_preview_position(int slot) const override {
    CControl const* knob = view_.eq_preview_knobs[slot == 1 ? 0 : 1];
    return knob ? knob->getValue() : 0.0f;
  }
  float control_default(int index) const override {
    // When the index has no control, the parameter's current value is returned as its default.
    CControl const* control = view_.find_control(index);
    return control ? control->getDefaultValue() : view_.get_parameter(index);
  }
  void after_drop() override {
    view_.redraw_ir1_filename_text();
    view_.redraw_ir2_filename_text();
    view_.browser_turn_off_all_ir_radios();
    view_.browser_ir_update_gui_elements();
  }

 private:
  RodaZavo_View& view_;
  view_link link_;
};

}  // namespace

// Builds two containers over the same area and shows one of them, so changing between the displays
// needs only their visibility, not a rebuild. Without a frame nothing is created, and vis_panel is
// tested for null in the methods below.
void RodaZavo_View::set_up_vis(CFrame* frame) {
  if (!frame) return;
  auto* overview_bitmap = new CBitmap(bitmap_id(145));
  auto* panel_bitmap = new CBitmap(bitmap_id(200));
  CRect const area(display_origin, CPoint(overview_bitmap->getWidth(), overview_bitmap->getHeight()));
  vis_container = new CViewContainer(area, frame, panel_bitmap);
  overview_container = new CViewContainer(area, frame, overview_bitmap);

  // Children are placed relative to their container, hence the same size at origin 0, 0.
  CRect const local(CPoint(), CPoint(area.width(), area.height()));
  // The constructor takes a plain pointer and own_editor then hands over ownership, so the editor
  // lives as long as the panel does.
  auto editor = std::make_unique<view_display_editor>(*this);
  vis_panel = new CVisPanel(local, editor.get(), this, vis_panel_tag, panel_bitmap);
  vis_panel->own_editor(std::move(editor));
  vis_container->addView(vis_panel);

  for (overview_switch const& s : overview_switches) {
    auto* bitmap = new CBitmap(bitmap_id(s.bitmap));
    // The bitmap stacks the off and on pictures, so the button has half its height: a 20 by 40
    // bitmap makes a 20 by 20 button.
    CRect const size(CPoint(s.x, s.y), CPoint(bitmap->getWidth(), bitmap->getHeight() / 2));
    auto* button = new COnOffButton_aax_ext(size, this, s.tag, bitmap);
    // A name that find_parameter does not know leaves the button at its initial value.
    if (parameter_row const* row = find_parameter(s.value))
      button->setValue(overview_switch_shows(row->index, get_parameter(row->index)));
    overview_container->addView(button);
    bitmap->forget();  // the button holds it
  }
  frame->addView(vis_container);
  frame->addView(overview_container);
  vis_container->setVisible(true);
  overview_container->setVisible(false);
  // Released last, when the containers and the panel hold their own references.
  overview_bitmap->forget();
  panel_bitmap->forget();
}

int RodaZavo_View::vis_mode() const { return vis_panel ? static_cast<int>(vis_panel->get_mode()) : 0; }

// Marks the image for rendering but makes no invalid() call of its own, unlike redraw_vis.
void RodaZavo_View::set_vis_mode(int mode) {
  if (!vis_panel) return;
  vis_panel->set_mode(static_cast<uint32_t>(mode));
  vis_panel->set_oc_dirty();
}

void RodaZavo_View::redraw_vis() {
  if (!vis_panel) return;
  vis_panel->set_oc_dirty();
  vis_panel->invalid();
}
