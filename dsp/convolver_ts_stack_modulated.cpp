/*
 * Plays the input through one fixed group of four convolver channels and through two further
 * groups that are cross-faded, drawing a new group each time a fade ends. Each block is copied
 * twice, detuned by the pitch units, weighted per sample by the fade, convolved by the stack and
 * summed to stereo. Idle counts per channel tell the stack which channels have rung out and can be
 * bypassed. The fade position, both group numbers, the draw state and the idle counts carry over
 * between blocks.
 */
#include "dsp/convolver_ts_stack_modulated.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "dsp/delay_line_set.h"
#include "kits/dsp/memory.h"
#include "kits/dsp/vector.h"

namespace halvane_dsp {

namespace {
constexpr int head_flush_samples = 128;  // a head filter has flushed this long after its input stopped
char const* const buffer_failure =
    "Memory allocation failed in convolver_ts_stack_modulated::initialise_input_output_buffers. Processing will be "
    "disabled and plugin locked.";
}  // namespace

convolver_ts_stack_modulated::convolver_ts_stack_modulated(int channels, int latency, uint32_t seed)
    : num_channels(channels), buffer_length(latency) {
  // The draw divides by the number of blended groups, and the stack's buffers are sized for 68 channels.
  if (channels < min_channels || channels > max_channels) {
    throw std::runtime_error("Tressel convolver needs 8 to 68 channels, got " + std::to_string(channels));
  }
  // The unmodified start state is kept so that restart_modulation can repeat the same sequence of
  // groups. Seed 0 gives state 1.
  draw_state = seeded_draw_state = seed * 2654435761u + 1u;
  lfo_period = lfo_period_samples(std::floor((1.0f / mod_rate_hz) * reference_rate));
  initialise_input_output_buffers();
  // The destructor does not run when the constructor throws, so the raw buffers are released here;
  // the stack and the units have owners of their own.
  try {
    stack = std::make_unique<convolver_ts_stack>(channels, latency);
    // Fully wet and without feedback, a unit returns just its delayed copy, and the moving delay
    // bends the pitch.
    for (int u = 0; u < 4; ++u) {
      auto unit = std::make_unique<pitch_mod>(static_cast<int>(reference_rate));
      for (int c = 0; c < 2; ++c) {
        unit->set_width(0.0f, c);
        unit->set_feedback(0.0f, c);
        unit->set_feedback_opposite(0.0f, c);
        unit->set_wet(1.0f, c);
        unit->set_dry(0.0f, c);
        unit->set_toggle(true, c);
        unit->set_delay_ms(1.0f, c);
        unit->set_delay_mod_ms(1.0f, c);
        unit->set_delay_mod_rate_hz(0.7f, c);
      }
      unit->silence_delay_lines();
      pitch_units[u] = std::move(unit);
    }
  } catch (...) {
    release_buffers();
    throw;
  }
  critical_section_lock hold(stack_lock);
  for (auto& idle : idle_samples) idle = static_cast<uint64_t>(ir_length.load());
  stack->clear_buffers();
}

convolver_ts_stack_modulated::~convolver_ts_stack_modulated() {
  stack.reset();
  release_buffers();
}

void convolver_ts_stack_modulated::initialise_input_output_buffers() {
  critical_section_lock hold(stack_lock);
  auto make = [](float*& buffer) {
    buffer = dspkit::aligned_zeroed_floats(max_frames);
    return buffer != nullptr;
  };
  bool made = true;
  for (int k = 0; k < 4; ++k) made = make(fixed_inputs[k]) && make(blend_inputs[k]) && made;
  // Buffers are made for the maximum channel count whatever num_channels is, because process_chunk
  // clears them all.
  for (int c = 0; c < max_channels; ++c) made = make(stack_inputs[c]) && make(stack_outputs[c]) && made;
  if (!made) {
    // release_buffers takes stack_lock again while it is held here, so the lock has to allow
    // re-entry by the same thread.
    release_buffers();
    throw std::runtime_error(buffer_failure);
  }
}

void convolver_ts_stack_modulated::release_buffers() {
  critical_section_lock hold(stack_lock);
  for (float** set : {fixed_inputs, blend_inputs}) {
    for (int k = 0; k < 4; ++k) dspkit::aligned_free(set[k]), set[k] = nullptr;
  }
  for (int c = 0; c < max_channels; ++c) {
    dspkit::aligned_free(stack_inputs[c]), stack_inputs[c] = nullptr;
    dspkit::aligned_free(stack_outputs[c]), stack_outputs[c] = nullptr;
  }
}

// Empties the audio only; fade position, groups and idle counts stay, and restart_modulation
// resets those.
void convolver_ts_stack_modulated::silence() {
  critical_section_lock hold(stack_lock);
  if (stack) stack->clear_buffers();
  for (auto& unit : pitch_units)
    if (unit) unit->silence_delay_lines();
}

// The LFO period and a suspension are kept. Idle counts of 0 make each channel count as recently
// fed, so none is bypassed in the next block.
void convolver_ts_stack_modulated::restart_modulation() {
  critical_section_lock hold(stack_lock);
  draw_state = seeded_draw_state;
  incoming_group = first_incoming_group;
  outgoing_group = first_outgoing_group;
  lfo_phase = 0;
  for (auto& idle : idle_samples) idle = 0;
  for (auto& unit : pitch_units)
    if (unit) unit->restart_modulation();
}

void convolver_ts_stack_modulated::set_sample_frames(float** ir, int length) {
  {
    critical_section_lock hold(stack_lock);
    // process_chunk waits out this length before bypassing an idle FFT channel, so it has to
    // change together with the response.
    ir_length.store(length);
    stack->set_sample_frames(ir, length);
  }
  ir_loaded.store(1);
}

// Each load raises the flag, so repeated calls do nothing until another response has been loaded.
void convolver_ts_stack_modulated::minimise_ir_data_memory() {
  if (ir_loaded.load()) stack->minimise_ir_data_memory();
  ir_loaded.store(0);
}

// Ids 0 and 1 set rate and depth of pair A, 2 and 3 those of pair B, and 4 and 5 switch A and B;
// others are ignored. The unit for the right copies gets 95 percent of the value, 0.475 for 0.5,
// so the two sides drift apart. Switches get the value unscaled.
void convolver_ts_stack_modulated::set_pitch_modulation_parameter(int id, float x) {
  if (id < 0 || id > 5) return;
  float const x_right = static_cast<float>(static_cast<double>(x) * 0.95);
  int const left = (id == 0 || id == 1 || id == 4) ? 0 : 2;  // pair A: units 0 and 1, pair B: units 2 and 3
  for (int c = 0; c < 2; ++c) {
    switch (id) {
      case 0:
      case 2:
        pitch_units[left]->set_delay_mod_rate_hz_unity(x, c);
        pitch_units[left + 1]->set_delay_mod_rate_hz_unity(x_right, c);
        break;
      case 1:
      case 3:
        pitch_units[left]->set_delay_mod_ms_unity(x, c);
        pitch_units[left + 1]->set_delay_mod_ms_unity(x_right, c);
        break;
      default:
        pitch_units[left]->set_toggle_unity(x, c);
        pitch_units[left + 1]->set_toggle_unity(x, c);
        break;
    }
  }
}

// The group that has just faded in becomes the one fading out: with 5 going out and 3 coming in, 5
// is dropped, 3 goes out and a drawn group comes in. The draw may return 3 again.
void convolver_ts_stack_modulated::start_crossfade() {
  int dropped = outgoing_group;
  outgoing_group = incoming_group;
  incoming_group = draw_group();
  // The dropped group rings out from here; the drawn one is fed from this block on, so its FFT part must not
  // stay bypassed for the rest of the block as a long-idle channel would be.
  for (int k = 0; k < 4; ++k) {
    idle_samples[4 * dropped + k] = 0;
    idle_samples[4 * incoming_group + k] = 0;
  }
}

// A linear congruential step that relies on unsigned wrap-around; the lowest bits of such a
// sequence repeat quickly, so they are shifted out. 68 channels make 17 groups and draws from 1 to
// 16, and 8 channels always give 1. Group 0 is never drawn because it is the fixed one.
int convolver_ts_stack_modulated::draw_group() {
  draw_state = draw_state * 1664525u + 1013904223u;
  int groups = num_channels / 4;
  return static_cast<int>((draw_state >> 8) % static_cast<uint32_t>(groups - 1)) + 1;
}

void convolver_ts_stack_modulated::set_mod_rate(float r) {
  if (!(r >= 0.0f)) return;  // NaN or negative: not a rate
  if (r == 0.0f) {
    suspended = true;
    return;
  }
  // This comes before the comparison of rates because suspending leaves mod_rate_hz alone:
  // resuming at the same rate would otherwise return early and stay suspended.
  if (suspended) {
    // Resume with the held group fading out at the start of a fresh crossfade, so the blend stays continuous.
    suspended = false;
    start_crossfade();
    lfo_phase = 0;
  }
  if (r == mod_rate_hz) return;
  mod_rate_hz = r;
  float P = std::floor((1.0f / r) * reference_rate);
  int p = lfo_period_samples(P);  // at least one sample, never overflowing
  if (p == lfo_period) return;
  // The position within the fade is kept as a fraction, so the weights do not jump: phase 300 of
  // 1200 becomes 200 of 800.
  float f = static_cast<float>(lfo_phase) / static_cast<float>(lfo_period);
  lfo_period = p;
  lfo_phase = std::min(p, static_cast<int>(static_cast<double>(static_cast<float>(p)) * f));
}

void convolver_ts_stack_modulated::process_frames(float** in, float** out, int frames) {
  for (int done = 0; done < frames; done += max_frames) {
    int n = std::min(max_frames, frames - done);
    float* chunk_in[2] = {in[0] + done, in[1] + done};
    float* chunk_out[2] = {out[0] + done, out[1] + done};
    process_chunk(chunk_in, chunk_out, n);
  }
}

void convolver_ts_stack_modulated::process_chunk(float* const* in, float* const* out, int F) {
  bool const group0_muted = !fixed_group_enabled.load(std::memory_order_acquire);
  // The fade writes only to the groups in use and adds the incoming one, so whatever the last
  // block left has to be cleared.
  for (int c = 0; c < max_channels; ++c) {
    dspkit::vec_zero(stack_inputs[c], F);
    dspkit::vec_zero(stack_outputs[c], F);
  }
  // Marks each group fed at some point in this block. A group dropped midway stays marked, since
  // its earlier samples still count as input.
  bool active[max_channels] = {};
  auto activate = [&](int group) {
    for (int k = 0; k < 4; ++k) active[4 * group + k] = true;
  };
  activate(0);
  activate(incoming_group);
  activate(outgoing_group);

  for (int k = 0; k < 4; ++k) {
    dspkit::vec_copy(in[k / 2], fixed_inputs[k], F);
    dspkit::vec_copy(in[k / 2], blend_inputs[k], F);
  }
  for (int pair = 0; pair < 2; ++pair) {
    float** copies = pair == 0 ? fixed_inputs : blend_inputs;
    pitch_units[2 * pair]->process_replacing(copies, F);          // the two left copies
    pitch_units[2 * pair + 1]->process_replacing(copies + 2, F);  // the two right copies
  }

  for (int n = 0; n < F; ++n) {
    // While suspended, the incoming group is held at full level.
    float w_out = 0.0f, w_in = 1.0f;
    if (!suspended) {
      // The weights are squared cosine and sine and add up to 1. With a period of 4 the outgoing
      // weight runs 0.85, 0.5, 0.15 and then 1 at phase 0.
      lfo_phase = (lfo_phase + 1) % lfo_period;
      float q = static_cast<float>(lfo_phase) / static_cast<float>(lfo_period);
      float c = std::cos(static_cast<float>(static_cast<double>(q) * (std::numbers::pi / 2.0)));
      w_out = c * c;
      w_in = 1.0f - c * c;
      // The swap has to precede the writes below: at phase 0 the outgoing weight is back at 1 and
      // must apply to the group that has just faded in.
      if (lfo_phase == 0) {
        start_crossfade();
        activate(incoming_group);
      }
    }
    // Assigning first and adding second also covers a draw of the same group twice, where the two
    // weights add up to the full signal.
    for (int k = 0; k < 4; ++k) {
      stack_inputs[4 * outgoing_group + k][n] = blend_inputs[k][n] * w_out;
      stack_inputs[4 * incoming_group + k][n] += blend_inputs[k][n] * w_in;
    }
  }
  for (int k = 0; k < 4; ++k) dspkit::vec_copy(fixed_inputs[k], stack_inputs[k], F);

  int const length = std::max(0, ir_length.load(std::memory_order_relaxed));
  // With a response of 1000 samples and blocks of 256 the limit is 1256. A channel whose count
  // climbs 256, 512 and so on has its head bypassed at 256 and its FFT part at 1280.
  uint64_t const fft_idle = static_cast<uint64_t>(length) + static_cast<uint64_t>(F);
  for (int c = 0; c < max_channels; ++c) {
    bool head_bypass = idle_samples[c] > head_flush_samples;
    bool fft_bypass = fft_idle < idle_samples[c];
    // Only the head is bypassed. The count of group 0 is zeroed after each block, which keeps
    // fft_bypass false, so the stack goes on adding the FFT sums that arrive on these channels for
    // the other groups too.
    if (group0_muted && c < 4) {
      head_bypass = true;
      active[c] = false;
    }
    stack->set_bypasses(head_bypass, fft_bypass, c);
    stack->set_input_hints(active[c], c);
  }
  stack->process_frames(stack_inputs, stack_outputs, F);

  // Counting first and zeroing second matters: the other way round a fed group would enter the
  // next block with a count of F, and above 128 its head would be bypassed while it plays.
  for (auto& idle : idle_samples) idle += static_cast<uint64_t>(F);
  for (int group : {outgoing_group, incoming_group, 0}) {
    for (int k = 0; k < 4; ++k) idle_samples[4 * group + k] = 0;
  }
  for (int n = 0; n < F; ++n) {
    out[0][n] = stack_outputs[0][n] + stack_outputs[2][n];
    out[1][n] = stack_outputs[1][n] + stack_outputs[3][n];
  }
}

}  // namespace halvane_dsp
