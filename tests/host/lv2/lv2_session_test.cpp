// Sessions as hosts keep them, through liblilv: the plug-in's state and its control ports saved together,
// reopened in a new instance with the state restored before or after the ports are set, and saved again. The
// host's ports keep the values it last set while the plug-in changes its current program's values behind
// them (another program, a page menu): reopened, the session must play what was saved, not the stale ports.
// The plug-in runs in this process, so that the tests take the editor's roads (data blocks) beside the host's;
// the bundle's .ttl describes it to liblilv as to any host.
#include <gtest/gtest.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/state/state.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/lv2/file_properties.h"
#include "host/lv2/plugin_settled.h"
#include "host/menus/page_menus.h"
#include "host/rodazavo_describe.h"
#include "host/rodazavo_parameters.h"
#include "kits/aax/lv2/lv2_plugin.h"
#include "tests/host/lv2/lilv_plugin.h"
#include "tests/host/lv2/urid_map.h"
#include "tests/support/test_support.h"

namespace {

constexpr char const* plugin_uri = "urn:com.quellwave.halvane:stereo";

// A running instance with every port connected, as a host keeps one: the control ports hold what the host
// last set.
class session_instance {
 public:
  session_instance(LilvPlugin const* plugin, urid_map& map) : plugin_(plugin), map_(map) {
    static aax_lv2::front_config const config{&GetEffectDescriptions, &halvane_plugin_settled, 60000,
                                              halvane_file_properties, 4};
    for (uint32_t i = 0; LV2_Descriptor const* d = aax_lv2::descriptor(config, i); ++i)
      if (std::string(d->URI) == plugin_uri) instance_.lv2_descriptor = d;
    if (!instance_.lv2_descriptor) return;
    LV2_Feature const* features[] = {&map.feature, nullptr};
    instance_.lv2_handle = instance_.lv2_descriptor->instantiate(instance_.lv2_descriptor, 48000.0, "", features);
    if (!instance_.lv2_handle || !aax_lv2::view_instance(instance_.lv2_handle, view_)) return;
    uint32_t const ports = lilv_plugin_get_num_ports(plugin);
    values_.assign(ports, 0.0f);
    std::vector<float> mins(ports), maxs(ports);
    lilv_plugin_get_port_ranges_float(plugin, mins.data(), maxs.data(), values_.data());
    for (uint32_t i = 0; i < ports; ++i) {
      if (values_[i] != values_[i]) values_[i] = 0.0f;
      connect(i, &values_[i]);
    }
    for (uint32_t c = 0; c < 4; ++c) connect(view_.layout.first_audio_in() + c, &audio_[c * block]);
    for (std::vector<uint64_t>* atoms : {&control_, &notify_}) {
      auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(atoms->data());
      seq->atom.type = map(LV2_ATOM__Sequence);
      seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
    }
    connect(view_.layout.control(), control_.data());
    connect(view_.layout.notify(), notify_.data());
  }
  ~session_instance() {
    if (instance_.lv2_handle) instance_.lv2_descriptor->cleanup(instance_.lv2_handle);
  }
  session_instance(session_instance const&) = delete;
  session_instance& operator=(session_instance const&) = delete;

  bool ready() const { return view_.instance != nullptr; }
  aax_host::plugin_instance& plugin() { return *view_.instance; }

  // The host side.
  float& port(char const* symbol) { return values_[index_of(symbol)]; }
  void activate() { instance_.lv2_descriptor->activate(instance_.lv2_handle); }
  void run() {
    auto* notify = reinterpret_cast<LV2_Atom_Sequence*>(notify_.data());
    notify->atom.size = uint32_t(notify_.size() * 8 - sizeof(LV2_Atom));
    instance_.lv2_descriptor->run(instance_.lv2_handle, block);
  }
  // Runs a block, then waits until the plug-in has taken in everything.
  void settle() {
    run();
    ASSERT_TRUE(plugin().wait_until(&halvane_plugin_settled, 60000));
  }
  // The plug-in side: what the editor sends.
  void send_block(uint32_t block_id, int32_t word) {
    plugin().with_parameters([&](AAX_IEffectParameters& p) { return p.SetCustomData(block_id, 4, &word); });
  }
  int32_t current_program() {
    int32_t index = -1;
    uint32_t got = 0;
    plugin().with_parameters([&](AAX_IEffectParameters& p) { return p.GetCustomData(block_program_index, 4, &index, &got); });
    return index;
  }
  // Every control port's parameter as the plug-in holds it.
  std::vector<float> plugin_values() {
    std::vector<float> v;
    for (std::size_t k = 0; k < view_.controls.size(); ++k) v.push_back(float(plugin().parameter_value(control_id(k))));
    return v;
  }
  std::string const& control_id(std::size_t k) { return plugin().parameters()[std::size_t(view_.controls[k])].id; }
  // Every continuous parameter's port moved a little, as a user's edits; the mix lock stays released (a
  // locked mix is released on every restore, as the "WetLock" setting says).
  void edit_continuous_ports() {
    for (std::size_t k = 0; k < view_.controls.size(); ++k) {
      if (plugin().parameters()[std::size_t(view_.controls[k])].steps != 128) continue;
      if (control_id(k) == "master_mix_lock_status") continue;
      float& v = values_[view_.layout.first_control() + k];
      v = v > 0.5f ? v - 0.03125f : v + 0.03125f;
    }
    settle();
  }

  // A session saved as a host saves it: the plug-in's state with the control ports' values, as text.
  std::string save(LilvWorld* world) {
    LV2_Feature const* features[] = {&map_.feature, nullptr};
    LilvState* state = lilv_state_new_from_instance(plugin_, &instance_, &map_.map, nullptr, nullptr, nullptr,
                                                    nullptr, &get_port, this, LV2_STATE_IS_POD, features);
    if (!state) return {};
    char* text = lilv_state_to_string(world, &map_.map, &map_.unmap, state, "urn:halvane-test:session", nullptr);
    std::string const out = text ? text : "";
    lilv_free(text);
    lilv_state_free(state);
    return out;
  }
  // The session restored into this instance: the state before the ports, or the ports before the state.
  void reopen(LilvWorld* world, std::string const& text, bool state_first) {
    LilvState* state = lilv_state_new_from_string(world, &map_.map, text.c_str());
    ASSERT_NE(state, nullptr);
    LV2_Feature const* features[] = {&map_.feature, nullptr};
    if (!state_first) lilv_state_emit_port_values(state, &set_port, this);
    lilv_state_restore(state, &instance_, nullptr, nullptr, 0, features);
    if (state_first) lilv_state_emit_port_values(state, &set_port, this);
    lilv_state_free(state);
    activate();
    settle();
  }

 private:
  static constexpr uint32_t block = 64;

  void connect(uint32_t port, void* data) { instance_.lv2_descriptor->connect_port(instance_.lv2_handle, port, data); }
  uint32_t index_of(char const* symbol) const {
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin_); ++i) {
      LilvNode const* s = lilv_port_get_symbol(plugin_, lilv_plugin_get_port_by_index(plugin_, i));
      if (std::strcmp(lilv_node_as_string(s), symbol) == 0) return i;
    }
    ADD_FAILURE() << "no port " << symbol;
    return 0;
  }
  static void const* get_port(char const* symbol, void* self, uint32_t* size, uint32_t* type) {
    auto* s = static_cast<session_instance*>(self);
    *size = sizeof(float);
    *type = s->map_(LV2_ATOM__Float);
    return &s->values_[s->index_of(symbol)];
  }
  static void set_port(char const* symbol, void* self, void const* value, uint32_t size, uint32_t type) {
    auto* s = static_cast<session_instance*>(self);
    if (size == sizeof(float) && type == s->map_(LV2_ATOM__Float))
      std::memcpy(&s->values_[s->index_of(symbol)], value, sizeof(float));
  }

  LilvPlugin const* plugin_;
  urid_map& map_;
  LilvInstance instance_{nullptr, nullptr, nullptr};
  aax_lv2::instance_view view_;
  std::vector<float> values_;
  std::vector<float> audio_ = std::vector<float>(4 * block, 0.0f);
  std::vector<uint64_t> control_ = std::vector<uint64_t>(64, 0);
  std::vector<uint64_t> notify_ = std::vector<uint64_t>(512, 0);
};

class Lv2Session : public ::testing::Test {
 protected:
  Lv2Session() {
    env.set("HALVANE_PREFERENCES_DIR", dir.path() + "/preferences");
    // Installed as the README says: the shipped settings beside the plug-in, the factory folder in the library.
    env.set("HALVANE_BUNDLE_DIR", HALVANE_BUILD_DIR "/halvane.lv2");
    env.set("HALVANE_LIBRARY_DIR", dir.path() + "/library");
    std::filesystem::create_directories(dir.path() + "/library");
    std::filesystem::copy(HALVANE_BUILD_DIR "/Library", dir.path() + "/library",
                          std::filesystem::copy_options::recursive);
    env.set("LV2_PATH", HALVANE_BUILD_DIR);
    plugin = load_lv2_plugin(world, plugin_uri);
  }
  ~Lv2Session() override { lilv_world_free(world); }

  // The session after `road`, saved, reopened in both orders into new instances and saved again: the same text,
  // and the plug-in playing the values it played when saved.
  void reopens_as_saved(std::function<void(session_instance&)> const& road) {
    ASSERT_NE(plugin, nullptr);
    session_instance saved(plugin, map);
    ASSERT_TRUE(saved.ready());
    saved.activate();
    saved.edit_continuous_ports();
    road(saved);
    std::vector<float> const playing = saved.plugin_values();
    int32_t const program = saved.current_program();
    std::string const text = saved.save(world);
    ASSERT_FALSE(text.empty());
    for (bool state_first : {true, false}) {
      SCOPED_TRACE(state_first ? "state restored before the ports" : "ports set before the state");
      session_instance reopened(plugin, map);
      ASSERT_TRUE(reopened.ready());
      reopened.reopen(world, text, state_first);
      EXPECT_EQ(reopened.current_program(), program);
      std::vector<float> const got = reopened.plugin_values();
      ASSERT_EQ(got.size(), playing.size());
      for (std::size_t k = 0; k < got.size(); ++k)
        EXPECT_EQ(got[k], playing[k]) << reopened.control_id(k);
      EXPECT_EQ(reopened.save(world), text);
    }
  }

  testing_support::temp_folder dir;
  testing_support::scoped_environment env;
  testing_support::scripted_message_boxes boxes;
  LilvWorld* world = nullptr;
  LilvPlugin const* plugin = nullptr;
  urid_map map;
};

TEST_F(Lv2Session, AnotherProgramComesBackAsSaved) {
  SCOPED_TRACE("by the host's program selector");
  reopens_as_saved([](session_instance& s) {
    s.port("automated_prog_num_sel") = 2.5f / 48.0f;
    s.settle();
    ASSERT_EQ(s.current_program(), 2);
  });
}

TEST_F(Lv2Session, ProgramChosenInTheEditorComesBackAsSaved) {
  reopens_as_saved([](session_instance& s) {
    s.send_block(block_program_index, 2);
    s.settle();
    ASSERT_EQ(s.current_program(), 2);
  });
}

// Each page-menu command that changes the current program's values (a paste after its copy).
struct menu_case {
  page_menu menu;
  std::vector<int> items;  // sent in this order
};

class Lv2SessionMenus : public Lv2Session, public ::testing::WithParamInterface<menu_case> {};

TEST_P(Lv2SessionMenus, CommandComesBackAsSaved) {
  menu_case const c = GetParam();
  reopens_as_saved([&](session_instance& s) {
    for (int item : c.items) s.send_block(uint32_t(page_menu_block(c.menu)), item);
    s.settle();
  });
}

std::vector<menu_case> value_changing_menu_items() {
  std::vector<menu_case> cases;
  for (page_menu m : {page_menu::ir1, page_menu::ir2})
    for (int item : {0, 1, 2, 3, 5, 6, 7, 8, 10, 12}) cases.push_back({m, {item}});
  for (page_menu m : {page_menu::chorus, page_menu::delay}) {
    for (std::vector<int> items : {std::vector<int>{1, 3}, {2, 4}, {0, 5}}) cases.push_back({m, items});
    for (int item : {7, 8, 9, 10, 12}) cases.push_back({m, {item}});
  }
  for (page_menu m : {page_menu::post_eq, page_menu::mixer})
    for (int item : {0, 2}) cases.push_back({m, {item}});
  return cases;
}

std::string menu_case_name(::testing::TestParamInfo<menu_case> const& info) {
  static char const* const menus[] = {"ir1", "ir2", "chorus", "delay", "post_eq", "mixer"};
  std::string name = menus[int(info.param.menu)];
  for (int item : info.param.items) name.append("_").append(std::to_string(item));
  return name;
}
void PrintTo(menu_case const& c, std::ostream* out) {
  for (int item : c.items) *out << "\"" << page_menu_items(c.menu)[std::size_t(item)] << "\" ";
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, Lv2SessionMenus, ::testing::ValuesIn(value_changing_menu_items()),
                         menu_case_name);

}  // namespace
