// Word-level access to a program record: the raw bits of a word by its index, its reset default, and the
// IR2 twin of an IR1 word (the word of the same name with ir1 in place of ir2). The section operations,
// the upgrade and the clipboards work through these so both slots share one implementation.
#pragma once

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

#include "engine/program/plugin_programs.h"

namespace program_words_detail {

struct word_meta {
  int word;
  std::string_view name;  // length taken once here, not on every comparison below
  bool has_default;       // float and integer words that reset writes
  uint32_t default_bits;
};

constexpr word_meta metas[] = {
#define HALVANE_T(w, n, b) {w, #n, false, 0u},
#define HALVANE_F(w, n, i, d) {w, #n, true, std::bit_cast<uint32_t>(static_cast<float>(d))},
#define HALVANE_I(w, n, d) {w, #n, true, std::bit_cast<uint32_t>(static_cast<int32_t>(d))},
#define HALVANE_N(w, n) {w, #n, false, 0u},
#define HALVANE_R(w, n, c) {w, #n, false, 0u},
    HALVANE_PROGRAM_WORDS(HALVANE_T, HALVANE_F, HALVANE_I, HALVANE_N, HALVANE_R)
#undef HALVANE_T
#undef HALVANE_F
#undef HALVANE_I
#undef HALVANE_N
#undef HALVANE_R
};

constexpr int meta_count = static_cast<int>(std::size(metas));

struct word_tables {
  int twin[program_word_count]{};               // IR2 twin of each IR1 word, else -1
  int default_entry[program_word_count]{};      // entry in metas of a word that has a default, else -1
};

// Kept to one pass over the IR2 names per IR1 name, so the table stays within the compilers' default
// constant-evaluation budgets.
constexpr word_tables make_tables() {
  word_tables t;
  for (int w = 0; w < program_word_count; ++w) {
    t.twin[w] = -1;
    t.default_entry[w] = -1;
  }
  int ir2_entries[meta_count]{};
  int ir2_count = 0;
  for (int e = 0; e < meta_count; ++e) {
    if (metas[e].has_default) t.default_entry[metas[e].word] = e;
    if (metas[e].name.find("ir2") != std::string_view::npos) ir2_entries[ir2_count++] = e;
  }
  for (int e = 0; e < meta_count; ++e) {
    std::string_view const name = metas[e].name;
    std::size_t const at = name.find("ir1");
    if (at == std::string_view::npos) continue;
    for (int k = 0; k < ir2_count; ++k) {
      std::string_view const other = metas[ir2_entries[k]].name;
      if (other.size() == name.size() && other.substr(at, 3) == "ir2" && other.substr(0, at) == name.substr(0, at) &&
          other.substr(at + 3) == name.substr(at + 3)) {
        t.twin[metas[e].word] = metas[ir2_entries[k]].word;
        break;
      }
    }
  }
  return t;
}

inline constexpr word_tables tables = make_tables();

}  // namespace program_words_detail

// IR2 twin of an IR1 word, or -1 when the word has none.
constexpr int twin_word(int ir1_word) {
  return ir1_word >= 0 && ir1_word < program_word_count ? program_words_detail::tables.twin[ir1_word] : -1;
}

// The word of slot 1 or 2 for an IR1 word.
constexpr int slot_word(int slot, int ir1_word) { return slot == 1 ? ir1_word : twin_word(ir1_word); }

inline uint32_t word_bits(VST_Plugin_Program const& p, int word) {
  uint32_t bits;
  std::memcpy(&bits, reinterpret_cast<unsigned char const*>(&p) + 4 * word, 4);
  return bits;
}

inline void set_word_bits(VST_Plugin_Program& p, int word, uint32_t bits) {
  std::memcpy(reinterpret_cast<unsigned char*>(&p) + 4 * word, &bits, 4);
}

// Writes the word's reset default; words without one (text, reserved, build, index) are left alone.
inline void reset_word(VST_Plugin_Program& p, int word) {
  int const e = program_words_detail::tables.default_entry[word];
  if (e >= 0) set_word_bits(p, word, program_words_detail::metas[e].default_bits);
}
