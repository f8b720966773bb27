// One program (preset) of the reverb and the bank of 48 programs.
// The record is plain bytes: 743 little-endian 32-bit words with no padding, stored raw in host chunks,
// FXB banks and TFX files. Copy records with copy_program / copy_bank (memory copies keep every bit,
// NaN payloads, reserved words and bytes after a text's terminator included).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/program/program_layout.h"

constexpr int32_t program_build_number = 2101;  // layout version stamped into records we hand out
constexpr int program_word_count = 743;
constexpr int program_record_bytes = 4 * program_word_count;
constexpr int programs_per_bank = 48;
constexpr int parameter_count = 366;            // parameter indices 0..365
constexpr int program_selector_parameter = 342; // selects the current program; has no word
constexpr int program_name_bytes = 24;
constexpr int program_path_bytes = 300;

struct VST_Plugin_Program {
#define HALVANE_T(w, n, b) char n[b];
#define HALVANE_F(w, n, i, d) float n;
#define HALVANE_I(w, n, d) int32_t n;
#define HALVANE_N(w, n) int32_t n;
#define HALVANE_R(w, n, c) uint32_t n[c];
  HALVANE_PROGRAM_WORDS(HALVANE_T, HALVANE_F, HALVANE_I, HALVANE_N, HALVANE_R)
#undef HALVANE_T
#undef HALVANE_F
#undef HALVANE_I
#undef HALVANE_N
#undef HALVANE_R

  // A record with every default, program_index 0, program_build 2101 and zeros in the bytes reset leaves alone.
  VST_Plugin_Program();

  // Writes every default of the word map, names the record "Default" and empties the four paths, all five text
  // fields whole; leaves the reserved words, program_build and program_index as they are (so resetting
  // program 0 keeps the bank's current program).
  void reset();

  // Section resets (the IR2 slot resets switch IR2 on; every slot reset names the program "Default" and
  // empties the slot's two paths).
  void reset_delay_master();
  void reset_delay_ir1();
  void reset_delay_ir2();
  void reset_chorus_post();
  void reset_chorus_ir1();
  void reset_chorus_ir2();
  void reset_post_eq();
  void reset_mixer();  // leaves master_mix at 0.5, not its record default
  void reset_ir1_eq();
  void reset_ir2_eq();
  void reset_ir1();
  void reset_ir2();
  void reset_ir1_except_eq_and_chorus_and_delay_and_pitchmod();
  void reset_ir2_except_eq_and_chorus_and_delay_and_pitchmod();
  void reset_ir1_except_eq_and_chorus_and_delay_and_pitchmod_and_mixer();
  void reset_ir2_except_eq_and_chorus_and_delay_and_pitchmod_and_mixer();

  // Copies of one slot's settings onto the other, each word onto its twin; never the Sim-TS words, the chain
  // switch or the name.
  void push_ir1_to_ir2();
  void push_ir1_to_ir2_except_mixer();
  void push_ir1_to_ir2_except_eq_and_chorus_and_delay_and_pitchmod();
  void push_ir1_to_ir2_except_eq_and_chorus_and_delay_and_pitchmod_and_mixer();
  void push_ir2_to_ir1();
  void push_ir2_to_ir1_except_mixer();
  void push_ir2_to_ir1_except_eq_and_chorus_and_delay_and_pitchmod();
  void push_ir2_to_ir1_except_eq_and_chorus_and_delay_and_pitchmod_and_mixer();
  // Exchanges the two slots, except their stacked and Sim-TS settings, note fractions, room numbers, tail tint
  // and density.
  void swap_ir1_ir2_everything();

  // Brings a record stored by an older build up to date (callers pass program_build_number). One step follows
  // the "WetLock" setting: `wet_lock` is its value read beforehand for a whole bank (read_wet_lock_setting);
  // without it the setting is read when that step applies.
  void check_and_upgrade_program(int build, std::optional<int> wet_lock = std::nullopt);

  // Topology code (0 "Parallel Stereo", 1 "True Stereo", 2 "Mono - Stereo", 3 "Tressel IR") of a stored value,
  // or with menu_index the editor menu entry (4 for "Tressel IR"). With two_state: 0 for 0.0, 2 for 1.0, else 1.
  // The engine plays the topology this gives for any value (a host's slider at 0.2 plays Tressel IR), so every
  // road that asks which topology a slot is in asks this, never the value itself.
  static int get_topology_from_unity(float value, bool two_state, bool menu_index);
  // Stored value of a topology code (code / 3), or with menu_index of a menu entry 0..4.
  static float get_topology_as_unity(int code, bool menu_index);
  // Blend modulation rate: 0..1 Hz over the lower half, 1..5 Hz over the upper half.
  static float get_rate_hz(float value);
  // The texts below write at most value_text_bytes bytes, terminator included.
  static constexpr int value_text_bytes = 64;
  static void get_rate_hz_char(float value, char* text);
  static void get_head_permit_char(float value, char* text);
  static std::string get_head_tail_mix(float value, bool long_form);
  static void get_head_tail_mix_char(float value, char* text);
  // Head (early) and tail (late) levels of the blend's head/tail mix control.
  static std::pair<float, float> get_head_tail_mix_tuple_power(float value);
};

using program_bank = std::array<VST_Plugin_Program, programs_per_bank>;

static_assert(std::endian::native == std::endian::little, "records are stored in memory order");
static_assert(std::is_trivially_copyable_v<VST_Plugin_Program> && std::is_standard_layout_v<VST_Plugin_Program>);
static_assert(sizeof(VST_Plugin_Program) == program_record_bytes);
static_assert(sizeof(program_bank) == 142656);
#define HALVANE_AT(w, n, ...) static_assert(offsetof(VST_Plugin_Program, n) == 4 * (w), #n " is not at its word");
HALVANE_PROGRAM_WORDS(HALVANE_AT, HALVANE_AT, HALVANE_AT, HALVANE_AT, HALVANE_AT)
#undef HALVANE_AT

// The "WetLock" setting, or -1 when it cannot be read.
int read_wet_lock_setting();

// Bit-exact copies.
void copy_program(VST_Plugin_Program& to, VST_Plugin_Program const& from);
void copy_bank(program_bank& to, program_bank const& from);

// The name as stored: up to the first NUL or all 24 bytes. Never reads past the field.
std::string program_name_text(VST_Plugin_Program const& program);
// Stores at most 24 bytes of the name and zeros the rest of the field (a longer name is cut, unterminated).
void set_program_name(VST_Plugin_Program& program, std::string_view name);

// A path field as stored: up to the first NUL, never past the field's 300 bytes.
std::string program_path_text(char const (&field)[program_path_bytes]);
// Whether a path fits a path field with its terminator: at most 299 bytes and no NUL inside.
bool program_path_fits(std::string_view path);
// The message that refuses a path that does not fit, naming it.
std::string program_path_too_long_text(std::string_view path);
// Stores a path that fits and zeros the rest of the field; a path that does not fit is refused (false) and the
// field is unchanged.
bool set_program_path(char (&field)[program_path_bytes], std::string_view path);

// The parameter index of each float word by the word's name (parameter_index::ir1_reverse is 19); -1 for a word
// no parameter sets.
namespace parameter_index {
#define HALVANE_SKIP(...)
#define HALVANE_F(w, n, i, d) inline constexpr int n = i;
HALVANE_PROGRAM_WORDS(HALVANE_SKIP, HALVANE_F, HALVANE_SKIP, HALVANE_SKIP, HALVANE_SKIP)
#undef HALVANE_F
#undef HALVANE_SKIP
}  // namespace parameter_index

// Word of parameter index i, or -1 for the program selector and for indices outside 0..365.
int parameter_word(int index);
// The float word of parameter index i in a record, or null where the index has no word.
float* parameter_value(VST_Plugin_Program& program, int index);
float const* parameter_value(VST_Plugin_Program const& program, int index);

// Master gain and mix as played: lock x locked value + (1 - lock) x the current program's own value,
// the lock and locked value taken from program 0.
float effective_master_gain(VST_Plugin_Program const& program0, VST_Plugin_Program const& current);
float effective_master_mix(VST_Plugin_Program const& program0, VST_Plugin_Program const& current);

// Stores a host parameter's value where the bank keeps it: in the parameter's float word of the current
// program, or of program 0 for the gain and mix lock statuses; master gain and mix go into program 0's locked
// value as well, so that the value plays whether or not it is locked. `first` (program 0) may be null where only
// the current program is at hand; a word outside the record stores nothing.
void store_host_value(VST_Plugin_Program& current, VST_Plugin_Program* first, int word, float value);

// Every named word of the record, in word order (text and reserved fields excluded).
struct program_word_info {
  int word;
  int parameter;  // -1: no parameter index
  bool is_int;
  char const* name;
};
#define HALVANE_NONE(...)
#define HALVANE_ONE(...) +1
constexpr int program_named_word_count =
    0 HALVANE_PROGRAM_WORDS(HALVANE_NONE, HALVANE_ONE, HALVANE_ONE, HALVANE_ONE, HALVANE_NONE);
#undef HALVANE_NONE
#undef HALVANE_ONE
extern std::array<program_word_info, program_named_word_count> const program_words;
