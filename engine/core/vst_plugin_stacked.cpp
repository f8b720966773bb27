// A slot's stacked ".tir" file into its blended convolver: the set as read, the rate change, the slot's edits on
// every group, the picture, the pre-delay and the level. A file that gives no set says why, as the loader does for
// a sound file: the slot plays on what it last loaded from that same set where it cannot be read now, and is
// silent otherwise, never playing the set before under a new name. IR thread only.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <tuple>

#include "engine/ir/ir_edit.h"
#include "engine/ir/ir_loader.h"
#include "engine/core/ir_slot.h"
#include "engine/ir/tir_file.h"
#include "engine/core/vst_plugin.h"
#include "engine/program/switch_words.h"
#include "kits/dsp/vector.h"
#include "platform/file_paths.h"

namespace {

// Whether a reader's result is the file's own: a file read, whole, and found to be no set it could ever play. The
// other results pass (not there, no permission, a read error, a header not yet whole or a file shorter than its
// header says, as while a copy is under way, memory short) and the file keeps its name.
bool refused_for_what_it_is(tir_result read) {
  switch (read) {
    case tir_result::not_regular_file:
    case tir_result::bad_magic:
    case tir_result::bad_version:
    case tir_result::bad_layout:
    case tir_result::bad_rate:
    case tir_result::bad_sample:
    case tir_result::no_audio:
      return true;
    default:
      return false;
  }
}

// The message for a file that gave no set, in the loader's words, naming the file and what plays: silence, or
// (`kept`) what the slot last loaded from it.
std::string stacked_failure_text(tir_result read, char const* path, bool refused, bool kept) {
  std::string const file = path;
  if (refused) {
    std::string const what =
        read == tir_result::not_regular_file ? file + " is not a regular file" : tir_result_text(read);
    return "File loading error (IRx-A), " + what + ". Silence plays in its place.\n\n" + file;
  }
  if (!check_file_path(path)) return ir_file_lost_text(file, kept);
  std::string why;
  switch (read) {
    case tir_result::cannot_open: why = why_file_not_opened(path); break;
    case tir_result::short_read: why = ir_file_cut_short; break;
    case tir_result::missing_or_small: why = ir_file_no_audio_yet; break;
    default: why = tir_result_text(read); break;
  }
  if (why.empty()) why = "the file cannot be opened";
  return ir_file_not_read_text("IRx-A", why, kept) + "\n\n" + file;
}

}  // namespace

bool VST_Plugin::change_ir_file_stacked(int slot, char const* path, VST_Plugin_Program const& program) {
  ir_slot_state s = slot_state(*this, slot);
  if (!s.blended) return false;
  ir_slot_words const w = read_ir_slot_words(program, slot);
  int const C = s.blended->num_channels;
  int const rate = sample_rate;
  float const rate_f = static_cast<float>(rate);

  stacked_ir_request request;
  request.channels = C;
  request.sample_rate = rate;
  request.user_resample_factor = w.user_resample_factor;
  std::tie(request.head_weight, request.tail_weight) =
      VST_Plugin_Program::get_head_tail_mix_tuple_power(w.stacked_head_tail_mix);
  request.permit_mod = switches::head_permit.is_on(w.stacked_head_permit_mod);
  stacked_ir_set ir;
  tir_result const read = read_stacked_ir_file(path, request, ir);
  // A file that gave no set and keeps its name (not read now, or refused in a slot that is off) is read again, and
  // the set the slot last loaded from it plays on meanwhile; a folder in its place is a set not there. The set is
  // read at every rebuild: its failure is said once for each choice of the file, nothing while the slot is off
  // (it says so when it is switched on).
  auto failed = [&](tir_result why) {
    bool const on = decode_slot_layout(program, slot).on;
    bool const refused = on && refused_for_what_it_is(why) && check_file_path(path);
    bool const kept = !refused && blended_from_[slot - 1] == path;
    if (!kept) {
      s.blended->minimise_ir_data_memory();
      blended_from_[slot - 1].clear();
    }
    if (on) say_failure(slot, stacked_failure_text(why, path, refused, kept));
    file_unread_[slot - 1].store(!refused, std::memory_order_release);
    file_kept_[slot - 1].store(kept, std::memory_order_release);
    return refused;
  };
  if (read != tir_result::ok) return failed(read);
  int const total = ir.channel_count();  // C + 4
  float** const set = ir.channels();
  int converted = ir.frames, buffer = ir.buffer_frames;  // L0 and B
  // A failed conversion (memory short) would leave the set at the file's rate: no set plays.
  if (ir.ratio != 1.0f &&
      !resample_audio_file_into_preallocated_memory_r8b(set, ir.file_rate, ir.file_rate * ir.ratio, buffer, converted, total))
    return failed(tir_result::no_memory);
  // The published sizes change only once the new set is in the convolver, under the display lock.
  int frames = converted;
  float normalise_gain = s.normalise_gain;
  s.buffer_frames = buffer;
  int const resampled_length_ms = static_cast<int>(static_cast<float>(converted) / rate_f * 1000.0f);

  if (switches::reverse.is_on(w.reverse))
    for (int c = 0; c < total; ++c) std::reverse(set[c], set[c] + frames);
  crop_audio_file_into_preallocated_memory(set, frames, w.crop_from_start * w.crop_from_start,
                                           w.crop_from_end * w.crop_from_end, total, rate);
  frames = std::min(frames, buffer);
  s.length_ms.store(static_cast<int>(std::floor(static_cast<float>(frames) / rate_f * 1000.0f)));
  float const x = 2.0f * (w.width - 0.5f);
  if (!(x > -0.01f && x < 0.01f))
    for (int g = 0; g < total; g += 4) multichannel_width(set + g, 4, frames, w.width, rate_f);
  // At most unity: a stacked set is only ever turned down.
  if (switches::normalise.is_on(w.normalise)) normalise_gain = multichannel_normalise(set, frames, total, 1.0f);
  apply_adshr(set, total, frames, w);
  if (switches::eq_on.is_on(w.flt_master_toggle)) {
    for (int b = 0; b < 5; ++b) slot == 1 ? update_ir1_filter_coeffs(b, program) : update_ir2_filter_coeffs(b, program);
    for (int g = 0; g < total; g += 4)
      slot == 1 ? process_ir1_biquad_filters_inplace(set + g, frames, 4, program)
                : process_ir2_biquad_filters_inplace(set + g, frames, 4, program);
    // Over the edited length, so that no noise runs on behind a cropped IR.
    for (int g = 0; g < total / 4; ++g)
      add_shaped_noise(set + 4 * g, frames, 4, 4.0f * w.noise_wet, w.noise_dry, frames % 1000 + g, w.noise_decay,
                       rate);
  }

  // The picture shows the head group and the first blended group together.
  s.bit_depth = 20;
  float temp[8][ir_picture_columns];
  for (int k = 0; k < 8; ++k) draw_picture_channel(temp[k], set[k], frames, s.bit_depth);
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < ir_picture_columns; ++i) s.picture_scratch[c][i] = std::max(temp[c][i], temp[c + 4][i]);
  publish_picture(*this, s);

  int const d = delay_frames(rate, w.pre_delay, 500.0f);
  if (d > 0) {
    frames = std::min(frames + d, buffer);
    for (int c = 0; c < total; ++c) add_pre_delay(set[c], frames, d);
  }
  // The set's level follows the file's overall level and undoes the loudness the rate change added.
  float const g = ir.overall_gain * (1.0f / ir.ratio);
  if (g != 1.0f)
    for (int c = 0; c < total; ++c) dspkit::vec_scale(g, set[c], buffer);
  // The edited length, not the converted one: nothing of a pre-delayed IR is cut and a crop stays a crop.
  s.blended->set_sample_frames(set, frames);
  s.blended->fixed_group_enabled.store(switches::head_permit.is_on(w.stacked_head_permit_mod) ? 0 : 1);
  publish_sizes(*this, s, frames, resampled_length_ms, normalise_gain);
  blended_from_[slot - 1] = path;
  failure_said_[slot - 1] = {};
  file_unread_[slot - 1].store(false, std::memory_order_release);
  file_kept_[slot - 1].store(false, std::memory_order_release);
  return false;
}
