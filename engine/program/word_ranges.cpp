/*
 * Finds the bounds of a record's word from its type and the end of its name, and uses them to
 * bring the record's float words into range.
 */
#include "engine/program/word_ranges.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string_view>

#include "engine/program/program_words.h"

namespace {

struct suffix_range {
  std::string_view suffix;
  int low, high;
};

// Integer words by the end of their name; the other integer words (controller numbers, build, index) are free.
constexpr suffix_range integer_ranges[] = {
    {"_note_num", 1, 63},       {"_note_den", 1, 64},   {"_tail_tint", 0, 12}, {"_tail_density", 0, 6},
    {"_er_room_number", 0, 9},  {"_type", 0, 2},        {"_parameter", -1, parameter_count - 1},
};

constexpr double tempo_low = 30.0, tempo_high = 200.0;

// The length test has to come first: for a name shorter than the suffix the subtraction would wrap
// round and substr would throw.
bool ends_with(std::string_view name, std::string_view suffix) {
  return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

}  // namespace

word_range program_word_range(program_word_info const& w) {
  std::string_view const name = w.name;
  if (w.is_int) {
    for (suffix_range const& r : integer_ranges)
      if (ends_with(name, r.suffix)) return {double(r.low), double(r.high), false};
    return {double(INT32_MIN), double(INT32_MAX), false};
  }
  if (ends_with(name, "_tempo")) return {tempo_low, tempo_high, false};
  return {0.0, 1.0, true};
}

void clamp_program_words(VST_Plugin_Program& p) {
  for (program_word_info const& w : program_words) {
    // Integer words stay as stored, even outside their listed range.
    if (w.is_int) continue;
    uint32_t const bits = word_bits(p, w.word);
    // All eight exponent bits set means NaN or infinity. A NaN would fail both comparisons below
    // and pass unclamped.
    if ((bits & 0x7f800000u) == 0x7f800000u) {
      reset_word(p, w.word);
      continue;
    }
    if (!program_word_range(w).normalised) continue;
    float const v = std::bit_cast<float>(bits);
    // 1.5 becomes 1.0 and -0.2 becomes 0.0; words already in range are not rewritten.
    if (v < 0.0f || v > 1.0f) set_word_bits(p, w.word, std::bit_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f)));
  }
}
