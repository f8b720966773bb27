// CVisPanel: the editor's single IR and EQ display. Depending on its mode it shows the IR picture of a slot with
// its envelope, a slot's IR EQ or the post EQ with draggable band handles, or only its background. It renders
// into an offscreen image when marked dirty and copies that image on every draw; mouse, wheel and drops edit the
// EQ bands, choose the IR channel shown and load dropped IR files. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "editor/display/files/editor_link.h"
#include "editor/shell/eq/editor_eq_model.h"
#include "engine/core/engine_slot_layout.h"
#include "host/engine_state_block.h"
#include "kits/gui/vstgui.h"

// What the display reads and calls in the view that owns it.
class vis_panel_editor {
 public:
  virtual ~vis_panel_editor() = default;
  virtual editor_link& link() = 0;                         // parameters and data blocks
  virtual EngineStateBlock const& engine_state() const = 0;  // the editor's copy
  virtual uint32_t scheme_word(int word) const = 0;         // current colour scheme, RGBA with red low
  virtual int32_t& channel_row(int slot) = 0;               // 0 All, 1 A-L, 2 A-R, 3 B-L, 4 B-R
  virtual bool multi_channel_view() const = 0;              // "IRVisSelectionMode"
  virtual bool auto_pair() const = 0;                       // "AutoPairTS"
  virtual editor_eq_model& eq_model() = 0;
  virtual eq_engine_state eq_state() const = 0;
  virtual float eq_preview_position(int slot) const = 0;    // EQ preview knobs 851, 852: 0..1
  virtual float control_default(int index) const = 0;       // default of the control bound to a parameter
  virtual void after_drop() = 0;                            // browser radios off, browser lines redrawn
};

class CVisPanel : public VSTGUI::CControl {
 public:
  CVisPanel(VSTGUI::CRect const& size, vis_panel_editor* editor, VSTGUI::CControlListener* listener, long tag,
            VSTGUI::CBitmap* background);
  ~CVisPanel() override;
  CVisPanel(CVisPanel const&) = delete;
  CVisPanel& operator=(CVisPanel const&) = delete;

  void draw(VSTGUI::CDrawContext* context) override;
  VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, long const& buttons) override;
  VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, long const& buttons) override;
  VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, long const& buttons) override;
  bool onWheel(VSTGUI::CPoint const& where, float const& distance, long const& buttons) override;
  bool onDrop(VSTGUI::CDragContainer* drag, VSTGUI::CPoint const& where) override;
  bool isTypeOf(char const* name) const override;
  VSTGUI::CView* newCopy() const override;

  // Keeps the editor adapter alive as long as the panel (when the panel was given one to own).
  void own_editor(std::unique_ptr<vis_panel_editor> owned) { owned_editor = std::move(owned); }

  void set_oc_dirty() { oc_dirty = 1; }
  bool is_oc_dirty() const { return oc_dirty != 0; }
  void set_mode(uint32_t value) { mode = value; }
  uint32_t get_mode() const { return mode; }
  int32_t get_selected_band() const { return selected_band; }
  VSTGUI::COffscreenContext* get_offscreen() const { return offscreen; }

  void draw_ir_selection_labels(VSTGUI::COffscreenContext* oc, int slot, int row, bool slot_off, bool b_active,
                                bool stacked);
  void draw_splitmod_line(VSTGUI::COffscreenContext* oc);
  void draw_handles(VSTGUI::COffscreenContext* oc);

  // Plot size: the background bitmap's, else the panel's own.
  int plot_width() const;
  int plot_height() const;

 private:
  void render(VSTGUI::COffscreenContext* oc);
  void draw_ir_view(VSTGUI::COffscreenContext* oc, int slot);
  void draw_eq_view(VSTGUI::COffscreenContext* oc);
  int eq_slot() const;  // 0 post (mode 5), 1 IR1 (mode 2), 2 IR2 (mode 4), -1 otherwise
  VST_Plugin_Program current_parameters();
  void hit_test_band(VSTGUI::CPoint const& p);

  vis_panel_editor* editor;                   // the owning view
  std::shared_ptr<vis_panel_editor> owned_editor;  // the adapter over the view, shared with copies
  VSTGUI::COffscreenContext* offscreen = nullptr;  // the rendered picture, made on the first draw
  uint8_t oc_dirty = 1;                       // the next draw renders again
  uint32_t mode = 1;                          // 1..10, what the panel shows
  int32_t selected_band = -1;                 // band of the last press or wheel event
  VSTGUI::CPoint drag_anchor;                 // press point, or where fine drag began
  int64_t buttons = 0;                        // buttons and modifiers of the last press
  uint8_t fine_drag = 0;                      // Control held during the drag
};

// Whether the IR channels of pair B (the legend's "IRn-B" rows) play in a slot the engine decodes so: it
// convolves pair B in True Stereo and, made from A, with Sim-TS in Parallel Stereo (plays_pair_b); a Tressel IR
// set plays all four of its channels. Mono - Stereo loads an IR-B file but never convolves it.
bool pair_b_channels_play(slot_layout const& played);

// Band parameters of the EQ shown in display slot s (0 post, 1 IR1, 2 IR2), band k 0..4.
struct eq_band_indices {
  int toggle, mode, freq, gain, q, master;
};
eq_band_indices eq_band_parameters(int slot, int band);
