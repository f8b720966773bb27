// Editing operations on the channels of an impulse response, applied between loading and convolution.
// A channel set is float** as held by IrBufferSet: every channel has buffer_length samples, the first
// `length` of which are the IR and the rest zero. Operations keep no state and take no locks; failures
// throw std::runtime_error with the user-facing text unless stated otherwise.
#pragma once

#include "engine/ir/ir_buffer_set.h"

// Fills an empty set with four zeroed channels of 2 * frames; sets buffer_length = 2 * frames, length = frames
// and bit_depth = 24 (rate and file_rate are untouched). A set that is not empty only gets the three values.
void create_silence_ir(int frames, IrBufferSet& set, int rate, int& buffer_length, int& length, int& bit_depth,
                       int& file_rate);

// Keeps the span [start * length, end * length) at the front of every channel; silence when it is empty.
// A cropped IR is reported at least half a second long.
void crop_audio_file_into_preallocated_memory(float** set, int& length, float start, float end, int channels, int rate);

// Polyphase resampling (256-tap Kaiser-windowed sinc, roll-off 0.95, gain 0.98) of the first `channels`
// channels. Failures are shown in a message box, not thrown; they leave the set and length unchanged and
// return false. Equal rates return true at once.
bool resample_audio_file_into_preallocated_memory(float** set, int rate_in, int rate_out, int& buffer_length,
                                                  int& length, int channels);

// High-quality resampling (linear phase, 2 % transition band, beyond 180 dB stop band), for stacked IRs.
// Returns false, changing nothing, when the result would not fit the buffer or memory is short.
bool resample_audio_file_into_preallocated_memory_r8b(float** set, float rate_in, float rate_out, int& buffer_length,
                                                      int& length, int channels);

// Samples at or beyond +-32768 (stray integer-scaled values) become +-1.
void clip_audio_file_into_preallocated_memory(float** set, int& length, int channels);

// Scales all channels so that the peak reaches 1, by at most maximum_gain; returns the gain applied.
float multichannel_normalise(float** set, int length, int channels, float maximum_gain);

// Multiplies a buffer by an attack/decay/sustain-hold/release envelope. levels = {a, d, s, h, r} (a, d, h, r as
// fractions of length, s the sustain level); shapes = {attack, decay, release} curvature (0 is straight);
// inverses = {attack, decay, release}, > 0 inverts that curve.
void compute_adshr_envelope(float* buffer, int length, float const* levels, float const* shapes, float const* inverses);

// Delays a buffer in place by `delay` samples within its length; the samples pushed past the length are dropped.
void add_pre_delay(float* buffer, int length, int delay);

// Dense simulated true stereo: channels 2 and 3 become channels 0 and 1 convolved with decaying noise bursts
// of noise_seconds; length grows by the 80 ms noise tail when the buffer allows.
void convolve_ir_ch01_with_noise_to_ch23(float** set, int buffer_length, int& length, float noise_seconds, int rate,
                                         int seed, float level);

// Swaps channels 0 and 1 of a stereo set; runs on the audio thread, so it never allocates.
void stereo_channel_swap(float** set, int channels, int frames);

// Stereo width of each pair (0, 1) and (2, 3), for 2 or 4 channels: below 0.5 towards mono, above 0.5 each
// channel gets the other, high-passed at 3 kHz, inverted and 8 ms late.
void multichannel_width(float** set, int channels, int length, float width, float rate);

// Adds Gaussian noise that follows the IR's own envelope (decay_control sets how fast the follower falls),
// band-limited to 200 Hz .. 18 kHz; the dry IR is scaled by dry_gain first.
void add_shaped_noise(float** set, int length, int channels, float amount, float dry_gain, int seed,
                      float decay_control, int rate);
