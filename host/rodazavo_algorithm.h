// The algorithm: its context (one field pointer per declared field) and the real-time procedures that run it,
// one instance per stem configuration. Init creates the engine for an instance, makes it forget the sound it
// played when the host resets the instance, and deletes it again; process
// hands each block to the engine, or passes the audio through while bypassed or without an engine, and keeps
// the two peak meters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/vst_plugin.h"
#include "host/pending_flags.h"
#include "kits/aax/aax.h"

// What the private-data field points at.
struct SRodaZavo_Private {
  VST_Plugin* engine;  // null when there is none: probe failed, construction threw, or removed
};
static_assert(sizeof(SRodaZavo_Private) == 8);

struct SRodaZavo_Alg_Context {
  int32_t* bypass;                 // 0: master bypass, > 0 bypassed
  float** inputs;                  // 1: input channel pointers
  float** outputs;                 // 2: output channel pointers
  int32_t* frames;                 // 3: frames in this block
  float* meter_taps;               // 4: "mtrI" then "mtrO", only ever raised here
  float* sample_rate;              // 5: host rate (init only)
  double* tempo;                   // 6: host tempo (not read)
  void* unused_7;
  void* transport;                 // 8: MIDI transport node (not read)
  void* unused_9;
  unsigned char* bank;             // 10: the posted bank (not read)
  SRodaZavo_Private* private_data; // 11: private_data_field
  uint8_t* flags[pending_flag_count];  // 12-29: the pending flags as posted (not read)
};
static_assert(sizeof(SRodaZavo_Alg_Context) == 30 * sizeof(void*));
static_assert(offsetof(SRodaZavo_Alg_Context, flags) == flag_field(0) * sizeof(void*));

// The field that holds the engine: declared with it, read by the timers and by the host's audio thread.
inline constexpr AAX_CFieldIndex private_data_field = 11;
static_assert(offsetof(SRodaZavo_Alg_Context, private_data) == private_data_field * sizeof(void*));

constexpr uint32_t memory_probe_bytes = 209715200;  // 200 MiB, allocated and freed before an engine is made

// The host rate as the engine is made with it, truncated toward zero; a rate that is missing or no number gives 0,
// which the engine refuses, and no conversion can overflow.
int engine_rate(float const* rate);

template <int in_channels, int out_channels>
int32_t RodaZavo_AlgorithmInitFunction(SRodaZavo_Alg_Context const* context, AAX_EComponentInstanceInitAction action);

template <int in_channels, int out_channels>
void RodaZavo_AlgorithmProcessFunction(SRodaZavo_Alg_Context* const instances_begin[], void const* instances_end);

// Engine channel layout of a configuration: 0 mono, 1 mono to stereo, 2 stereo.
constexpr int channel_layout_of(int in_channels, int out_channels) {
  return in_channels == 2 ? 2 : out_channels == 2 ? 1 : 0;
}
