// What each slot's convolvers are given, and, while the host renders offline, the input they would have had under
// another routing: a topology or Sim-TS move (or a pitch section that starts a section's convolvers) plays from its
// block as if the slot had always played the new value, and an IR loaded into another layout reaches back as far as
// the record, wherever the partitions stand. Audio thread, but for size_input_record (IR thread).
#include <algorithm>

#include "dsp/input_history.h"
#include "engine/core/vst_plugin.h"
#include "engine/program/switch_words.h"
#include "kits/dsp/vector.h"

namespace {

// A slot's record read as one routing gives a convolver's two channels.
class routed_history final : public halvane_dsp::input_history {
 public:
  using route = input_route;
  routed_history(input_record const& record, route r) : record_(record), route_(r) {}

  void read(int channel, long long back, int count, float* to) const override {
    bool const first = channel == 0;
    switch (route_) {
      case route::left:
        record_.read(first ? input_record::left_first : input_record::left_second, back, count, to);
        break;
      case route::right:
        record_.read(first ? input_record::right_first : input_record::right_second, back, count, to);
        break;
      case route::middle:
        record_.read_middle(first ? input_record::left_first : input_record::left_second,
                            first ? input_record::right_first : input_record::right_second, back, count, to);
        break;
      case route::chained:
        record_.read(first ? input_record::chained_left : input_record::chained_right, back, count, to);
        break;
      default:
        record_.read(first ? input_record::left_first : input_record::right_second, back, count, to);
        break;
    }
  }

 private:
  input_record const& record_;
  route route_;
};

// The input a convolver position of a slot takes in a step that runs the slot.
input_route route_of(slot_layout const& layout, int pair, int section, bool chained) {
  if (!runs_position(layout, pair, section)) return input_route::none;
  if (pair == 1) return layout.topology == topology_true_stereo ? input_route::right : input_route::stereo;
  if (chained) return input_route::chained;
  if (layout.topology == topology_true_stereo) return input_route::left;
  if (layout.topology == topology_mono_stereo) return input_route::middle;
  return input_route::stereo;
}

}  // namespace

// The records take the input in real time as well, a copy of it per step, and the routes are noted in every step
// that runs a slot: a host that starts to render offline finds the input from before it, and what each convolver
// was given. Only offline is a convolver's input made again.
void VST_Plugin::begin_input_records() {
  offline_step_ = exact_changes_.load(std::memory_order_acquire);
  for (auto& sets : record_sets_) sets[0] = sets[1] = nullptr;
  for (input_record& r : input_records_) r.begin_step(offline_step_);  // offline, a record may be read at once
}

void VST_Plugin::record_slot_input(int slot, float* const* in, int frames) {
  input_record& r = input_records_[slot - 1];
  float** const first = r.first_pair();
  float** const crossed = r.crossed_pair();
  if (!first || frames > input_record::step_frames) return;
  dspkit::vec_copy(in[0], first[0], frames);
  dspkit::vec_copy(in[1], first[1], frames);
  dspkit::vec_copy(in[1], crossed[0], frames);
  dspkit::vec_copy(in[0], crossed[1], frames);
  record_sets_[slot - 1][0] = first;
  record_sets_[slot - 1][1] = crossed;
}

void VST_Plugin::record_chained_input(float* const* wet, int frames) {
  float** const chained = record_sets_[1][0] ? input_records_[1].chained_pair() : nullptr;
  if (!chained) return;
  dspkit::vec_copy(wet[0], chained[0], frames);
  dspkit::vec_copy(wet[1], chained[1], frames);
}

void VST_Plugin::follow_slot_inputs(bool pending) {
  bool const chained = switches::chain.is_on(view_->current.ir1_ir2_chain);
  for (int slot : {1, 2}) {
    slot_layout const& layout = slot == 1 ? layout1_ : layout2_;
    // A step that does not run the slot feeds none of its convolvers and keeps nothing in its record.
    if (!layout.on || pending) {
      record_sets_[slot - 1][0] = record_sets_[slot - 1][1] = nullptr;
      continue;
    }
    input_record& record = input_records_[slot - 1];
    for (int pair = 0; pair < 2; ++pair) {
      for (int section = 1; section <= 2; ++section) {
        int const position = position_of(slot, pair, section);
        input_route const route = route_of(layout, pair, section, slot == 2 && chained);
        bool const relaid = relaid_[position].load(std::memory_order_relaxed) &&
                            relaid_[position].exchange(false, std::memory_order_acq_rel);
        if (offline_step_ && route != input_route::none && (route != fed_[position] || relaid))
          remake_input(position, record, route);
        fed_[position] = route;
      }
    }
    // The blended convolver's pitch units and blend have no record to be made again from: offline, it starts as
    // at the start of a render, from silence, rather than with what it kept from the last time it played.
    blended_convolver* const blended = slot == 1 ? ir1_blended.get() : ir2_blended.get();
    bool const blends = layout.topology == topology_tressel && blended;
    if (offline_step_ && blends && !blended_fed_[slot - 1]) {
      blended->silence();
      blended->restart_modulation();
    }
    blended_fed_[slot - 1] = blends;
  }
}

void VST_Plugin::keep_slot_inputs(int frames) {
  for (int slot : {1, 2})
    if (record_sets_[slot - 1][0]) input_records_[slot - 1].append(frames);
}

void VST_Plugin::remake_input(int position, input_record const& record, input_route route) {
  routed_history const history(record, route);
  if (fft[position]) fft[position]->replace_input_history(history);
  direct_fir* const h = zero_latency ? head[position].get() : nullptr;
  if (!h) return;
  int const taps = std::min(h->get_length(), max_block_frames);
  for (int c = 0; c < 2; ++c) history.read(c, taps, taps, conv_scratch[c]);
  h->set_delay_lines(conv_scratch);
}

void VST_Plugin::size_input_record(int slot) {
  long long frames = 0;
  for (int pair = 0; pair < 2; ++pair) {
    for (int section = 1; section <= 2; ++section) {
      int const position = position_of(slot, pair, section);
      if (fft[position]) frames = std::max(frames, fft[position]->history_frames());
      if (head[position]) frames = std::max<long long>(frames, head[position]->get_length());
    }
  }
  input_records_[slot - 1].reserve(frames);
}
