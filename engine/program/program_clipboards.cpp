/*
 * Moves one chorus or delay section between a program and a clipboard as raw 32-bit words. Each
 * public method only picks a section's list of word numbers and hands it to copy_in or paste_out,
 * which pair entry i of the list with field i of the clipboard. Because the lists of one kind
 * share the same order, a section copied from one place can be pasted into another.
 */
#include "engine/program/program_clipboards.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "engine/program/program_words.h"

namespace {

constexpr int chorus_words = 8;
// Delay words are listed because they are not contiguous: IR1 skips 468 to 470, which belong to an
// IR2 filter, and IR2 jumps from 492 to 708. Column i must name the same setting in each row;
// column 13 is the right note denominator at 727, 474 and 708.
constexpr int delay_words = 21;

// Chorus sections start at these words: post, IR1, IR2.
constexpr int chorus_first_word[3] = {132, 150, 158};

// Delay sections word by word in clipboard order: post, IR1, IR2.
constexpr int delay_section[3][delay_words] = {
    {714, 715, 716, 717, 718, 719, 720, 721, 722, 723, 724, 725, 726, 727, 728, 729, 730, 731, 732, 733, 734},
    {458, 459, 460, 461, 462, 463, 464, 465, 466, 467, 471, 472, 473, 474, 475, 476, 477, 478, 479, 735, 736},
    {480, 481, 482, 483, 484, 485, 486, 487, 488, 489, 490, 491, 492, 708, 709, 710, 711, 712, 713, 737, 738},
};

// The clipboards' fields are consecutive 32-bit values in section order, so field i sits at byte 4 i.
static_assert(std::is_standard_layout_v<VST_Plugin_Program_Chorus_Scratch>);
static_assert(std::is_standard_layout_v<VST_Plugin_Program_Delay_Scratch>);
static_assert(offsetof(VST_Plugin_Program_Chorus_Scratch, toggle) == 4 * (chorus_words - 1));
static_assert(offsetof(VST_Plugin_Program_Delay_Scratch, r_tempo_lock) == 4 * (delay_words - 1));
// Pins a field in the middle too: the right note denominator is field 13, at byte 52.
static_assert(offsetof(VST_Plugin_Program_Delay_Scratch, r_note_den) == 4 * 13);

template <typename Scratch>
void copy_in(Scratch& scratch, VST_Plugin_Program const& p, int const* words, int count) {
  for (int i = 0; i < count; ++i) {
    // Bits are moved rather than float values because the delay section mixes integer note fields
    // with floats.
    uint32_t const bits = word_bits(p, words[i]);
    std::memcpy(reinterpret_cast<unsigned char*>(&scratch) + 4 * i, &bits, 4);
  }
  scratch.filled = 1;
}

template <typename Scratch>
void paste_out(Scratch const& scratch, VST_Plugin_Program& p, int const* words, int count) {
  // Without this test a paste before the first copy would overwrite the section with the
  // clipboard's initial values.
  if (!scratch.filled) return;
  for (int i = 0; i < count; ++i) {
    uint32_t bits;
    std::memcpy(&bits, reinterpret_cast<unsigned char const*>(&scratch) + 4 * i, 4);
    set_word_bits(p, words[i], bits);
  }
}

struct chorus_section {
  int words[chorus_words];
  explicit chorus_section(int section) {
    // Section 2 gives words 158 to 165; the section number must be 0 to 2 and is not checked.
    for (int i = 0; i < chorus_words; ++i) words[i] = chorus_first_word[section] + i;
  }
};

}  // namespace

void VST_Plugin_Program_Chorus_Scratch::copy_from_post(VST_Plugin_Program const* p) {
  // The temporary word list lives until the call returns, so the pointer stays valid throughout.
  // The program pointer is dereferenced unchecked and must not be null.
  copy_in(*this, *p, chorus_section(0).words, chorus_words);
}
void VST_Plugin_Program_Chorus_Scratch::copy_from_ir1(VST_Plugin_Program const* p) {
  copy_in(*this, *p, chorus_section(1).words, chorus_words);
}
void VST_Plugin_Program_Chorus_Scratch::copy_from_ir2(VST_Plugin_Program const* p) {
  copy_in(*this, *p, chorus_section(2).words, chorus_words);
}
void VST_Plugin_Program_Chorus_Scratch::paste_to_post(VST_Plugin_Program* p) const {
  paste_out(*this, *p, chorus_section(0).words, chorus_words);
}
void VST_Plugin_Program_Chorus_Scratch::paste_to_ir1(VST_Plugin_Program* p) const {
  paste_out(*this, *p, chorus_section(1).words, chorus_words);
}
void VST_Plugin_Program_Chorus_Scratch::paste_to_ir2(VST_Plugin_Program* p) const {
  paste_out(*this, *p, chorus_section(2).words, chorus_words);
}

void VST_Plugin_Program_Delay_Scratch::copy_from_post(VST_Plugin_Program const* p) {
  copy_in(*this, *p, delay_section[0], delay_words);
}
void VST_Plugin_Program_Delay_Scratch::copy_from_ir1(VST_Plugin_Program const* p) {
  copy_in(*this, *p, delay_section[1], delay_words);
}
void VST_Plugin_Program_Delay_Scratch::copy_from_ir2(VST_Plugin_Program const* p) {
  copy_in(*this, *p, delay_section[2], delay_words);
}
void VST_Plugin_Program_Delay_Scratch::paste_to_post(VST_Plugin_Program* p) const {
  paste_out(*this, *p, delay_section[0], delay_words);
}
void VST_Plugin_Program_Delay_Scratch::paste_to_ir1(VST_Plugin_Program* p) const {
  // After a copy from the post section, word 714 lands in 458 and the left tempo lock goes from
  // 733 to 735.
  paste_out(*this, *p, delay_section[1], delay_words);
}
void VST_Plugin_Program_Delay_Scratch::paste_to_ir2(VST_Plugin_Program* p) const {
  paste_out(*this, *p, delay_section[2], delay_words);
}
