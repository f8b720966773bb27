#include "editor/events/delay/delay_notes.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "editor/shell/format/delay_note_menu.h"
#include "engine/program/switch_words.h"

namespace halvane_events {
namespace {

constexpr size_t typed_text_limit = 999;  // what the field's 1000-byte buffer holds

}  // namespace

note_length note_length_of_item(float menu_value) {
  // Tested before the truncation so that no value, NaN or huge, reaches an out-of-range conversion.
  if (!(menu_value > -1.0f && menu_value < static_cast<float>(delay_note_item_count))) return {1, 1};
  note_fraction const f = delay_note_items[static_cast<size_t>(static_cast<int>(menu_value))];
  return {f.numerator, f.denominator};
}

std::optional<float> typed_tempo(std::string_view text) {
  text = text.substr(0, typed_text_limit);
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size() && text[i] == '+') ++i;
  float value = 0.0f;
  auto const [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), value);
  if (error != std::errc() || end == text.data() + i) return std::nullopt;
  if (!std::isfinite(value) || value < delay_tempo_min || value > delay_tempo_max) return std::nullopt;
  return value;
}

std::string tempo_text(float bpm) {
  char text[48];  // room for any float with two decimals
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(bpm));
  return text;
}

void delay_notes::element(VSTGUI::CControl* control) {
  if (!control || !parameters_.present()) return;
  long const tag = control->getTag();
  for (delay_channel const& c : delay_channels) {
    if (tag == c.note_menu) note_menu(c, control);
    if (tag == c.tempo_field) tempo_field(c, dynamic_cast<VSTGUI::CTextEdit*>(control));
  }
}

void delay_notes::note_menu(delay_channel const& c, VSTGUI::CControl* menu) {
  note_length const n = note_length_of_item(menu->getValue());
  menu->invalid();
  parameters_.set_block(c.numerator, sizeof n.numerator, &n.numerator);
  parameters_.set_block(c.numerator + 1, sizeof n.denominator, &n.denominator);
}

void delay_notes::tempo_field(delay_channel const& c, VSTGUI::CTextEdit* field) {
  if (!field) return;
  float tempo = 0.0f;
  if (parameters_.get_block(c.tempo, sizeof tempo, &tempo) != sizeof tempo) tempo = 0.0f;
  // The kit commits a typed text inside an edit gesture; the idle and refresh passes call outside one.
  bool const committed_by_user = field->VSTGUI::CControl::isEditing();
  if (parameter_on(c.lock, parameters_.get_parameter(c.lock))) {
    tempo = services_.host_tempo();
  } else if (std::optional<float> const typed = committed_by_user ? typed_tempo(field->getText()) : std::nullopt) {
    tempo = *typed;
    parameters_.set_block(c.tempo, sizeof tempo, &tempo);
  }
  // Whatever was typed, the field ends showing the tempo in force.
  field->setText(tempo_text(tempo).c_str());
  field->invalid();
}

}  // namespace halvane_events
