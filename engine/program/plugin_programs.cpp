/*
 * Builds, copies and addresses preset records as raw bytes. The word list in the layout header is
 * expanded here three times, into the reset defaults, the table from parameter index to word, and
 * the list of named words, so the three stay in step. A host value takes the path from index to
 * word through parameter_word, then store_host_value writes it at that word. Program 0 doubles as
 * the bank-wide store of the gain and mix locks, which effective_master_gain and
 * effective_master_mix blend with the current program.
 */
#include "engine/program/plugin_programs.h"

#include <cstring>
#include <string>

VST_Plugin_Program::VST_Plugin_Program() {
  // Bytes reset does not write start as zeros, so a new record's file form is fully defined.
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  reset();
  program_build = program_build_number;
  program_index = 0;
}

void VST_Plugin_Program::reset() {
  // Whole text fields: bytes after a terminator travel in chunks, banks and preset files.
#define HALVANE_T(w, n, b) std::memset(n, 0, sizeof n);
#define HALVANE_F(w, n, i, d) n = d;
#define HALVANE_I(w, n, d) n = d;
#define HALVANE_N(w, n)
#define HALVANE_R(w, n, c)
  HALVANE_PROGRAM_WORDS(HALVANE_T, HALVANE_F, HALVANE_I, HALVANE_N, HALVANE_R)
#undef HALVANE_T
#undef HALVANE_F
#undef HALVANE_I
#undef HALVANE_N
#undef HALVANE_R
  set_program_name(*this, "Default");
}

void copy_program(VST_Plugin_Program& to, VST_Plugin_Program const& from) {
  // memmove allows both arguments to be the same record.
  std::memmove(static_cast<void*>(&to), &from, sizeof(VST_Plugin_Program));
}

void copy_bank(program_bank& to, program_bank const& from) {
  std::memmove(static_cast<void*>(to.data()), from.data(), sizeof(program_bank));
}

std::string program_name_text(VST_Plugin_Program const& program) {
  return std::string(program.program_name, strnlen(program.program_name, program_name_bytes));
}

void set_program_name(VST_Plugin_Program& program, std::string_view name) {
  // The limit counts bytes: a 30-byte name keeps its first 24 and leaves nothing to clear, a
  // 5-byte name clears the other 19.
  std::size_t const n = name.size() < program_name_bytes ? name.size() : program_name_bytes;
  std::memcpy(program.program_name, name.data(), n);
  std::memset(program.program_name + n, 0, program_name_bytes - n);
}

std::string program_path_text(char const (&field)[program_path_bytes]) {
  return std::string(field, strnlen(field, program_path_bytes));
}

bool program_path_fits(std::string_view path) {
  // A NUL inside would make program_path_text return a shorter path than was stored.
  return path.size() < program_path_bytes && path.find('\0') == std::string_view::npos;
}

std::string program_path_too_long_text(std::string_view path) {
  return "The file path is too long to be stored in a preset (at most " + std::to_string(program_path_bytes - 1) +
         " characters):\n" + std::string(path);
}

bool set_program_path(char (&field)[program_path_bytes], std::string_view path) {
  if (!program_path_fits(path)) return false;
  std::memcpy(field, path.data(), path.size());
  // The check above caps the size at 299, so at least one zero is written and the path ends in a
  // terminator.
  std::memset(field + path.size(), 0, program_path_bytes - path.size());
  return true;
}

namespace {

using float_member = float VST_Plugin_Program::*;

struct parameter_table {
  std::array<int, parameter_count> word{};
  std::array<float_member, parameter_count> member{};
};

constexpr void put(parameter_table& t, int index, int word, float_member member) {
  // Float words without a parameter, such as master_mix_locked_value, carry index -1 and must not
  // reach the arrays.
  if (index < 0) return;
  t.word[index] = word;
  t.member[index] = member;
}

constexpr parameter_table make_parameter_table() {
  parameter_table t;
  // Word 0 is a real position in the record, so an index that no list entry claims, such as 342,
  // needs -1 to be told apart.
  t.word.fill(-1);
#define HALVANE_SKIP(...)
#define HALVANE_F(w, n, i, d) put(t, i, w, &VST_Plugin_Program::n);
  HALVANE_PROGRAM_WORDS(HALVANE_SKIP, HALVANE_F, HALVANE_SKIP, HALVANE_SKIP, HALVANE_SKIP)
#undef HALVANE_F
#undef HALVANE_SKIP
  return t;
}

// Built at compile time, so a list entry with an index of 366 or more stops the build instead of
// writing past the arrays.
constexpr parameter_table parameters = make_parameter_table();

}  // namespace

int parameter_word(int index) {
  return index >= 0 && index < parameter_count ? parameters.word[index] : -1;
}

float* parameter_value(VST_Plugin_Program& program, int index) {
  if (index < 0 || index >= parameter_count || !parameters.member[index]) return nullptr;
  return &(program.*parameters.member[index]);
}

float const* parameter_value(VST_Plugin_Program const& program, int index) {
  // The cast only reuses the lookup above, which writes nothing; the result is const again on
  // return.
  return parameter_value(const_cast<VST_Plugin_Program&>(program), index);
}

namespace {

// lock x locked + (1 - lock) x own: the first product in single precision, the rest summed in double.
float lock_blend(float lock, float locked, float own) {
  float const held = lock * locked;
  // The lock is a weight, not a switch: lock 0.25, locked 0.8 and own 0.4 give 0.2 + 0.3 = 0.5.
  return static_cast<float>(static_cast<double>(held) + (1.0 - static_cast<double>(lock)) * static_cast<double>(own));
}

}  // namespace

float effective_master_gain(VST_Plugin_Program const& program0, VST_Plugin_Program const& current) {
  return lock_blend(program0.master_gain_lock_status, program0.master_gain_locked_value, current.master_gain);
}

float effective_master_mix(VST_Plugin_Program const& program0, VST_Plugin_Program const& current) {
  return lock_blend(program0.master_mix_lock_status, program0.master_mix_locked_value, current.master_mix);
}

void store_host_value(VST_Plugin_Program& current, VST_Plugin_Program* first, int word, float value) {
  // Refuses the -1 that parameter_word gives for an index without a word; 742 is the last word
  // accepted.
  if (word < 0 || static_cast<std::size_t>(word) >= sizeof(VST_Plugin_Program) / 4) return;
  bool const in_first = word == parameter_word(parameter_index::master_gain_lock_status) ||
                        word == parameter_word(parameter_index::master_mix_lock_status);
  // Without program 0 a lock status is dropped, since the current program's copy is not the one
  // the blend reads.
  if (in_first && !first) return;
  std::memcpy(reinterpret_cast<unsigned char*>(in_first ? first : &current) + 4 * std::size_t(word), &value, 4);
  if (!first) return;
  // At lock 1 only the locked value plays, so without this copy a host change to a locked gain
  // would not be heard.
  if (word == parameter_word(parameter_index::master_gain)) first->master_gain_locked_value = value;
  if (word == parameter_word(parameter_index::master_mix)) first->master_mix_locked_value = value;
}

// Rows follow the list, but a row's position is not its word number: text is skipped, so row 0 is
// word 6.
std::array<program_word_info, program_named_word_count> const program_words = {{
#define HALVANE_SKIP(...)
#define HALVANE_F(w, n, i, d) {w, i, false, #n},
#define HALVANE_I(w, n, d) {w, -1, true, #n},
#define HALVANE_N(w, n) {w, -1, true, #n},
    HALVANE_PROGRAM_WORDS(HALVANE_SKIP, HALVANE_F, HALVANE_I, HALVANE_N, HALVANE_SKIP)
#undef HALVANE_F
#undef HALVANE_I
#undef HALVANE_N
#undef HALVANE_SKIP
}};
