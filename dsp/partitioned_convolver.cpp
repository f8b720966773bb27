#include "dsp/partitioned_convolver.h"

#include <algorithm>
#include <cmath>

namespace halvane_dsp {

stage_schedule compute_stage_schedule(stage_rules const& rules, long long length, int base_block_size) {
  auto grow = [&](long long n) { return n * rules.growth <= rules.size_limit ? n * rules.growth : n; };
  long long const b = base_block_size;
  long long last = b;            // size of the last stage so far
  long long covered = rules.blocks_per_stage * b;
  long long before_last = 0;     // samples covered by the stages before the last
  int count = 1;
  long long next = grow(b);
  while (covered < length && next != last) {
    before_last = covered;
    last = next;
    covered += rules.blocks_per_stage * next;
    ++count;
    if (covered >= length) break;
    if (grow(next) == next) break;
    next = grow(next);
  }
  // The last stage takes what remains; the quotient is formed in single precision as the schedule is
  // stated, then corrected so the padded length never falls short of the IR.
  long long const rest = length - before_last;
  long long blocks = static_cast<long long>(std::ceil(static_cast<float>(rest) / static_cast<float>(last)));
  while (blocks * last < rest) ++blocks;
  blocks = std::max(2LL, blocks);
  stage_schedule s;
  s.num_stages = count;
  s.last_blocks = static_cast<int>(std::min<long long>(blocks, 0x7fffffff));
  s.last_size = static_cast<int>(last);
  s.padded_length = before_last + blocks * last;
  return s;
}

}  // namespace halvane_dsp
