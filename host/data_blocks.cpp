// Numbered data blocks between the parameters object, the editor and the direct-data bridge.
// Every block reads only the bytes it was given: text blocks stop at their size, word blocks take exactly four
// bytes, and a bank that enters is made safe to read before anything else sees it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "engine/core/engine_slot_layout.h"
#include "engine/ir/tir_file.h"
#include "host/rodazavo_parameters.h"
#include "host/state/bank_sanitiser.h"
#include "platform/file_paths.h"

namespace {

constexpr uint32_t word_bytes = 4;
constexpr uint32_t path_bytes = program_path_bytes;

struct word_block {
  uint32_t block;
  int word;
  bool truncated;            // a float sent, stored as an integer
  char const* announcement;  // what a set announces, whatever its size; null: nothing
};

// Blocks 10 to 43, each one word of the current program.
constexpr word_block word_blocks[] = {
    {10, 434, false, nullptr}, {11, 436, false, nullptr}, {12, 435, false, nullptr}, {13, 437, false, nullptr},
    {18, 739, true, "force_full_recompute_IR1"}, {19, 646, false, "force_full_recompute_IR1"},
    {20, 644, false, "force_full_recompute_IR1"}, {21, 449, false, "force_full_recompute_IR1"},
    {22, 740, true, "force_full_recompute_IR2"}, {23, 652, false, "force_full_recompute_IR2"},
    {24, 651, false, "force_full_recompute_IR2"}, {25, 456, false, "force_full_recompute_IR2"},
    {26, 717, false, "force_master_delay_recompute"}, {27, 718, false, "force_master_delay_recompute"},
    {28, 726, false, "force_master_delay_recompute"}, {29, 727, false, "force_master_delay_recompute"},
    {30, 461, false, "force_ir1_delay_recompute"}, {31, 462, false, "force_ir1_delay_recompute"},
    {32, 473, false, "force_ir1_delay_recompute"}, {33, 474, false, "force_ir1_delay_recompute"},
    {34, 483, false, "force_ir2_delay_recompute"}, {35, 484, false, "force_ir2_delay_recompute"},
    {36, 492, false, "force_ir2_delay_recompute"}, {37, 708, false, "force_ir2_delay_recompute"},
    {38, 716, false, "force_master_delay_recompute"}, {39, 725, false, "force_master_delay_recompute"},
    {40, 460, false, "force_ir1_delay_recompute"}, {41, 472, false, "force_ir1_delay_recompute"},
    {42, 482, false, "force_ir2_delay_recompute"}, {43, 491, false, "force_ir2_delay_recompute"},
};

word_block const* find_word_block(uint32_t block) {
  for (word_block const& w : word_blocks)
    if (w.block == block) return &w;
  return nullptr;
}

// The four path fields of a record, IR1-A, IR1-B, IR2-A, IR2-B (blocks 14 to 17).
char* path_field(VST_Plugin_Program& p, int which) {
  char* fields[4] = {p.ir1a_path, p.ir1b_path, p.ir2a_path, p.ir2b_path};
  return fields[which];
}

unsigned char* word_at(VST_Plugin_Program& p, int word) { return reinterpret_cast<unsigned char*>(&p) + 4 * word; }

// Truncation toward zero of a float that may be anything: out-of-range values saturate, NaN gives 0.
int32_t truncate_to_int32(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// A text of at most `size` bytes that need not be terminated.
std::string bounded_text(void const* data, uint32_t size) {
  char const* text = static_cast<char const*>(data);
  return std::string(text, data ? strnlen(text, size) : 0);
}

bool all_zero(void const* data, std::size_t size) {
  unsigned char const* p = static_cast<unsigned char const*>(data);
  for (std::size_t i = 0; i < size; ++i)
    if (p[i]) return false;
  return true;
}

}  // namespace

AAX_Result RodaZavo_Parameters::GetCustomData(AAX_CTypeID block, uint32_t size, void* data,
                                              uint32_t* reported) const {
  if (!data || !reported) return AAX_SUCCESS;
  auto report = [&](uint32_t n) { *reported = n; };

  switch (block) {
    case block_engine_state: {
      if (size != sizeof(EngineStateBlock)) return AAX_SUCCESS;
      std::lock_guard<std::mutex> hold(flag_lock_);
      if (all_zero(engine_state_.get(), sizeof(EngineStateBlock))) {
        report(0);
      } else {
        std::memcpy(data, engine_state_.get(), sizeof(EngineStateBlock));
        report(sizeof(EngineStateBlock));
      }
      return AAX_SUCCESS;
    }
    case block_program_index:
      if (size == word_bytes) std::memcpy(data, &(*bank_)[0].program_index, word_bytes);
      report(word_bytes);
      return AAX_SUCCESS;
    case block_bank: {
      if (size != bank_bytes) return report(0), AAX_SUCCESS;
      std::lock_guard<std::mutex> hold(snapshot_lock_);
      std::memcpy(data, bank_snapshot_->data(), bank_bytes);
      return report(bank_bytes), AAX_SUCCESS;
    }
    case block_gui_refresh:
      if (size != 1) return report(0), AAX_SUCCESS;
      std::memcpy(data, &gui_refresh_request_, 1);
      return report(1), AAX_SUCCESS;
    case block_gui_state:
      if (size == sizeof gui_state_) std::memcpy(data, &gui_state_, sizeof gui_state_), report(sizeof gui_state_);
      return AAX_SUCCESS;
    case block_sample_rate: {
      AAX_CSampleRate rate = 0.0f;
      if (size < word_bytes || !Controller() || Controller()->GetSampleRate(&rate) != AAX_SUCCESS)
        return report(0), AAX_SUCCESS;
      std::memcpy(data, &rate, word_bytes);
      return report(word_bytes), AAX_SUCCESS;
    }
    case block_tempo: {
      if (size < sizeof(double)) return report(0), AAX_SUCCESS;
      double bpm = 0.0;
      if (!Transport() || Transport()->GetCurrentTempo(&bpm) != AAX_SUCCESS) bpm = 0.0;
      std::memcpy(data, &bpm, sizeof bpm);
      return report(sizeof bpm), AAX_SUCCESS;
    }
    case block_locate_lost_files:
      if (size == 1) std::memcpy(data, &lost_files_.locate_request, 1), report(1);
      return AAX_SUCCESS;
    case block_pending_flags: {
      if (size != sizeof flags_) return AAX_SUCCESS;
      // The hand-over: the block leaves and the flags clear in one step, so a flag raised afterwards stays.
      std::lock_guard<std::mutex> hold(flag_lock_);
      std::memcpy(data, &flags_, sizeof flags_);
      std::memset(flags_.flag, 0, sizeof flags_.flag);
      return report(sizeof flags_), AAX_SUCCESS;
    }
    default: break;
  }
  // The live bank is the main thread's: only the blocks above are read from the timer thread.
  int const index = current_program_index();
  VST_Plugin_Program const* current = index >= 0 && index < programs_per_bank ? &(*bank_)[index] : nullptr;
  if (block >= block_ir1a_path && block <= block_ir2b_path) {
    if (!current) return report(0), AAX_SUCCESS;
    if (size != path_bytes) return AAX_SUCCESS;
    std::memcpy(data, path_field(const_cast<VST_Plugin_Program&>(*current), static_cast<int>(block - block_ir1a_path)),
                path_bytes);
    return report(path_bytes), AAX_SUCCESS;
  }
  if (word_block const* w = find_word_block(block)) {
    if (!current) return report(0), AAX_SUCCESS;
    if (size == word_bytes) std::memcpy(data, word_at(const_cast<VST_Plugin_Program&>(*current), w->word), word_bytes);
    // The first four report only what they wrote; the rest report a word whatever the size.
    report(size == word_bytes || block >= block_ir1_type ? word_bytes : 0);
  }
  return AAX_SUCCESS;
}

AAX_Result RodaZavo_Parameters::SetCustomData(AAX_CTypeID block, uint32_t size, void const* data) {
  if (!data && size > 0) return AAX_SUCCESS;
  switch (block) {
    case block_engine_state:
      if (size == sizeof(EngineStateBlock)) {
        std::lock_guard<std::mutex> hold(flag_lock_);
        std::memcpy(static_cast<void*>(engine_state_.get()), data, sizeof(EngineStateBlock));
      }
      return AAX_SUCCESS;
    case block_program_index: {
      int32_t index = -1;
      if (size == word_bytes) std::memcpy(&index, data, word_bytes);
      if (index < 0 || index >= programs_per_bank) return AAX_SUCCESS;
      raise_flag(flag_program_load);
      (*bank_)[0].program_index = index;
      post_full_recompute();
      post_to_plugin_snapshot();
      return AAX_SUCCESS;
    }
    case block_program_name:
      if (size <= data_block_text_limit) {
        if (VST_Plugin_Program* current = current_program()) {
          // As a bounded copy of 24 characters: zero-padded, no terminator when 24 or more were sent.
          std::string const name = bounded_text(data, size);
          std::memset(current->program_name, 0, program_name_bytes);
          std::memcpy(current->program_name, name.data(), std::min<std::size_t>(name.size(), program_name_bytes));
        }
      }
      post_to_plugin_snapshot();
      return AAX_SUCCESS;
    case block_bank:
      if (size != bank_bytes) return AAX_SUCCESS;
      raise_flag(flag_program_load);
      std::memcpy(bank_->data(), data, bank_bytes);
      sanitise_entering_bank();
      ::check_and_repair_lost_files_in_bank(*bank_, lost_file_places_, lost_files_, gui_state_.open != 0);
      post_to_plugin_snapshot();
      post_full_recompute();
      return AAX_SUCCESS;
    case block_update_acknowledge:
      raise_flag(flag_update_acknowledge);
      return AAX_SUCCESS;
    case block_gui_refresh:
      if (size >= 1) std::memcpy(&gui_refresh_request_, data, 1);
      return AAX_SUCCESS;
    case block_gui_state:
      if (size == sizeof gui_state_) std::memcpy(&gui_state_, data, sizeof gui_state_);
      return AAX_SUCCESS;
    case block_fxb_load_with_program_load:
    case block_fxb_load:
      // A file that does not load changes nothing: no program load is asked for either.
      if (size > data_block_text_limit) return AAX_ERROR_INVALID_ARGUMENT;
      if (AAX_Result const loaded = set_chunk_from_file_in_aax(bounded_text(data, size).c_str()); loaded != AAX_SUCCESS)
        return loaded;
      if (block == block_fxb_load_with_program_load) raise_flag(flag_program_load);
      return AAX_SUCCESS;
    case block_tempo: {
      double bpm = 0.0;
      if (size != sizeof bpm) return AAX_SUCCESS;
      std::memcpy(&bpm, data, sizeof bpm);
      set_tempo(bpm);
      return AAX_SUCCESS;
    }
    case block_locate_lost_files:
      if (size == 1) std::memcpy(&lost_files_.locate_request, data, 1);
      return AAX_SUCCESS;
    case block_pending_flags: {
      if (size != sizeof(pending_flag_block)) return AAX_SUCCESS;
      // The hand-back: raises again what the bridge did not handle; a flag raised meanwhile stays raised.
      pending_flag_block back;
      std::memcpy(&back, data, sizeof back);
      std::lock_guard<std::mutex> hold(flag_lock_);
      for (int f = 0; f < pending_flag_count; ++f)
        if (back.flag[f] == 1) flags_.flag[f] = 1;
      return AAX_SUCCESS;
    }
    case block_editor_opened:
      post_to_plugin_snapshot();
      notify_plugin_of_changes("force_partial_recompute_IR1");
      notify_plugin_of_changes("force_partial_recompute_IR2");
      if (size == sizeof(EngineStateBlock)) {
        std::lock_guard<std::mutex> hold(flag_lock_);
        std::memcpy(static_cast<void*>(engine_state_.get()), data, sizeof(EngineStateBlock));
      }
      return AAX_SUCCESS;
    default: break;
  }
  if (block >= block_ir1a_path && block <= block_ir2b_path) {
    set_ir_path(static_cast<int>(block), size, data);
  } else if (word_block const* w = find_word_block(block)) {
    set_word(w->word, size, data, w->truncated);
    if (w->announcement) notify_plugin_of_changes(w->announcement);
  } else if (block >= block_first_menu && block <= block_last_menu) {
    int32_t item = 0;
    if (size == word_bytes) std::memcpy(&item, data, word_bytes);
    run_menu_command(static_cast<int>(block), item);
    gui_refresh_request_ = 1;
  }
  return AAX_SUCCESS;
}

void RodaZavo_Parameters::set_word(int word, uint32_t size, void const* data, bool truncate_to_integer) {
  VST_Plugin_Program* current = current_program();
  if (size != word_bytes || !current) return;
  if (truncate_to_integer) {
    float sent;
    std::memcpy(&sent, data, word_bytes);
    int32_t const value = truncate_to_int32(sent);
    std::memcpy(word_at(*current, word), &value, word_bytes);
  } else {
    std::memcpy(word_at(*current, word), data, word_bytes);
  }
}

void RodaZavo_Parameters::set_ir_path(int block, uint32_t size, void const* data) {
  bool const first_slot = block <= 15;
  VST_Plugin_Program* current = current_program();
  bool const taken = size <= path_bytes && current;
  // At most 299 characters of what was sent, never past what was sent.
  std::string const stored =
      taken && data ? std::string(static_cast<char const*>(data),
                                  strnlen(static_cast<char const*>(data), std::min<uint32_t>(size, path_bytes - 1)))
                    : std::string();
  // Whoever chose the file (the editor, the host's file parameter, a lost-file search), the slot plays it in the
  // topology its kind needs, set in the same program before the file lands there.
  if (taken && (block == block_ir1a_path || block == block_ir2a_path))
    check_for_automatic_topology_update(first_slot ? "ir1_topology" : "ir2_topology", stored);
  ir_assigned_since_chunk_ = 1;
  char const* gain_id = first_slot ? "ir1_gain" : "ir2_gain";
  SetParameterNormalizedValue(gain_id, static_cast<double>(return_parameter_float_value(gain_id)));
  if (taken) {
    char* field = path_field(*current, block - block_ir1a_path);
    std::memcpy(field, stored.data(), stored.size());
    std::memset(field + stored.size(), 0, path_bytes - stored.size());
  }
  notify_plugin_of_changes(first_slot ? "force_full_recompute_IR1" : "force_full_recompute_IR2");
  if (!stored.empty() && check_file_path(stored.c_str())) recent_ir_paths_.append(stored);
}

void RodaZavo_Parameters::check_for_automatic_topology_update(char const* topology_id, std::string const& path) {
  // The slot counts as stacked when the engine plays it so, whatever value of that range a host left there.
  float const value = return_parameter_float_value(topology_id);
  bool const stacked = slot_topology_of(value) == topology_tressel;
  if (path.empty() || !check_file_path(path.c_str())) return;
  if (get_filename_extension(path).size() < 2) return;
  bool const stacked_file = is_stacked_ir_file(path);
  // As a host parameter change, so that the host hears of it as of the editor's own.
  if (stacked && !stacked_file)
    SetParameterNormalizedValue(topology_id, VST_Plugin_Program::get_topology_as_unity(topology_parallel, false));
  else if (!stacked && stacked_file)
    SetParameterNormalizedValue(topology_id, VST_Plugin_Program::get_topology_as_unity(topology_tressel, false));
}

void RodaZavo_Parameters::set_tempo(double bpm) {
  // A tempo the delays cannot use (none, negative, infinite, NaN) is refused.
  if (!std::isfinite(bpm) || bpm <= 0.0) return;
  tempo_ = bpm;
  if (AAX_IController* controller = Controller()) controller->PostPacket(tempo_field, &bpm, sizeof bpm);
  post_byte(flag_field(flag_tempo));
  post_byte(flag_field(flag_programs_changed));
  std::lock_guard<std::mutex> hold(flag_lock_);
  flags_.tempo_bpm = bpm;
  flags_.flag[flag_tempo] = 1;
  flags_.flag[flag_programs_changed] = 1;
}

void RodaZavo_Parameters::sanitise_entering_bank() { sanitise_bank(*bank_); }

