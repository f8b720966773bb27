// The input a convolver would have been given, read back from its newest sample: what a convolver whose routing
// changed, or that did not play, rebuilds what it keeps of its input from (replace_input_history).
#pragma once

namespace halvane_dsp {

class input_history {
 public:
  // Writes `count` samples of `channel`'s input into `to`, the first of them `back` samples before the next
  // sample the convolver takes (back >= count): back = count reads the newest `count` samples. Samples from
  // before the history began read as silence.
  virtual void read(int channel, long long back, int count, float* to) const = 0;

 protected:
  input_history() = default;
  ~input_history() = default;
  input_history(input_history const&) = default;
  input_history& operator=(input_history const&) = default;
};

}  // namespace halvane_dsp
