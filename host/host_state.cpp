// The parameters object's state roads: the host chunk and its comparison, FXB bank loading, the lost-file
// repair of entering banks, and the page menu commands. The byte forms and the rules live in the sub-folders;
// here they meet the bank, the flags and the host.
#include <iterator>

#include "host/rodazavo_parameters.h"
#include "host/state/host_chunk.h"

namespace {

// The bytes a chunk record holds as the host hands it over: the header and fSize bytes of data.
std::size_t chunk_record_bytes(AAX_SPlugInChunk const* chunk) {
  return chunk && chunk->fSize >= 0 ? AAX_ChunkHeaderBytes + static_cast<std::size_t>(chunk->fSize) : 0;
}

}  // namespace

bank_entry_target RodaZavo_Parameters::bank_entry() {
  return {*bank_, ir_assigned_since_chunk_, lost_files_, lost_file_places_, gui_state_.open != 0};
}

// ---- Host state chunk ----

AAX_Result RodaZavo_Parameters::GetChunkSize(AAX_CTypeID id, uint32_t* size) const {
  if (is_served_chunk_id(id) && size) *size = static_cast<uint32_t>(chunk_data_bytes);
  return AAX_SUCCESS;
}

AAX_Result RodaZavo_Parameters::GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const {
  if (is_served_chunk_id(id) && chunk) write_chunk(*bank_, reinterpret_cast<unsigned char*>(chunk));
  return AAX_SUCCESS;
}

AAX_Result RodaZavo_Parameters::SetChunk(AAX_CTypeID id, AAX_SPlugInChunk const* chunk) {
  bool const restored =
      is_served_chunk_id(id) &&
      restore_bank_from_chunk(bank_entry(), reinterpret_cast<unsigned char const*>(chunk), chunk_record_bytes(chunk));
  // A restored state is loaded as a program is; the bridge tells one that plays already by what the engine plays.
  if (restored) {
    post_to_plugin_snapshot();
    post_full_recompute();
    gui_refresh_request_ = 1;
  }
  // The host and the editor see both slot switches change, whatever the chunk was.
  for (char const* toggle : {"ir1_toggle", "ir2_toggle"}) {
    double const value = return_parameter_float_value(toggle);
    UpdateParameterNormalizedValue(toggle, 1.0 - value, AAX_eUpdateSource_Unspecified);
    UpdateParameterNormalizedValue(toggle, value, AAX_eUpdateSource_Unspecified);
  }
  // A host told that a refused chunk was taken would believe a damaged session opened as saved.
  if (restored) return AAX_SUCCESS;
  return is_served_chunk_id(id) ? AAX_ERROR_INVALID_ARGUMENT : AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result RodaZavo_Parameters::CompareActiveChunk(AAX_SPlugInChunk const* chunk, AAX_CBoolean* is_equal) const {
  if (!is_equal) return AAX_SUCCESS;
  // Paths are not compared, so an IR assigned since the last restore makes the state differ.
  *is_equal = !ir_assigned_since_chunk_ &&
              chunk_matches_bank(reinterpret_cast<unsigned char const*>(chunk), chunk_record_bytes(chunk), *bank_);
  return AAX_SUCCESS;
}

// ---- FXB banks ----

// A loaded bank is played from its first program, whether or not the caller selects it afterwards: the engine
// takes the bank over only with the flags a selection raises.
AAX_Result RodaZavo_Parameters::set_chunk_from_file_in_aax(char const* path) {
  if (load_bank_from_fxb_file(bank_entry(), path) != fxb_read_status::ok) return AAX_ERROR_INVALID_ARGUMENT;
  (*bank_)[0].program_index = 0;
  post_full_recompute();
  post_to_plugin_snapshot();
  return AAX_SUCCESS;
}

// ---- Page menus ----

void RodaZavo_Parameters::apply_menu(page_menu menu, int item) {
  VST_Plugin_Program* current = current_program();
  if (!current) return;
  page_menu_result const result = apply_page_menu(menu, item, *current, *clipboards_);
  post_to_plugin_snapshot();
  for (char const* change : result.changes) notify_plugin_of_changes(change);
  // Every command may have changed values behind the host, with or without a full recompute.
  if (result.full_recompute)
    post_full_recompute();
  else
    refresh_host_parameters();
}

void RodaZavo_Parameters::run_menu_command(int block, int item) {
  using handler = void (RodaZavo_Parameters::*)(int);
  static constexpr handler handlers[] = {
      &RodaZavo_Parameters::do_gui_updated_menu_tag_ir1_copy_reset,
      &RodaZavo_Parameters::do_gui_updated_menu_tag_ir2_copy_reset,
      &RodaZavo_Parameters::do_gui_updated_menu_tag_chorus_reset,
      &RodaZavo_Parameters::do_gui_updated_menu_tag_delay_reset,
      &RodaZavo_Parameters::do_gui_updated_menu_tag_post_eq_reset,
      &RodaZavo_Parameters::do_gui_updated_menu_tag_mixer_reset,
  };
  int const k = block - block_first_menu;
  if (k >= 0 && k < static_cast<int>(std::size(handlers))) (this->*handlers[k])(item);
}

void RodaZavo_Parameters::do_gui_updated_menu_tag_ir1_copy_reset(int item) { apply_menu(page_menu::ir1, item); }
void RodaZavo_Parameters::do_gui_updated_menu_tag_ir2_copy_reset(int item) { apply_menu(page_menu::ir2, item); }
void RodaZavo_Parameters::do_gui_updated_menu_tag_chorus_reset(int item) { apply_menu(page_menu::chorus, item); }
void RodaZavo_Parameters::do_gui_updated_menu_tag_delay_reset(int item) { apply_menu(page_menu::delay, item); }
void RodaZavo_Parameters::do_gui_updated_menu_tag_post_eq_reset(int item) { apply_menu(page_menu::post_eq, item); }
void RodaZavo_Parameters::do_gui_updated_menu_tag_mixer_reset(int item) { apply_menu(page_menu::mixer, item); }
