/*
 * Runs the engine inside the host's audio callbacks. The init function puts an engine into the
 * instance's private data, clears its history or takes it out again; the process function walks
 * the host's list of instances and has each one meter its input, run the engine or copy the audio
 * across, and meter its output. The engine pointer in the private data is the state the two share,
 * and null there means pass-through.
 */
#include "host/rodazavo_algorithm.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/message_box.h"
#include "platform/message_title.h"

namespace {

// Through retire: a thread of the engine that would not stop must not hold the host's thread for good.
void destroy_engine(SRodaZavo_Private* private_data) {
  if (!private_data) return;
  VST_Plugin* engine = private_data->engine;
  // Cleared before the engine is retired, so that code reading the field afterwards finds null and
  // not an engine on its way out.
  private_data->engine = nullptr;
  try {
    VST_Plugin::retire(engine);
  } catch (std::exception const&) {
  }
}

// Starts from the value already in the tap, so the result never falls below it: a tap of 0.5 with
// samples 0.2 and -0.7 gives 0.7. A NaN sample compares false and leaves the tap as it was.
float peak(float const* samples, int frames, float tap) {
  for (int i = 0; i < frames; ++i) tap = std::max(tap, std::fabs(samples[i]));
  return tap;
}

// memmove: hosts may hand the same buffer as input and output.
void copy_channel(float* to, float const* from, int frames) {
  if (to != from) std::memmove(to, from, sizeof(float) * static_cast<std::size_t>(frames));
}

template <int in_channels, int out_channels>
void process_instance(SRodaZavo_Alg_Context& c) {
  int const frames = c.frames ? *c.frames : 0;
  int32_t const bypass = c.bypass ? *c.bypass : 0;
  VST_Plugin* engine = c.private_data ? c.private_data->engine : nullptr;
  float** in = c.inputs;
  float** out = c.outputs;
  float* taps = c.meter_taps;
  // Taken before processing, so that in-place processing still meters the input.
  float const input_tap = frames >= 1 && taps ? peak(in[0], frames, taps[0]) : 0.0f;

  if (!engine || !engine->enabled.load(std::memory_order_relaxed) || bypass > 0) {
    if (frames >= 1) {
      copy_channel(out[0], in[0], frames);
      // With one input the index is 0, so mono to stereo sends the same channel to both outputs;
      // with two inputs it is 1.
      if (out_channels == 2) copy_channel(out[1], in[in_channels - 1], frames);
    }
  } else {
    // The engine is constructed with a rate alone, so the layout is handed over here, ahead of the
    // block: <1, 2> stores 1.
    engine->channel_layout.store(channel_layout_of(in_channels, out_channels), std::memory_order_relaxed);
    try {
      engine->processReplacing(in, out, frames);
    } catch (...) {
      // A block the engine could not finish is silent and unmetered; the other instances of the call still run.
      for (int ch = 0; ch < out_channels && frames >= 1; ++ch)
        std::memset(out[ch], 0, sizeof(float) * static_cast<std::size_t>(frames));
      return;
    }
  }
  if (frames >= 1 && taps) {
    taps[0] = input_tap;
    taps[1] = peak(out[0], frames, taps[1]);
  }
}

}  // namespace

int engine_rate(float const* rate) {
  if (!rate || !std::isfinite(*rate) || *rate <= 0.0f) return 0;
  // Converting a float beyond the range of int is undefined, hence the cap: 44100.5 gives 44100
  // and 2.0e7 gives 10000000.
  return *rate >= 1.0e7f ? 10000000 : static_cast<int>(*rate);
}

template <int in_channels, int out_channels>
int32_t RodaZavo_AlgorithmInitFunction(SRodaZavo_Alg_Context const* context, AAX_EComponentInstanceInitAction action) {
  if (!context) return 0;
  SRodaZavo_Private* private_data = context->private_data;
  if (action == AAX_eComponentInstanceInitAction_AddingNewInstance) {
    if (!private_data) return 0;
    // std::aligned_alloc wants a size that is a multiple of the alignment; 209715200 is 32 *
    // 6553600, and a changed probe size must keep to that.
    void* probe = std::aligned_alloc(32, memory_probe_bytes);
    if (!probe) {
      MessageBoxA(nullptr, "Insufficient memory to load Halvane", halvane_message_title, MB_OK);
      private_data->engine = nullptr;
      return 0;
    }
    std::free(probe);
    try {
      private_data->engine = new VST_Plugin(engine_rate(context->sample_rate));
    } catch (std::exception const&) {
      destroy_engine(private_data);
    }
  } else if (action == AAX_eComponentInstanceInitAction_RemovingInstance) {
    destroy_engine(private_data);
  } else if (action == AAX_eComponentInstanceInitAction_ResetInstance && private_data && private_data->engine) {
    private_data->engine->clear_audio_history();
  }
  // The host is told 0 on every path, even when no engine could be made; such an instance passes
  // its audio through.
  return 0;
}

template <int in_channels, int out_channels>
void RodaZavo_AlgorithmProcessFunction(SRodaZavo_Alg_Context* const instances_begin[], void const* instances_end) {
  // instances_end points just past the last entry and comes untyped, so the comparison is made on
  // void pointers.
  for (SRodaZavo_Alg_Context* const* walk = instances_begin; static_cast<void const*>(walk) < instances_end; ++walk)
    if (*walk) process_instance<in_channels, out_channels>(**walk);
}

// The templates are defined in this file alone, so each configuration the description registers
// needs its instantiation here, or linking fails.
template int32_t RodaZavo_AlgorithmInitFunction<1, 1>(SRodaZavo_Alg_Context const*, AAX_EComponentInstanceInitAction);
template int32_t RodaZavo_AlgorithmInitFunction<1, 2>(SRodaZavo_Alg_Context const*, AAX_EComponentInstanceInitAction);
template int32_t RodaZavo_AlgorithmInitFunction<2, 2>(SRodaZavo_Alg_Context const*, AAX_EComponentInstanceInitAction);
template void RodaZavo_AlgorithmProcessFunction<1, 1>(SRodaZavo_Alg_Context* const[], void const*);
template void RodaZavo_AlgorithmProcessFunction<1, 2>(SRodaZavo_Alg_Context* const[], void const*);
template void RodaZavo_AlgorithmProcessFunction<2, 2>(SRodaZavo_Alg_Context* const[], void const*);
