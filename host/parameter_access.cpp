// Parameter values: reading and writing by identifier in the current program of the master bank, program
// selection, registration of the host parameters, and the host's three value calls.
#include <cstring>
#include <string_view>

#include "host/parameter_table.h"
#include "host/rodazavo_parameters.h"

namespace {

float word_of(VST_Plugin_Program const& p, int word) {
  float v;
  std::memcpy(&v, reinterpret_cast<unsigned char const*>(&p) + 4 * word, 4);
  return v;
}

}  // namespace

float RodaZavo_Parameters::return_parameter_float_value(char const* id) {
  VST_Plugin_Program* current = current_program();
  parameter_row const* row = id ? find_parameter(id) : nullptr;
  if (!current || !row || row->word < 0) return 0.0f;
  VST_Plugin_Program const& first = (*bank_)[0];
  std::string_view const name(row->id);
  if (name == "master_gain") return effective_master_gain(first, *current);
  if (name == "master_mix") return effective_master_mix(first, *current);
  return word_of(row->program0 ? first : *current, row->word);
}

void RodaZavo_Parameters::assign_parameter_float_value(char const* id, float value, bool notify) {
  parameter_row const* row = id ? find_parameter(id) : nullptr;
  if (row && row->word < 0 && static_cast<double>(value) > 0.001) {
    // Compared before converting: a value of 48 programs or more (infinity included) selects nothing.
    double const scaled = static_cast<double>(value) * 48.0;
    int const k = scaled < 48.0 ? static_cast<int>(scaled) : programs_per_bank;
    if (k >= 0 && k < programs_per_bank && k != current_program_index()) {
      (*bank_)[0].program_index = k;
      post_to_plugin_snapshot();
      post_full_recompute();
      gui_refresh_request_ = 1;
    }
  }
  VST_Plugin_Program* current = current_program();
  if (current && row && row->word >= 0) {
    std::string_view const name(row->id);
    store_host_value(*current, &(*bank_)[0], row->word, value);
    // A lock blends the gain or mix that plays in every program: the host's value follows it.
    if (name == "master_gain_lock_status") refresh_host_parameter("master_gain");
    if (name == "master_mix_lock_status") refresh_host_parameter("master_mix");
  }
  if (notify) notify_plugin_of_changes(id ? id : "");
}

AAX_Result RodaZavo_Parameters::GetParameterNormalizedValue(AAX_CParamID id, double* value) const {
  AAX_CEffectParameters::GetParameterNormalizedValue(id, value);
  return AAX_SUCCESS;
}

AAX_Result RodaZavo_Parameters::SetParameterNormalizedValue(AAX_CParamID id, double value) {
  assign_parameter_float_value(id, static_cast<float>(value), true);
  AAX_CEffectParameters::SetParameterNormalizedValue(id, value);
  return AAX_SUCCESS;
}

AAX_Result RodaZavo_Parameters::UpdateParameterNormalizedValue(AAX_CParamID id, double value,
                                                               AAX_EUpdateSource source) {
  AAX_CEffectParameters::UpdateParameterNormalizedValue(id, value, source);
  assign_parameter_float_value(id, static_cast<float>(value), true);
  return AAX_SUCCESS;
}

void RodaZavo_Parameters::add_parameter_item(char const* id, AAX_CString const& name, int field,
                                             float default_value, int steps) {
  AAX_IParameter* parameter = nullptr;
  if (steps == 2) {
    parameter = new AAX_CParameter<bool>(id, name, default_value != 0.0f, AAX_CBinaryTaperDelegate<bool>(),
                                         AAX_CBinaryDisplayDelegate<bool>("Off", "On"), true);
  } else {
    parameter = new AAX_CParameter<float>(id, name, default_value, AAX_CLinearTaperDelegate<float, 0>(0.0f, 1.0f),
                                          AAX_CNumberDisplayDelegate<float, 2u, 0u>(), true);
  }
  parameter->SetNumberOfSteps(static_cast<uint32_t>(steps));
  mParameterManager.AddParameter(parameter);
  AAX_CPacketHandler<RodaZavo_Parameters> const handler(this, &RodaZavo_Parameters::UpdatePacket_Gain);
  mPacketDispatcher.RegisterPacket(id, field, &handler);
}

void RodaZavo_Parameters::add_parameter_items() {
  for (int position = 0; position < host_parameter_count; ++position) {
    parameter_row const* row = parameter_at_position(position);
    // The program selector starts on the current program, in the middle of its step: a host's program menu
    // offers those points and shows nothing for a value between them.
    float const initial = row->word >= 0 ? return_parameter_float_value(row->id)
                                         : static_cast<float>(program_selector_point(current_program_index()));
    add_parameter_item(row->id, AAX_CString(row->display_name), parameter_packet_field_base + position, initial,
                       row->steps);
  }
}
