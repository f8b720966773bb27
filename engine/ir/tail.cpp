/*
 * Turns a handful of stored controls into a multi-channel impulse response tail. The setters store
 * derived values; sound is made when create_multichannel_tails sizes and allocates the set, has
 * multichannel_tails fill it at 44.1 kHz, then balances the cross paths, adds noise, converts the
 * rate and silences the end. Within multichannel_tails a channel passes through noise, gaps,
 * envelope and tint in that order. The channels share one random state, one filter and one tap
 * buffer, so they have to be made one after another.
 */
#include "engine/ir/tail.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/ir/ir_edit.h"
#include "engine/ir/tail_tints.h"
#include "kits/dsp/gaussian.h"
#include "kits/dsp/memory.h"
#include "kits/dsp/vector.h"

namespace {

// Pattern 0 with diffuse_length 1 builds up over L / 9 frames, with gaps under 1000 frames at
// diffusion 1.
struct gap_pattern {
  float longest_gap;  // g: frames, scaled by the diffusion
  float build_up;     // k: the build-up region is L / (diffuse_length * k + 1)
};
constexpr gap_pattern gap_patterns[] = {{1000, 8},    {4000, 1},     {1000, 1},    {5000, 2},
                                        {5000, 0.5f}, {8000, 0.15f}, {20000, 0.1f}};

constexpr float cross_path_gain = 0.47140452f;  // sqrt(2) / 3 for the left-right and right-left tails
constexpr int silent_end_frames = 256;

float unit_clamp(float x) { return x >= 0.0f ? std::min(x, 1.0f) : 0.0f; }  // NaN gives 0

}  // namespace

tail::tail(int channel_count, int rate) : channels(channel_count), sample_rate(rate) {
  // Checked before init_tints, so a refused count leaves nothing to release.
  if (channel_count >= 5) throw std::runtime_error("tail too many channels requested");
  init_tints();
  tint_gain = 1.0f;
}

tail::~tail() {
  // The guard is a local, so it lets go before the member lock itself is destroyed.
  critical_section_lock hold(lock);
  tint_filter.reset();
  dspkit::aligned_free(current_tint_data);
}

void tail::init_tints() {
  current_tint_data = dspkit::aligned_zeroed_floats(tail_tint_taps);
  if (!current_tint_data) throw std::runtime_error("Low system memory: \nmalloc error on current_tint_data");
  try {
    tint_filter = std::make_unique<direct_fir>(1, tail_tint_taps);
  } catch (std::exception const&) {
    // The destructor does not run when the constructor throws, so the taps must be freed here.
    dspkit::aligned_free(current_tint_data);
    current_tint_data = nullptr;
    throw std::runtime_error("Could not initialise tinter");
  }
}

void tail::set_sample_rate(float rate) {
  critical_section_lock hold(lock);
  try {
    sample_rate = static_cast<int>(rate);
    // Counted at generation_rate rather than the new rate: 50 ms is 2205 frames at any engine
    // rate.
    length_samples_44k = static_cast<int>(length_ms / 1000.0 * 44100.0);
  } catch (std::exception const&) {
  }
}

void tail::set_length_unity(float x) {
  critical_section_lock hold(lock);
  x = unit_clamp(x);
  // The cube gives short tails most of the control's travel: 0 is 0.05 s, 0.5 about 3.79 s and 1
  // is 30 s.
  length_ms = static_cast<float>(static_cast<double>(x * x * x * 29.95f) + 0.05) * 1000.0f;
  length_samples_44k = static_cast<int>(length_ms / 1000.0 * 44100.0);
}

void tail::set_diffusion_unity(float x) {
  critical_section_lock hold(lock);
  // Squared, so gaps shrink quickly as the control rises: 0.5 leaves a quarter of the pattern's
  // longest gap.
  diffusion = (1.0f - x) * (1.0f - x);
}

float tail::get_diffusion_unity() const { return 1.0f - std::sqrt(diffusion); }

void tail::set_variant_unity(float x) {
  critical_section_lock hold(lock);
  // Truncated, so 0.5 gives 17 and only a full control reaches 34.
  variant = static_cast<int>(34.0f * unit_clamp(x));
}

// Larger values shorten the build-up region: with k = 2, 0 spreads it over the whole tail and 1
// over a third.
void tail::set_diffuse_length_unity(float x) {
  critical_section_lock hold(lock);
  diffuse_length = x;
}

void tail::set_tint(int value) { tint = value; }

void tail::apply_channel_subtint(int sub_tint) {
  critical_section_lock hold(lock);
  if (tint >= 1 && tint <= tail_tint_count) {
    // A sub-tint outside 0..3 keeps the taps already loaded. Tint 3 with sub-tint 1 copies table
    // 9.
    if (sub_tint >= 0 && sub_tint < 4)
      dspkit::vec_copy(tail_tint_tables[4 * (tint - 1) + sub_tint], current_tint_data, tail_tint_taps);
  } else {
    dspkit::vec_zero(current_tint_data, tail_tint_taps);
  }
  tint_gain = 1.0f;
}

uint32_t tail::draw() {
  // Relies on unsigned wrap-around modulo 2^32. Callers mask the result to 31 bits before taking a
  // remainder.
  seed = seed * 1103515245u + 12345u;
  return seed;
}

// Silent gaps that shrink, and bursts of noise that grow, along the build-up region.
void tail::cut_gaps(float* x, int channel_index, int L) {
  if (density < 0 || density >= static_cast<int>(std::size(gap_patterns))) return;
  float const G = diffusion * gap_patterns[density].longest_gap;
  float const S = diffuse_length * gap_patterns[density].build_up + 1.0f;
  float const R = static_cast<float>(L) / S;
  // Written as negated comparisons so that NaN also leaves the channel uncut.
  if (!(G > 0.0f) || !(R > 0.0f)) return;
  // The channel index in the seed gives the channels of one tail different gap patterns.
  seed = static_cast<uint32_t>(variant + channel_index + 1);
  int64_t pos = 0;
  do {
    float const f1 = static_cast<float>(pos) * S / static_cast<float>(L);
    // f1 runs from 0 at the start to 1 at the region's end, so the first burst is 1 frame and
    // later ones stay below 250. The added 1 moves pos on in every round, even when the gap is 0.
    int64_t const burst = static_cast<int64_t>(static_cast<float>((draw() & 0x7FFFFFFFu) % 249u) * f1 + 1.0f);
    int64_t const a = pos + burst;
    float const f2 = static_cast<float>(a) * S / static_cast<float>(L);
    double const limit = (1.0 - static_cast<double>(f2)) * static_cast<double>(G);
    // Past the region's end the limit turns negative; a cap of 1 then makes the gap 0 and keeps
    // the remainder below from dividing by zero. With G = 1000 and f2 = 0.5 the cap is 500, so
    // gaps are 0..499.
    uint32_t const cap = limit < 1.0 ? 1u : static_cast<uint32_t>(std::min(limit, 2147483647.0));
    int64_t const gap = (draw() & 0x7FFFFFFFu) % cap;
    pos = a + gap;
    // The burst may already have passed L, and a gap may reach beyond it, so the cut is clipped to
    // the channel.
    if (gap > 0 && a < L) dspkit::vec_zero(x + a, static_cast<int>(std::min<int64_t>(gap, L - a)));
    // Past the tail's end nothing more can be cut; a build-up region of unbounded length (S at 0) would
    // otherwise never end.
  } while (static_cast<float>(pos) < R && pos < L);
}

void tail::multichannel_tails(float** buffers, int count, int L) {
  seed = 1;
  int const n = std::min({channels, count, IrBufferSet::channel_count});
  if (L < 1 || n < 1 || !buffers) return;
  float const levels[5] = {0, 0, 1, 0, 1};  // release over the whole length
  float const shapes[3] = {0, 0, 1};        // ... at the steepest curve
  float const inverses[5] = {0, 0, 0, 0, 0};
  for (int c = 0; c < n; ++c) {
    float* x = buffers[c];
    if (!x) continue;
    dspkit::gaussian_noise(static_cast<uint32_t>(variant + c)).fill(x, L, 0.0f, 0.1f);
    cut_gaps(x, c, L);
    compute_adshr_envelope(x, L, levels, shapes, inverses);
    // Tints outside 1..12 do not exist: the tail stays uncoloured rather than being filtered to silence.
    if (tint_filter && tint >= 1 && tint <= tail_tint_count) {
      // A stereo pair uses sub-tints 0 and 3, the same ones that the outer channels of a
      // four-channel tail get.
      apply_channel_subtint(n == 2 && c == 1 ? 3 : c);
      float* taps[1] = {current_tint_data};
      tint_filter->load_ir_data(taps, tail_tint_taps);
      // One filter serves all channels; without this the end of the previous channel would ring
      // into the start of this one.
      tint_filter->clear_delay_line();
      float* channel[1] = {x};
      tint_filter->process_replacing(channel, L);
      // Take out the filter's delay; the last frames keep their filtered values.
      int const delay = tail_tint_taps / 2;
      // Source and destination overlap, hence a move. Tails of 32 frames or fewer keep the delay.
      if (L > delay) dspkit::vec_move(x + delay, x, L - delay);
    }
  }
}

void tail::create_multichannel_tails(IrBufferSet& buffers, int rate, int& allocated, int& frames, int& bit_depth,
                                     int& sample_rate_out, int count, bool add_noise, float noise_amount,
                                     float noise_dry_gain, int noise_seed_offset, float noise_decay_control) {
  int L;
  {
    critical_section_lock hold(lock);
    sample_rate_out = rate;
    bit_depth = 24;
    // Copied under the lock, so a length change during generation cannot make the fill outgrow the
    // allocation.
    L = length_samples_44k;
    float const ratio = static_cast<float>(rate) / 44100.0f;
    // Room for the longer of the two lengths plus 2048 frames, at least half a second, then 1.6
    // times that. For L = 2205 at 48 kHz, 4448 loses to 24000, giving 38400.
    double const a = std::trunc(std::max(static_cast<double>(ratio) * L, static_cast<double>(L)) + 2048.0);
    double const b = rate >= generation_rate ? rate * 0.5 : 22050.0;
    allocated = static_cast<int>(static_cast<float>(std::trunc(std::max(a, b))) * 1.6f);
    frames = L;
  }
  if (!buffers.empty()) {
    // Nothing is generated into a set the caller still holds; the out-values must not promise more than it has.
    allocated = buffers.buffer_frames();
    frames = std::min(frames, allocated);
    return;
  }
  count = std::clamp(count, 0, IrBufferSet::channel_count);
  try {
    switch (buffers.allocate(allocated)) {
      case IrBufferSet::allocation::done:
        break;
      case IrBufferSet::allocation::no_pointer_array:
        throw std::runtime_error(
            "malloc error on multichannel_load_ir_buffer (default IR initialisation in audio file loader)");
      case IrBufferSet::allocation::no_channel:
        throw std::runtime_error(
            "malloc error on multichannel_load_ir_buffer[channel_count] (default IR initialisation in audio file "
            "loader)");
    }
    float** set = buffers.channels();
    multichannel_tails(set, count, L);
    if (count == 4) {
      // Channels 1 and 2 are the cross paths. Scaling comes before the noise step, so added noise
      // is not reduced by it.
      dspkit::vec_scale(cross_path_gain, set[1], allocated);
      dspkit::vec_scale(cross_path_gain, set[2], allocated);
    }
    if (add_noise)
      add_shaped_noise(set, L, 4, noise_amount * 2.0f, noise_dry_gain, (L % 1000) + noise_seed_offset,
                       noise_decay_control, generation_rate);
    if (rate != generation_rate) {
      bool converted = false;
      try {
        converted = resample_audio_file_into_preallocated_memory(set, generation_rate, rate, allocated, frames, count);
      } catch (std::exception const&) {
      }
      // A tail left at 44.1 kHz would play at the wrong speed and length.
      if (!converted) throw std::runtime_error("Failed to resample tail");
    }
    int const end = std::min(frames, allocated);
    for (int c = 0; c < count; ++c) {
      // A tail shorter than 256 frames is silenced whole instead of starting at a negative index.
      int const from = std::max(end - silent_end_frames, 0);
      dspkit::vec_zero(set[c] + from, end - from);
    }
  } catch (std::exception const& e) {
    throw std::runtime_error(e.what());
  }
}
