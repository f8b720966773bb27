/*
 * Walks the word ranges of program_compare_order and stops at the first word that differs.
 */
#include "host/state/program_compare.h"

#include <algorithm>
#include <bit>

#include "engine/program/program_words.h"

namespace {

constexpr bool is_int_word(int word) {
  return std::find(program_compare_int_words.begin(), program_compare_int_words.end(), word) !=
         program_compare_int_words.end();
}

}  // namespace

bool compare_VST_Plugin_Program_struct(VST_Plugin_Program const& a, VST_Plugin_Program const& b) {
  for (compared_words range : program_compare_order) {
    for (int w = range.first; w <= range.last; ++w) {
      uint32_t const x = word_bits(a, w), y = word_bits(b, w);
      // An integer word of -1 read as a float would be a NaN and never match itself, hence the
      // comparison by bits.
      bool const equal = is_int_word(w) ? x == y : std::bit_cast<float>(x) == std::bit_cast<float>(y);
      if (!equal) return false;
    }
  }
  return true;
}
