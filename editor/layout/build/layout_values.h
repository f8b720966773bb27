// What the page builders read besides the rows: parameter values, the engine's published values and the
// slot's files, through one small interface so that the editor view, the tools and the tests each supply
// their own source.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dsp/biquad_filter.h"
#include "editor/shell/eq/editor_eq_model.h"
#include "engine/program/plugin_programs.h"

namespace halvane_layout {

struct gain_range {
  float low = -50.0f;  // dB
  float high = 50.0f;
};

// What the slot's reflection and tail generators published: the values they actually use.
struct generator_display {
  float er_scale_x = 0.0f;  // metres
  float er_scale_y = 0.0f;
  int er_depth = 0;
  float er_distance_m = 0.0f;
  float er_position_m = 0.0f;
  float er_separation_m = 0.0f;
  float tail_length_ms = 0.0f;
  int tail_variant = 0;  // from 0
};

class layout_values {
 public:
  virtual ~layout_values() = default;

  virtual float parameter(int index) const = 0;          // normalised 0..1; 0 outside 0..365
  virtual int full_length_ms(int slot) const = 0;        // before cropping
  virtual int edited_length_ms(int slot) const = 0;      // after cropping
  virtual float normalisation_gain(int slot) const = 0;  // linear
  virtual gain_range ir_gain_range() const = 0;
  virtual gain_range master_gain_range() const = 0;
  virtual int ir_type(int slot) const = 0;               // 0 File, 1 ER, 2 Tail
  virtual std::string file_path(int slot, int file) const = 0;  // file 0 is A, 1 is B
  virtual float sim_ts_high_pass_hz(int slot) const = 0;
  virtual float eq_preview(int slot) const = 0;          // the view's preview position 0..1
  // Sources that have no engine behind them show zeros.
  virtual generator_display generators(int /*slot*/) const { return {}; }
  virtual int32_t program_word(int /*word*/) const { return 0; }  // integer word of the program record
  // A numbered data block of the current program into data; the bytes delivered (0: refused).
  virtual uint32_t data_block(int /*block*/, void* /*data*/, uint32_t /*size*/) const { return 0; }
  // The engine's live modulation offsets of the slot's balance and of the IR1/IR2 mix.
  virtual float balance_mod_offset(int /*slot*/) const { return 0.0f; }
  virtual float mix_mod_offset() const { return 0.0f; }
  // The editor's display biquad of an equaliser (0 post, 1 IR1, 2 IR2) and band (0..4), or null.
  virtual halvane_dsp::biquad_filter const* display_biquad(int /*eq*/, int /*band*/) const { return nullptr; }
};

// Parameter index 0..365 read from a program record's word; 0 outside.
float program_parameter(VST_Plugin_Program const& program, int index);

// A program record with fixed engine values: what an editor shows before the engine has loaded anything
// (lengths 0 ms, normalisation 1.0, gain ranges -50..+50 dB, high-pass 0 Hz, previews 0, generators at 0).
class program_values : public layout_values {
 public:
  explicit program_values(VST_Plugin_Program const& program) : program_(program) {}

  float parameter(int index) const override { return program_parameter(program_, index); }
  int full_length_ms(int) const override { return 0; }
  int edited_length_ms(int) const override { return 0; }
  float normalisation_gain(int) const override { return 1.0f; }
  gain_range ir_gain_range() const override { return {}; }
  gain_range master_gain_range() const override { return {}; }
  int ir_type(int slot) const override;
  std::string file_path(int slot, int file) const override;
  float sim_ts_high_pass_hz(int) const override { return 0.0f; }
  float eq_preview(int) const override { return 0.0f; }
  int32_t program_word(int word) const override;
  uint32_t data_block(int block, void* data, uint32_t size) const override;  // the delays' blocks 26 to 43
  // From the record as it stood at the first call after construction or the last reload, at 44.1 kHz.
  halvane_dsp::biquad_filter const* display_biquad(int eq, int band) const override;
  void reload_display_biquads() { eq_.reset(); }

 private:
  VST_Plugin_Program const& program_;
  mutable std::unique_ptr<editor_eq_model> eq_;
};

}  // namespace halvane_layout
