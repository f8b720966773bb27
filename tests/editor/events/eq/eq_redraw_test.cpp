// The EQ redraw in the running editor: a band edited on its page shows its new frequency, gain, Q and type in
// the page's boxes and type label, in the overview's copies and boxes, and in the display's curve, for the
// post EQ and both IR EQs.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "dsp/biquad_filter_upsampling.h"
#include "editor/display/vis/vis_panel.h"
#include "editor/events/binding/view_binding.h"
#include "editor/shell/view/rodazavo_gui.h"
#include "editor/shell/view/rodazavo_view.h"
#include "editor/shell/view/tab_views.h"
#include "editor/shell/view_tree/view_tree.h"
#include "host/parameter_table.h"
#include "host/rodazavo_describe.h"
#include "kits/aax/host_core/plugin_instance.h"
#include "kits/gui/bitmap.h"
#include "kits/gui/draw_context.h"
#include "platform/settings_store.h"
#include "tests/support/test_support.h"

namespace {

using namespace VSTGUI;

aax_host::effect_description const& described_effect() {
  static auto const described = aax_host::describe(&GetEffectDescriptions);
  return described.collection->effects().front();
}

// Level in dB of the textbook (cookbook) peaking filter at hz.
double peak_level_db(double f0, double gain_db, double q, double fs, double hz) {
  double const A = std::pow(10.0, gain_db / 40.0), w0 = 2.0 * std::numbers::pi * f0 / fs;
  double const alpha = std::sin(w0) / (2.0 * q), cw = std::cos(w0);
  std::complex<double> const z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / fs), z2 = z1 * z1;
  std::complex<double> const num = (1.0 + alpha * A) - 2.0 * cw * z1 + (1.0 - alpha * A) * z2;
  std::complex<double> const den = (1.0 + alpha / A) - 2.0 * cw * z1 + (1.0 - alpha / A) * z2;
  return 20.0 * std::log10(std::abs(num / den));
}

struct eq_case {
  int eq;                    // 0 post, 1 IR1, 2 IR2
  int band;                  // 0..4
  int top_page;              // main page that shows this EQ
  int on, type, freq, gain, q;  // band parameters
  int freq_box, gain_box, q_box;  // band page boxes
  int copies;                // overview copies of band 0: on; gain + 5, frequency + 10, Q + 15, type + 20
  int overview_boxes;        // overview boxes of band 0: gain; frequency + 5, Q + 10
  char const* type_at_half;  // type label at type 0.5
};

class eq_redraw_in_view : public ::testing::Test {
 protected:
  void SetUp() override {
    CheckPrefs();
    setBitmapResourceFolder(HALVANE_TEST_RESOURCES_DIR);
    register_rodazavo_gui();
    halvane_events::install_editor_binding();
    aax_host::instance_options options;
    options.start_timer = false;
    plugin = std::make_unique<aax_host::plugin_instance>(described_effect(), options);
    ASSERT_TRUE(plugin->set_editor_window(&window));
    view = dynamic_cast<RodaZavo_GUI*>(plugin->gui())->view();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->vis_panel, nullptr);
  }
  void TearDown() override {
    if (plugin) plugin->set_editor_window(nullptr);
    set_editor_binding_factory(nullptr);
    setBitmapResourceFolder("");
  }

  CControl* control(long tag) {
    CControl* found = nullptr;
    view_tree::for_each_control(view, tag, [&](CControl* c) {
      if (!found) found = c;
    });
    EXPECT_NE(found, nullptr) << tag;
    return found;
  }
  std::string text(long tag) {
    auto* box = dynamic_cast<CParamDisplay*>(control(tag));
    return box ? box->valueText() : std::string("(none)");
  }
  // The band page's type label: the first plain label built after the page's Q box.
  std::string type_label(long q_box) {
    std::string found = "(none)";
    bool after_q = false, done = false;
    view_tree::for_each_view(view, [&](CView* v) {
      if (done) return;
      if (auto* c = dynamic_cast<CControl*>(v); c && c->getTag() == q_box) after_q = true;
      auto* label = dynamic_cast<CTextLabel*>(v);
      if (after_q && label) {
        found = label->getText();
        done = true;
      }
    });
    return found;
  }
  // The user turns a control of the band page.
  void user_sets(long tag, float value) {
    CControl* c = control(tag);
    ASSERT_NE(c, nullptr);
    c->setValue(value);
    view->valueChanged(c);
  }
  void host_sets(int index, double value) { ASSERT_EQ(plugin->set_parameter(parameter_at_index(index)->id, value), AAX_SUCCESS); }
  // The display's picture as its next draw leaves it (it renders only when marked dirty).
  COffscreenContext* display() {
    COffscreenContext screen(view->vis_panel->plot_width(), view->vis_panel->plot_height());
    view->vis_panel->draw(&screen);
    return view->vis_panel->get_offscreen();
  }

  testing_support::temp_preferences preferences;
  std::unique_ptr<aax_host::plugin_instance> plugin;
  int window = 0;
  RodaZavo_View* view = nullptr;
};

TEST_F(eq_redraw_in_view, band_edits_reach_boxes_labels_copies_and_the_curve) {
  eq_case const cases[] = {
      {0, 1, page_post_eq, 224, 225, 226, 229, 232, 753, 750, 756, 432, 606, "L. Cut"},
      {1, 0, page_ir1_eq, 80, 81, 82, 83, 84, 653, 657, 661, 457, 621, "L. Cut"},
      {2, 3, page_ir2_eq, 121, 122, 123, 124, 125, 725, 729, 733, 482, 637, "H. Cut"},
  };
  int const masters[3] = {214, 79, 105};
  int const section_copies[3] = {420, 418, 419};  // the display area's section overview
  for (eq_case const& c : cases) {
    SCOPED_TRACE("eq " + std::to_string(c.eq) + " band " + std::to_string(c.band + 1));
    // Everything of this EQ off and flat, then its page on the display.
    host_sets(masters[c.eq], 0.0);
    for (int b = 0; b < 5; ++b) {
      int const step = c.eq == 0 ? 9 : 5;
      int const first = c.on - step * c.band + step * b;
      host_sets(first, 0.0);                          // band switch
      host_sets(first + 1, 0.0);                      // Peak
      host_sets(c.gain - c.on + first, 0.5);          // 0 dB
    }
    EXPECT_EQ(control(section_copies[c.eq])->getValue(), 0.0f);
    view->top_tab_view->selectTab(c.top_page);
    ASSERT_EQ(view->vis_mode(), c.eq == 0 ? 5 : c.eq == 1 ? 2 : 4);
    int const W = view->vis_panel->plot_width(), H = view->vis_panel->plot_height();
    int const columns = W - 34, middle = (H - 16) / 2;
    int const column = 34 + static_cast<int>(0.45f * columns) + 9;  // beside the band's handle
    COffscreenContext* picture = display();
    ASSERT_NE(picture, nullptr);
    std::vector<CColor> flat;
    for (int py = 0; py < middle; ++py) flat.push_back(picture->getPixel(column, py));

    user_sets(c.freq, 0.45f);
    user_sets(c.gain, 0.85f);
    user_sets(c.q, 0.3f);
    plugin->tick();  // the host's echoes of the switches the edit turned on
    // The edit switched the band and its EQ on.
    EXPECT_EQ(view->get_parameter(c.on), 1.0f);
    EXPECT_EQ(view->get_parameter(masters[c.eq]), 1.0f);
    EXPECT_EQ(control(section_copies[c.eq])->getValue(), 1.0f);

    // What the edited values mean in real units, on the band's own scales.
    halvane_dsp::biquad_filter const& band = *view->eq_model.filters_of(c.eq)[c.band];
    halvane_dsp::biquad_filter_upsampling meaning;
    meaning.freq_max_f0 = band.freq_max_f0;
    meaning.set_unity_range_gain_db(0.85f);
    meaning.set_unity_range_q(0.3f);
    double const f0 = meaning.passive_convert_unity_range_freq_f0(0.45f), gain = meaning.get_gain_db(),
                 q = meaning.get_q();
    ASSERT_GT(gain, 3.0);

    char expected[64];
    if (f0 >= 1000.0)
      std::snprintf(expected, sizeof expected, "%.1f kHz", f0 / 1000.0);
    else
      std::snprintf(expected, sizeof expected, "%.0f Hz", f0);
    EXPECT_EQ(text(c.freq_box), expected);
    EXPECT_EQ(text(c.overview_boxes + 5 + c.band), expected);
    std::snprintf(expected, sizeof expected, "%.1f dB", gain);
    EXPECT_EQ(text(c.gain_box), expected);
    EXPECT_EQ(text(c.overview_boxes + c.band), expected);
    std::snprintf(expected, sizeof expected, "Q = %.1f", q);
    EXPECT_EQ(text(c.q_box), expected);
    EXPECT_EQ(text(c.overview_boxes + 10 + c.band), expected);
    EXPECT_FLOAT_EQ(control(c.copies + c.band)->getValue(), 1.0f);
    EXPECT_FLOAT_EQ(control(c.copies + 5 + c.band)->getValue(), 0.85f);
    EXPECT_FLOAT_EQ(control(c.copies + 10 + c.band)->getValue(), 0.45f);
    EXPECT_FLOAT_EQ(control(c.copies + 15 + c.band)->getValue(), 0.3f);

    // The curve, drawn again since the redraw marked the display: where the textbook peak of the shown f0,
    // gain and Q puts it, beside the band's handle.
    picture = display();
    double const top = view->plugin_snapshot->host_rate_dependent ? view->plugin_snapshot->internal_rate / 2.0 : 22050.0;
    double const u = static_cast<double>(column - 34) / columns;
    double const hz = top * (std::pow(10.0, (std::pow(10.0, u) - 1.0) / 9.0) - 1.0) / 9.0;
    double const level = peak_level_db(f0, gain, q, band.get_freq_fs(), hz);
    int const y = static_cast<int>(std::trunc((H - 18) * level / -40.0 + (H - 16) / 2.0));
    ASSERT_LT(y, middle - 4);
    int topmost = -1;
    for (int py = 0; py < middle && topmost < 0; ++py)
      if (!(picture->getPixel(column, py) == flat[static_cast<size_t>(py)])) topmost = py;
    EXPECT_NEAR(topmost, y, 1.5) << hz << " Hz, " << level << " dB";

    user_sets(c.type, 0.5f);
    EXPECT_EQ(type_label(c.q_box), c.type_at_half);
    auto* menu = dynamic_cast<COptionMenu*>(control(c.copies + 20 + c.band));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getValue(), 1.0f);
  }
}

// The delay sub-pages read the program's note lengths and tempos through the view's data blocks.
TEST_F(eq_redraw_in_view, delay_read_outs_come_from_the_program) {
  for (int channel = 0; channel < 6; ++channel) {
    float bpm = -1.0f;
    ASSERT_EQ(view->get_block(static_cast<AAX_CTypeID>(38 + channel), sizeof bpm, &bpm), sizeof bpm);
    ASSERT_GT(bpm, 0.0f);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.2f", static_cast<double>(bpm));
    auto* field = dynamic_cast<CTextEdit*>(control(566 + channel));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(std::string(field->getText()), expected) << 566 + channel;
  }
  // The note menus' items: 1 for 1/32, 2 to 13 for n/16 with n = 1..8, 10, 12, 14, 16.
  for (int channel = 0; channel < 6; ++channel) {
    int32_t note[2] = {};
    ASSERT_EQ(view->get_block(static_cast<AAX_CTypeID>(26 + 2 * channel), 4, &note[0]), 4u);
    ASSERT_EQ(view->get_block(static_cast<AAX_CTypeID>(27 + 2 * channel), 4, &note[1]), 4u);
    float item = note[0] == 1 && note[1] == 32 ? 1.0f : 0.0f;
    int const sixteenths[] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16};
    for (int k = 0; k < 12; ++k)
      if (note[1] == 16 && note[0] == sixteenths[k]) item = static_cast<float>(k + 2);
    int const tag = (channel % 2 == 0 ? 554 : 560) + channel / 2;  // left menus 554.., right 560..
    EXPECT_EQ(control(tag)->getValue(), item) << tag << ": " << note[0] << "/" << note[1];
  }
}

}  // namespace
