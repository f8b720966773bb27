// The editor view: the kit frame inside the host window that owns every control of the editor, the editor's
// copy of the engine state block and the settings read when the window opens. It is the one object all editor
// code shares: the layout builds its view tree into the members below, the event dispatch routes every
// control's event through valueChanged, the display and the browsers keep their state here.
//
// Life cycle (GUI thread only): the GUI object creates the view when the host window opens; the constructor
// reads the settings, fetches the state block and the editor state block (data block 6), builds the pages, the
// display and the splash, and announces the open editor (block 53). The timer runs doIdleStuff. Closing the
// window destroys the view, which first hands data block 6 back so the next opening starts where this ended.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/layout/colour_schemes.h"
#include "editor/shell/eq/editor_eq_model.h"
#include "editor/shell/view/editor_binding.h"
#include "host/engine_state_block.h"
#include "host/rodazavo_parameters.h"
#include "kits/aax/vstgui/aax_effect_gui_vst.h"
#include "kits/gui/vstgui.h"

class CTabView_ext1;
class CTabView_ext2;
class CVisPanel;
class CSplashScreen_ext1;
using SchemeColours = halvane_layout::SchemeColours;

// Pages of the main tab view, in tab order, and the order in which the busy lamps are set.
enum main_page : int {
  page_ir1_edit, page_ir1_eq, page_ir2_edit, page_ir2_eq, page_splitmod,
  page_chorus, page_delay, page_post_eq, page_mixer, page_settings,
  main_page_count
};

// Bitmap offsets within a colour scheme's block of 200 ids.
enum bitmap_offset : int {
  bitmap_background = 130,
  bitmap_splash = 131,
  bitmap_switch_strip = 133,
  bitmap_menu_background = 136,
  bitmap_knob_strip_137 = 137,
  bitmap_knob_strip_138 = 138,
  bitmap_knob_strip_139 = 139,
  bitmap_knob_strip_140 = 140,
};

class RodaZavo_View : public VSTGUI_ContentView, public VSTGUI::CControlListener {
 public:
  RodaZavo_View(void* window, AAX_IEffectParameters* parameters, VSTGUI::VSTGUIEditorInterface* editor,
                AAX_IViewContainer* container);
  ~RodaZavo_View() override;
  RodaZavo_View(RodaZavo_View const&) = delete;
  RodaZavo_View& operator=(RodaZavo_View const&) = delete;

  // ---- Frame and listener ----
  void doIdleStuff() override;
  long getKnobMode() const override { return knob_mode; }
  void valueChanged(VSTGUI::CControl* control) override;
  // Gestures touch their host parameter through the view container (the controls do it), so nothing here.
  void controlBeginEdit(VSTGUI::CControl*) override {}
  void controlEndEdit(VSTGUI::CControl*) override {}

  // ---- State block and data blocks ----
  void update_plugin_snapshot();               // data block 0 into plugin_snapshot; other sizes are ignored
  void build_bare_essential_plugin_snapshot(); // start-up state, with default_bank
  // Data blocks through the parameters object; get answers the reported size (0 when nothing was written).
  uint32_t get_block(AAX_CTypeID block, uint32_t size, void* data) const;
  bool set_block(AAX_CTypeID block, uint32_t size, void const* data);  // false: refused, or no parameters object

  // ---- Parameter bridge (editor index 0..365) ----
  float get_parameter(int index) const;
  void set_parameter(int index, float value);
  // Editor index of a host identifier, which ParameterUpdated redraws; -1 where the editor has none.
  static int redrawn_index_of(char const* id);

  // ---- Bitmaps and schemes ----
  void set_up_bitmaps();
  void forget_bitmaps();
  long bitmap_id(int offset) const { return bitmap_base + offset; }
  SchemeColours const& scheme() const { return scheme_colours[static_cast<size_t>(colour_scheme)]; }
  void configure_scheme_colours();

  // ---- Idle cycle ----
  void check_filenames_lost_in_data_model();
  void redraw_possible_async_params();
  void refresh_tags_idle();
  void set_egg_timer_status(float value);

  // ---- EQ curve model over the state block copy ----
  void configure_gui_mono_filters() { eq_model.configure_gui_mono_filters(); }
  void update_gui_mono_ir1_filter_coeffs();
  void update_gui_mono_ir2_filter_coeffs();
  void update_gui_mono_master_filter_coeffs();
  eq_engine_state eq_state() const;

  // ---- Settings page (editor/shell/settings) ----
  void set_up_tab_settings(VSTGUI::CViewContainer* page);
  // A settings menu's choice: stores it and says when it takes effect. False for a control of another tag.
  bool valueChanged_settings(VSTGUI::CControl* control);
  void home_folder_switch(VSTGUI::CControl& menu, int item);  // "HomePref" and "HomePrefDir"
  // The CC assignment menus' slot -> parameter index (-1 none, -2 outside) and index -> slot (0 for none).
  static int get_cc_assignment_vst_param_num(int slot);
  static int get_cc_assignment_vst_param_num_reverse(int index);

  // ---- Splash ----
  void set_up_splash(VSTGUI::CFrame* frame);

  // ---- Built by the layout, the display and the dispatch (defined with them) ----
  void null_gui_objects();
  void set_up_all_tabs(VSTGUI::CFrame* frame);
  void set_up_vis(VSTGUI::CFrame* frame);
  void set_dials_zoom_factor(float zoom);
  void set_all_mViewContainer_mParamID();
  void valueChanged_tag_element(VSTGUI::CControl* control);
  void redraw_parameter(int index);
  void update_all_elements();
  void redraw_tagged_parameter(int tag);
  void redraw_ir1_filename_text();
  void redraw_ir2_filename_text();
  void browser_update_preset_names();
  void browser_update_update_all_presets_radios();
  void browser_turn_off_all_ir_radios();
  void browser_ir_update_gui_elements();
  // The display's mode word (1..10), 0 while there is no display; set, and mark its picture dirty and redraw.
  int vis_mode() const;
  void set_vis_mode(int mode);
  void redraw_vis();
  // The oldest notice no desktop tool could show (no zenity, no kdialog), drawn in the window until closed.
  void show_unshown_notice();
  // Redraws a control or display that exists; nothing for null.
  static void redraw(VSTGUI::CView* view);
  VSTGUI::CControl* find_control(long tag) const;

  // ---- Members shared by every editor part (declaration order as the data model gives it) ----
  std::unique_ptr<program_bank> default_bank;       // the editor's default bank, program 0 reset
  VST_Plugin_Program* default_program = nullptr;    // program 0 of default_bank
  AAX_IViewContainer* view_container = nullptr;     // the host's; the host-aware controls are bound to it
  uint32_t plugin_snapshot_size = sizeof(EngineStateBlock);
  std::unique_ptr<EngineStateBlock> plugin_snapshot;  // the editor's copy; nearly everything reads it
  std::array<std::vector<std::string>, 8> browser_columns;  // the file browser's columns
  std::string browser_folder;                       // folder the file browser shows
  std::string ir_dialog_start_folder;               // where the next IR open dialog starts; empty: system's choice
  std::unique_ptr<VST_Plugin_Program> scratch_program;  // the presets copy buffer
  VSTGUI::CBitmap* scratch_bitmap = nullptr;        // held only while being installed

  // Shared bitmaps, loaded by set_up_bitmaps and released by forget_bitmaps.
  VSTGUI::CBitmap* menu_background_bitmap = nullptr;  // 136
  VSTGUI::CBitmap* knob_bitmap_137 = nullptr;
  VSTGUI::CBitmap* knob_bitmap_138 = nullptr;         // most knobs
  VSTGUI::CBitmap* knob_bitmap_139 = nullptr;
  VSTGUI::CBitmap* knob_bitmap_140 = nullptr;
  VSTGUI::CBitmap* switch_bitmap_133 = nullptr;

  // Controls later code reaches; null until built.
  std::array<VSTGUI::CControl*, main_page_count> busy_lamps{};  // one per main page, in main_page order
  VSTGUI::CControl* post_eq_master_toggle = nullptr;
  std::array<VSTGUI::CControl*, 5> post_eq_freq_mod_knobs{};    // flt1_freq_mod .. flt5_freq_mod
  std::array<VSTGUI::CControl*, 5> post_eq_gain_mod_knobs{};    // flt1_gain_mod .. flt5_gain_mod
  std::array<VSTGUI::CControl*, 2> balance_indicators{};        // IR1, IR2 live balance read-outs
  std::array<VSTGUI::CControl*, 2> mix_indicators{};            // live IR1/IR2 mix read-outs
  std::array<VSTGUI::CControl*, 3> level_meters_left{};         // master, IR1, IR2
  std::array<VSTGUI::CControl*, 3> level_meters_right{};
  std::array<VSTGUI::CControl*, 6> delay_bpm_boxes{};           // tags 566..571: master L/R, IR1 L/R, IR2 L/R
  std::array<VSTGUI::CControl*, 2> eq_preview_knobs{};          // tags 851, 852
  std::array<VSTGUI::CControl*, 4> filename_labels{};           // IR1-A, IR1-B, IR2-A, IR2-B
  VSTGUI::CControl* ir1a_next_button = nullptr;                 // tag 371
  VSTGUI::CControl* ir2a_next_button = nullptr;                 // tag 380
  CSplashScreen_ext1* splash = nullptr;                         // tag 367

  int32_t browser_scroll_offset = 0;                // first browser entry shown
  CVisPanel* vis_panel = nullptr;                   // the IR and EQ display, null until built
  VSTGUI::CViewContainer* vis_container = nullptr;       // holds the display panel
  VSTGUI::CViewContainer* overview_container = nullptr;  // shown instead on Chorus, Delay, Mixer, Settings
  float base_zoom = 1.0f;                           // the kit's default knob zoom, recorded by the Mixer page
  float ir1_eq_preview_position = 0.0f;
  float ir2_eq_preview_position = 0.0f;
  CTabView_ext1* top_tab_view = nullptr;            // the ten main pages
  VSTGUI::CTabView* lower_tab_view = nullptr;       // "Browser" and "Presets"
  CTabView_ext2* splitmod_tab_view = nullptr;       // IR1/IR2 of the SplitMod page
  VSTGUI::CViewContainer* presets_container = nullptr;  // owned here when the presets are hidden
  uint64_t last_idle_ticks = 0;                     // ticks of the last throttled idle pass
  uint8_t auto_pair = 1;                            // "AutoPairTS"
  int32_t ir1_channel_row = 0;
  int32_t ir2_channel_row = 0;
  uint8_t multi_channel_view = 0;                   // 1: the display offers its per-channel selector
  editor_eq_model eq_model;                         // the editor's post, IR1 and IR2 EQ
  EditorGuiState gui_state{};                       // kept across openings (data block 6)
  void* system_window = nullptr;                    // parent of the editor's modal dialogs
  long knob_mode = VSTGUI::kCircularMode;
  uint8_t presets_hidden = 0;                       // "HidePresets" 1: Presets not in the lower tab view
  int32_t colour_scheme = 0;                        // "ColourScheme" 0..8
  int32_t bitmap_base = 0;                          // colour_scheme x 200
  std::array<SchemeColours, halvane_layout::scheme_count> scheme_colours{};

  // Page containers of the main and lower tab views, in page order (null when not built).
  std::array<VSTGUI::CViewContainer*, main_page_count> main_pages{};
  VSTGUI::CViewContainer* browser_container = nullptr;
  std::unique_ptr<editor_binding> binding;          // pages, dispatch and redraw; null: no pages

 private:
  void read_settings();
  void send_gui_state();
};
