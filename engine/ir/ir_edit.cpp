/*
 * Edits impulse responses in place through raw channel pointers: silence, crop, two kinds of
 * resampling, level repair, envelope, pre-delay, simulated stereo and channel swap. The functions
 * do not call one another; what links them is the caller's set and its length, which an operation
 * that changes it hands back by reference. Where scratch memory is needed it sits in
 * aligned_buffer objects that free themselves, also when an error is thrown. Rate ratios and
 * envelope fractions become sample counts through trunc_count.
 */
#include "engine/ir/ir_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/program/switch_words.h"
#include "platform/message_title.h"
#include "kits/dsp/complex.h"
#include "kits/dsp/gaussian.h"
#include "kits/dsp/hq_resampler.h"
#include "kits/dsp/memory.h"
#include "kits/dsp/parallel.h"
#include "kits/dsp/polyphase_resampler.h"
#include "kits/dsp/real_fft.h"
#include "kits/dsp/vector.h"
#include "platform/message_box.h"

namespace {

using aligned_buffer = dspkit::aligned_float_buffer;

// A count of zero or less gives an empty buffer, which a caller's null test treats like a failed
// allocation.
aligned_buffer zeroed_buffer(int64_t count) {
  return aligned_buffer(count > 0 ? dspkit::aligned_zeroed_floats(static_cast<std::size_t>(count)) : nullptr);
}

// trunc(x) as an int for a count derived from user values; NaN and negatives give 0, huge values saturate.
int64_t trunc_count(double x) {
  // Written as a negated comparison because a comparison with NaN is false, so NaN takes this exit
  // as well.
  if (!(x > 0.0)) return 0;
  // Converting a double outside the range of int64_t is undefined; 4.0e18 lies well below the
  // limit of about 9.2e18 and still leaves room for small additions.
  if (x >= 4.0e18) return static_cast<int64_t>(4.0e18);
  return static_cast<int64_t>(x);
}

}  // namespace

void create_silence_ir(int frames, IrBufferSet& set, int /*rate*/, int& buffer_length, int& length, int& bit_depth,
                       int& /*file_rate*/) {
  if (set.empty()) {
    switch (set.allocate(2 * frames)) {
      case IrBufferSet::allocation::done:
        break;
      case IrBufferSet::allocation::no_pointer_array:
        throw std::runtime_error(
            "malloc error on ir1_multichannel_load_ir_buffer (default IR initialisation in audio file loader)");
      case IrBufferSet::allocation::no_channel:
        throw std::runtime_error(
            "malloc error on ir1_multichannel_load_ir_buffer[channel_count] (default IR initialisation in audio "
            "file loader)");
    }
  }
  // The IR takes half the buffer, which leaves as much spare room behind it: 1000 frames give 2000
  // samples per channel.
  buffer_length = 2 * frames;
  length = frames;
  bit_depth = 24;
}

void crop_audio_file_into_preallocated_memory(float** set, int& length, float start, float end, int channels,
                                              int rate) {
  int const L = length;
  if (L < 1) return;
  // Turns a fraction into an index from 0 to L. The range is tested while the value is still a
  // float, so NaN and negatives give 0 and too large values give L before a cast could go wrong.
  // With L = 1000, start 0.25 and end 0.75 give s = 250, e = 750 and n = 500.
  auto clamp_index = [L](float fraction) {
    float const x = fraction * static_cast<float>(L);
    if (!(x > 0.0f)) return 0;
    return x >= static_cast<float>(L) ? L : static_cast<int>(x);
  };
  int const s = clamp_index(start), e = clamp_index(end);
  if (e <= s) {
    // An empty or reversed span silences the channels but leaves length as it was.
    for (int c = 0; c < channels; ++c) dspkit::vec_zero(set[c], L);
    return;
  }
  int const n = e - s;
  for (int c = 0; c < channels; ++c) {
    // Source and destination overlap when s < n, hence a move and not a copy. The zeroing must
    // come second, as it overwrites the place the span came from.
    dspkit::vec_move(set[c] + s, set[c], n);
    dspkit::vec_zero(set[c] + n, L - n);
  }
  length = std::max(static_cast<int>(static_cast<float>(rate) * 0.5f), n);
}

bool resample_audio_file_into_preallocated_memory(float** set, int rate_in, int rate_out, int& buffer_length,
                                                  int& length, int channels) {
  if (rate_in == rate_out) return true;
  int const lead_in = 128;
  try {
    dspkit::polyphase_resampler resampler;
    if (!resampler.init(rate_in, rate_out, 256, 0.95f, 9.0f))
      throw std::runtime_error("Resample init error (failed to do FixedInit)");
    int const capacity = buffer_length;
    // The shift by lead_in below needs a buffer longer than the lead-in; otherwise its sample
    // count would be zero or negative.
    if (capacity <= lead_in) throw std::runtime_error("Resample execution error");
    // Every new channel is allocated before any is touched, so that a shortage leaves the set as it was. They
    // are written in full below (converted samples, then zeros), so they are not cleared first.
    std::vector<aligned_buffer> fresh;
    for (int c = 0; c < channels; ++c) {
      fresh.emplace_back(dspkit::aligned_floats(static_cast<std::size_t>(capacity)));
      if (!fresh.back()) throw std::runtime_error("malloc error on tmp_samples");
    }
    // The input is counted with its lead-in of 128 zeros, then rounded up to whole steps of 128,
    // both held within the buffer. A length of 1000 gives padded = 1128 and input_count = 1152.
    int64_t const padded = std::min<int64_t>(static_cast<int64_t>(length) + lead_in, capacity);
    int64_t const input_count = std::min<int64_t>((padded + lead_in - 1) / lead_in * lead_in, capacity);
    // The channels are independent and the resampler's tables are only read: they are converted side by side.
    dspkit::for_each_index(channels, [&](int c) {
      float* channel = set[c];
      // The samples are shifted back before the front is zeroed; the other order would wipe the
      // first 128. Samples that no longer fit behind the lead-in are dropped.
      dspkit::vec_move(channel, channel + lead_in, std::min(length, capacity - lead_in));
      dspkit::vec_zero(channel, lead_in);
      int64_t const written = resampler.process(channel, input_count, fresh[c].get(), capacity, lead_in, 0.98f);
      dspkit::vec_zero(fresh[c].get() + written, static_cast<int>(capacity - written));
    });
    // Only after the conversion of all the channels are the old buffers freed. release() hands
    // each new one over to the set, which from then on has to free it.
    for (int c = 0; c < channels; ++c) {
      dspkit::aligned_free(set[c]);
      set[c] = fresh[c].release();
    }
    // The new length is worked out from the padded count, so it includes the lead-in: from 44100
    // to 48000, 1128 samples become 1227.
    float const ratio = static_cast<float>(rate_out) / static_cast<float>(rate_in);
    // The output stops at the buffer's end, and so must the length.
    length = static_cast<int>(std::min<int64_t>(trunc_count(ratio * static_cast<float>(padded)), capacity));
    return true;
  } catch (std::exception const& e) {
    MessageBoxA(nullptr, e.what(), halvane_message_title, MB_OK);
    return false;
  }
}

bool resample_audio_file_into_preallocated_memory_r8b(float** set, float rate_in, float rate_out, int& buffer_length,
                                                      int& length, int channels) {
  // The negated tests turn away NaN rates along with zero and negative ones.
  if (!(rate_in > 0.0f) || !(rate_out > 0.0f) || buffer_length < 1) return false;
  aligned_buffer scratch(dspkit::aligned_floats(static_cast<std::size_t>(buffer_length)));
  if (!scratch) return false;
  float const ratio = rate_out / rate_in;
  int64_t const n = trunc_count(static_cast<float>(length) * rate_out / rate_in);
  // A result that does not fit is refused, not cut: 48000 samples taken from 48000 to 96000 Hz
  // need a buffer of at least 96000.
  if (n > buffer_length) return false;
  for (int c = 0; c < channels; ++c) {
    // The scratch buffer serves one channel after another. Clearing it whole removes the previous
    // channel's samples, and since the whole buffer is copied back, the channel ends in zeros
    // after the new samples.
    dspkit::vec_zero(scratch.get(), buffer_length);
    // Nothing past the buffer is read, even for a length that claims more.
    if (dspkit::resample_high_quality(set[c], std::clamp(length, 0, buffer_length), rate_in, rate_out, scratch.get(),
                                      n) < 0)
      return false;
    dspkit::vec_copy(scratch.get(), set[c], buffer_length);
  }
  // Updated after the loop because each channel is converted from the old length. This product may
  // round differently from n above, so it is limited to the buffer once more.
  length = static_cast<int>(std::min<int64_t>(trunc_count(ratio * static_cast<float>(length)), buffer_length));
  return true;
}

void clip_audio_file_into_preallocated_memory(float** set, int& length, int channels) {
  for (int c = 0; c < channels; ++c) {
    float* x = set[c];
    for (int i = 0; i < length; ++i) {
      // Only the far out-of-range values are replaced: 40000 becomes 1, while 5 stays 5. NaN fails
      // both comparisons and passes through.
      if (x[i] >= 32768.0f)
        x[i] = 1.0f;
      else if (x[i] <= -32768.0f)
        x[i] = -1.0f;
    }
  }
}

float multichannel_normalise(float** set, int length, int channels, float maximum_gain) {
  float peak = 0.0f;
  // One peak is taken over all the channels and one gain applied to them, which keeps the balance
  // between channels.
  for (int c = 0; c < channels; ++c) peak = std::max(peak, dspkit::vec_max_abs(set[c], length));
  // With maximum_gain = 10, a peak of 0.25 exceeds 0.1 and gets a gain of 4, reaching 1; a peak of
  // 0.05 gets the full 10 and reaches 0.5. A silent IR also takes this second branch, so there is
  // no division by zero.
  float const g = peak > 1.0f / maximum_gain ? 1.0f / peak : maximum_gain;
  if (g == 0.0f) {
    // An infinite peak: silence the IR outright (multiplying would turn the infinity into NaN).
    for (int c = 0; c < channels; ++c) dspkit::vec_zero(set[c], length);
    return 1.0f;
  }
  for (int c = 0; c < channels; ++c) dspkit::vec_scale(g, set[c], length);
  return g;
}

// Walks the buffer once as a state machine. A state tests for its end after handling sample i, so
// the boundary sample still belongs to the segment that ends, and a segment of zero length still
// takes one sample. If the segments add up to more than length, the loop simply stops partway
// through the envelope.
void compute_adshr_envelope(float* buffer, int length, float const* levels, float const* shapes,
                            float const* inverses) {
  if (!buffer || length < 1) return;
  float const N = static_cast<float>(length);
  // Segment lengths in samples; bounded so that their sums stay far inside 64 bits.
  auto segment = [N](float fraction) {
    return std::min<int64_t>(trunc_count(fraction * N), std::numeric_limits<int32_t>::max());
  };
  int64_t const A = segment(levels[0]), D = segment(levels[1]), H = segment(levels[3]), R = segment(levels[4]);
  float const s = levels[2];
  // Turns a curvature into the base of an exponential. The curves divide by base - 1, so the base
  // is kept off 1, and the lower bound keeps its reciprocal finite. A shape of 0.9 gives 0.1, or
  // 10 when inverted.
  auto base = [](float shape, float inverse) {
    float b = std::max(1.0f - shape, 0.00001f);
    if (b >= 1.0f) b = 0.99999f;
    if (switches::curve_inverted.is_on(inverse)) b = 1.0f / b;
    return b;
  };
  float const attack_c = 1.0f / base(shapes[0], inverses[0]);
  double const decay_c = base(shapes[1], inverses[1]);
  double const release_c = base(shapes[2], inverses[2]);
  bool const attack_curved = shapes[0] != 0.0f, decay_curved = shapes[1] != 0.0f, release_curved = shapes[2] != 0.0f;

  enum { attack, decay, hold, release, silence } state = attack;
  int64_t n = 1;
  for (int i = 0; i < length; ++i) {
    float& x = buffer[i];
    switch (state) {
      case attack:
        if (A > 0) {
          if (attack_curved) {
            float const t = static_cast<float>(i) / static_cast<float>(A);
            // Rises from 0 at t = 0 to 1 at t = 1. With shape 0.9, attack_c is 10 and the factor
            // halfway is (3.162 - 1) / 9, about 0.24: slow at first, then steep.
            x *= (std::pow(attack_c, t) - 1.0f) / (attack_c - 1.0f);
          } else {
            x *= static_cast<float>(n) / static_cast<float>(A);
            ++n;
          }
        }
        if (i >= A) state = decay, n = 1;
        break;
      case decay:
        if (D > 0) {
          if (decay_curved) {
            double const t = static_cast<double>(i - A) / static_cast<double>(D);
            // Falls from 1 to s. With decay_c = 0.1 and s = 0.5, the fraction halfway is about
            // 0.76 and the factor about 0.62, so most of the drop comes early.
            x *= static_cast<float>(1.0f -
                                    (1.0f - s) * static_cast<float>((std::pow(decay_c, t) - 1.0) / (decay_c - 1.0)));
          } else {
            // n is 1 on the first decay sample, i = A + 1, the same position as t = 1 / D on the
            // curve. With s = 0.5 and D = 4 the factors are 0.875, 0.75, 0.625 and 0.5.
            x *= 1.0f - static_cast<float>(n) * (1.0f - s) / static_cast<float>(D);
            ++n;
          }
        }
        if (i >= A + D) state = hold, n = 1;
        break;
      case hold:
        x *= s;
        ++n;
        if (i >= A + D + H) state = release, n = 1;
        break;
      case release:
        // Without a release time the sound stops dead, which also avoids dividing by zero.
        if (R <= 0) {
          x = 0.0f;
        } else if (release_curved) {
          double const t = static_cast<double>(i - A - D - H) / static_cast<double>(R);
          // The same curve as the decay, now from s down to 0, so it joins the hold level without
          // a step.
          x *= s - s * static_cast<float>((std::pow(release_c, t) - 1.0) / (release_c - 1.0));
        } else {
          x *= s - static_cast<float>(n) * s / static_cast<float>(R);
          ++n;
        }
        if (i >= A + D + H + R) state = silence, n = 1;
        break;
      case silence:
        x = 0.0f;
        break;
    }
  }
}

void add_pre_delay(float* buffer, int length, int delay) {
  if (!buffer || delay <= 0 || length < 1) return;
  // With the delay limited to length, the move below has no negative count; a longer delay just
  // leaves the buffer silent.
  delay = std::min(delay, length);
  // Moved first, zeroed second, or the opening samples would be lost. With length 5 and delay 2, a
  // b c d e becomes 0 0 a b c.
  dspkit::vec_move(buffer, buffer + delay, length - delay);
  dspkit::vec_zero(buffer, delay);
}

void convolve_ir_ch01_with_noise_to_ch23(float** set, int buffer_length, int& length, float noise_seconds, int rate,
                                         int seed, float level) {
  // One block and one noise burst have at most 16384 samples each, so their convolution has at
  // most 32767 and fits the transform without wrapping round to the start.
  constexpr int block = 16384, fft_size = 2 * block;
  aligned_buffer noise[2] = {zeroed_buffer(block), zeroed_buffer(block)};
  if (!noise[0])
    throw std::runtime_error("Low system memory: \nmalloc error on noise_data[0] in convolve_ir_ch34_with_noise");
  if (!noise[1])
    throw std::runtime_error("Low system memory: \nmalloc error on noise_data[1] in convolve_ir_ch34_with_noise");
  int const valid = std::clamp(length, 0, buffer_length);
  // The outputs are cleared because the blocks are added into them, and the inputs are cleared
  // past the valid samples because whole blocks are read from them.
  dspkit::vec_zero(set[2], buffer_length);
  dspkit::vec_zero(set[3], buffer_length);
  for (int c = 0; c < 2; ++c) dspkit::vec_zero(set[c] + valid, buffer_length - valid);

  // Two decaying noise bursts from one generator; the second continues the first's sequence.
  float const m = static_cast<float>(rate) * noise_seconds;
  int const generated = static_cast<int>(std::min<int64_t>(trunc_count(m + 1.0f), block));
  dspkit::gaussian_noise generator(static_cast<uint32_t>(seed));
  for (auto& n : noise) generator.fill(n.get(), generated, 0.0f, 0.1f);
  float const p = std::max(dspkit::vec_max_abs(noise[0].get(), block), dspkit::vec_max_abs(noise[1].get(), block));
  // A common peak for both bursts keeps their relative level. A peak near zero gets a fixed factor
  // instead of a division by almost nothing.
  float const scale = (p >= -0.001f && p <= 0.001f) ? 1000.0f : 1.0f / p;
  // The first quarter of the burst is silenced, so the convolved sound sets in k0 samples after
  // the dry one. At 48000 Hz, 0.125 seconds give k0 = 1500 and ke = 6000; times past 16384 samples
  // are cut to that.
  int const k0 = static_cast<int>(std::min<int64_t>(trunc_count(m * 0.25f), block));
  int const ke = static_cast<int>(std::min<int64_t>(trunc_count(m), block));
  for (auto& n : noise) {
    dspkit::vec_scale(scale, n.get(), block);
    dspkit::vec_zero(n.get(), k0);
    // A straight fade from 1 at k0; with k0 = 1500 and ke = 6000 the factor at i = 3750 is 0.5.
    for (int i = k0; i < ke; ++i) n[i] *= 1.0f - static_cast<float>(i - k0) / static_cast<float>(ke - k0);
  }

  // Overlap-add in blocks of 16384 with a 32768-point transform.
  dspkit::real_fft fft;
  if (!fft.create(15))
    throw std::runtime_error("Block allocation FFT error in ippsFFTInitAlloc_R_32f convolve_ir_ch34_with_noise");
  // The spectrum of 32768 real samples has 16385 complex bins, or 32770 floats, so the buffers
  // must be longer than the transform itself.
  aligned_buffer spectrum = zeroed_buffer(fft_size + 4), work = zeroed_buffer(fft_size + 4),
                 product = zeroed_buffer(fft_size + 4);
  if (!spectrum || !work || !product)
    throw std::runtime_error("Block allocation FFT error in ippsFFTGetBufSize_R_32f convolve_ir_ch34_with_noise");
  int64_t blocks = valid / block + 1;
  if (blocks * block >= buffer_length) blocks = valid / block;
  for (int pair = 0; pair < 2; ++pair) {
    // Each pair has its own burst, which makes channels 2 and 3 differ even for identical inputs.
    // The burst's spectrum is computed once and serves all the blocks.
    dspkit::vec_zero(spectrum.get(), fft_size + 4);
    dspkit::vec_copy(noise[pair].get(), spectrum.get(), block);
    fft.forward(spectrum.get());
    float const* in = set[pair];
    float* out = set[pair + 2];
    for (int64_t j = 0; j < blocks; ++j) {
      int64_t const from = j * block;
      dspkit::vec_zero(work.get(), fft_size + 4);
      dspkit::vec_copy(in + from, work.get(), static_cast<int>(std::min<int64_t>(block, buffer_length - from)));
      fft.forward(work.get());
      dspkit::complex_mul(work.get(), spectrum.get(), product.get(), fft_size / 2 + 1);
      fft.inverse(product.get());
      // The tail of the last block may reach past the buffer: what lies beyond is not needed.
      dspkit::vec_add(product.get(), out + from, static_cast<int>(std::min<int64_t>(fft_size, buffer_length - from)));
    }
  }

  // At 48000 Hz the tail is 3840 samples: a length of 40000 becomes 43840 if that is below
  // buffer_length, and otherwise stays 40000.
  double const extended = static_cast<double>(length) + (static_cast<double>(rate) * 80) / 1000.0;
  if (extended < buffer_length) length = static_cast<int>(extended);

  int const n = std::clamp(length, 0, buffer_length);
  for (int pair = 0; pair < 2; ++pair) {
    double dry = 0.0, wet = 0.0;
    for (int i = 0; i < n; ++i) dry += std::fabs(set[pair][i]), wet += std::fabs(set[pair + 2][i]);
    // The ratio of the summed magnitudes over the new length, tail included. When either side is
    // silent it falls back to 1, which avoids a division by zero.
    float const g = (dry > 0.0 && wet > 0.0) ? static_cast<float>(dry / wet) : 1.0f;
    float const f = g * level * 3.0f;
    dspkit::vec_scale(f, set[pair + 2], n);
    dspkit::vec_scale(f, set[pair + 2], n);
  }
}

// Exchanges the samples and not the pointers, so pointers to the channels held elsewhere keep
// their meaning. A four-channel set is left alone.
void stereo_channel_swap(float** set, int channels, int frames) {
  if (channels != 2 || frames < 1) return;
  float* l = set[0];
  float* r = set[1];
  for (int i = 0; i < frames; ++i) std::swap(l[i], r[i]);
}
