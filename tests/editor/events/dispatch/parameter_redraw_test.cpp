// The parameter redraw: every entry of the table outside the EQ pages, texts, the IR file rows and the glow
// lamps.
#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>
#include <utility>

#include "engine/program/switch_words.h"
#include "tests/editor/events/recording_editor.h"

namespace halvane_events::testing {
namespace {

class redraw : public dispatch_fixture {
 protected:
  std::string text_of(page p, char const* role) {
    auto* c = at(p, role);
    if (auto* l = dynamic_cast<VSTGUI::CTextLabel*>(c)) return l->getText();
    if (auto* m = dynamic_cast<VSTGUI::COptionMenu*>(c)) return m->getEntry(m->getCurrentIndex());
    return dynamic_cast<VSTGUI::CParamDisplay*>(c)->valueText();
  }
};

TEST_F(redraw, values_and_texts_follow_the_stored_parameter) {
  build();
  struct row {
    int index;
    float value;
    page p;
    char const* role;
    char const* text;
  };
  row const table[] = {
      {9, 0.2f, page::ir1_edit, "stereo_width_box", "-60%"},
      {52, 0.5f, page::ir2_edit, "resample_factor_box", "100%"},
      {20, 0.5f, page::ir1_edit, "pre_delay_box", "0.250s"},
      {10, 0.0f, page::ir1_edit, "normalisation_gain", ""},
      {10, 1.0f, page::ir1_edit, "normalisation_gain", "+0.0 dB"},
      {44, 0.1f, page::ir2_edit, "topology_menu", "Tressel IR     "},
      {333, 0.0f, page::ir1_file, "sim_ts_gain_box", "-12.0 dB"},
      {341, 1.0f, page::ir2_file, "sim_ts_pre_delay_box", "80 ms"},
      {364, 1.0f, page::ir1_file, "head_permit_box", "Early Tressel On"},
      {335, 0.0f, page::ir1_file, "high_pass_label", "HPF: Off"},
      {6, 1.0f, page::mixer, "modulation_order_label", "Mod Pre-IR"},  // the texts the page is built with
      {6, 0.0f, page::mixer, "modulation_order_label", "Mod Post-IR"},
      {284, 1.0f, page::mixer, "chain_label", "Chain IR1/IR2"},
      {284, 0.0f, page::mixer, "chain_label", "Chain inactive"},
  };
  for (row const& r : table) {
    host.store(r.index, r.value);
    dispatch->redraw().redraw(r.index);
    EXPECT_EQ(text_of(r.p, r.role), r.text) << r.index;
  }
}

// Every kind of on/off button shows its switch where the engine plays it on, whether the page is built with the
// value or a host's change is redrawn, and the text beside a switch agrees with it. Each row sits at the edge of
// its switch: above 0 for most, 0.5 for an EQ band, 0.1 for a sweep shape, 1 alone for the head switch. A lock
// status is a blend, no switch: its button shows the plain value.
TEST_F(redraw, switches_show_on_where_the_engine_plays_them_on) {
  struct row {
    int index;
    float value;
    page p;
    char const* role;
    float shown;  // the button's value: 1 drawn on, 0 drawn off
    char const* label = nullptr;
    char const* text = nullptr;
  };
  row const table[] = {
      {19, 0.3f, page::ir1_edit, "reverse", 1.0f},  // a host's slider nudged off 0 reverses the IR
      {10, 0.01f, page::ir1_edit, "normalise", 1.0f},
      {65, 0.4f, page::ir2_edit, "attack_shape_inverted", 1.0f},
      {7, 0.3f, page::ir1_edit, "slot_on", 1.0f},
      {6, 0.3f, page::mixer, "modulation_order", 1.0f, "modulation_order_label", "Mod Pre-IR"},
      {284, 0.3f, page::mixer, "chain", 1.0f, "chain_label", "Chain IR1/IR2"},
      {335, 0.3f, page::ir1_file, "high_pass_on", 1.0f, "high_pass_label", "HPF: 20 Hz"},
      {364, 0.999f, page::ir1_file, "head_permit", 0.0f, "head_permit_box", "Early Tressel Off"},
      {365, 1.0f, page::ir2_file, "head_permit", 1.0f, "head_permit_box", "Early Tressel On"},
      {191, 0.1f, page::ir1_eq_band1, "frequency_sweep_shape", 1.0f},
      {207, 0.05f, page::ir2_eq_band2, "gain_sweep_shape", 0.0f},
      {80, 0.49f, page::ir1_eq_band1, "band_on", 0.0f},
      {215, 0.5f, page::post_eq_band1, "band_on", 1.0f},
      {215, 0.5f, page::post_eq_overview, "band_on", 1.0f},  // the band's copy on the overview
      {313, 0.01f, page::delay_ir1, "left_tempo_lock", 1.0f},
      {286, 0.3f, page::delay_post, "left_on", 1.0f},
      {275, 0.3f, page::chorus_ir1, "on", 1.0f},
      {357, 0.3f, page::splitmod_ir2, "section2_on", 1.0f},
      {330, 0.3f, page::mixer, "gain_lock", 0.3f},
  };
  for (row const& r : table) {
    SCOPED_TRACE(std::to_string(r.index) + " at " + std::to_string(r.value));
    host.reset();
    host.store(r.index, r.value);
    build();
    EXPECT_FLOAT_EQ(at(r.p, r.role)->getValue(), r.shown) << "built";
    host.store(r.index, r.shown > 0.5f ? 0.0f : 1.0f);
    dispatch->redraw().redraw(r.index);
    host.store(r.index, r.value);
    dispatch->redraw().redraw(r.index);
    EXPECT_FLOAT_EQ(at(r.p, r.role)->getValue(), r.shown) << "redrawn";
    if (r.label) {
      EXPECT_EQ(text_of(r.p, r.label), r.text);
    }
  }
}

TEST_F(redraw, high_pass_text_from_the_engine_frequency) {
  build();
  host.store(335, 1.0f);
  struct row {
    float hz;
    char const* text;
  };
  row const table[] = {{0.0f, "HPF: 20 Hz"}, {12.5f, "HPF: 20 Hz"}, {999.9f, "HPF: 999 Hz"}, {1000.0f, "HPF: 1000 Hz"},
                       {1234.5f, "HPF: 1.2 kHz"}};
  for (row const& r : table) {
    host.hz = r.hz;
    dispatch->redraw().redraw(334);
    EXPECT_EQ(text_of(page::ir1_file, "high_pass_label"), r.text) << r.hz;
  }
}

TEST_F(redraw, sim_ts_mode_switches_details_only_in_parallel_stereo) {
  host.store(8, 0.0f);
  host.store(44, 1.0f / 3.0f);
  build();
  host.store(332, 1.0f);
  dispatch->redraw().redraw(332);
  EXPECT_TRUE(at(page::ir1_file, "sim_ts_gain")->isVisible());
  host.store(332, 0.3f);  // a value a host's slider leaves below Clear: Sim-TS plays off, as the menu shows
  dispatch->redraw().redraw(332);
  EXPECT_FALSE(at(page::ir1_file, "sim_ts_gain")->isVisible());
  EXPECT_EQ(text_of(page::ir1_file, "sim_ts_mode_menu"), "Sim-TS Off     ");
  host.store(332, 1.0f);
  dispatch->redraw().redraw(332);
  host.store(332, 0.0f);
  dispatch->redraw().redraw(332);
  EXPECT_FALSE(at(page::ir1_file, "sim_ts_gain")->isVisible());

  host.store(337, 1.0f);
  dispatch->redraw().redraw(337);
  EXPECT_FALSE(at(page::ir2_file, "sim_ts_gain")->isVisible()) << "True Stereo keeps the details hidden";
  EXPECT_EQ(text_of(page::ir2_file, "sim_ts_mode_menu"), "Sim-TS Dense     ");
}

// What one control of an index's entry receives, from the value P of the index (or of the parameter the
// control names) and what the engine published.
enum class law {
  p,               // P itself (knobs, sliders, switches, pictures, plain boxes)
  twice_p,         // the Sim-TS menu, the additive-noise box
  p_plus_half,     // the resampling box
  squared_full,    // P² × length before cropping
  squared_edited,  // P² × edited length
  pre_delay_ms,    // 500 P
  sim_ts_delay,    // 80 P
  sim_ts_gain,     // (1 − P) × −12 dB
  ir_gain_db,      // the dual scaling over the IR gain range
  master_gain_db,  // the same over the master gain range
  normalisation,   // 0 when P is 0, else the published normalisation gain
  room_size,       // trunc(y) × 10000 + trunc(x) of the published room
  distance,
  position,
  separation,
  depth,
  tail_length,
  variant_number,  // published variant + 1
  split_point,     // P² × edited length, −1 in the Tressel IR topology
  topology_item,   // the topology's menu item: 0 to 2, or 4 for Tressel IR
  topology_played, // the topology's picture: the code that P plays, over 3
  switch_plays,    // an on/off button: 1 where the engine plays its switch on, else 0
  live_balance,    // the slot's balance plus the engine's offset within 0..1, −2 while P (the depth) is 0
  live_mix,        // the IR1/IR2 mix plus the engine's offset
  text,            // a label or a converter that follows the value: its text changes
};

struct sets {
  page on;
  std::string role;
  law how;
  int of = -1;  // the parameter whose value it shows, when not the entry's own
};

struct entry_row {
  int index;
  std::vector<sets> controls;  // every control the entry changes, and nothing else
  int also = -1;               // a parameter that changes with the index (what a lock moves)
};

float dual_scaling(float x, gain_range r) {
  if (x > 0.5f) return r.high * (2.0f * x - 1.0f);
  if (x < 0.5f) return r.low * (1.0f - 2.0f * x);
  return 0.0f;
}

// The entries of every parameter outside the EQ pages, as one table: IR twins and the sections of the
// chorus, delay and split modulation written once and repeated per slot or section.
std::vector<entry_row> entry_table() {
  using enum law;
  page const mixer = page::mixer;
  std::vector<entry_row> t = {
      // The law first, while the mix and its modulation sit between their ends.
      {345, {{mixer, "mix_law_menu", switch_plays}, {mixer, "ir1_share", text}, {mixer, "ir2_share", text},
             {mixer, "ir1_share_mod", text}, {mixer, "ir2_share_mod", text}}},
      {0, {{mixer, "master_gain", p}, {mixer, "master_gain_box", master_gain_db}}},
      {1, {{mixer, "dry_wet", p}, {mixer, "dry_wet_box", p}}},
      {2, {}},
      {3, {{mixer, "ir1_ir2_mix", p}, {mixer, "ir1_share", p}, {mixer, "ir2_share", p}}},
      {4, {{mixer, "ir1_ir2_mix_mod", p}, {mixer, "ir1_share_mod", live_mix}, {mixer, "ir2_share_mod", live_mix}}},
      {5, {}},  // the section overview's own button
      {6, {{mixer, "modulation_order", switch_plays}, {mixer, "modulation_order_label", text}}},
      {213, {{mixer, "lfo_rate", p}, {mixer, "lfo_rate_box", p}}},
      {284, {{mixer, "chain", switch_plays}, {mixer, "chain_label", text}}},
      {330, {{mixer, "gain_lock", p}, {mixer, "master_gain", p, 0}, {mixer, "master_gain_box", master_gain_db, 0}}, 0},
      {331, {{mixer, "dry_wet_lock", p}, {mixer, "dry_wet", p, 1}, {mixer, "dry_wet_box", p, 1}}, 1},
      {342, {}},
  };
  for (int s = 0; s < 2; ++s) {
    int const i = 36 * s;
    std::string const ir = s == 0 ? "ir1" : "ir2";
    page const edit = edit_page(s), file = file_page(s), er = er_page(s), tail = tail_page(s);
    std::vector<entry_row> const slot = {
        {7 + i, {{edit, "slot_on", switch_plays}}},
        // The IR-B file label's text depends on the topology too; it follows at once.
        {8 + i, {{edit, "topology_picture", topology_played}, {edit, "topology_menu", topology_item},
                 {file, "ir_b_file_name", text}}},
        {9 + i, {{edit, "stereo_width", p}, {edit, "stereo_width_box", p}}},
        {10 + i, {{edit, "normalise", switch_plays}, {edit, "normalisation_gain", normalisation}}},
        {11 + i, {{mixer, ir + "_gain", p}, {mixer, ir + "_gain_box", ir_gain_db}, {edit, "gain_copy", p},
                  {edit, "gain_box", ir_gain_db}}},
        {12 + i, {{mixer, ir + "_balance", p}, {mixer, ir + "_balance_box", p}}},
        {13 + i, {{mixer, ir + "_balance_mod", p}, {mixer, ir + "_balance_mod_box", p},
                  {mixer, ir + "_balance_live", live_balance}}},
        {14 + i, {{mixer, ir + "_balance_mod_phase", p}, {mixer, ir + "_balance_mod_phase_box", p}}},
        {15 + i, {}},  // the section overview's own button
        {16 + i, {{edit, "resample_factor", p}, {edit, "resample_factor_box", p_plus_half}}},
        {17 + i, {{edit, "crop_from_start", p}, {edit, "crop_from_start_box", squared_full}}},
        {18 + i, {{edit, "crop_from_end", p}, {edit, "crop_from_end_box", squared_full}}},
        {19 + i, {{edit, "reverse", switch_plays}}},
        {20 + i, {{edit, "pre_delay", p}, {edit, "pre_delay_box", pre_delay_ms}}},
        {21 + i, {{edit, "attack", p}, {edit, "attack_box", squared_edited}}},
        {22 + i, {{edit, "decay", p}, {edit, "decay_box", squared_edited}}},
        {23 + i, {{edit, "sustain", p}, {edit, "sustain_box", p}}},
        {24 + i, {{edit, "hold", p}, {edit, "hold_box", squared_edited}}},
        {25 + i, {{edit, "release", p}, {edit, "release_box", squared_edited}}},
        {26 + i, {{edit, "attack_shape", p}}},
        {27 + i, {{edit, "decay_shape", p}}},
        {28 + i, {{edit, "release_shape", p}}},
        {29 + i, {{edit, "attack_shape_inverted", switch_plays}}},
        {30 + i, {{edit, "decay_shape_inverted", switch_plays}}},
        {31 + i, {{edit, "release_shape_inverted", switch_plays}}},
        {32 + i, {{er, "er_size", p}, {er, "er_size_box", room_size}}},
        {33 + i, {{er, "er_diffusion", p}, {er, "er_diffusion_box", p}}},
        {34 + i, {{er, "er_distance", p}, {er, "er_distance_box", distance}}},
        {35 + i, {{er, "er_position", p}, {er, "er_position_box", position}}},
        {36 + i, {{er, "er_separation", p}, {er, "er_separation_box", separation}}},
        {37 + i, {{er, "er_depth", p}, {er, "er_depth_box", depth}}},
        {38 + i, {{tail, "tail_length", p}, {tail, "tail_length_box", tail_length}}},
        {39 + i, {{tail, "tail_diffusion", p}, {tail, "tail_diffusion_box", p}}},
        // The variant's entry runs the diffuse length's too, whose values stay.
        {40 + i, {{tail, "tail_variant", p}, {tail, "tail_variant_box", variant_number}}},
        {41 + i, {{tail, "tail_diffuse_length", p}, {tail, "tail_diffuse_length_box", p}}},
        {42 + i, {}},  // the section overview's own button
        {332 + 5 * s, {{file, "sim_ts_mode_menu", twice_p}}},
        {333 + 5 * s, {{file, "sim_ts_gain", p}, {file, "sim_ts_gain_box", sim_ts_gain}}},
        {334 + 5 * s, {{file, "high_pass_frequency", p}, {file, "high_pass_label", text}}},
        {335 + 5 * s, {{file, "high_pass_on", switch_plays}, {file, "high_pass_label", text}}},
        {336 + 5 * s, {{file, "sim_ts_pre_delay", p}, {file, "sim_ts_pre_delay_box", sim_ts_delay}}},
        {343 + s, {{s == 0 ? page::ir1_eq_overview : page::ir2_eq_overview, "additive_noise", p},
                   {s == 0 ? page::ir1_eq_overview : page::ir2_eq_overview, "additive_noise_box", twice_p}}},
        {360 + s, {{file, "head_tail_mix", p}, {file, "head_tail_mix_box", p}}},
        {362 + s, {{file, "stacked_rate", p}, {file, "stacked_rate_box", p}}},
        {364 + s, {{file, "head_permit", switch_plays}, {file, "head_permit_box", p}}},
    };
    t.insert(t.end(), slot.begin(), slot.end());
    page const split = s == 0 ? page::splitmod_ir1 : page::splitmod_ir2;
    int const m = 346 + 7 * s;
    t.push_back({m, {{split, "split_point", p}, {split, "split_point_box", split_point}}});
    for (int section = 0; section < 2; ++section) {
      std::string const name = "section" + std::to_string(section + 1);
      int const k = m + 1 + 3 * section;
      t.push_back({k, {{split, name + "_on", switch_plays}}});
      t.push_back({k + 1, {{split, name + "_rate", p}, {split, name + "_rate_box", p}}});
      t.push_back({k + 2, {{split, name + "_depth", p}, {split, name + "_depth_box", p}}});
    }
  }
  page const choruses[] = {page::chorus_post, page::chorus_ir1, page::chorus_ir2};
  for (int c = 0; c < 3; ++c) {
    char const* const knobs[] = {"feedback", "width", "dry", "wet", "delay", "depth", "rate"};
    for (int k = 0; k < 7; ++k)
      t.push_back({260 + 8 * c + k, {{choruses[c], knobs[k], p}, {choruses[c], std::string(knobs[k]) + "_box", p}}});
    t.push_back({267 + 8 * c, {{choruses[c], "on", switch_plays}}});
  }
  page const delays[] = {page::delay_post, page::delay_ir1, page::delay_ir2};
  for (int d = 0; d < 3; ++d) {
    int const base = 285 + 15 * d;
    page const on = delays[d];
    t.push_back({base, {{on, "dry", p}, {on, "dry_box", p}}});
    for (int channel = 0; channel < 2; ++channel) {
      std::string const side = channel == 0 ? "left_" : "right_";
      int const c = base + 1 + 6 * channel;
      t.push_back({c, {{on, side + "on", switch_plays}}});
      char const* const knobs[] = {"depth", "rate", "feedback", "cross_feedback", "wet"};
      for (int k = 0; k < 5; ++k)
        t.push_back({c + 1 + k, {{on, side + knobs[k], p}, {on, side + knobs[k] + "_box", p}}});
      t.push_back({base + 13 + channel, {{on, side + "tempo_lock", switch_plays}}});
    }
  }
  return t;
}

// Every entry of the redraw table, one index at a time on one built editor: with the engine's published values
// moved on before each step, exactly the controls the entry names change, each to what its law gives.
TEST_F(redraw, every_entry_sets_exactly_its_controls_to_what_its_table_gives) {
  std::vector<entry_row> const table = entry_table();
  std::set<int> covered;
  for (entry_row const& r : table) EXPECT_TRUE(covered.insert(r.index).second) << "twice: " << r.index;
  for (int i = 0; i <= 365; ++i) {
    bool const outside_eq_pages = i <= 78 || i == 213 || i >= 260;
    EXPECT_TRUE(!outside_eq_pages || covered.count(i)) << "no row for " << i;
  }

  host.store(3, 0.3f);  // mix and modulation away from the ends, where both mix laws read alike
  host.store(4, 0.3f);
  host.store(335, 1.0f);  // the high-pass label shows the published frequency
  host.store(339, 1.0f);
  build();
  int step = 0;
  auto move_engine_on = [&] {
    ++step;
    for (int s = 0; s < 2; ++s) {
      recording::published& e = host.engine[static_cast<size_t>(s)];
      e.full_ms = 1000 + 37 * step + 7 * s;
      e.edited_ms = 800 + 29 * step + 5 * s;
      e.normalisation = 1.5f + 0.25f * static_cast<float>(step + s);
      e.generator.er_scale_x = 20.7f + static_cast<float>(step + s);
      e.generator.er_scale_y = 30.2f + static_cast<float>(step);
      e.generator.er_depth = 2 + (step + s) % 7;
      e.generator.er_distance_m = 1.25f + 0.5f * static_cast<float>(step + s);
      e.generator.er_position_m = -2.0f + 0.25f * static_cast<float>(step + s);
      e.generator.er_separation_m = 0.1f * static_cast<float>(step + s + 1);
      e.generator.tail_length_ms = 1000.0f + 3.0f * static_cast<float>(step + s);
      e.generator.tail_variant = (step + s) % 30;
    }
    host.hz = 100.0f + 10.0f * static_cast<float>(step);
    for (int s = 0; s < 2; ++s)
      host.engine[static_cast<size_t>(s)].balance_offset = -0.001f * static_cast<float>(step + s);
    host.mix_offset = 0.001f * static_cast<float>(step);
    host.ir_gains = {-30.0f - static_cast<float>(step % 7), 20.0f + static_cast<float>(step % 9)};
    host.master_gains = {-40.0f - static_cast<float>(step % 5), 10.0f + static_cast<float>(step % 11)};
  };
  move_engine_on();
  for (int i = 0; i <= 365; ++i) dispatch->redraw().redraw(i);

  auto shown = [](VSTGUI::CControl* c) {
    std::string text;
    if (auto* label = dynamic_cast<VSTGUI::CTextLabel*>(c))
      text = label->getText();
    else if (auto* box = dynamic_cast<VSTGUI::CParamDisplay*>(c))
      text = box->valueText();
    return std::pair{c->getValue(), text};
  };
  auto expected_value = [&](law how, int index, int slot) {
    float const v = host.get_parameter(index);
    recording::published const& e = host.engine[static_cast<size_t>(slot)];
    generator_display const& g = e.generator;
    switch (how) {
      case law::p: return v;
      case law::twice_p: return 2.0f * v;
      case law::p_plus_half: return v + 0.5f;
      case law::squared_full: return v * v * static_cast<float>(e.full_ms);
      case law::squared_edited: return v * v * static_cast<float>(e.edited_ms);
      case law::pre_delay_ms: return 500.0f * v;
      case law::sim_ts_delay: return 80.0f * v;
      case law::sim_ts_gain: return (1.0f - v) * -12.0f;
      case law::ir_gain_db: return dual_scaling(v, host.ir_gains);
      case law::master_gain_db: return dual_scaling(v, host.master_gains);
      case law::normalisation: return v == 0.0f ? 0.0f : e.normalisation;
      case law::room_size: return std::trunc(g.er_scale_y) * 10000.0f + std::trunc(g.er_scale_x);
      case law::distance: return g.er_distance_m;
      case law::position: return g.er_position_m;
      case law::separation: return g.er_separation_m;
      case law::depth: return static_cast<float>(g.er_depth);
      case law::tail_length: return g.tail_length_ms;
      case law::variant_number: return static_cast<float>(g.tail_variant + 1);
      case law::split_point: {
        int const topology = VST_Plugin_Program::get_topology_from_unity(host.get_parameter(8 + 36 * slot), false, false);
        return topology == 3 ? -1.0f : v * v * static_cast<float>(e.edited_ms);
      }
      case law::topology_item: {
        int const t = VST_Plugin_Program::get_topology_from_unity(v, false, false);
        return static_cast<float>(t == 3 ? 4 : t);
      }
      case law::topology_played: return VST_Plugin_Program::get_topology_from_unity(v, false, false) / 3.0f;
      case law::switch_plays: return parameter_on(index, v) ? 1.0f : 0.0f;
      case law::live_balance: {
        int const s = index >= 43 ? 1 : 0;  // the index is the slot's balance modulation depth
        float const offset = host.engine[static_cast<size_t>(s)].balance_offset;
        return v == 0.0f ? -2.0f : std::clamp(host.get_parameter(12 + 36 * s) + offset, 0.0f, 1.0f);
      }
      case law::live_mix: return host.get_parameter(3) + host.mix_offset;
      case law::text: break;
    }
    return 0.0f;
  };
  auto marks_display = [](int i) {
    return (i >= 7 && i <= 10) || (i >= 16 && i <= 41) || (i >= 43 && i <= 46) || (i >= 52 && i <= 77) ||
           (i >= 332 && i <= 341) || (i >= 360 && i <= 363);
  };

  for (entry_row const& r : table) {
    SCOPED_TRACE("index " + std::to_string(r.index));
    move_engine_on();
    // Switched on or off, so that every "above 0" text changes too.
    float const was = host.get_parameter(r.index);
    host.store(r.index, was > 0.0f ? 0.0f : 0.7f);
    float const also_was = r.also >= 0 ? host.get_parameter(r.also) : 0.0f;
    if (r.also >= 0) host.store(r.also, also_was > 0.5f ? 0.2f : 0.9f);

    std::vector<std::pair<float, std::string>> before;
    for (built_control const& c : editor->built().controls) before.push_back(shown(c.control));
    host.log.clear();
    dispatch->redraw().redraw(r.index);

    std::set<std::pair<page, std::string>> changed;
    for (size_t k = 0; k < before.size(); ++k) {
      built_control const& c = editor->built().controls[k];
      if (std::string_view(c.row->role) == "glow_lamp") continue;  // the lamps have their own test
      if (shown(c.control) != before[k]) changed.insert({c.on, c.row->role});
    }
    std::set<std::pair<page, std::string>> expected;
    for (sets const& c : r.controls) expected.insert({c.on, c.role});
    EXPECT_EQ(changed, expected);
    for (sets const& c : r.controls) {
      if (c.how == law::text) continue;
      float const want = expected_value(c.how, c.of >= 0 ? c.of : r.index, slot_of(c.on) == 1 ? 1 : 0);
      EXPECT_NEAR(at(c.on, c.role.c_str())->getValue(), want, 1e-4f * std::max(1.0f, std::fabs(want))) << c.role;
    }
    bool const marked = std::find(host.log.begin(), host.log.end(), "display") != host.log.end();
    EXPECT_EQ(marked, marks_display(r.index));

    host.store(r.index, was);
    if (r.also >= 0) host.store(r.also, also_was);
    dispatch->redraw().redraw(r.index);
    if (r.also >= 0) dispatch->redraw().redraw(r.also);
  }
}

TEST_F(redraw, glow_lamps) {
  for (int i : {3, 12, 48}) host.store(i, 0.5f);
  for (int i : {4, 13, 49, 7, 43, 79, 105, 214, 267, 275, 283, 286, 292, 301, 307, 316, 322, 347, 350, 354, 357})
    host.store(i, 0.0f);
  build();
  auto lamps = [&] {
    std::string s;
    for (int t : glow_lamp_tags) s += editor->built().with_tag(t).front()->getValue() > 0.5f ? '1' : '0';
    return s;
  };
  dispatch->redraw().redraw(7);
  EXPECT_EQ(lamps(), "000000000");
  struct row {
    int index;
    float value;
    char const* lit;
  };
  row const table[] = {{7, 1.0f, "100000000"},  {105, 1.0f, "000100000"}, {350, 1.0f, "000010000"},
                       {283, 1.0f, "000001000"}, {316, 1.0f, "000000100"}, {214, 1.0f, "000000010"},
                       {48, 0.5000001f, "000000001"}, {3, 0.25f, "000000001"}};
  for (row const& r : table) {
    float const before = host.get_parameter(r.index);
    host.store(r.index, r.value);
    dispatch->redraw().redraw(r.index);
    EXPECT_EQ(lamps(), r.lit) << r.index;
    host.store(r.index, before);
    dispatch->redraw().redraw(r.index);
  }
}

}  // namespace
}  // namespace halvane_events::testing
