#include "editor/layout/build/layout_values.h"

#include <cstddef>
#include <cstring>
#include <iterator>

#include "host/parameter_table.h"

namespace halvane_layout {

float program_parameter(VST_Plugin_Program const& program, int index) {
  parameter_row const* row = parameter_at_index(index);
  if (!row || row->word < 0) return 0.0f;
  float v = 0.0f;
  std::memcpy(&v, reinterpret_cast<unsigned char const*>(&program) + 4 * row->word, sizeof v);
  return v;
}

int32_t program_values::program_word(int word) const {
  if (word < 0 || static_cast<size_t>(word) >= sizeof program_ / 4) return 0;
  int32_t v = 0;
  std::memcpy(&v, reinterpret_cast<unsigned char const*>(&program_) + 4 * word, sizeof v);
  return v;
}

namespace {

// The delays' note fractions (numerator, denominator: master L, master R, IR1 L, IR1 R, IR2 L, IR2 R) and
// tempos (the same order), one word of the record each.
constexpr size_t delay_block_words[] = {
    offsetof(VST_Plugin_Program, master_delay_l_note_num), offsetof(VST_Plugin_Program, master_delay_l_note_den),
    offsetof(VST_Plugin_Program, master_delay_r_note_num), offsetof(VST_Plugin_Program, master_delay_r_note_den),
    offsetof(VST_Plugin_Program, ir1_delay_l_note_num),    offsetof(VST_Plugin_Program, ir1_delay_l_note_den),
    offsetof(VST_Plugin_Program, ir1_delay_r_note_num),    offsetof(VST_Plugin_Program, ir1_delay_r_note_den),
    offsetof(VST_Plugin_Program, ir2_delay_l_note_num),    offsetof(VST_Plugin_Program, ir2_delay_l_note_den),
    offsetof(VST_Plugin_Program, ir2_delay_r_note_num),    offsetof(VST_Plugin_Program, ir2_delay_r_note_den),
    offsetof(VST_Plugin_Program, master_delay_l_tempo),    offsetof(VST_Plugin_Program, master_delay_r_tempo),
    offsetof(VST_Plugin_Program, ir1_delay_l_tempo),       offsetof(VST_Plugin_Program, ir1_delay_r_tempo),
    offsetof(VST_Plugin_Program, ir2_delay_l_tempo),       offsetof(VST_Plugin_Program, ir2_delay_r_tempo),
};
constexpr int first_delay_block = 26;

}  // namespace

uint32_t program_values::data_block(int block, void* data, uint32_t size) const {
  int const i = block - first_delay_block;
  if (i < 0 || i >= static_cast<int>(std::size(delay_block_words)) || !data || size < 4) return 0;
  std::memcpy(data, reinterpret_cast<unsigned char const*>(&program_) + delay_block_words[i], 4);
  return 4;
}

halvane_dsp::biquad_filter const* program_values::display_biquad(int eq, int band) const {
  if (eq < 0 || eq > 2 || band < 0 || band > 4) return nullptr;
  if (!eq_) {
    eq_ = std::make_unique<editor_eq_model>();
    eq_->configure_gui_mono_filters();
    eq_->update_gui_mono_all_filter_coeffs(program_, eq_engine_state{});
  }
  return eq_->filters_of(eq)[band].get();
}

int program_values::ir_type(int slot) const { return slot == 0 ? program_.ir1_type : program_.ir2_type; }

std::string program_values::file_path(int slot, int file) const {
  char const* path = slot == 0 ? (file == 0 ? program_.ir1a_path : program_.ir1b_path)
                               : (file == 0 ? program_.ir2a_path : program_.ir2b_path);
  return std::string(path, strnlen(path, sizeof program_.ir1a_path));
}

}  // namespace halvane_layout
