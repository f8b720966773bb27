#include "editor/events/entry/typed_entry.h"

#include <string>

#include "editor/events/dispatch/event_dispatch.h"

namespace halvane_events {
namespace {

// The IR Edit page's gain box of a slot: the IR gain boxes act only while it exists.
constexpr int ir_edit_gain_box[2] = {582, 593};

VSTGUI::CTextEdit* built_box(halvane_layout::built_editor const& editor, int tag) {
  for (VSTGUI::CControl* c : editor.with_tag(tag))
    if (auto* box = dynamic_cast<VSTGUI::CTextEdit*>(c)) return box;
  return nullptr;
}

}  // namespace

void typed_entry::element(VSTGUI::CControl* control) {
  typed_box const* box = control ? find_typed_box(control->getTag()) : nullptr;
  if (!box || !parameters_.present()) return;
  VSTGUI::CTextEdit* edit = built_box(editor_, box->tag);
  if (!edit) return;
  if (box->rule.kind == entry_kind::ir_gain_db && !built_box(editor_, ir_edit_gain_box[box->slot])) return;

  std::string const text = edit->getText();
  halvane_layout::layout_values const& values = services_.refreshed_values();  // the state block copy first
  entry_context const context = make_entry_context(values, engine_());
  std::optional<float> const value = typed_value(*box, text, context);

  // The box carries no text of its own: it shows its value through its converter, the stored one when the
  // entry was ignored and the new one once the redraw or the host's echo has set it.
  edit->setText("");
  edit->invalid();
  if (!value) return;
  if (char const* id = parameter_id(box->parameter)) parameters_.send(id, *value);
  if (box->redraw == box_redraw::at_once) redraw_.redraw(box->parameter);
}

}  // namespace halvane_events
