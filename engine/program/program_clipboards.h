// The editor's clipboards for one chorus section and one stereo-delay section. A copy fills the clipboard
// from a section of a program; a paste writes it back into any section of the same kind, and does nothing
// while the clipboard has never been filled.
#pragma once

#include <cstdint>

#include "engine/program/plugin_programs.h"

class VST_Plugin_Program_Chorus_Scratch {
 public:
  VST_Plugin_Program_Chorus_Scratch() = default;

  void copy_from_post(VST_Plugin_Program const* program);
  void copy_from_ir1(VST_Plugin_Program const* program);
  void copy_from_ir2(VST_Plugin_Program const* program);
  void paste_to_post(VST_Plugin_Program* program) const;
  void paste_to_ir1(VST_Plugin_Program* program) const;
  void paste_to_ir2(VST_Plugin_Program* program) const;

  // In the order of a chorus section's words.
  float feedback = 0.25f;
  float width = 0.75f;
  float dry = 1.0f;
  float wet = 0.8f;
  float delay_ms = 0.5f;
  float delay_mod_ms = 0.5f;
  float delay_mod_rate_hz = 0.5f;
  float toggle = 0.0f;
  uint8_t filled = 0;
};

class VST_Plugin_Program_Delay_Scratch {
 public:
  VST_Plugin_Program_Delay_Scratch() = default;

  void copy_from_post(VST_Plugin_Program const* program);
  void copy_from_ir1(VST_Plugin_Program const* program);
  void copy_from_ir2(VST_Plugin_Program const* program);
  void paste_to_post(VST_Plugin_Program* program) const;
  void paste_to_ir1(VST_Plugin_Program* program) const;
  void paste_to_ir2(VST_Plugin_Program* program) const;

  // In the order of the master delay's words; starts with the master delay's defaults.
  float dry = 1.0f;
  float l_toggle = 0.0f;
  float l_tempo = 120.0f;  // BPM
  int32_t l_note_num = 3;
  int32_t l_note_den = 16;
  float l_delay_mod = 0.05f;
  float l_delay_mod_rate = 0.4f;
  float l_feedback = 0.0f;
  float l_feedback_opposite = 0.4f;
  float l_wet = 0.71f;
  float r_toggle = 0.0f;
  float r_tempo = 120.0f;  // BPM
  int32_t r_note_num = 5;
  int32_t r_note_den = 16;
  float r_delay_mod = 0.1f;
  float r_delay_mod_rate = 0.3f;
  float r_feedback = 0.0f;
  float r_feedback_opposite = 0.45f;
  float r_wet = 0.71f;
  float l_tempo_lock = 1.0f;
  float r_tempo_lock = 1.0f;
  uint8_t filled = 0;
};
