// The effect-parameters object: owner of the master bank of 48 programs, the 366 host parameters, the pending
// flags that tell the engine what changed, and the numbered data blocks through which the editor and the
// direct-data bridge talk to it.
//
// Life cycle: Create (the host's factory) -> Initialize runs EffectInit (master bypass, first flags, initial
// programs, parameter table) -> parameter calls, data blocks and timers on the host's threads -> destroy.
// Threads: everything runs on the host's main thread except the direct-data timer's blocks 0, 3 and 52 and the
// parameters timer; the flags and the engine state buffer are kept under one lock, the published bank copy
// under another, so the timer thread never sees a half-written one.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/program/plugin_programs.h"
#include "engine/program/program_clipboards.h"
#include "host/engine_state_block.h"
#include "host/menus/page_menus.h"
#include "host/repair/lost_file_repair.h"
#include "host/repair/recent_ir_paths.h"
#include "host/state/bank_entry.h"
#include "host/pending_flags.h"
#include "kits/aax/aax.h"

// The editor's state kept across openings (data block 6).
struct EditorGuiState {
  float ir1_eq_preview_position;
  float ir2_eq_preview_position;
  int64_t main_tab;
  int64_t lower_tab;  // 0 Browser, 1 Presets
  int32_t browser_scroll_offset;
  uint8_t open;       // 1 while an editor view exists
  uint8_t zero[3];
};
static_assert(sizeof(EditorGuiState) == 32);

// Numbered data blocks (GetCustomData / SetCustomData).
enum data_block : uint32_t {
  block_engine_state = 0,
  block_program_index = 1,
  block_program_name = 2,
  block_bank = 3,
  block_update_acknowledge = 4,
  block_gui_refresh = 5,
  block_gui_state = 6,
  block_sample_rate = 7,
  block_fxb_load_with_program_load = 8,
  block_fxb_load = 9,
  block_ir1a_path = 14,
  block_ir1b_path = 15,
  block_ir2a_path = 16,
  block_ir2b_path = 17,
  block_ir1_type = 18,
  block_ir2_type = 22,
  block_first_menu = 44,
  block_last_menu = 49,
  block_tempo = 50,
  block_locate_lost_files = 51,
  block_pending_flags = 52,
  block_editor_opened = 53,
};

// Algorithm context fields the parameters object posts to.
constexpr AAX_CFieldIndex bypass_field = 0;
constexpr AAX_CFieldIndex tempo_field = 6;
constexpr AAX_CFieldIndex bank_field = 10;

constexpr uint32_t bank_bytes = sizeof(program_bank);
constexpr uint32_t data_block_text_limit = 1000;  // blocks 2, 8 and 9 carry at most this many bytes

class RodaZavo_Parameters : public AAX_CEffectParameters {
 public:
  static AAX_CEffectParameters* Create();
  RodaZavo_Parameters();
  ~RodaZavo_Parameters() override;

  // ---- Host interface ----
  AAX_Result NotificationReceived(AAX_CTypeID type, void const* data, uint32_t size) override;
  AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const override;
  // The editor's write: into the bank first, then to the host.
  AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) override;
  // The host's write: to its parameter first, then into the bank.
  AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) override;
  // Leaves the algorithm's fields (the engine pointer among them) as they are.
  AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const override;
  // Files the engine refused stop being named where they were (what plays is the default silence); then the
  // tempo watch: at most every 500 ms, a changed host tempo goes to data block 50.
  AAX_Result TimerWakeup() override;
  // After every host call: the parameters' packets, and the bank when an edit since the last call changed it.
  AAX_Result GenerateCoefficients() override;
  AAX_Result GetCustomData(AAX_CTypeID block, uint32_t size, void* data, uint32_t* reported) const override;
  // Blocks 8 and 9 (load an FXB bank file) answer AAX_ERROR_INVALID_ARGUMENT when no bank was loaded, so that the
  // editor can say so; every other block answers AAX_SUCCESS.
  AAX_Result SetCustomData(AAX_CTypeID block, uint32_t size, void const* data) override;

  // ---- Host state chunk ("All " and "elck": the whole bank) ----
  AAX_Result GetChunkSize(AAX_CTypeID id, uint32_t* size) const override;
  // Stamps the build number into the bank itself, then copies it out.
  AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const override;
  // A chunk that does not hold a whole bank, or of another id, changes nothing but the two toggles' echo and
  // is refused with an error.
  AAX_Result SetChunk(AAX_CTypeID id, AAX_SPlugInChunk const* chunk) override;
  AAX_Result CompareActiveChunk(AAX_SPlugInChunk const* chunk, AAX_CBoolean* is_equal) const override;

  // ---- Banks, lost files, page menus (main thread) ----
  // Loads an FXB bank file (data blocks 8 and 9): AAX_SUCCESS, or AAX_ERROR_INVALID_ARGUMENT for a file that
  // cannot be read, which changes nothing.
  AAX_Result set_chunk_from_file_in_aax(char const* path);
  void do_gui_updated_menu_tag_ir1_copy_reset(int item);
  void do_gui_updated_menu_tag_ir2_copy_reset(int item);
  void do_gui_updated_menu_tag_chorus_reset(int item);
  void do_gui_updated_menu_tag_delay_reset(int item);
  void do_gui_updated_menu_tag_post_eq_reset(int item);
  void do_gui_updated_menu_tag_mixer_reset(int item);

  // ---- Parameter values (main thread) ----
  // The id's value in the current program (lock blends for master gain and mix); 0.0 for an unknown id.
  float return_parameter_float_value(char const* id);
  // Stores the value (or selects a program) and, with notify, raises the flags the change needs.
  void assign_parameter_float_value(char const* id, float value, bool notify);

  // ---- Pending flags ----
  void post_full_recompute();       // every flag but the tempo flag
  void post_to_plugin_snapshot();   // publishes the bank without raising flags
  void refresh_host_parameters();   // the host's parameter objects take the current program's values
  void refresh_host_parameter(char const* id);  // one of them, a parameter with a word
  // The program selector's value for a program: the middle of its step, one of the points a host's menu offers.
  static double program_selector_point(int program) { return (program + 0.5) / programs_per_bank; }
  void notify_plugin_of_changes(char const* id);
  AAX_Result UpdatePacket_Gain(AAX_CPacket& packet);

  // ---- Parameter table ----
  void add_parameter_items();
  void add_parameter_item(char const* id, AAX_CString const& name, int field, float default_value, int steps);

  // Sets up the programs a new instance starts with.
  void initialise_presets();

  // The state a test or the editor may look at without a block round trip.
  EditorGuiState const& gui_state() const { return gui_state_; }
  std::vector<std::string> const& recent_ir_paths() const { return recent_ir_paths_.entries(); }
  lost_file_state const& lost_files() const { return lost_files_; }
  // Where lost files are looked for; a test points the volume roots at its own folders.
  lost_file_places& lost_file_search_places() { return lost_file_places_; }
  double tempo() const { return tempo_; }

 protected:
  AAX_Result EffectInit() override;

 private:
  VST_Plugin_Program* current_program();  // record of the index word; null while the word is out of range
  int current_program_index() const;
  void raise_flag(int flag);               // under the flag lock, with its post
  void raise_flag_unposted(int flag);
  void post_byte(AAX_CFieldIndex field);
  void copy_bank_to_snapshot();
  void copy_playing_programs_to_snapshot();  // program 0 and the current program, all an edit changes
  void post_snapshot();
  void set_tempo(double bpm);
  void set_ir_path(int block, uint32_t size, void const* data);
  void give_way_to_refused_files();
  // A file about to become a slot's IR-A: the slot switches to the stacked topology for a ".tir" file and back
  // to Parallel Stereo for any other existing file while the engine plays it stacked; nothing for a
  // folder, a missing file or an extension under 2 characters. The suffix counts in any letter case
  // (is_stacked_ir_file).
  void check_for_automatic_topology_update(char const* topology_id, std::string const& path);
  void set_word(int word, uint32_t size, void const* data, bool truncate_to_integer);
  void run_menu_command(int block, int item);
  void apply_menu(page_menu menu, int item);
  void sanitise_entering_bank();
  bank_entry_target bank_entry();

  mutable std::mutex snapshot_lock_;                  // guards bank_snapshot_ (written on main, read on timer)
  std::unique_ptr<program_bank> bank_snapshot_;        // the published copy: field 10 and data block 3
  bool snapshot_unposted_ = false;                     // edits changed the copy since field 10 last had it
  std::unique_ptr<program_bank> bank_;                 // the master bank
  VST_Plugin_Program* current_program_ = nullptr;      // into bank_, re-derived before use
  ::recent_ir_paths recent_ir_paths_;                  // seeded folders, then IR paths assigned through blocks 14-17
  lost_file_state lost_files_;                         // warning pending, locate request (block 51)
  lost_file_places lost_file_places_{&recent_ir_paths_};
  double tempo_ = 0.0;                                 // last host tempo forwarded through block 50
  std::unique_ptr<EngineStateBlock> engine_state_;     // data block 0 as the bridge last published it
  std::unique_ptr<program_clipboards> clipboards_;      // chorus and delay clipboards of the page menus
  EditorGuiState gui_state_{0.0f, 0.0f, 0, 1, 0, 0, {0, 0, 0}};
  uint8_t gui_refresh_request_ = 0;
  uint8_t ir_assigned_since_chunk_ = 0;
  mutable std::mutex flag_lock_;                       // guards flags_ and engine_state_
  mutable pending_flag_block flags_{};                 // the hand-over clears them inside a const get
  int64_t last_tempo_poll_ms_ = 0;
  uint32_t refusals_taken_[2] = {0, 0};               // of each slot's refused files the engine reported
};
