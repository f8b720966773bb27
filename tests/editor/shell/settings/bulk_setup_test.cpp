// The view's passes over all its controls, on an editor built from the layout's page tables: every bound
// control carries its row's tag, range, default and the zoom and binding its kind asks for.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "editor/events/binding/view_binding.h"
#include "editor/layout/build/page_builder.h"
#include "editor/shell/controls/host_aware_controls.h"
#include "editor/shell/view_tree/bulk_tables.h"
#include "editor/shell/view_tree/view_tree.h"
#include "host/parameter_table.h"
#include "tests/editor/shell/view/view_fixture.h"

namespace {

using namespace VSTGUI;
using halvane_layout::control_class;
using halvane_layout::control_row;

// Stands in for the host's view container. The tests in this file use only its address, to check
// which container a control was given; the return values of the handlers play no part.
class fake_container : public AAX_IViewContainer {
 public:
  AAX_Result HandleParameterMouseDown(AAX_CParamID, uint32_t) override { return 1; }
  AAX_Result HandleParameterMouseDrag(AAX_CParamID, uint32_t) override { return 1; }
  AAX_Result HandleParameterMouseUp(AAX_CParamID, uint32_t) override { return 1; }
};

// Opens the editor inside a container with the real parameter binding installed. Tests hold the
// view in a local variable, so it is released before the container and the other fixture members
// it was given pointers to.
class bulk_setup_test : public view_test {
 protected:
  // The binding has to be in place before a test opens its view, and the fixture's constructor
  // runs ahead of the test body.
  bulk_setup_test() { halvane_events::install_editor_binding(); }
  // The factory outlives a single test, so it is cleared here to keep later tests in the same
  // program from picking it up.
  ~bulk_setup_test() override { set_editor_binding_factory(nullptr); }

  // The kit's views are reference counted, so the pointer's deleter gives up its reference with
  // forget() instead of calling delete.
  std::unique_ptr<RodaZavo_View, void (*)(RodaZavo_View*)> open_in_container() {
    return {new RodaZavo_View(nullptr, &parameters, nullptr, &container), [](RodaZavo_View* v) { v->forget(); }};
  }

  fake_container container;
};

// Returns the parameter identifier of c if it is a Control, and null both for another class and
// for an unbound control. Callers that must tell these apart check the class themselves.
template <class Control>
char const* bound_id(CControl* c, AAX_IViewContainer* expected_container) {
  auto* h = dynamic_cast<Control*>(c);
  if (!h) return nullptr;
  // Identifier and container go together: a bound control must have the container given to the
  // view, and an unbound one must have none. Half a binding fails here, whatever identifier the
  // caller expects.
  EXPECT_EQ(h->GetViewContainer(), h->GetParamID() ? expected_container : nullptr);
  return h->GetParamID();
}

// Tries the three bindable classes in turn. Other classes, the vertical switch among them, give
// null here even if they hold an identifier.
char const* bound_id(CControl* c, AAX_IViewContainer* container) {
  if (char const* id = bound_id<CAnimKnob_aax_ext>(c, container)) return id;
  if (char const* id = bound_id<CHorizontalSlider_aax_ext>(c, container)) return id;
  return bound_id<COnOffButton_aax_ext>(c, container);
}

// Controls of different kinds can share a tag, so a lookup by tag alone may return ones that
// belong to another row.
bool is_kind(CControl* c, control_class kind) {
  switch (kind) {
    case control_class::CAnimKnob: return dynamic_cast<CAnimKnob_aax_ext*>(c) != nullptr;
    case control_class::CHorizontalSlider: return dynamic_cast<CHorizontalSlider_aax_ext*>(c) != nullptr;
    case control_class::COnOffButton: return dynamic_cast<COnOffButton_aax_ext*>(c) != nullptr;
    default: return false;
  }
}

// What a slider's zoom is divided by after the passes, by the identifier it edits; 0 for the kit's own.
float slider_divisor(std::string const& id) {
  // 1 and 0 mean different things: 1 is the full dial zoom with fine dragging forced on, 0 is a
  // slider the pass leaves alone.
  if (id.find("_adshr_") != std::string::npos && id.ends_with("_alpha")) return 1.0f;
  if (id.find("stacked_head_tail_mix") != std::string::npos) return 1.5f;
  if (id.find("stacked_rate") != std::string::npos) return 2.5f;
  return 0.0f;
}

// The view exactly as the editor opens it: nothing set by hand, so the zoom comes from the Mixer page's first
// knob (the kit's 1.5) times the constructor's 8: knobs drag fine at 1/12, the head/tail mix at 1/8, the rate
// at 1/4.8.
TEST_F(bulk_setup_test, every_bound_row_carries_its_tag_range_default_zoom_and_parameter) {
  auto view = open_in_container();
  float const z = 12.0f;
  std::set<control_class> kinds_met;
  for (int p = 0; p < halvane_layout::page_count; ++p) {
    auto const page = static_cast<halvane_layout::page>(p);
    if (!halvane_layout::builds_page(page)) continue;
    if (page == halvane_layout::page::presets && view->presets_hidden) continue;  // not in the view tree
    for (control_row const& row : halvane_layout::page_controls(page)) {
      bool const bindable = row.kind == control_class::CAnimKnob || row.kind == control_class::CHorizontalSlider ||
                            row.kind == control_class::COnOffButton;
      if (!row.host_bound || !bindable) continue;
      SCOPED_TRACE(std::string(row.role) + " tag " + std::to_string(row.tag));
      int found = 0;
      view_tree::for_each_control(view.get(), row.tag, [&](CControl* c) {
        if (!is_kind(c, row.kind)) return;
        // The self-comparison is false only for NaN, which marks a row that states no default and
        // so accepts any control. Otherwise a control with another default is taken to belong to a
        // different row with the same tag. A wrong default therefore shows up as nothing found,
        // not as a mismatch here.
        if (row.default_value == row.default_value && c->getDefaultValue() != row.default_value) return;
        ++found;
        EXPECT_EQ(c->getTag(), row.tag);
        EXPECT_EQ(c->getMin(), 0.0f);
        EXPECT_EQ(c->getMax(), 1.0f);
        char const* id = bound_id(c, &container);
        // Bound when the bulk tables name this kind of control for a host parameter; the unbound list,
        // controls of another kind and editor-only parameters stay unbound.
        bulk_setup::binding const b = bulk_setup::binding_of(row.tag);
        // Translates the layout's kind into the one the bulk tables use, so that the two can be
        // compared below.
        bulk_setup::bound_kind const kind = row.kind == control_class::CAnimKnob ? bulk_setup::bound_kind::knob
                                            : row.kind == control_class::CHorizontalSlider
                                                ? bulk_setup::bound_kind::slider
                                                : bulk_setup::bound_kind::button;
        parameter_row const* p = b.index >= 0 ? parameter_at_index(b.index) : nullptr;
        // All three must hold: the table names this very kind, the index leads to a parameter, and
        // that parameter has a position. A negative position marks one that stays unbound.
        if (b.kind == kind && p && p->position >= 0) {
          // A fatal failure leaves only the lambda, so the remaining controls and rows are still
          // checked.
          ASSERT_NE(id, nullptr);
          EXPECT_STREQ(id, p->id);
        } else {
          EXPECT_EQ(id, nullptr);
        }
        if (auto* k = dynamic_cast<CAnimKnob*>(c)) {
          EXPECT_FLOAT_EQ(k->getZoomFactor(), z);
        }
        if (auto* s = dynamic_cast<CHorizontalSlider*>(c)) {
          float const divisor = id ? slider_divisor(id) : 0.0f;
          // These sliders get the full zoom whatever they edit. The range describes the rows on
          // the pages, not each number in it: added by hand in the last test, tag 452 keeps the
          // default zoom.
          bool const eq_mirror = row.tag >= 437 && row.tag <= 501;
          if (divisor > 0.0f || eq_mirror) {
            EXPECT_FLOAT_EQ(s->getZoomFactor(), z / (eq_mirror ? 1.0f : divisor));
            EXPECT_TRUE(s->getAlwaysFine());
          } else {
            EXPECT_FLOAT_EQ(s->getZoomFactor(), CSlider::default_zoom);
            EXPECT_FALSE(s->getAlwaysFine());
          }
        }
      });
      // Without this, a row whose control is absent or was filtered out above would pass with
      // nothing checked.
      EXPECT_GE(found, 1);
      kinds_met.insert(row.kind);
    }
  }
  // Guards against the loops skipping a whole kind and still passing.
  EXPECT_EQ(kinds_met.size(), 3u);  // knobs, sliders and buttons
}

// Controls added by hand, one per binding rule: the kind named for a parameter, the mirrors of the copy
// family, and the parameters and tags that are never bound.
TEST_F(bulk_setup_test, binds_by_kind_and_mirror_and_skips_what_no_host_sees) {
  auto view = open_in_container();
  struct bind_case {
    char const* kind;
    long tag;
    char const* id;  // null: never bound
  };
  // The tag alone does not decide: 7 is bound as a button and unbound as a knob. Nor is a
  // parameter tied to one control: tags 7 and 416 both edit ir1_toggle, and knob 220 and slider
  // 437 both edit flt1_gain.
  bind_case const cases[] = {
      {"knob", 220, "flt1_gain"},          {"slider", 437, "flt1_gain"},     {"knob", 552, "ir1_gain"},
      {"knob", 553, "ir2_gain"},           {"slider", 501, "ir2_flt5_q"},   {"button", 416, "ir1_toggle"},
      {"button", 431, "ir2_delay_r_toggle"}, {"button", 418, nullptr},       {"button", 425, nullptr},
      {"switch", 216, nullptr},            {"button", 7, "ir1_toggle"},     {"knob", 7, nullptr},
      {"button", 332, nullptr},            {"knob", 8, nullptr},            {"knob", 566, nullptr},
  };
  // Borrowed pointers in the order of the cases, so index i means the same in both. The view owns
  // the controls once they are added and frees them with itself.
  std::vector<CControl*> made;
  for (bind_case const& c : cases) {
    CRect const r(0, 0, 10, 10);
    CControl* control = nullptr;
    std::string const kind = c.kind;
    if (kind == "knob") control = new CAnimKnob_aax_ext(r, view.get(), c.tag, 65, 10, nullptr);
    if (kind == "slider") control = new CHorizontalSlider_aax_ext(r, view.get(), c.tag, 0, 10, nullptr, nullptr);
    if (kind == "button") control = new COnOffButton_aax_ext(r, view.get(), c.tag, nullptr);
    if (kind == "switch") control = new CVerticalSwitch_aax_ext(r, view.get(), c.tag, 3, 10, 3, nullptr);
    view->addView(control);
    made.push_back(control);
  }
  // Run by hand because these controls joined after the view was opened; all of them have to be in
  // the view first.
  view->set_all_mViewContainer_mParamID();
  for (size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(std::string(cases[i].kind) + " " + std::to_string(cases[i].tag));
    char const* id = bound_id(made[i], &container);
    // bound_id does not know the switch and would return null for it regardless, so its identifier
    // is read directly. Otherwise the unbound expectation for tag 216 would prove nothing.
    if (auto* s = dynamic_cast<CVerticalSwitch_aax_ext*>(made[i])) id = s->GetParamID();
    if (cases[i].id)
      EXPECT_STREQ(id, cases[i].id);
    else
      EXPECT_EQ(id, nullptr);
  }
}

TEST_F(bulk_setup_test, zoom_pass_reaches_every_knob_and_only_the_listed_sliders) {
  auto view = open_in_container();
  struct zoom_case {
    bool knob;
    long tag;
    float zoom;  // after set_dials_zoom_factor(8) over a base of 1.5
    bool always_fine;
  };
  // Looked up by name, so the cases follow the parameter table if its order changes. The index
  // serves as the control's tag.
  int const head_tail = find_parameter("ir1_stacked_head_tail_mix")->index;
  int const rate = find_parameter("ir2_stacked_rate")->index;
  int const alpha = find_parameter("ir2_adshr_r_alpha")->index;
  int const er_size = find_parameter("ir1_er_size")->index;
  // The full zoom is 1.5 * 8 = 12. The head/tail mix gets 12 / 1.5 = 8 and the rate 12 / 2.5 =
  // 4.8, while the alpha slider and tag 447 get all of it. The last two sliders are not listed and
  // must keep the kit's default. The fine flag is compared for sliders only.
  zoom_case const cases[] = {
      {true, 0, 12.0f, false},     {true, 851, 12.0f, false},         {false, head_tail, 8.0f, true},
      {false, rate, 4.8f, true},   {false, alpha, 12.0f, true},       {false, 447, 12.0f, true},
      {false, er_size, CSlider::default_zoom, false}, {false, 452, CSlider::default_zoom, false},
  };
  std::vector<CControl*> made;
  for (zoom_case const& c : cases) {
    CRect const r(0, 0, 10, 10);
    // The cast gives both branches of the conditional a common type, which two unrelated control
    // pointers lack.
    CControl* control = c.knob ? static_cast<CControl*>(new CAnimKnob_aax_ext(r, view.get(), c.tag, 65, 10, nullptr))
                               : new CHorizontalSlider_aax_ext(r, view.get(), c.tag, 0, 10, nullptr, nullptr);
    view->addView(control);
    made.push_back(control);
  }
  // Fixes the base so that the expected numbers do not depend on the pages. It has to be set
  // before the call below, which multiplies it by the factor.
  view->base_zoom = 1.5f;
  view->set_dials_zoom_factor(8.0f);
  for (size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(cases[i].tag);
    if (auto* k = dynamic_cast<CAnimKnob*>(made[i])) {
      EXPECT_FLOAT_EQ(k->getZoomFactor(), cases[i].zoom);
    }
    if (auto* s = dynamic_cast<CHorizontalSlider*>(made[i])) {
      EXPECT_FLOAT_EQ(s->getZoomFactor(), cases[i].zoom);
      EXPECT_EQ(s->getAlwaysFine(), cases[i].always_fine);
    }
  }
}

}  // namespace
