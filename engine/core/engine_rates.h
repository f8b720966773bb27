// What the machine-wide settings make of an engine's rates and latency at a host rate. Known before any engine
// exists, so that a host is told what an instance will do before it plays; the engine is built from the same
// answers.
#pragma once

#include "dsp/delay_line_set.h"

// Host rates (Hz) an engine runs at: those of its choruses and modulated delays, which it makes at the host rate
// (its pitch modulators stay there in half-rate mode too).
constexpr int lowest_host_rate = halvane_dsp::lowest_sample_rate;
constexpr int highest_host_rate = halvane_dsp::highest_sample_rate;

// "SRNorm" 2 selects half-rate mode, which halves the processing rate at host rates from this one up.
constexpr int half_rate_lowest_host_rate = 88000;

// The host rate over the processing rate: 2 in half-rate mode at a host rate of half_rate_lowest_host_rate or
// more, 1 otherwise.
constexpr int rate_divider_for(int sr_norm, int host_rate) {
  return sr_norm == 2 && host_rate >= half_rate_lowest_host_rate ? 2 : 1;
}

// Host frames by which an engine delays all it plays, its dry line included: the convolution latency of the
// "Latency" setting (0: zero-latency mode), which runs at the processing rate, times the rate divider.
constexpr int host_latency_frames(int latency_setting, int rate_divider) { return latency_setting * rate_divider; }
