// The offset that filters and delay lines add to block starts so their recursions never decay into denormals.
#pragma once

namespace halvane_dsp {

constexpr double anti_denormal_offset = 1.2128485e-10;

// Adds the offset to one sample; the sum is formed in double precision and rounded back.
inline void add_anti_denormal(float& sample) {
  sample = static_cast<float>(static_cast<double>(sample) + anti_denormal_offset);
}

}  // namespace halvane_dsp
