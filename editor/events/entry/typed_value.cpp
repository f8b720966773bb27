#include "editor/events/entry/typed_value.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>

#include "dsp/biquad_filter.h"
#include "engine/ir/ir_eq.h"

namespace halvane_events {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::optional<float> within_unit(float v) {
  if (v >= 0.0f && v <= 1.0f) return v;
  return std::nullopt;
}

// The band filter's own limits keep its settings in range; its unity values can still fall below 0 (a Q
// under 0.1, a negative modulation depth), and no control of the band goes there.
float unit_clamped(float v) { return std::clamp(v, 0.0f, 1.0f); }

// A temporary band filter at the engine's rate and top frequency.
void set_engine_rate(halvane_dsp::biquad_filter& b, eq_engine_state const& engine) {
  b.set_freq_fs(static_cast<float>(engine.internal_rate));
  b.set_freq_max_f0(eq_top_frequency(engine.internal_rate, engine.host_rate_dependent));
}

// Below 20 a frequency is taken as kHz.
float hz_or_khz(float t) { return t < 20.0f ? t * 1000.0f : t; }

// The inverse of the dual-range gain display: 0.5 at 0 dB, 0 at the low end, 1 at the high end.
std::optional<float> dual_range(float t, halvane_layout::gain_range range) {
  float const lo = range.low, hi = range.high;
  if (t >= hi) return 1.0f;
  if (t <= lo) return 0.0f;
  if (t == 0.0f) return 0.5f;
  if (t > 0.0f && t < hi) return within_unit(0.5f + 0.5f * t / hi);
  if (t < 0.0f && t > lo) return within_unit(0.5f - 0.5f * t / lo);
  return std::nullopt;
}

float decibels_to_factor(float db) { return std::pow(10.0f, db / 20.0f); }

std::optional<float> convert(typed_box const& box, float t, entry_context const& c) {
  float const m = box.rule.full_scale;
  switch (box.rule.kind) {
    case entry_kind::linear:
      if (t >= 0.0f && t <= m) return t / m;
      return std::nullopt;
    case entry_kind::linear_clamped:
      if (t <= 0.0f) return 0.0f;
      if (t >= m) return 1.0f;
      return t / m;
    case entry_kind::level_db:
      if (t >= 0.0f) return 1.0f;
      if (t <= -80.0f) return 0.0f;
      return decibels_to_factor(t);
    case entry_kind::modulation_rate:
      if (t >= 0.2f && t <= 20.0f) return std::log10(50.0f * t) / 3.0f;
      return std::nullopt;
    case entry_kind::lfo_rate:
      if (t >= 0.1f && t <= 10.0f) return 0.5f * std::log10(10.0f * t);
      return std::nullopt;
    case entry_kind::ir_time: {
      int const length = box.rule.length == ir_length::full ? c.full_length_ms[static_cast<size_t>(box.slot)]
                                                            : c.edited_length_ms[static_cast<size_t>(box.slot)];
      if (t < 0.0f || length < 1) return std::nullopt;
      float const seconds = static_cast<float>(length) / 1000.0f;
      return t <= seconds ? std::sqrt(t / seconds) : 1.0f;
    }
    case entry_kind::pre_delay:
      if (t < 0.0f) return std::nullopt;
      return std::min(1.0f, 2.0f * t);
    case entry_kind::resampling:
      if (t <= 50.0f) return 0.0f;
      if (t >= 150.0f) return 1.0f;
      return (t - 50.0f) / 100.0f;
    case entry_kind::width:
      if (t <= -100.0f) return 0.0f;
      if (t >= 100.0f) return 1.0f;
      return (t + 100.0f) / 200.0f;
    case entry_kind::sustain_db:
      if (t > 0.0f) return 1.0f;
      return within_unit(decibels_to_factor(t));
    case entry_kind::ir_gain_db: return dual_range(t, c.ir_gain);
    // The master gain box shows its value over the master gain range, and the engine applies it over the
    // same range, so a typed value is read back over it too.
    case entry_kind::master_gain_db: return dual_range(t, c.master_gain);
    case entry_kind::noise_db: {
      float const u = 0.5f * decibels_to_factor(t);
      if (u < 0.01f) return 0.0f;
      if (u <= 1.0f) return u;
      return std::nullopt;
    }
    default: return std::nullopt;  // the text kinds are converted from the text
  }
}

}  // namespace

entry_context make_entry_context(halvane_layout::layout_values const& values, eq_engine_state const& engine) {
  entry_context c;
  for (int slot = 0; slot < 2; ++slot) {
    c.full_length_ms[static_cast<size_t>(slot)] = values.full_length_ms(slot);
    c.edited_length_ms[static_cast<size_t>(slot)] = values.edited_length_ms(slot);
  }
  c.ir_gain = values.ir_gain_range();
  c.master_gain = values.master_gain_range();
  c.engine = engine;
  return c;
}

std::optional<float> read_typed_number(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  if (i < text.size() && text[i] == '+') {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) return std::nullopt;
  }
  char const* const first = text.data() + i;
  char const* const last = text.data() + text.size();
  double d = 0.0;
  auto const [end, error] = std::from_chars(first, last, d, std::chars_format::general);
  if (error != std::errc{} || end == first) return std::nullopt;
  if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) return std::nullopt;
  return static_cast<float>(d);
}

std::optional<float> typed_value(typed_box const& box, std::string_view text, entry_context const& context) {
  std::optional<float> v;
  switch (box.rule.kind) {
    case entry_kind::eq_frequency: v = process_user_freq_entry(text, context.engine); break;
    case entry_kind::eq_gain: v = process_user_gain_entry(text); break;
    case entry_kind::eq_q: v = process_user_q_entry(text); break;
    case entry_kind::eq_frequency_mod: v = process_user_freq_mod_entry(text, context.engine); break;
    case entry_kind::eq_gain_mod: v = process_user_gain_mod_entry(text); break;
    case entry_kind::balance: v = process_user_pan_entry(text); break;
    default:
      if (std::optional<float> t = read_typed_number(text)) v = convert(box, *t, context);
  }
  // Whatever a range or a setting says, no parameter leaves 0..1.
  return v ? within_unit(*v) : std::nullopt;
}

std::optional<float> process_user_freq_entry(std::string_view text, eq_engine_state const& engine) {
  std::optional<float> t = read_typed_number(text);
  if (!t) return std::nullopt;
  halvane_dsp::biquad_filter b;
  set_engine_rate(b, engine);
  b.set_freq_f0(hz_or_khz(*t));
  return unit_clamped(b.get_unity_range_freq_f0());
}

std::optional<float> process_user_gain_entry(std::string_view text) {
  std::optional<float> t = read_typed_number(text);
  if (!t) return std::nullopt;
  halvane_dsp::biquad_filter b;
  b.set_gain_db(*t);
  return unit_clamped(b.get_unity_range_gain_db());
}

std::optional<float> process_user_q_entry(std::string_view text) {
  std::optional<float> t = read_typed_number(text);
  if (!t) return std::nullopt;
  halvane_dsp::biquad_filter b;
  b.set_q(*t);
  return unit_clamped(b.get_unity_range_q());
}

std::optional<float> process_user_freq_mod_entry(std::string_view text, eq_engine_state const& engine) {
  std::optional<float> t = read_typed_number(text);
  if (!t) return std::nullopt;
  halvane_dsp::biquad_filter b;
  set_engine_rate(b, engine);
  // The filter halves its depth on the way in and the band halves it again when it loads the value.
  b.set_freq_mod(4.0f * hz_or_khz(*t));
  return unit_clamped(b.get_unity_range_freq_mod());
}

std::optional<float> process_user_gain_mod_entry(std::string_view text) {
  std::optional<float> t = read_typed_number(text);
  if (!t) return std::nullopt;
  halvane_dsp::biquad_filter b;
  b.set_gain_db_mod(*t);
  return unit_clamped(b.get_unity_range_gain_db_mod());
}

float process_user_pan_entry(std::string_view text) {
  // The side letter stands second or third ("5L", "20L"); its case does not matter.
  auto side_is = [text](char letter) {
    for (size_t i : {size_t{1}, size_t{2}})
      if (i < text.size() && (static_cast<unsigned char>(text[i]) & ~0x20u) == static_cast<unsigned char>(letter))
        return true;
    return false;
  };
  std::optional<float> const t = read_typed_number(text);
  if (t && *t >= 0.0f && *t <= 50.0f) {
    if (side_is('L')) return 0.5f * (1.0f - *t / 50.0f);
    if (side_is('R')) return 0.5f + 0.5f * *t / 50.0f;
  }
  return 0.5f;
}

}  // namespace halvane_events
