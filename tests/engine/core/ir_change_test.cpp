// The IR change end to end: IR files written here, a program pointing at them, recomputes signalled as the host
// bridge does, and impulses through processReplacing checked against the edited IR worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <chrono>
#include <complex>
#include <numbers>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "dsp/biquad_filter_upsampling.h"
#include "engine/program/plugin_programs.h"
#include "platform/win_threads.h"
#include "tests/engine/engine_test_support.h"
#include "tests/support/special_files.h"
#include "tests/support/wav_files.h"

namespace {

using testing_support::scripted_message_boxes;
using testing_support::temp_folder;
using testing_support::temp_preferences;
using channels = std::vector<std::vector<float>>;

constexpr int rate = 44100;  // the level factor is 1 and the centre length control leaves the IR alone
constexpr int ir_frames = 2000;
constexpr int second_impulse = 4000;  // the right input's impulse, after the left one's response has ended

void write_wav(std::string const& path, channels const& ch) { testing_support::write_wav(path, ch, rate); }

// A decaying noise IR per channel, distinct channels.
channels test_ir(uint32_t seed, int count) {
  channels ch;
  for (int c = 0; c < count; ++c) {
    auto v = testing_support::noise(ir_frames, seed + static_cast<uint32_t>(c));
    for (int i = 0; i < ir_frames; ++i) v[i] *= 0.5f * std::exp(-3.0f * static_cast<float>(i) / ir_frames);
    ch.push_back(v);
  }
  return ch;
}

void wait_for_pass(VST_Plugin& engine);

// Signals a recompute of the slot and waits for the IR thread to finish the pass.
void recompute(VST_Plugin& engine, bool full, int slot = 1) {
  engine.engine_updated.store(0);
  if (slot == 1)
    full ? engine.signal_recompute_ir1_full() : engine.signal_recompute_ir1_partial();
  else
    full ? engine.signal_recompute_ir2_full() : engine.signal_recompute_ir2_partial();
  wait_for_pass(engine);
}

// Waits for the IR thread to finish the pass under way (engine_updated cleared before it was asked for).
void wait_for_pass(VST_Plugin& engine) {
  ASSERT_TRUE(testing_support::wait_until([&] {
    return !engine.recompute_ir1.load() && !engine.recompute_ir2.load() && !engine.ir_busy.load() &&
           engine.engine_updated.load();
  })) << "the IR thread did not finish";
}

struct edits {
  char const* what;
  float pre_delay = 0.0f, gain = 0.5f, crop_start = 0.0f, crop_end = 1.0f, reverse = 0.0f;
};

// One channel after reverse, crop and pre-delay as the edits' definitions give them.
std::vector<float> edited(std::vector<float> h, edits const& e) {
  if (e.reverse > 0.0f) std::reverse(h.begin(), h.end());
  int const n = static_cast<int>(h.size());
  int const s = static_cast<int>(e.crop_start * e.crop_start * n), end = static_cast<int>(e.crop_end * e.crop_end * n);
  std::vector<float> cropped(h.begin() + s, h.begin() + end);
  int const d = e.pre_delay == 0.0f ? 0 : 1378;  // 44100 x 31.25 ms, less its fraction
  std::vector<float> out(static_cast<std::size_t>(d), 0.0f);
  out.insert(out.end(), cropped.begin(), cropped.end());
  return out;
}

void add_at(std::vector<double>& to, std::vector<float> const& h, int at, double gain) {
  for (std::size_t i = 0; i < h.size() && at + i < to.size(); ++i) to[at + i] += gain * h[i];
}

// The float word "ir<slot>_<name>" of a record.
float& slot_word(VST_Plugin_Program& p, int slot, std::string const& name) {
  std::string const full = "ir" + std::to_string(slot) + "_" + name;
  for (program_word_info const& w : program_words)
    if (full == w.name) return *reinterpret_cast<float*>(reinterpret_cast<unsigned char*>(&p) + 4 * w.word);
  throw std::runtime_error("no word " + full);
}

struct topology_case {
  char const* name;
  float topology, sts;
  int latency;
  int slot = 1;
};

class IrChange : public ::testing::TestWithParam<topology_case> {
 protected:
  temp_preferences preferences;
  scripted_message_boxes boxes;
  temp_folder dir;
};

TEST_P(IrChange, ImpulseGivesTheEditedIrAndPartialRecomputesUseTheCache) {
  topology_case const t = GetParam();
  engine_test::write_settings({t.latency});
  std::string const a = dir.path() + "/a.wav", b = dir.path() + "/b.wav";
  channels const ir_a = test_ir(100, 2), ir_b = test_ir(200, 2);
  write_wav(a, ir_a);
  write_wav(b, ir_b);
  bool const true_stereo = t.topology > 0.3f && t.topology < 0.4f;
  VST_Plugin engine(rate);
  ASSERT_TRUE(engine.enabled.load());
  auto program = [&](edits const& e) {
    engine_test::edit_program(engine, [&](VST_Plugin_Program& p) {
      engine_test::plain_program(p);
      // The slot under test alone, at full level.
      p.ir1_toggle = t.slot == 1 ? 1.0f : 0.0f;
      p.ir2_toggle = t.slot == 2 ? 1.0f : 0.0f;
      p.master_ir1_ir2_mix = t.slot == 1 ? 0.0f : 1.0f;
      auto word = [&](char const* name) -> float& { return slot_word(p, t.slot, name); };
      word("topology") = t.topology;
      word("sts_toggle") = t.sts;
      word("sts_pre_delay") = 0.25f;  // 20 ms
      word("sts_relative_gain") = 1.0f;
      word("sts_high_pass_toggle") = 0.0f;
      word("normalise") = 0.0f;
      word("pre_delay") = e.pre_delay;
      word("gain") = e.gain;
      word("crop_from_start") = e.crop_start;
      word("crop_from_end") = e.crop_end;
      word("reverse") = e.reverse;
      set_program_path(t.slot == 1 ? p.ir1a_path : p.ir2a_path, a);
      set_program_path(t.slot == 1 ? p.ir1b_path : p.ir2b_path, true_stereo ? b : "");
    });
    engine.smoothed_ir1_ir2_mix = t.slot == 1 ? 0.0f : 1.0f;
  };

  // After the first full recompute the files on disk change: partial recomputes must keep playing the cached
  // audio, and only the last, full one picks the new files up.
  channels const new_a = test_ir(300, 2), new_b = test_ir(400, 2);
  struct row {
    edits e;
    bool full;
  } const rows[] = {
      {{"as loaded"}, true},
      {{"pre-delay 1/16: 31.25 ms", 0.0625f}, false},
      {{"slot gain +50 dB", 0.0f, 1.0f}, false},
      {{"crop to 1/4 .. 9/16", 0.0f, 0.5f, 0.5f, 0.75f}, false},
      {{"reverse", 0.0f, 0.5f, 0.0f, 1.0f, 1.0f}, false},
      {{"reverse, crop, pre-delay", 0.0625f, 0.5f, 0.5f, 0.75f, 1.0f}, false},
      {{"full recompute after the files changed", 0.0625f}, true},
  };
  for (std::size_t k = 0; k < std::size(rows); ++k) {
    edits const& e = rows[k].e;
    SCOPED_TRACE(e.what);
    program(e);
    recompute(engine, rows[k].full, t.slot);
    if (k == 0) {
      write_wav(a, new_a);
      write_wav(b, new_b);
    }
    channels const& from_a = k + 1 == std::size(rows) ? new_a : ir_a;
    channels const& from_b = k + 1 == std::size(rows) ? new_b : ir_b;
    double const gain = e.gain == 1.0f ? std::pow(10.0, 50.0 / 20.0) : 1.0;
    std::vector<float> h[4];
    for (int c = 0; c < 4; ++c) h[c] = edited(c < 2 ? from_a[c] : from_b[c - 2], e);
    if (t.sts > 0.0f)  // pair B of simulated true stereo: pair A 20 ms later
      for (int c = 2; c < 4; ++c) {
        h[c] = edited(from_a[c - 2], e);
        h[c].insert(h[c].begin(), static_cast<std::size_t>(rate * 20 / 1000), 0.0f);
      }

    // Left impulse at 0, right impulse at second_impulse.
    int const n = t.latency + second_impulse + 5000;
    std::vector<float> left(n, 0.0f), right(n, 0.0f);
    left[0] = 1.0f;
    right[second_impulse] = 1.0f;
    engine.silence_buffers();
    auto const out = engine_test::run(engine, left, right, 256);
    std::vector<double> want_l(n, 0.0), want_r(n, 0.0);
    int const L = t.latency, R = t.latency + second_impulse;
    if (true_stereo) {  // left feeds pair A, right pair B
      add_at(want_l, h[0], L, gain), add_at(want_r, h[1], L, gain);
      add_at(want_l, h[2], R, gain), add_at(want_r, h[3], R, gain);
    } else if (t.topology > 0.6f) {  // mono - stereo: the mono sum feeds pair A
      for (int at : {L, R}) add_at(want_l, h[0], at, gain / 2), add_at(want_r, h[1], at, gain / 2);
    } else {
      add_at(want_l, h[0], L, gain), add_at(want_r, h[1], R, gain);
      if (t.sts > 0.0f) add_at(want_l, h[3], R, gain), add_at(want_r, h[2], L, gain);  // pair B crossed
    }
    double worst = 0.0;
    for (int i = 0; i < n; ++i)
      worst = std::max({worst, std::abs(out.first[i] - want_l[i]), std::abs(out.second[i] - want_r[i])});
    EXPECT_LT(worst, 1e-5 * gain) << t.name;
  }
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
}

// What a section's pair-A convolver plays: an impulse through it, read back from its latency on.
std::vector<float> section_ir(VST_Plugin& engine, int section, int frames) {
  VST_Plugin::fft_convolver* conv = engine.fft[VST_Plugin::position_of(1, 0, section)];
  int const latency = 2 * engine.partition_size;
  std::vector<float> in_l(static_cast<std::size_t>(frames + latency), 0.0f), in_r = in_l, out_l = in_l, out_r = in_l;
  in_l[0] = 1.0f;
  for (int pos = 0; pos < frames + latency; pos += 256) {
    int const n = std::min(256, frames + latency - pos);
    float* in[2] = {in_l.data() + pos, in_r.data() + pos};
    float* out[2] = {out_l.data() + pos, out_r.data() + pos};
    conv->process_not_replacing(in, out, n);
  }
  return std::vector<float>(out_l.begin() + latency, out_l.end());
}

class IrHandOver : public ::testing::Test {
 protected:
  temp_preferences preferences;
  scripted_message_boxes boxes;
  temp_folder dir;
};

// A slot that is off hands its convolvers 8192 frames and keeps its raw audio, so that switched on it plays the
// whole IR again without a reload; the pitch sections split the IR at split point squared.
TEST_F(IrHandOver, SwitchedOffSlotAndPitchSections) {
  engine_test::write_settings({256});
  std::string const path = dir.path() + "/long.wav";
  constexpr int frames = 10000;
  std::vector<float> h = testing_support::noise(frames, 7);
  write_wav(path, {h, h});
  struct row {
    char const* what;
    float toggle, section1, split_point;
    int section1_from, section1_to;  // span of h that section 1 plays
    int section2_from, section2_to;  // and section 2 (at its own position)
  } const rows[] = {
      {"switched off", 0.0f, 0.0f, 0.5f, 0, 8192, 0, 8192},
      // 0.5^2 of the 22050 frames the crop reports: section 1 ends at 5512.
      {"split at 0.5", 1.0f, 1.0f, 0.5f, 0, 5512, 5512, frames},
      {"split at 0", 1.0f, 1.0f, 0.0f, 0, 0, 0, frames},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.what);
    VST_Plugin engine(rate);
    engine_test::edit_program(engine, [&](VST_Plugin_Program& p) {
      engine_test::plain_program(p);
      p.ir1_normalise = 0.0f;
      p.ir1_toggle = r.toggle;
      p.pitch_mod_ir1_section1_toggle = r.section1;
      p.pitch_mod_ir1_split_point = r.split_point;
      set_program_path(p.ir1a_path, path);
    });
    recompute(engine, true);
    EXPECT_NE(engine.ir1_multichannel_load_ir_buffer, nullptr);
    EXPECT_EQ(engine.reload_ir1_from_disk.load(), 0);
    for (int section : {1, 2}) {
      auto const got = section_ir(engine, section, frames + 1000);
      int const from = section == 1 ? r.section1_from : r.section2_from;
      int const to = section == 1 ? r.section1_to : r.section2_to;
      double worst = 0.0;
      for (int i = 0; i < frames + 1000; ++i)
        worst = std::max(worst, static_cast<double>(std::abs(got[i] - (i >= from && i < to ? h[i] : 0.0f))));
      EXPECT_LT(worst, 1e-5) << "section " << section;
    }
  }
  EXPECT_TRUE(boxes.boxes().empty());
}

// While IR1 plays its file, IR2's load reports a file problem only while IR2 is on and names a file: an empty
// slot plays silence by choice, and a slot that is off reports when it is switched on (it reloads then).
TEST_F(IrHandOver, OnlyASlotThatIsOnAndNamesAFileReportsIt) {
  engine_test::write_settings({256});
  std::string const played = dir.path() + "/ir.wav", missing = dir.path() + "/gone.wav";
  write_wav(played, test_ir(5, 2));
  testing_support::special_files special(dir.path(), ".wav");
  std::string const pipe = special.entries()[0].path;
  struct row {
    char const* what;
    std::string path;   // IR2-A
    std::string shown;  // the one box while on, "" for none
  } const rows[] = {
      {"nothing selected", "", ""},
      {"missing file", missing,
       "File " + missing +
           " could not be loaded. It is not there (moved, renamed, or on a drive not connected): the slot plays "
           "silence until it is found, and the preset keeps the file."},
      {"pipe", pipe, "File loading error (IRx-A), " + pipe + " is not a regular file. Silence plays in its place."},
  };
  for (row const& r : rows) {
    VST_Plugin engine(rate);
    for (float toggle : {0.0f, 1.0f}) {
      SCOPED_TRACE(std::string(r.what) + (toggle > 0.0f ? ", IR2 on" : ", IR2 off"));
      scripted_message_boxes local;
      engine_test::edit_program(engine, [&](VST_Plugin_Program& p) {
        engine_test::plain_program(p);
        p.ir2_toggle = toggle;
        set_program_path(p.ir1a_path, played);
        set_program_path(p.ir2a_path, r.path);
      });
      engine.engine_updated.store(0);
      engine.signal_recompute_ir1_full();
      engine.signal_recompute_ir2_full();
      wait_for_pass(engine);
      auto const shown = local.boxes();
      if (toggle == 0.0f || r.shown.empty()) {
        EXPECT_TRUE(shown.empty()) << shown[0].text;
      } else {
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, r.shown);
      }
    }
  }
  EXPECT_FALSE(special.blocked());
}

// The silence bypass waits for the pre-delayed IR, not only for the IR's own length: a short IR behind a long
// pre-delay still rings out after the input has gone silent.
TEST_F(IrHandOver, PreDelayedIrRingsOutAfterTheInputStops) {
  engine_test::write_settings({256});
  std::string const path = dir.path() + "/second.wav";
  std::vector<float> h = testing_support::noise(rate, 11);  // one second, slowly decaying
  for (int i = 0; i < rate; ++i) h[i] *= 0.5f * std::exp(-1.0f * static_cast<float>(i) / rate);
  write_wav(path, {h, h});
  VST_Plugin engine(rate);
  engine_test::edit_program(engine, [&](VST_Plugin_Program& p) {
    engine_test::plain_program(p);
    p.ir1_pre_delay = 1.0f;  // 500 ms
    // No delay effect may keep the engine awake: the IR alone must.
    for (float* t : {&p.master_delay_l_toggle, &p.master_delay_r_toggle, &p.ir1_delay_l_toggle,
                     &p.ir1_delay_r_toggle, &p.ir2_delay_l_toggle, &p.ir2_delay_r_toggle})
      *t = 0.0f;
    set_program_path(p.ir1a_path, path);
  });
  recompute(engine, true);
  engine_test::push_effect_settings(engine);
  std::vector<float> x(static_cast<std::size_t>(rate) * 8 / 5, 0.0f);  // 1.6 s
  x[0] = 1.0f;
  auto const out = engine_test::run(engine, x, x, 256);
  // From 1.1 s to 1.45 s only the last third of the pre-delayed IR sounds.
  double late = 0.0;
  for (std::size_t i = rate * 11 / 10; i < static_cast<std::size_t>(rate) * 145 / 100; ++i)
    late += double(out.first[i]) * out.first[i];
  EXPECT_GT(late, 1e-3);
}

// The bridge copies the published state on every timer call, rebuilds or not (a race here shows under TSan).
TEST_F(IrHandOver, PublishedStateCanBeCopiedDuringRebuilds) {
  engine_test::write_settings({256});
  std::string const path = dir.path() + "/ir.wav";
  write_wav(path, test_ir(9, 2));
  VST_Plugin engine(rate);
  engine_test::edit_program(engine, [&](VST_Plugin_Program& p) {
    engine_test::plain_program(p);
    set_program_path(p.ir1a_path, path);
  });
  std::atomic<bool> stop{false};
  std::thread bridge([&] {
    auto state = std::make_unique<engine_published_state>();
    while (!stop.load()) engine.copy_engine_state(*state);
  });
  for (bool full : {true, false, true}) recompute(engine, full);
  stop.store(true);
  bridge.join();
  auto state = std::make_unique<engine_published_state>();
  engine.copy_engine_state(*state);
  EXPECT_EQ(state->ir1_frames, rate / 2);  // the 2000-frame file, reported half a second long after the crop
  EXPECT_GT(state->ir1_picture[0][0], 0.0f);
}

// A new program handed over while a rebuild is under way, with a full recompute asked for, is loaded: the
// rebuild that read the old program must not use up the reload.
TEST_F(IrHandOver, ReloadAskedDuringARebuildLoadsTheNewProgram) {
  engine_test::write_settings({256});
  VST_Plugin engine(rate);
  auto generated_tail = [&engine](float length) {
    engine_test::edit_program(engine, [&](VST_Plugin_Program& p) {
      engine_test::plain_program(p);
      p.ir1_type = 2;
      p.ir1_tail_length = length;
    });
  };
  generated_tail(0.2f);
  recompute(engine, true);
  int const old_frames = engine.ir1_loaded_frames;

  // With no file named, a rebuild first empties the convolvers: holding the first one's load lock stops the
  // next rebuild there, after it has read its program.
  CriticalSectionSlot& lock = engine.fft[VST_Plugin::position_of(1, 0, 1)]->load_lock;
  EnterCriticalSection(&lock);
  engine.engine_updated.store(0);
  engine.signal_recompute_ir1_partial();
  ASSERT_TRUE(testing_support::wait_until([&] { return !engine.recompute_ir1.load() && engine.ir_busy.load(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  generated_tail(0.3f);
  engine.signal_recompute_ir1_full();
  LeaveCriticalSection(&lock);
  wait_for_pass(engine);
  int const served = engine.ir1_loaded_frames;

  recompute(engine, true);  // the new program read afresh
  EXPECT_NE(engine.ir1_loaded_frames, old_frames);
  EXPECT_EQ(served, engine.ir1_loaded_frames);
  EXPECT_TRUE(boxes.boxes().empty());
}

// The IR equaliser inside the IR change of either slot: band 1 (peak, the first of its modes) at +12 dB and 1 kHz
// colours an impulse IR by the textbook peak's gain there, and hardly at 8 kHz.
TEST_F(IrHandOver, EqualiserColoursTheIr) {
  engine_test::write_settings({256});
  std::string const path = dir.path() + "/impulse.wav";
  std::vector<float> delta(4096, 0.0f);
  delta[0] = 0.5f;
  write_wav(path, {delta, delta});
  halvane_dsp::biquad_filter_upsampling probe;
  probe.set_freq_fs(static_cast<float>(rate));
  probe.set_freq_max_f0(22050.0f);
  VST_Plugin engine(rate);
  auto magnitude_db = [](std::vector<float> const& h, int from, double f) {
    std::complex<double> sum = 0;
    for (std::size_t n = static_cast<std::size_t>(from); n < h.size(); ++n)
      sum += static_cast<double>(h[n]) * std::polar(1.0, -2 * std::numbers::pi * f * static_cast<double>(n - from) / rate);
    return 20 * std::log10(std::abs(sum));
  };
  for (int slot : {1, 2}) {
    SCOPED_TRACE(slot);
    std::vector<float> response[2];
    for (int on = 0; on < 2; ++on) {
      engine_test::edit_program(engine, [&](VST_Plugin_Program& p) {
        engine_test::plain_program(p);
        // The slot under test alone.
        p.ir1_toggle = slot == 1 ? 1.0f : 0.0f;
        p.ir2_toggle = slot == 2 ? 1.0f : 0.0f;
        p.master_ir1_ir2_mix = slot == 1 ? 0.0f : 1.0f;
        auto word = [&](char const* name) -> float& { return slot_word(p, slot, name); };
        word("normalise") = 0.0f;
        word("flt_master_toggle") = static_cast<float>(on);
        word("flt1_toggle") = 1.0f;
        word("flt1_mode") = 0.0f;
        word("flt1_freq") = probe.query_unity_range_freq_f0(1000.0f);
        word("flt1_gain") = static_cast<float>((std::log10(9.0 * 0.6 + 1.0) + 1.0) / 2.0);  // +12 dB
        word("flt1_q") = 0.5f;                                                              // Q 1
        // The other slot's equaliser off, so that a rebuild using the wrong slot's settings shows.
        slot_word(p, 3 - slot, "flt_master_toggle") = 0.0f;
        slot_word(p, 3 - slot, "flt1_toggle") = 0.0f;
        set_program_path(slot == 1 ? p.ir1a_path : p.ir2a_path, path);
      });
      engine.smoothed_ir1_ir2_mix = slot == 1 ? 0.0f : 1.0f;
      recompute(engine, on == 0, slot);
      engine.silence_buffers();
      std::vector<float> left(8192 + 256, 0.0f), right = left;
      left[0] = 1.0f;
      response[on] = engine_test::run(engine, left, right, 256).first;
    }
    EXPECT_NEAR(magnitude_db(response[1], 256, 1000.0) - magnitude_db(response[0], 256, 1000.0), 12.0, 0.6);
    EXPECT_NEAR(magnitude_db(response[1], 256, 8000.0) - magnitude_db(response[0], 256, 8000.0), 0.0, 0.8);
  }
  EXPECT_TRUE(boxes.boxes().empty());
}

// How far `got` is from `want` over their last second, in dB of `want`'s level.
double null_db(std::pair<std::vector<float>, std::vector<float>> const& got,
               std::pair<std::vector<float>, std::vector<float>> const& want) {
  double diff = 0.0, level = 0.0;
  for (auto [g, w] : {std::pair{&got.first, &want.first}, std::pair{&got.second, &want.second}})
    for (std::size_t i = w->size() - rate; i < w->size(); ++i) {
      diff += (double((*g)[i]) - (*w)[i]) * (double((*g)[i]) - (*w)[i]);
      level += double((*w)[i]) * (*w)[i];
    }
  return 10.0 * std::log10(std::max(diff / level, 1e-30));
}

// A file renamed away after IR1 loaded it, then a change whose audio the loader makes from the file (Sim-TS Dense,
// the shaped noise) met while it is gone: the slot plays on what it loaded, and says so once. Renamed back, three
// pre-delay moves play the audio the change asks for, as a copy of the file that stayed there plays it; gone for
// good, they play on what the slot kept, with nothing more said.
TEST_F(IrHandOver, KeptAudioServesOnlyWhatItWasMadeFrom) {
  engine_test::write_settings({256});
  channels ir = test_ir(31, 2);
  for (auto& c : ir) c.resize(rate / 2, 0.0f);
  struct row {
    char const* what;
    std::function<void(VST_Plugin_Program&)> change;
    bool back;
  } const rows[] = {
      {"Sim-TS Dense, the file back", [](VST_Plugin_Program& p) { p.ir1_sts_toggle = 1.0f; }, true},
      {"the shaped noise, the file back", [](VST_Plugin_Program& p) { p.ir1_additive_noise_wet = 0.5f; }, true},
      {"Sim-TS Dense, the file gone for good", [](VST_Plugin_Program& p) { p.ir1_sts_toggle = 1.0f; }, false},
      {"the shaped noise, the file gone for good", [](VST_Plugin_Program& p) { p.ir1_additive_noise_wet = 0.5f; },
       false},
  };
  std::vector<float> const x = testing_support::noise(std::size_t(rate) * 3 / 2, 32);
  for (row const& r : rows) {
    SCOPED_TRACE(r.what);
    std::string const moved = dir.path() + "/moved.wav", stayed = dir.path() + "/stayed.wav";
    write_wav(moved, ir);
    write_wav(stayed, ir);
    std::size_t const shown = boxes.boxes().size();
    VST_Plugin played(rate), reference(rate);
    auto both = [&](std::function<void(VST_Plugin_Program&)> const& edit, bool full) {
      for (VST_Plugin* e : {&played, &reference}) {
        engine_test::edit_program(*e, edit);
        recompute(*e, full);
      }
    };
    for (VST_Plugin* e : {&played, &reference}) {
      engine_test::edit_program(*e, [&](VST_Plugin_Program& p) {
        engine_test::plain_program(p);
        p.ir1_normalise = 0.0f;
        p.ir1_flt_master_toggle = 1.0f;  // the shaped noise's switch; no band is on
        for (float* band : {&p.ir1_flt1_toggle, &p.ir1_flt2_toggle, &p.ir1_flt3_toggle, &p.ir1_flt4_toggle,
                            &p.ir1_flt5_toggle})
          *band = 0.0f;
        p.ir1_sts_pre_delay = 0.25f;
        set_program_path(p.ir1a_path, e == &played ? moved : stayed);
      });
      recompute(*e, true);
    }
    std::filesystem::rename(moved, moved + ".away");
    // Gone for good, the slot plays what it played before the change.
    for (VST_Plugin* e : {&played, &reference}) {
      if (e == &reference && !r.back) continue;
      engine_test::edit_program(*e, r.change);
      recompute(*e, true);
    }
    ASSERT_EQ(boxes.boxes().size(), shown + 1);
    EXPECT_NE(boxes.boxes().back().text.find("plays on what it last loaded"), std::string::npos)
        << boxes.boxes().back().text;
    if (r.back) std::filesystem::rename(moved + ".away", moved);
    for (float v : {0.1f, 0.2f, 0.3f}) both([&](VST_Plugin_Program& p) { p.ir1_pre_delay = v; }, false);
    auto const got = engine_test::run(played, x, x, 256), want = engine_test::run(reference, x, x, 256);
    double const null = null_db(got, want);
    std::printf("[ %s: null %.1f dB ]\n", r.what, null);
    EXPECT_LT(null, -60.0) << "dB";
    EXPECT_EQ(boxes.boxes().size(), shown + 1) << "nothing more said";
  }
}

// A WAV with its final header and 40 % of its audio plays what it holds and says so once for its choice, where it
// is heard: chosen while IR1 is on, at once; chosen, or loaded with a program, while IR1 is off, when IR1 is
// switched on, and not again when it is switched off and on once more.
TEST_F(IrHandOver, ShortFileChosenWhileTheSlotIsOffIsSaidWhenItIsSwitchedOn) {
  engine_test::write_settings({256});
  std::string const whole = dir.path() + "/whole.wav", cut = dir.path() + "/cut.wav";
  write_wav(whole, test_ir(41, 2));
  std::vector<unsigned char> bytes;
  {
    std::ifstream in(whole, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::size_t const data = std::string(bytes.begin(), bytes.end()).find("data") + 8;
  ASSERT_GT(data, 8u);
  std::size_t const held = (bytes.size() - data) * 4 / 10;
  std::ofstream(cut, std::ios::binary).write(reinterpret_cast<char const*>(bytes.data()), std::streamsize(data + held));
  int const held_frames = static_cast<int>(held / 8);  // float stereo
  struct row {
    char const* what;
    float toggle;       // as the file is chosen
    bool program_load;  // the file comes with a program loaded
  } const rows[] = {
      {"chosen while on", 1.0f, false},
      {"chosen while off", 0.0f, false},
      {"loaded with a program while off", 0.0f, true},
  };
  std::string const said = "is shorter than its header says";
  auto saying = [&] {
    std::size_t n = 0;
    for (auto const& b : boxes.boxes()) n += b.text.find(said) != std::string::npos;
    return n;
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.what);
    VST_Plugin engine(rate);
    std::size_t const before = saying();
    program_bank bank;
    for (int i = 0; i < programs_per_bank; ++i) copy_program(bank[i], engine.bank[i]);
    engine_test::plain_program(bank[0]);
    bank[0].ir1_toggle = r.toggle;
    set_program_path(bank[0].ir1a_path, cut);
    engine.replace_bank(bank, 0, 0, r.program_load);
    recompute(engine, true);
    EXPECT_EQ(saying(), before + (r.toggle > 0.0f ? 1 : 0)) << "said only where it is heard";
    for (float toggle : {1.0f, 0.0f, 1.0f}) {
      engine_test::edit_program(engine, [&](VST_Plugin_Program& p) { p.ir1_toggle = toggle; });
      recompute(engine, false);
      EXPECT_EQ(saying(), before + 1) << "once switched on, once in all";
    }
    EXPECT_EQ(engine.ir1_loaded_frames, held_frames) << "it plays what it holds";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryTopology, IrChange,
                         ::testing::Values(topology_case{"parallel", 0.0f, 0.0f, 256},
                                           topology_case{"parallel_zero_latency", 0.0f, 0.0f, 0},
                                           topology_case{"true_stereo", 1.0f / 3.0f, 0.0f, 512},
                                           topology_case{"mono_stereo", 2.0f / 3.0f, 0.0f, 256},
                                           topology_case{"parallel_sim_ts_clear", 0.0f, 0.5f, 256},
                                           topology_case{"ir2_true_stereo", 1.0f / 3.0f, 0.0f, 256, 2},
                                           topology_case{"ir2_parallel_sim_ts_clear", 0.0f, 0.5f, 1024, 2}),
                         [](auto const& info) { return std::string(info.param.name); });

}  // namespace
