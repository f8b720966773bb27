// The parameters object: construction, EffectInit, the pending flags and their raisers, the tempo watch.
#include "host/rodazavo_parameters.h"

#include <cstring>

#include "host/change_classes.h"
#include "host/parameter_table.h"
#include "host/presets/initial_presets.h"
#include "platform/settings_store.h"
#include "platform/tick_count.h"

namespace {

constexpr uint8_t raised = 1;
constexpr int64_t tempo_poll_interval_ms = 500;

// Flag fields in the order post_full_recompute posts them: every flag field but the tempo flag's.
constexpr int full_recompute_fields[] = {19, 12, 14, 15, 16, 17, 18, 21, 22, 23, 24, 25, 26, 28, 29, 27, 13};

}  // namespace

AAX_CEffectParameters* RodaZavo_Parameters::Create() { return new RodaZavo_Parameters(); }

RodaZavo_Parameters::RodaZavo_Parameters() {
  CheckPrefs();
  engine_state_ = std::make_unique<EngineStateBlock>();
  std::memset(static_cast<void*>(engine_state_.get()), 0, sizeof(EngineStateBlock));
  flags_.tempo_bpm = 120.0;
  bank_ = std::make_unique<program_bank>();
  for (VST_Plugin_Program& p : *bank_) std::memset(p.program_name, 0, sizeof p.program_name);
  bank_snapshot_ = std::make_unique<program_bank>();
  copy_bank(*bank_snapshot_, *bank_);
  clipboards_ = std::make_unique<program_clipboards>();
}

RodaZavo_Parameters::~RodaZavo_Parameters() = default;

AAX_Result RodaZavo_Parameters::EffectInit() {
  AAX_CString bypass_id;
  GetMasterBypassParameter(&bypass_id);
  auto* bypass = new AAX_CParameter<bool>(bypass_id.Get(), AAX_CString("Master Bypass"), false,
                                          AAX_CBinaryTaperDelegate<bool>(),
                                          AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
  bypass->SetNumberOfSteps(2);
  bypass->SetType(AAX_eParameterType_Discrete);
  mParameterManager.AddParameter(bypass);
  mPacketDispatcher.RegisterPacket(bypass_id.Get(), bypass_field);

  // A host tempo other than the flag block's goes into the block as well as the member, so that the first bridge
  // pass gives the engine's delays the tempo the host plays at (the watch only reports later changes).
  tempo_ = 0.0;
  double host_tempo = 0.0;
  uint32_t reported = 0;
  GetCustomData(block_tempo, sizeof host_tempo, &host_tempo, &reported);
  tempo_ = host_tempo;
  if (host_tempo != flags_.tempo_bpm)
    SetCustomData(block_tempo, sizeof host_tempo, &host_tempo);  // refuses 0 (no transport) and other bad tempos

  post_byte(flag_field(flag_program_load));
  raise_flag_unposted(flag_program_load);
  post_full_recompute();
  post_byte(flag_field(flag_update_acknowledge));
  raise_flag_unposted(flag_update_acknowledge);

  initialise_presets();
  post_to_plugin_snapshot();
  add_parameter_items();
  return AAX_SUCCESS;
}

void RodaZavo_Parameters::initialise_presets() { ::initialise_presets(*bank_, recent_ir_paths_); }

// ---- Current program ----

int RodaZavo_Parameters::current_program_index() const { return (*bank_)[0].program_index; }

VST_Plugin_Program* RodaZavo_Parameters::current_program() {
  int const index = current_program_index();
  current_program_ = index >= 0 && index < programs_per_bank ? &(*bank_)[index] : nullptr;
  return current_program_;
}

// ---- Flags ----

void RodaZavo_Parameters::post_byte(AAX_CFieldIndex field) {
  if (AAX_IController* controller = Controller()) controller->PostPacket(field, &raised, 1);
}

void RodaZavo_Parameters::raise_flag_unposted(int flag) {
  std::lock_guard<std::mutex> hold(flag_lock_);
  flags_.flag[flag] = raised;
}

void RodaZavo_Parameters::raise_flag(int flag) {
  post_byte(flag_field(flag));
  raise_flag_unposted(flag);
}

void RodaZavo_Parameters::post_full_recompute() {
  for (int field : full_recompute_fields) post_byte(field);
  {
    std::lock_guard<std::mutex> hold(flag_lock_);
    for (int f = 0; f < pending_flag_count; ++f)
      if (f != flag_tempo) flags_.flag[f] = raised;
  }
  refresh_host_parameters();
}

// Every road that changes the current program's values behind the host (a restored chunk, a loaded bank,
// another program, a page menu) ends here. The host's parameter objects take the bank's values again, stored
// as the host's own (no echo back into the bank: the lock blends of gain and mix would otherwise be written
// into the program), so the host reads and automates from what plays. The program selector shows the
// current program, at the middle of its step, unless it already selects it.
void RodaZavo_Parameters::refresh_host_parameters() {
  for (parameter_row const& row : parameter_table) {
    AAX_IParameter* parameter = mParameterManager.GetParameterByID(row.id);
    if (!parameter) continue;
    if (row.word >= 0) {
      refresh_host_parameter(row.id);
      continue;
    }
    int const program = current_program_index();
    double const shown = parameter->GetNormalizedValue();
    if (shown > 0.001 && static_cast<int>(shown * programs_per_bank) == program) continue;
    parameter->UpdateNormalizedValue(program_selector_point(program));
  }
}

void RodaZavo_Parameters::refresh_host_parameter(char const* id) {
  if (AAX_IParameter* parameter = mParameterManager.GetParameterByID(id))
    parameter->UpdateNormalizedValue(static_cast<double>(return_parameter_float_value(id)));
}

void RodaZavo_Parameters::copy_bank_to_snapshot() {
  std::lock_guard<std::mutex> hold(snapshot_lock_);
  copy_bank(*bank_snapshot_, *bank_);
}

void RodaZavo_Parameters::copy_playing_programs_to_snapshot() {
  std::lock_guard<std::mutex> hold(snapshot_lock_);
  copy_program((*bank_snapshot_)[0], (*bank_)[0]);
  int const index = current_program_index();
  if (index > 0 && index < programs_per_bank) copy_program((*bank_snapshot_)[index], (*bank_)[index]);
}

void RodaZavo_Parameters::post_snapshot() {
  snapshot_unposted_ = false;
  AAX_IController* controller = Controller();
  if (!controller) return;
  std::lock_guard<std::mutex> hold(snapshot_lock_);
  controller->PostPacket(bank_field, bank_snapshot_->data(), bank_bytes);
}

void RodaZavo_Parameters::post_to_plugin_snapshot() {
  copy_bank_to_snapshot();
  post_snapshot();
}

AAX_Result RodaZavo_Parameters::GenerateCoefficients() {
  if (snapshot_unposted_) post_snapshot();
  return AAX_CEffectParameters::GenerateCoefficients();
}

// A burst of edits (a host's automation, taken in one round) copies the two programs an edit touches into the
// published bank per edit and posts the bank once, after the call. The bridge reads the copy, not the packet.
void RodaZavo_Parameters::notify_plugin_of_changes(char const* id) {
  copy_playing_programs_to_snapshot();
  snapshot_unposted_ = true;
  bool applies[change_class_count];
  for (int c = 0; c < change_class_count; ++c) {
    applies[c] = change_classes[c].applies(id);
    if (applies[c]) post_byte(flag_field(change_classes[c].flag));
  }
  post_byte(flag_field(flag_programs_changed));
  std::lock_guard<std::mutex> hold(flag_lock_);
  for (int c = 0; c < change_class_count; ++c)
    if (applies[c]) flags_.flag[change_classes[c].flag] = raised;
  flags_.flag[flag_programs_changed] = raised;
}

AAX_Result RodaZavo_Parameters::UpdatePacket_Gain(AAX_CPacket&) { return AAX_SUCCESS; }

// ---- Host calls ----

AAX_Result RodaZavo_Parameters::NotificationReceived(AAX_CTypeID type, void const*, uint32_t) {
  if (type == AAX_eNotificationEvent_TransportStopped || type == AAX_eNotificationEvent_TransportLocated)
    raise_flag(flag_buffer_silence);
  return AAX_SUCCESS;
}

AAX_Result RodaZavo_Parameters::ResetFieldData(AAX_CFieldIndex, void*, uint32_t) const { return AAX_SUCCESS; }

void RodaZavo_Parameters::give_way_to_refused_files() {
  refused_ir_files refused[2];
  {
    std::lock_guard<std::mutex> hold(flag_lock_);
    std::memcpy(refused, engine_state_->ir_refused, sizeof refused);
  }
  bool changed = false;
  for (int slot = 0; slot < 2; ++slot) {
    refused_ir_files const& r = refused[slot];
    if (r.count == refusals_taken_[slot]) continue;
    refusals_taken_[slot] = r.count;
    if (r.count == 0 || r.program < 0 || r.program >= programs_per_bank) continue;
    VST_Plugin_Program& p = (*bank_)[static_cast<std::size_t>(r.program)];
    // Only the files refused give way (a true-stereo slot keeps its other one), and a file chosen since has the
    // last word.
    auto give_way = [&](char (&field)[program_path_bytes], char const (&gone)[program_path_bytes]) {
      std::string const path = program_path_text(gone);
      if (path.empty() || program_path_text(field) != path) return;
      set_program_path(field, "");
      changed = true;
    };
    give_way(slot == 0 ? p.ir1a_path : p.ir2a_path, r.path_a);
    give_way(slot == 0 ? p.ir1b_path : p.ir2b_path, r.path_b);
  }
  if (!changed) return;
  post_to_plugin_snapshot();
  raise_flag(flag_programs_changed);
}

AAX_Result RodaZavo_Parameters::TimerWakeup() {
  give_way_to_refused_files();
  int64_t const now = tick_count_milliseconds();
  if (now - last_tempo_poll_ms_ <= tempo_poll_interval_ms) return AAX_SUCCESS;
  last_tempo_poll_ms_ = now;
  AAX_ITransport* transport = Transport();
  double bpm = 0.0;
  if (!transport || transport->GetCurrentTempo(&bpm) != AAX_SUCCESS) return AAX_SUCCESS;
  if (bpm == tempo_) return AAX_SUCCESS;
  SetCustomData(block_tempo, sizeof bpm, &bpm);
  return AAX_SUCCESS;
}
