// What the page builders read besides the rows: parameter values, the engine's published values and the
// slot's files, through one small interface so that the editor view, the tools and the tests each supply
// their own source.
#pragma once

#include <string>

#include "engine/program/plugin_programs.h"

namespace halvane_layout {

struct gain_range {
  float low = -50.0f;  // dB
  float high = 50.0f;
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
};

// Parameter index 0..365 read from a program record's word; 0 outside.
float program_parameter(VST_Plugin_Program const& program, int index);

// A program record with fixed engine values: what an editor shows before the engine has loaded anything
// (lengths 0 ms, normalisation 1.0, gain ranges -50..+50 dB, high-pass 0 Hz, previews 0).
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

 private:
  VST_Plugin_Program const& program_;
};

}  // namespace halvane_layout
