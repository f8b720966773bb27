// A built editor whose parameters object and services record every call in order, for following a user's
// action road through the dispatch.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/events/dispatch/event_dispatch.h"
#include "editor/layout/build/standalone_editor.h"
#include "host/parameter_table.h"

namespace halvane_events::testing {

using namespace halvane_layout;

// Plays both roles the dispatch is given besides the editor, with one `program` as the shared
// state: send and set_block write into it, get_parameter and get_block read it back, so a later
// read sees an earlier write. Most calls also append one text line to `log` in the order they
// arrive, and tests compare those lines. What an engine would publish comes from the public fields
// below, which a test sets before it builds or acts. Redrawn parameter indices go to `redrawn`
// instead.
class recording : public parameter_port, public editor_services, public program_values {
 public:
  // Bases are constructed before members, so `program` is not yet initialised when it is passed
  // here; the base constructor can bind to it but cannot read its contents.
  recording() : program_values(program) {}

  // ---- parameters object ----
  bool present() const override { return has_parameters; }
  float get_parameter(int index) override { return program_parameter(program, index); }
  // The log keeps the double to six significant digits, while the program gets it narrowed to
  // float. An id with no parameter row is still logged but changes nothing.
  void send(char const* id, double value) override {
    char text[96];
    std::snprintf(text, sizeof text, "send %s %.6g", id, value);
    log.push_back(text);
    if (parameter_row const* row = find_parameter(id)) store(row->index, static_cast<float>(value));
  }
  // Returns the number of bytes copied. An unknown block, or a known one asked for with the wrong
  // size, gives 0 and leaves `data` untouched, though the request is logged all the same.
  uint32_t get_block(int block, uint32_t size, void* data) override {
    log.push_back("get " + std::to_string(block));
    if ((block == block::ir1_type || block == block::ir2_type) && size == 4) {
      // The type is handed out as an int32, whereas set_block takes it as a float, so the two
      // directions are not the same four bytes.
      int32_t const type = block == block::ir1_type ? program.ir1_type : program.ir2_type;
      std::memcpy(data, &type, 4);
      return 4;
    }
    if (block >= block::ir1a_path && block <= block::ir2b_path && size == program_path_bytes) {
      std::memcpy(data, path_field(block), program_path_bytes);
      return size;
    }
    // The word is copied bit for bit without conversion, so the caller must know whether the field
    // holds an int or a float.
    if (int const word = word_of_block(block); word >= 0 && size == 4) {
      std::memcpy(data, reinterpret_cast<unsigned char const*>(&program) + 4 * word, 4);
      return 4;
    }
    return 0;
  }
  // Every call is logged and answered with true, also when nothing is stored. The line starts "set
  // <block> size <size>", and the value follows for paths and four-byte data, such as "set 26 size
  // 4 2".
  bool set_block(int block, uint32_t size, void const* data) override {
    std::string line = "set " + std::to_string(block) + " size " + std::to_string(size);
    if (block >= block::ir1a_path && block <= block::ir2b_path) {
      // strnlen stops at `size`, so the caller's buffer needs no terminator.
      std::string const text(static_cast<char const*>(data), strnlen(static_cast<char const*>(data), size));
      // The copy leaves the field's last byte alone, and strncpy pads with zeros, so a shorter
      // path keeps no tail of a longer one. The log shows the text before any cut.
      std::strncpy(path_field(block), text.c_str(), program_path_bytes - 1);
      line += " \"" + text + "\"";
    } else if ((block == block::ir1_type || block == block::ir2_type) && size == 4) {
      // The type arrives as a float and is truncated to an int: 2.0f is stored as 2 and logged as
      // "2.000000".
      float v;
      std::memcpy(&v, data, 4);
      (block == block::ir1_type ? program.ir1_type : program.ir2_type) = static_cast<int32_t>(v);
      line.append(" ").append(std::to_string(v));
    } else if (block >= block::first_tempo && block < block::first_tempo + 6 && size == 4) {
      float v;
      std::memcpy(&v, data, 4);
      char text[32];
      std::snprintf(text, sizeof text, " %g", static_cast<double>(v));
      line += text;
      // There is no check for -1 here, so each of the six tempo blocks needs an entry in
      // word_of_block's table.
      std::memcpy(reinterpret_cast<unsigned char*>(&program) + 4 * word_of_block(block), &v, 4);
    } else if (size == 4) {
      int32_t v;
      std::memcpy(&v, data, 4);
      line.append(" ").append(std::to_string(v));
      if (int const word = word_of_block(block); word >= 0)
        std::memcpy(reinterpret_cast<unsigned char*>(&program) + 4 * word, &v, 4);
    }
    log.push_back(line);
    return true;
  }

  float sim_ts_high_pass_hz(int) const override { return hz; }
  // What the engine published, as a test sets it; program_values' fixed values to start with.
  int full_length_ms(int slot) const override { return engine[slot].full_ms; }
  int edited_length_ms(int slot) const override { return engine[slot].edited_ms; }
  float normalisation_gain(int slot) const override { return engine[slot].normalisation; }
  generator_display generators(int slot) const override { return engine[slot].generator; }
  gain_range ir_gain_range() const override { return ir_gains; }
  gain_range master_gain_range() const override { return master_gains; }
  float balance_mod_offset(int slot) const override { return engine[slot].balance_offset; }
  float mix_mod_offset() const override { return mix_offset; }

  // ---- services ----
  layout_values const& refreshed_values() override { return *this; }
  void mark_display() override { log.push_back("display"); }
  void reset_channel_row(int slot) override { log.push_back("channel row " + std::to_string(slot)); }
  int home_pref() override {
    log.push_back("home pref");
    return home;
  }
  void set_dialog_start_folder(std::string const& folder) override { log.push_back("start folder " + folder); }
  // File 0 is logged as A and any other as B, so slot 1, file 1 with the first step reads "load 1B
  // dialog". The names are indexed by the enum's value and must stay in its order.
  void load_file(int slot, int file, file_step step) override {
    static char const* const steps[] = {"dialog", "previous", "next"};
    log.push_back("load " + std::to_string(slot) + (file ? "B " : "A ") + steps[static_cast<int>(step)]);
    // Thrown after logging, so a failed load still shows up as attempted.
    if (!load_failure.empty()) throw std::runtime_error(load_failure);
  }
  void browser_reset_load_buttons() override { log.push_back("browser off"); }
  int message(char const* text, int type) override {
    log.push_back("message " + std::to_string(type) + " " + text);
    return 0;
  }
  void reset_cursor() override { log.push_back("cursor"); }
  void update_all_elements() override { log.push_back("update all"); }
  void show_in_section_overview(int index) override { redrawn.push_back(index); }
  // The band asked for is ignored and the whole reload runs instead; nothing is logged.
  void update_display_biquads(int, int) override { reload_display_biquads(); }
  void refresh_tags_idle() override { log.push_back("tags idle"); }
  void browser_update_preset_names() override { log.push_back("preset names"); }
  void browser_update_update_all_presets_radios() override { log.push_back("preset radios"); }
  float host_tempo() override { return tempo; }
  void element(VSTGUI::CControl* control) override {
    // Logged before on_element runs, so whatever that callback causes comes later in the log.
    log.push_back("element " + std::to_string(control->getTag()));
    if (on_element) on_element(control);
  }

  // Copies the float's bits into the program at byte 4 * word. An index without a row is ignored.
  void store(int index, float value) {
    parameter_row const* row = parameter_at_index(index);
    if (!row || row->word < 0) return;  // the program selector has no word of its own
    std::memcpy(reinterpret_cast<unsigned char*>(&program) + 4 * row->word, &value, sizeof value);
  }
  // The program word behind a generator or delay block (19-21, 23-25, 26-43); -1 for any other.
  static int word_of_block(int block) {
#define HALVANE_WORD(field) static_cast<int>(offsetof(VST_Plugin_Program, field) / 4)
    // Entry 0 is block 19, so the order must follow the block numbers: block 26 is entry 7, the
    // left master note numerator, and block 22 is the -1 at entry 3. Entries are word indices,
    // which callers multiply by 4 to get bytes.
    static constexpr int words[] = {
        HALVANE_WORD(ir1_tail_density), HALVANE_WORD(ir1_tail_tint), HALVANE_WORD(ir1_er_room_number), -1,
        HALVANE_WORD(ir2_tail_density), HALVANE_WORD(ir2_tail_tint), HALVANE_WORD(ir2_er_room_number),
        HALVANE_WORD(master_delay_l_note_num), HALVANE_WORD(master_delay_l_note_den),
        HALVANE_WORD(master_delay_r_note_num), HALVANE_WORD(master_delay_r_note_den),
        HALVANE_WORD(ir1_delay_l_note_num), HALVANE_WORD(ir1_delay_l_note_den),
        HALVANE_WORD(ir1_delay_r_note_num), HALVANE_WORD(ir1_delay_r_note_den),
        HALVANE_WORD(ir2_delay_l_note_num), HALVANE_WORD(ir2_delay_l_note_den),
        HALVANE_WORD(ir2_delay_r_note_num), HALVANE_WORD(ir2_delay_r_note_den),
        HALVANE_WORD(master_delay_l_tempo), HALVANE_WORD(master_delay_r_tempo),
        HALVANE_WORD(ir1_delay_l_tempo), HALVANE_WORD(ir1_delay_r_tempo),
        HALVANE_WORD(ir2_delay_l_tempo), HALVANE_WORD(ir2_delay_r_tempo)};
#undef HALVANE_WORD
    return block >= 19 && block <= 43 ? words[block - 19] : -1;
  }
  // Any block that is not one of the first three paths yields the fourth, so both callers check
  // the range first.
  char* path_field(int block) {
    switch (block) {
      case block::ir1a_path: return program.ir1a_path;
      case block::ir1b_path: return program.ir1b_path;
      case block::ir2a_path: return program.ir2a_path;
      default: return program.ir2b_path;
    }
  }
  // The log without the redraw's display marks and channel rows, for roads that are about the sends.
  std::vector<std::string> sends_and_blocks() const {
    std::vector<std::string> out;
    for (std::string const& l : log)
      if (l.rfind("send", 0) == 0 || l.rfind("set", 0) == 0 || l.rfind("get", 0) == 0) out.push_back(l);
    return out;
  }

  // Puts the fields back to their starting values so one fixture can run several table rows.
  // `on_element` is kept, so a callback set by a test survives.
  void reset() {
    program = VST_Plugin_Program{};
    log.clear();
    has_parameters = true;
    home = 0;
    hz = 0.0f;
    tempo = 120.0f;
    load_failure.clear();
    redrawn.clear();
    engine = {};
    mix_offset = 0.0f;
    ir_gains = master_gains = {};
  }

  struct published {
    int full_ms = 0;
    int edited_ms = 0;
    float normalisation = 1.0f;
    generator_display generator{};
    float balance_offset = 0.0f;  // live modulation of the slot's balance
  };

  VST_Plugin_Program program;
  std::array<published, 2> engine{};  // per slot
  float mix_offset = 0.0f;  // live modulation of the IR1/IR2 mix
  gain_range ir_gains, master_gains;
  std::vector<std::string> log;
  bool has_parameters = true;
  int home = 0;
  float hz = 0.0f;
  float tempo = 120.0f;  // the host's, as the state block copy holds it
  std::function<void(VSTGUI::CControl*)> on_element;  // where element() goes on, when a test wants it to
  std::string load_failure;
  std::vector<int> redrawn;  // every parameter redrawn, in order (kept apart from the log)
};

// Breaks a cycle: the editor needs its listener when it is built, and the dispatch needs the built
// editor. While `dispatch` is null, changes are dropped.
class forwarding_listener : public VSTGUI::CControlListener {
 public:
  void valueChanged(VSTGUI::CControl* control) override {
    if (dispatch) dispatch->value_changed(control);
  }
  event_dispatch* dispatch = nullptr;
};

// Tests call build() before they use the helpers. Members are destroyed in reverse order, so the
// dispatch goes first, then the editor, and last the listener and host that both were given.
class dispatch_fixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { VSTGUI::setBitmapResourceFolder(HALVANE_TEST_RESOURCES_DIR); }
  static void TearDownTestSuite() { VSTGUI::setBitmapResourceFolder(""); }

  void build() {
    tab_tree_options options;
    editor = std::make_unique<standalone_editor>(0, host, options, &listener);
    dispatch = std::make_unique<event_dispatch>(editor->built(), host, host);
    listener.dispatch = dispatch.get();
    // Drops what building logged, so a test sees only the calls its own actions cause.
    host.log.clear();
  }
  // The first built control of that tag and kind.
  template <class T>
  T* with_tag(int tag) {
    // Several controls can share a tag, so the cast picks the wanted kind. Finding none marks the
    // test failed but does not stop it, and the caller gets null.
    for (VSTGUI::CControl* c : editor->built().with_tag(tag))
      if (auto* as = dynamic_cast<T*>(c)) return as;
    ADD_FAILURE() << "no control with tag " << tag;
    return nullptr;
  }
  VSTGUI::CControl* at(page p, char const* role) {
    VSTGUI::CControl* c = editor->built().find(p, role);
    EXPECT_NE(c, nullptr) << role;
    return c;
  }
  // What the kit does when the user changes a control: the value, then the listener.
  void user_sets(VSTGUI::CControl* c, float value) {
    // The value has to be set first, because the listener passes on only the control and not the
    // new value.
    c->setValue(value);
    listener.valueChanged(c);
  }
  // The ASSERT macros return from this helper only; the calling test goes on after a failure.
  void choose(page p, char const* role, long entry) {
    auto* menu = dynamic_cast<VSTGUI::COptionMenu*>(at(p, role));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->chooseEntry(entry));
  }

  recording host;
  forwarding_listener listener;
  std::unique_ptr<standalone_editor> editor;
  std::unique_ptr<event_dispatch> dispatch;
};

}  // namespace halvane_events::testing
