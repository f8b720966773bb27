// The LV2 bundle loaded the way a host loads it (liblilv, LV2_PATH at the build folder): the three plug-ins
// with their ports, valid against the LV2 schemas, a program selector whose every value selects a program, and
// a render through the bundle that matches the render program's for the same settings, also at a first start with
// the preferences on a full disk.
#include <gtest/gtest.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <sndfile.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine_slot_layout.h"
#include "engine/program/switch_words.h"
#include "host/parameter_table.h"
#include "platform/settings_store.h"
#include "platform/typed_settings.h"
#include "tests/engine/tir_test_support.h"
#include "tests/host/lv2/file_choices.h"
#include "tests/host/lv2/file_reports.h"
#include "tests/host/lv2/urid_map.h"
#include "tests/support/test_support.h"
#include "tests/support/wav_files.h"

namespace {

using testing_support::temp_folder;

constexpr char const* base_uri = "urn:com.quellwave.halvane:";

// A plain URID map, as every host has one.
struct lilv_world_holder {
  LilvWorld* world = nullptr;
  lilv_world_holder() {
    setenv("LV2_PATH", HALVANE_BUILD_DIR, 1);
    world = lilv_world_new();
    lilv_world_load_all(world);
  }
  ~lilv_world_holder() { lilv_world_free(world); }
  LilvPort const* port(LilvPlugin const* p, char const* symbol) const {
    LilvNode* s = lilv_new_string(world, symbol);
    LilvPort const* found = lilv_plugin_get_port_by_symbol(p, s);
    lilv_node_free(s);
    return found;
  }
  LilvPlugin const* plugin(std::string const& suffix) const {
    LilvNode* uri = lilv_new_uri(world, (std::string(base_uri) + suffix).c_str());
    LilvPlugin const* p = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    lilv_node_free(uri);
    return p;
  }
};

TEST(Lv2Bundle, OffersThreePlugInsWithTheirPorts) {
  lilv_world_holder w;
  struct row {
    char const* suffix;
    uint32_t audio_in, audio_out;
  } const rows[] = {{"mono", 1, 1}, {"mono-stereo", 1, 2}, {"stereo", 2, 2}};
  LilvNode* audio = lilv_new_uri(w.world, LV2_CORE__AudioPort);
  LilvNode* input = lilv_new_uri(w.world, LV2_CORE__InputPort);
  LilvNode* control = lilv_new_uri(w.world, LV2_CORE__ControlPort);
  LilvNode* toggled = lilv_new_uri(w.world, LV2_CORE__toggled);
  LilvNode* enabled = lilv_new_uri(w.world, LV2_CORE__enabled);
  LilvNode* optional = lilv_new_uri(w.world, LV2_CORE__connectionOptional);
  LilvNode* freewheeling = lilv_new_uri(w.world, LV2_CORE__freeWheeling);
  LilvNode* license = lilv_new_uri(w.world, "http://usefulinc.com/ns/doap#license");
  LilvNode* minor_version = lilv_new_uri(w.world, LV2_CORE__minorVersion);
  LilvNode* micro_version = lilv_new_uri(w.world, LV2_CORE__microVersion);
  for (row const& r : rows) {
    SCOPED_TRACE(r.suffix);
    LilvPlugin const* p = w.plugin(r.suffix);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(lilv_plugin_verify(p));
    // Audio, 366 parameters, enabled, two meters, latency, the optional control and notify atom ports, and the
    // optional freewheel port.
    uint32_t const ports = lilv_plugin_get_num_ports(p);
    EXPECT_EQ(ports, r.audio_in + r.audio_out + 366 + 1 + 2 + 1 + 1 + 1 + 1);
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(p, audio, input, nullptr), r.audio_in);
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(p, control, input, nullptr), 368u);
    EXPECT_TRUE(lilv_plugin_has_latency(p));
    LilvPort const* offline = lilv_plugin_get_port_by_designation(p, input, freewheeling);
    ASSERT_NE(offline, nullptr);
    EXPECT_TRUE(lilv_port_has_property(p, offline, optional));
    EXPECT_TRUE(lilv_port_has_property(p, offline, toggled));
    LilvPort const* toggle = w.port(p, "ir1_toggle");
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(lilv_port_has_property(p, toggle, toggled));
    EXPECT_NE(lilv_plugin_get_port_by_designation(p, input, enabled), nullptr);
    LilvPort const* atom = w.port(p, "control");
    ASSERT_NE(atom, nullptr);
    EXPECT_TRUE(lilv_port_has_property(p, atom, optional));
    // A licence, and a released version: even numbers, minor 0 being an experimental plug-in's.
    LilvNodes* licence = lilv_plugin_get_value(p, license);
    EXPECT_EQ(lilv_nodes_size(licence), 1u);
    lilv_nodes_free(licence);
    LilvNodes* minor = lilv_plugin_get_value(p, minor_version);
    LilvNodes* micro = lilv_plugin_get_value(p, micro_version);
    ASSERT_EQ(lilv_nodes_size(minor), 1u);
    ASSERT_EQ(lilv_nodes_size(micro), 1u);
    int const minor_number = lilv_node_as_int(lilv_nodes_get_first(minor));
    EXPECT_TRUE(minor_number > 0 && minor_number % 2 == 0) << minor_number;
    EXPECT_EQ(lilv_node_as_int(lilv_nodes_get_first(micro)) % 2, 0);
    lilv_nodes_free(minor);
    lilv_nodes_free(micro);
  }
  for (LilvNode* n :
       {audio, input, control, toggled, enabled, optional, freewheeling, license, minor_version, micro_version})
    lilv_node_free(n);
}

// The bundle's .ttl files with the vocabularies they use (the LV2 specifications and the schemas they build
// on), through the validator: no errors.
TEST(Lv2Bundle, ValidatesAgainstTheLv2Schemas) {
  std::string command = "sord_validate";
  for (auto const& bundle : std::filesystem::directory_iterator(HALVANE_LV2_SPEC_DIR)) {
    std::ifstream manifest(bundle.path() / "manifest.ttl");
    std::string const text((std::istreambuf_iterator<char>(manifest)), std::istreambuf_iterator<char>());
    if (text.find("lv2:Plugin") != std::string::npos) continue;  // a plug-in's bundle, not a vocabulary
    for (auto const& file : std::filesystem::directory_iterator(bundle.path()))
      if (file.path().extension() == ".ttl") command += " '" + file.path().string() + "'";
  }
  int files = 0;
  for (auto const& file : std::filesystem::directory_iterator(HALVANE_BUILD_DIR "/halvane.lv2"))
    if (file.path().extension() == ".ttl") command += " '" + file.path().string() + "'", ++files;
  ASSERT_EQ(files, 4);
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string report;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) report.append(buffer, n);
  int const status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 127) << "sord_validate is missing (package sordi)";
  EXPECT_EQ(WEXITSTATUS(status), 0) << report.substr(0, 20000);
  EXPECT_NE(report.find("Found 0 errors"), std::string::npos) << report.substr(0, 20000);
}

// A control port's scale points, as (value, label) in order of value.
std::vector<std::pair<float, std::string>> scale_points_of(LilvPlugin const* p, LilvPort const* port) {
  std::vector<std::pair<float, std::string>> list;
  LilvScalePoints* found = lilv_port_get_scale_points(p, port);
  if (!found) return list;  // none at all
  LILV_FOREACH(scale_points, i, found) {
    LilvScalePoint const* point = lilv_scale_points_get(found, i);
    list.emplace_back(lilv_node_as_float(lilv_scale_point_get_value(point)),
                      lilv_node_as_string(lilv_scale_point_get_label(point)));
  }
  lilv_scale_points_free(found);
  std::sort(list.begin(), list.end());
  return list;
}

// The program selector as a host's menu shows it: one scale point per program, in the middle of its step,
// labelled by the program's number (and name, where a new instance's program has one); the selector starts on
// the first program's point, so that the menu shows it before anything is chosen.
TEST(Lv2Bundle, ProgramSelectorOffersEveryProgramByName) {
  lilv_world_holder w;
  LilvPlugin const* p = w.plugin("stereo");
  ASSERT_NE(p, nullptr);
  LilvPort const* selector = w.port(p, "automated_prog_num_sel");
  ASSERT_NE(selector, nullptr);
  std::vector<std::pair<float, std::string>> const menu = scale_points_of(p, selector);
  ASSERT_EQ(menu.size(), 48u);
  for (int k = 0; k < 48; ++k) {
    EXPECT_EQ(menu[k].second, std::to_string(k + 1));
    EXPECT_NEAR(menu[k].first, (k + 0.5) / 48.0, 1e-7);
  }
  LilvNode* def = nullptr;
  lilv_port_get_range(p, selector, &def, nullptr, nullptr);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(lilv_node_as_float(def), menu[0].first);
  lilv_node_free(def);
}

// A parameter whose values are a few named choices is offered as a list of them, named as the editor's menu
// names them: a host can choose every value it has (Sim-TS Clear too) and no value between two of them; a switch
// of two values alone is on/off. The topologies and Sim-TS modes listed are the ones the engine plays.
TEST(Lv2Bundle, NamedChoicesAreOfferedAsLists) {
  lilv_world_holder w;
  LilvPlugin const* p = w.plugin("stereo");
  ASSERT_NE(p, nullptr);
  LilvNode* toggled = lilv_new_uri(w.world, LV2_CORE__toggled);
  LilvNode* enumeration = lilv_new_uri(w.world, LV2_CORE__enumeration);
  using points = std::vector<std::pair<float, std::string>>;
  points const topologies = {
      {0.0f, "Parallel Stereo"}, {1.0f / 3.0f, "True Stereo"}, {2.0f / 3.0f, "Mono - Stereo"}, {1.0f, "Tressel IR"}};
  points const sim_ts = {{0.0f, "Sim-TS Off"}, {0.5f, "Sim-TS Clear"}, {1.0f, "Sim-TS Dense"}};
  struct row {
    char const* symbol;
    points choices;
  } const rows[] = {
      {"ir1_topology", topologies},
      {"ir2_topology", topologies},
      {"ir1_sts_toggle", sim_ts},
      {"ir2_sts_toggle", sim_ts},
      {"master_ir1_ir2_mix_law", {{0.0f, "Raised Centre"}, {1.0f, "Flat Balance"}}},
      {"flt1_mode", {{0.0f, "Peak"}, {0.5f, "L. Cut"}, {1.0f, "L. Shelf"}}},
      {"ir2_flt5_mode", {{0.0f, "Peak"}, {0.5f, "H. Cut"}, {1.0f, "H. Shelf"}}},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.symbol);
    LilvPort const* port = w.port(p, r.symbol);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(scale_points_of(p, port), r.choices);
    EXPECT_TRUE(lilv_port_has_property(p, port, enumeration));
    EXPECT_FALSE(lilv_port_has_property(p, port, toggled));
    LilvNode* def = nullptr;
    lilv_port_get_range(p, port, &def, nullptr, nullptr);
    ASSERT_NE(def, nullptr);
    float const start = lilv_node_as_float(def);
    lilv_node_free(def);
    EXPECT_TRUE(std::any_of(r.choices.begin(), r.choices.end(), [&](auto const& c) { return c.first == start; }))
        << "starts on one of its choices, not " << start;
  }
  for (std::size_t k = 0; k < topologies.size(); ++k)
    EXPECT_EQ(VST_Plugin_Program::get_topology_from_unity(topologies[k].first, false, false), int(k))
        << topologies[k].second;
  for (std::size_t k = 0; k < sim_ts.size(); ++k) {
    VST_Plugin_Program program;
    program.ir1_topology = 0.0f;
    program.ir1_sts_toggle = sim_ts[k].first;
    EXPECT_EQ(decode_slot_layout(program, 1).sts, int(k)) << sim_ts[k].second;
  }
  EXPECT_TRUE(lilv_port_has_property(p, w.port(p, "ir1_toggle"), toggled));
  lilv_node_free(toggled);
  lilv_node_free(enumeration);
}

// Every parameter the engine plays as on or off reaches a host as a switch, never as a slider whose middle values
// the engine and the editor would read apart: a toggle where the engine plays it on above 0, as a host reads a
// toggle; otherwise its two values alone, named as the editor names them (the Tressel head switch plays on at 1
// alone, an EQ band from 0.5, an EQ sweep shape from 0.1). A lock status blends two gains and stays a range.
TEST(Lv2Bundle, SwitchesAreOnOffToAHost) {
  lilv_world_holder w;
  LilvPlugin const* p = w.plugin("stereo");
  ASSERT_NE(p, nullptr);
  LilvNode* toggled = lilv_new_uri(w.world, LV2_CORE__toggled);
  LilvNode* enumeration = lilv_new_uri(w.world, LV2_CORE__enumeration);
  using points = std::vector<std::pair<float, std::string>>;
  enum class offered { toggle, two_values, range };
  struct row {
    char const* symbol;
    offered as;
    points values;
  } const rows[] = {
      {"ir1_reverse", offered::toggle, {}},
      {"ir2_reverse", offered::toggle, {}},
      {"ir1_normalise", offered::toggle, {}},
      {"master_stereo_mono", offered::toggle, {}},
      {"ir1_stereo_mono", offered::toggle, {}},
      {"ir1_cross_channel", offered::toggle, {}},
      {"ir2_delay_l_tempo_lock", offered::toggle, {}},
      {"pitch_mod_ir2_section1_toggle", offered::toggle, {}},
      {"ir1_stacked_head_permit_mod", offered::two_values, {{0.0f, "Early Tressel Off"}, {1.0f, "Early Tressel On"}}},
      {"ir2_stacked_head_permit_mod", offered::two_values, {{0.0f, "Early Tressel Off"}, {1.0f, "Early Tressel On"}}},
      {"ir1_flt1_freq_mod_shape", offered::two_values, {{0.0f, "Off"}, {1.0f, "On"}}},
      {"flt1_toggle", offered::two_values, {{0.0f, "Off"}, {1.0f, "On"}}},
      {"ir1_toggle", offered::toggle, {}},
      {"master_gain_lock_status", offered::range, {}},
      {"master_mix_lock_status", offered::range, {}},
  };
  auto offered_as = [&](LilvPort const* port) {
    if (lilv_port_has_property(p, port, toggled)) return offered::toggle;
    return lilv_port_has_property(p, port, enumeration) ? offered::two_values : offered::range;
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.symbol);
    LilvPort const* port = w.port(p, r.symbol);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(offered_as(port), r.as);
    EXPECT_EQ(scale_points_of(p, port), r.values);
  }
  // And none left out: each is a toggle, or its two values 0 and 1 alone.
  for (parameter_row const& row : parameter_table) {
    switch_group const* s = row.position >= 0 ? find_switch(row.index) : nullptr;
    if (!s) continue;
    SCOPED_TRACE(row.id);
    LilvPort const* port = w.port(p, row.id);
    ASSERT_NE(port, nullptr);
    points const values = scale_points_of(p, port);
    if (offered_as(port) == offered::toggle) {
      EXPECT_TRUE(values.empty());
    } else {
      EXPECT_EQ(offered_as(port), offered::two_values);
      ASSERT_EQ(values.size(), 2u);
      EXPECT_EQ(values[0].first, 0.0f);
      EXPECT_EQ(values[1].first, 1.0f);
    }
  }
  lilv_node_free(toggled);
  lilv_node_free(enumeration);
}

// The chunk a host saves as the plug-in's state, and the current program's index in it (program 0's word 742,
// after the 56-byte chunk header).
struct saved_chunk {
  LV2_URID key = 0;
  std::vector<unsigned char> bytes;
  static LV2_State_Status store(LV2_State_Handle self, uint32_t key, void const* value, std::size_t size, uint32_t,
                                uint32_t) {
    auto* s = static_cast<saved_chunk*>(self);
    auto const* b = static_cast<unsigned char const*>(value);
    if (key == s->key) s->bytes.assign(b, b + size);
    return LV2_STATE_SUCCESS;
  }
  int32_t program_index() const {
    int32_t index = -1;
    if (bytes.size() >= 56 + 2972) std::memcpy(&index, &bytes[56 + 4 * 742], 4);
    return index;
  }
};

// Every value of the selector's range selects a program, through the port as a host automates it: the bottom
// value the first program, the top value the last.
TEST(Lv2Bundle, EveryProgramSelectorValueSelectsAProgram) {
  temp_folder dir;
  testing_support::scoped_environment env;
  env.set("HALVANE_PREFERENCES_DIR", dir.path() + "/preferences");
  env.set("HALVANE_LIBRARY_DIR", dir.path() + "/library");
  lilv_world_holder w;
  LilvPlugin const* p = w.plugin("mono");
  ASSERT_NE(p, nullptr);
  urid_map m;
  LV2_Feature const* features[] = {&m.feature, nullptr};
  LilvInstance* instance = lilv_plugin_instantiate(p, 48000.0, features);
  ASSERT_NE(instance, nullptr);
  uint32_t const ports = lilv_plugin_get_num_ports(p);
  std::vector<float> values(ports), mins(ports), maxs(ports);
  lilv_plugin_get_port_ranges_float(p, mins.data(), maxs.data(), values.data());
  for (float& v : values) v = std::isnan(v) ? 0.0f : v;
  std::vector<float> audio(2 * 64, 0.0f);
  for (uint32_t i = 0; i < ports; ++i) lilv_instance_connect_port(instance, i, &values[i]);
  lilv_instance_connect_port(instance, lilv_port_get_index(p, w.port(p, "in")), audio.data());
  lilv_instance_connect_port(instance, lilv_port_get_index(p, w.port(p, "out")), audio.data() + 64);
  lilv_instance_connect_port(instance, lilv_port_get_index(p, w.port(p, "control")), nullptr);
  float& selector = values[lilv_port_get_index(p, w.port(p, "automated_prog_num_sel"))];
  auto const* state =
      static_cast<LV2_State_Interface const*>(lilv_instance_get_extension_data(instance, LV2_STATE__interface));
  ASSERT_NE(state, nullptr);
  auto current = [&] {
    saved_chunk chunk;
    chunk.key = m("urn:com.quellwave.halvane:state");
    state->save(lilv_instance_get_handle(instance), &saved_chunk::store, &chunk, LV2_STATE_IS_POD, nullptr);
    return chunk.program_index();
  };
  // The port's value, run as a host runs the plug-in, until the program it selects is current.
  auto select = [&](float value, int32_t program) {
    selector = value;
    return testing_support::wait_until([&] {
      lilv_instance_run(instance, 64);
      return current() == program;
    });
  };
  lilv_instance_activate(instance);
  struct row {
    float value;
    int32_t program;
  } const rows[] = {{0.0f, 0},          {0.0005f, 0},        {0.001f, 0}, {1.0f / 48.0f, 1}, {0.5f, 24},
                    {47.0f / 48.0f, 47}, {0.999999f, 47}, {1.0f, 47}};
  for (row const& r : rows) {
    SCOPED_TRACE(r.value);
    int32_t const away = r.program == 10 ? 20 : 10;
    ASSERT_TRUE(select((away + 0.5f) / 48.0f, away));
    EXPECT_TRUE(select(r.value, r.program)) << "program " << current();
  }
  lilv_instance_deactivate(instance);
  lilv_instance_free(instance);
}

std::vector<float> read_mono(std::string const& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f || info.channels != 1) return {};
  std::vector<float> v(static_cast<std::size_t>(info.frames));
  sf_readf_float(f, v.data(), info.frames);
  sf_close(f);
  return v;
}

void write_mono(std::string const& path, std::vector<float> const& v, int rate) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  sf_writef_float(f, v.data(), static_cast<sf_count_t>(v.size()));
  sf_close(f);
}

// An atom sequence buffer for the control port: empty, or one patch:Set of a file property per path, and a
// patch:Get when asked.
struct control_sequence {
  std::vector<uint64_t> storage = std::vector<uint64_t>(1024);
  LV2_Atom_Sequence* seq() { return reinterpret_cast<LV2_Atom_Sequence*>(storage.data()); }
  void fill(urid_map& m, std::vector<std::pair<std::string, std::string>> const& files, bool get = false) {
    std::vector<std::pair<std::string, std::string>> choices;
    for (auto const& [key, path] : files) choices.emplace_back(std::string(base_uri) + key, path);
    forge_file_choices(storage.data(), storage.size() * 8, m, choices, get);
  }
};

// The render program's output for `in` and `ir` with `settings` as its arguments; empty when it fails.
std::vector<float> render_program_output(std::string const& in, std::string const& ir, std::string const& out,
                                         std::map<std::string, float> const& settings) {
  std::string command = std::string("'") + HALVANE_RENDER_PATH + "' '" + in + "' '" + ir + "' '" + out + "'";
  for (auto const& [id, v] : settings) command += " " + id + "=" + std::to_string(v);
  if (std::system((command + " > /dev/null").c_str()) != 0) return {};
  return read_mono(out);
}

// `x` followed by silence through a new instance of the mono plug-in, as a host runs it, with `settings` on its
// ports and `ir` as the file of both slots: at least `frames` of output, aligned by the latency it reports.
// Empty when the bundle, the instance or the latency is missing.
std::vector<float> bundle_output(std::vector<float> const& x, std::string const& ir, int rate,
                                 std::map<std::string, float> const& settings, std::size_t frames) {
  lilv_world_holder w;
  LilvPlugin const* p = w.plugin("mono");
  if (!p) return {};
  urid_map m;
  LV2_Feature const* features[] = {&m.feature, nullptr};
  uint32_t const ports = lilv_plugin_get_num_ports(p);
  std::vector<float> values(ports, 0.0f), mins(ports), maxs(ports), defaults(ports);
  lilv_plugin_get_port_ranges_float(p, mins.data(), maxs.data(), defaults.data());
  auto index = [&](char const* symbol) {
    LilvPort const* port = w.port(p, symbol);
    return port ? lilv_port_get_index(p, port) : UINT32_MAX;
  };
  constexpr uint32_t block = 256;
  std::vector<float> in_block(block), out_block(block);
  control_sequence files, empty;
  files.fill(m, {{"ir1_file_a", ir}, {"ir2_file_a", ir}});
  empty.fill(m, {});

  LilvInstance* instance = lilv_plugin_instantiate(p, rate, features);
  if (!instance) return {};
  for (uint32_t i = 0; i < ports; ++i) values[i] = std::isnan(defaults[i]) ? 0.0f : defaults[i];
  for (auto const& [id, v] : settings) values[index(id.c_str())] = v;
  for (uint32_t i = 0; i < ports; ++i) lilv_instance_connect_port(instance, i, &values[i]);
  lilv_instance_connect_port(instance, index("in"), in_block.data());
  lilv_instance_connect_port(instance, index("out"), out_block.data());
  lilv_instance_connect_port(instance, index("control"), files.seq());
  // The file choice arrives in a run; the next activation waits until the plug-in has taken it in.
  lilv_instance_activate(instance);
  lilv_instance_run(instance, 0);
  lilv_instance_connect_port(instance, index("control"), empty.seq());
  lilv_instance_deactivate(instance);
  lilv_instance_activate(instance);
  std::vector<float> got;
  int latency = -1;
  for (std::size_t pos = 0; got.size() < frames + 8192; pos += block) {
    for (uint32_t i = 0; i < block; ++i) in_block[i] = pos + i < x.size() ? x[pos + i] : 0.0f;
    lilv_instance_run(instance, block);
    latency = static_cast<int>(values[index("latency")]);
    got.insert(got.end(), out_block.begin(), out_block.end());
  }
  lilv_instance_deactivate(instance);
  lilv_instance_free(instance);
  if (latency < 0) return {};
  return std::vector<float>(got.begin() + latency, got.end());
}

// The largest difference of `got` from `want` over `want`, relative to want's peak.
double worst_error(std::vector<float> const& got, std::vector<float> const& want) {
  double peak = 0, worst = 0;
  for (float v : want) peak = std::max(peak, double(std::fabs(v)));
  for (std::size_t i = 0; i < want.size(); ++i) worst = std::max(worst, double(std::fabs(got[i] - want[i])));
  return worst / peak;
}

// The same settings through the bundle (as a host) and through the render program: the same reverb. The two
// instances draw their convolvers' stagger apart (only the render fixes it), so samples agree to rounding.
TEST(Lv2Bundle, RendersWhatTheRenderProgramRenders) {
  temp_folder dir;
  testing_support::scoped_environment env;
  env.set("HALVANE_PREFERENCES_DIR", dir.path() + "/preferences");
  constexpr int rate = 44100;
  auto const x = testing_support::noise(6000, 21);
  auto const h = testing_support::noise(3000, 22);
  std::string const in = dir.path() + "/in.wav", ir = dir.path() + "/ir.wav", out = dir.path() + "/out.wav";
  write_mono(in, x, rate);
  write_mono(ir, h, rate);
  std::map<std::string, float> const settings = {
      {"master_mix", 1.0f}, {"ir1_normalise", 0.0f}, {"ir1_gain", 0.560206f}, {"ir1_toggle", 1.0f}, {"ir2_toggle", 0.0f}};
  std::vector<float> const want = render_program_output(in, ir, out, settings);
  ASSERT_GT(want.size(), x.size());
  std::vector<float> const got = bundle_output(x, ir, rate, settings, want.size());
  ASSERT_GE(got.size(), want.size());
  EXPECT_LT(worst_error(got, want), 1e-4);
}

// `x` played through the bundle with the impulse `ir` in a child process of its own, whose peak memory is its own:
// what it played, read back from "<ir>.wav", and whether it ended well.
struct played_alone {
  bool ended = false;
  long peak_kb = 0;
  std::vector<float> y;
};
played_alone play_alone(std::vector<float> const& x, std::string const& ir,
                        std::map<std::string, float> const& settings) {
  played_alone r;
  std::string const out = ir + ".wav";
  pid_t const child = fork();
  if (child < 0) return r;
  if (child == 0) {
    std::vector<float> const y = bundle_output(x, ir, 48000, settings, x.size());
    if (y.empty()) _exit(1);
    write_mono(out, y, 48000);
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return r;
  r.ended = true;
  r.peak_kb = usage.ru_maxrss;
  r.y = read_mono(out);
  return r;
}

// An impulse costs a host what its file holds, not what its header claims: a 0.5 s FLAC at 8 kHz whose header claims
// 10,000,000 frames (under the length limit) plays through the bundle what the same audio with its true header
// plays, in at most twice the memory plus 64 MiB (sized by the header, the two slots' caches and their rebuilds'
// working copies would take over 4 GB). Each runs in a child process of its own, whose peak memory is its own.
TEST(Lv2Bundle, AnImpulseCostsWhatItHoldsNotWhatItsHeaderClaims) {
  temp_folder dir;
  testing_support::scoped_environment env;
  env.set("HALVANE_PREFERENCES_DIR", dir.path() + "/preferences");
  env.set("HALVANE_LIBRARY_DIR", dir.path() + "/library");
  auto const x = testing_support::noise(24000, 41);
  std::vector<std::vector<float>> const h = {testing_support::noise(4000, 42), testing_support::noise(4000, 43)};
  std::string const whole = dir.path() + "/true.flac", claiming = dir.path() + "/claiming.flac";
  for (std::string const& ir : {whole, claiming})
    testing_support::write_sound_file(ir, h, 8000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  testing_support::claim_flac_frames(claiming, 10000000);
  std::map<std::string, float> const settings = {{"master_mix", 1.0f}, {"ir1_toggle", 1.0f}, {"ir2_toggle", 0.0f}};
  long peak_kb[2] = {};
  std::vector<float> played[2];
  for (int k = 0; k < 2; ++k) {
    played_alone const r = play_alone(x, k == 0 ? whole : claiming, settings);
    ASSERT_TRUE(r.ended) << (k == 0 ? whole : claiming);
    peak_kb[k] = r.peak_kb;
    played[k] = r.y;
  }
  EXPECT_LE(peak_kb[1], 2 * peak_kb[0] + 64 * 1024) << peak_kb[0] << " kB with the true header, " << peak_kb[1]
                                                    << " kB with the claiming one";
  ASSERT_GE(played[0].size(), x.size());
  ASSERT_EQ(played[1].size(), played[0].size());
  EXPECT_LT(worst_error(played[1], played[0]), 1e-4) << "the same audio plays alike";
}

// A stacked set costs a host what its blocks hold, not the lengths its header gives (either set below held 1.1 GB
// and more for the session): its 2,048-byte header alone, no blocks and a tail length of 2^20, plays silence in at
// most 64 MiB more than a 0.5 s WAV impulse takes; one 4,096-frame head block under a tail length of 2^20 that no
// block has plays what the same block under its true tail length plays, in at most 64 MiB more. Each runs in a child
// process of its own, whose peak memory is its own.
TEST(Lv2Bundle, AStackedSetCostsWhatItsBlocksHold) {
  temp_folder dir;
  testing_support::scoped_environment env;
  env.set("HALVANE_PREFERENCES_DIR", dir.path() + "/preferences");
  env.set("HALVANE_LIBRARY_DIR", dir.path() + "/library");
  auto p = [&](std::string const& name) { return dir.path() + "/" + name; };
  auto const x = testing_support::noise(24000, 51);
  write_mono(p("half.wav"), testing_support::noise(24000, 52), 48000);
  tir_testing::write_sets_claiming_lengths(dir.path(), testing_support::noise(4096, 53));
  std::map<std::string, float> const settings = {{"master_mix", 1.0f}, {"ir1_toggle", 1.0f}, {"ir2_toggle", 0.0f}};
  using played = played_alone;
  auto play = [&](std::string const& ir) {
    played const r = play_alone(x, ir, settings);
    EXPECT_TRUE(r.ended) << ir;
    return r;
  };
  played const wav = play(p("half.wav")), bare = play(p("bare.tir"));
  EXPECT_LE(bare.peak_kb, wav.peak_kb + 64 * 1024) << bare.peak_kb << " kB for the bare header, " << wav.peak_kb
                                                   << " kB for the WAV";
  ASSERT_GE(bare.y.size(), x.size());
  float loudest = 0.0f;
  for (float v : bare.y) loudest = std::max(loudest, std::fabs(v));
  EXPECT_EQ(loudest, 0.0f) << "silence plays in its place";
  played const truthful = play(p("true.tir")), claiming = play(p("claiming.tir"));
  EXPECT_LE(claiming.peak_kb, truthful.peak_kb + 64 * 1024) << claiming.peak_kb << " kB claiming 2^20, "
                                                            << truthful.peak_kb << " kB true";
  ASSERT_GE(truthful.y.size(), x.size());
  ASSERT_GE(claiming.y.size(), x.size());
  EXPECT_GT(worst_error(truthful.y, x), 0.5) << "the set plays, not the dry input";
  EXPECT_LT(worst_error(std::vector<float>(claiming.y.begin(), claiming.y.begin() + std::ptrdiff_t(x.size())),
                        std::vector<float>(truthful.y.begin(), truthful.y.begin() + std::ptrdiff_t(x.size()))),
            1e-4)
      << "the same block plays alike";
}

// Writes `text` to the kernel file at `path`; false when it is refused.
bool write_kernel_file(char const* path, std::string const& text) {
  int const fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool const ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
  close(fd);
  return ok;
}

// For this (child) process only: a 64 KiB file system at `folder`, filled to its last block. It takes a mount
// namespace of the process's own, in a user namespace of its own too where the user may not make one alone;
// "" when done, else why not.
std::string full_file_system_at(std::string const& folder) {
  uid_t const uid = geteuid();
  gid_t const gid = getegid();
  if (unshare(CLONE_NEWNS) != 0) {
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
      return std::string("no mount namespace may be made here: ") + std::strerror(errno);
    if (!write_kernel_file("/proc/self/setgroups", "deny") ||
        !write_kernel_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write_kernel_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return "the user namespace's ids cannot be mapped";
  }
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("the mounts cannot be made private: ") + std::strerror(errno);
  std::filesystem::create_directories(folder);
  if (mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
    return std::string("no tmpfs may be mounted here: ") + std::strerror(errno);
  int const fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  std::vector<char> const bytes(4096, 'x');
  while (fd >= 0 && write(fd, bytes.data(), bytes.size()) > 0) {
  }
  int const error = errno;
  if (fd >= 0) close(fd);
  return error == ENOSPC ? "" : std::string("the file system could not be filled: ") + std::strerror(error);
}

// A new user's first start with the preferences folder on a full disk: the shipped defaults cannot be installed,
// which is said once, and the plug-in plays the reverb on them all the same; the next start, with room again,
// installs them. Run in a child process, which alone sees the full file system; its messages go to a file.
TEST(Lv2Bundle, FirstStartOnAFullDiskPlaysTheReverb) {
  temp_folder dir;
  testing_support::scoped_environment env;
  std::string const preferences = dir.path() + "/preferences";
  env.set("HALVANE_PREFERENCES_DIR", preferences);
  env.set("HALVANE_LIBRARY_DIR", dir.path() + "/library");
  constexpr int rate = 44100;
  auto const x = testing_support::noise(6000, 31);
  auto const h = testing_support::noise(3000, 32);
  std::string const in = dir.path() + "/in.wav", ir = dir.path() + "/ir.wav", out = dir.path() + "/out.wav";
  write_mono(in, x, rate);
  write_mono(ir, h, rate);
  std::map<std::string, float> const settings = {{"master_mix", 1.0f}, {"ir1_normalise", 0.0f},
                                                 {"ir1_toggle", 1.0f}, {"ir2_toggle", 0.0f}};
  std::vector<float> const want = render_program_output(in, ir, out, settings);
  ASSERT_GT(want.size(), x.size());
  ASSERT_GT(worst_error(want, x), 0.5) << "the reverb is not the dry input";

  std::string const settings_file = preferences + "/Quellwave/Halvane/Halvane.xml";
  std::string const said = dir.path() + "/said.txt", played = dir.path() + "/played.wav",
                    why_not = dir.path() + "/skipped.txt", after_first = dir.path() + "/after-first.xml",
                    after_second = dir.path() + "/after-second.xml";
  pid_t const child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (std::string const why = full_file_system_at(preferences); !why.empty()) {
      std::ofstream(why_not) << why;
      _exit(3);
    }
    int const messages = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (messages < 0 || dup2(messages, STDERR_FILENO) < 0) _exit(1);
    std::error_code ignored;
    write_mono(played, bundle_output(x, ir, rate, settings, want.size()), rate);
    std::filesystem::copy_file(settings_file, after_first, ignored);
    std::filesystem::remove(preferences + "/filler");
    bundle_output(x, ir, rate, settings, 0);
    std::filesystem::copy_file(settings_file, after_second, ignored);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == 3) {
    std::ifstream reason(why_not);
    GTEST_SKIP() << std::string((std::istreambuf_iterator<char>(reason)), std::istreambuf_iterator<char>());
  }
  ASSERT_EQ(WEXITSTATUS(status), 0);

  std::ifstream said_file(said);
  std::string const messages((std::istreambuf_iterator<char>(said_file)), std::istreambuf_iterator<char>());
  std::string const not_installed = "The default preferences could not be installed (" +
                                    std::string(std::strerror(ENOSPC)) + "):\n" + settings_file;
  std::size_t const first = messages.find(not_installed);
  EXPECT_NE(first, std::string::npos) << messages.substr(0, 4000);
  EXPECT_EQ(messages.find(not_installed, first + 1), std::string::npos) << "said once";
  std::size_t const locked = messages.find("Preferences file error");
  EXPECT_EQ(locked, std::string::npos) << messages.substr(locked, 300);

  std::vector<float> const got = read_mono(played);
  ASSERT_GE(got.size(), want.size());
  EXPECT_LT(worst_error(got, want), 1e-4) << "the reverb, not the dry input";

  EXPECT_FALSE(std::filesystem::exists(after_first)) << "nothing was installed on the full disk";
  std::ifstream shipped(HALVANE_BUILD_DIR "/halvane.lv2/Contents/Resources/Halvane.xml"), second(after_second);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(second)), std::istreambuf_iterator<char>()),
            std::string((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>()))
      << "the next start installs the defaults";
}

// Settings and a library folder of a user's own, both empty at first.
struct new_user {
  temp_folder dir;
  testing_support::scoped_environment env;
  new_user() {
    env.set("HALVANE_PREFERENCES_DIR", dir.path() + "/preferences");
    env.set("HALVANE_LIBRARY_DIR", dir.path() + "/library");
  }
  // Stores one of the user's settings (over the bundle's shipped defaults) as the settings page does.
  bool set(char const* name, int value) {
    env.set("HALVANE_BUNDLE_DIR", HALVANE_BUILD_DIR "/halvane.lv2");
    CheckPrefs();
    return set_data_in_registry_int(name, value);
  }
};

// A plug-in loaded from the bundle with every port connected, run block by block as a host runs it.
struct bundle_instance {
  static constexpr uint32_t block = 256;
  lilv_world_holder const& w;
  LilvPlugin const* p;
  urid_map m;
  LilvInstance* instance = nullptr;
  std::vector<float> values;
  std::vector<std::vector<float>> in, out;
  control_sequence control;
  std::vector<uint64_t> notify = std::vector<uint64_t>(1024);

  // `frames`: the audio buffers' length, the largest block run() can run.
  bundle_instance(lilv_world_holder const& world, char const* suffix, double rate = 48000.0, uint32_t frames = block)
      : w(world), p(world.plugin(suffix)) {
    if (!p) return;
    LV2_Feature const* features[] = {&m.feature, nullptr};
    instance = lilv_plugin_instantiate(p, rate, features);
    if (!instance) return;
    uint32_t const ports = lilv_plugin_get_num_ports(p);
    values.assign(ports, 0.0f);
    std::vector<float> mins(ports), maxs(ports);
    lilv_plugin_get_port_ranges_float(p, mins.data(), maxs.data(), values.data());
    for (uint32_t i = 0; i < ports; ++i) {
      if (std::isnan(values[i])) values[i] = 0.0f;
      lilv_instance_connect_port(instance, i, &values[i]);
    }
    for (char const* const* names : {audio_in_names, audio_out_names}) {
      auto& buffers = names == audio_in_names ? in : out;
      for (int c = 0; c < 3; ++c)
        if (LilvPort const* port = w.port(p, names[c])) {
          buffers.emplace_back(frames, 0.0f);
          lilv_instance_connect_port(instance, lilv_port_get_index(p, port), buffers.back().data());
        }
    }
    control.fill(m, {});
    lilv_instance_connect_port(instance, index("control"), control.seq());
    lilv_instance_connect_port(instance, index("notify"), notify.data());
    lilv_instance_activate(instance);
  }
  ~bundle_instance() {
    if (!instance) return;
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
  }
  uint32_t index(char const* symbol) const { return lilv_port_get_index(p, w.port(p, symbol)); }
  float& port(char const* symbol) { return values[index(symbol)]; }
  // One block of `frames` (at most the buffers' length); the notify port's messages come back as (property URI,
  // path).
  std::vector<std::pair<std::string, std::string>> run(uint32_t frames = block) {
    auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(notify.data());
    seq->atom.type = 0;
    seq->atom.size = uint32_t(notify.size() * 8 - sizeof(LV2_Atom));
    lilv_instance_run(instance, frames);
    control.fill(m, {});
    return file_reports(seq, m);
  }

  static constexpr char const* audio_in_names[3] = {"in", "in_l", "in_r"};
  static constexpr char const* audio_out_names[3] = {"out", "out_l", "out_r"};
};

// Bypass through the host's "enabled" port, on and off while a sine plays: no step above the signal's own at
// either switch, and while bypassed each output is its input delayed by the latency the plug-in reports.
TEST(Lv2Bundle, BypassIsClickFreeAndKeepsTheLatency) {
  new_user user;
  // A smooth room: a decaying low tone.
  std::string const ir = user.dir.path() + "/ir.wav";
  std::vector<float> h(12000);
  for (std::size_t n = 0; n < h.size(); ++n)
    h[n] = float(0.05 * std::exp(-double(n) / 3000.0) * std::sin(0.02 * double(n)));
  write_mono(ir, h, 48000);
  lilv_world_holder w;
  for (char const* suffix : {"mono", "mono-stereo", "stereo"}) {
    SCOPED_TRACE(suffix);
    bundle_instance b(w, suffix);
    ASSERT_NE(b.instance, nullptr);
    b.port("master_mix") = 0.5f;
    b.control.fill(b.m, {{"ir1_file_a", ir}});
    lilv_instance_run(b.instance, 0);
    lilv_instance_deactivate(b.instance);
    lilv_instance_activate(b.instance);  // waits until the file is taken in
    constexpr int off_at = 40, on_at = 120, blocks = 200;
    std::vector<std::vector<float>> x(b.in.size()), y(b.out.size());
    for (int k = 0; k < blocks; ++k) {
      if (k == off_at || k == on_at) b.port("enabled") = k == off_at ? 0.0f : 1.0f;
      for (std::size_t c = 0; c < b.in.size(); ++c)
        for (uint32_t i = 0; i < b.block; ++i) {
          double const t = double(k * b.block + i) / 48000.0;
          b.in[c][i] = float(0.5 * std::sin(2.0 * M_PI * (c ? 330.0 : 440.0) * t));
          x[c].push_back(b.in[c][i]);
        }
      b.run();
      for (std::size_t c = 0; c < b.out.size(); ++c) y[c].insert(y[c].end(), b.out[c].begin(), b.out[c].end());
    }
    int const latency = int(b.port("latency"));
    ASSERT_GT(latency, 0);

    std::size_t const off = off_at * b.block, on = on_at * b.block, ramp = 2 * b.block;
    for (std::size_t c = 0; c < y.size(); ++c) {
      std::vector<float> const& input = x[std::min(c, x.size() - 1)];
      for (std::size_t n = off + ramp; n < on; ++n)
        ASSERT_EQ(y[c][n], input[n - std::size_t(latency)]) << "channel " << c << ", sample " << n;
      auto largest_step = [&](std::size_t from, std::size_t to) {
        float step = 0.0f;
        for (std::size_t n = from; n < to; ++n) step = std::max(step, std::fabs(y[c][n] - y[c][n - 1]));
        return step;
      };
      float const own = std::max(largest_step(off - 10 * b.block, off), largest_step(off + ramp, on));
      EXPECT_LE(largest_step(off, off + ramp), 1.1f * own) << "switched off, channel " << c;
      EXPECT_LE(largest_step(on, on + ramp), 1.1f * own) << "switched on, channel " << c;
    }
  }
}

// One full-scale sample through the dry line (`master_mix` 0) comes out at the latency the plug-in reports, with
// the host's bypass off and on, in blocks of any size: in host frames, so twice the setting in half-rate mode
// ("SRNorm" 2, which halves the processing rate from 88 kHz up), the setting below that rate and without half
// rate, none at zero latency. At half rate the plug-in holds the sample for a second frame; in zero-latency mode
// its half-rate filters spread it from the latency on, their largest product a frame later.
TEST(Lv2Bundle, DryImpulseComesOutAtTheReportedLatency) {
  struct row {
    int rate, sr_norm, setting;
    int latency;  // host frames
    int largest;  // host frame of the largest output sample
  } const rows[] = {
      {48000, 2, 1024, 1024, 1024}, {64000, 2, 1024, 1024, 1024},  {87999, 2, 1024, 1024, 1024},
      {88000, 2, 1024, 2048, 2048}, {96000, 2, 1024, 2048, 2048},  {192000, 2, 1024, 2048, 2048},
      {192000, 2, 256, 512, 512},   {96000, 0, 1024, 1024, 1024}, {48000, 0, 0, 0, 0},
      {96000, 2, 0, 0, 1},          {192000, 2, 0, 0, 1},
  };
  lilv_world_holder w;
  for (row const& r : rows) {
    new_user user;
    ASSERT_TRUE(user.set("Latency", r.setting) && user.set("SRNorm", r.sr_norm));
    for (float const enabled : {1.0f, 0.0f}) {
      // The pairs of half-rate mode meet odd blocks.
      bool const half_rate = r.sr_norm == 2 && r.rate >= 88000;
      for (uint32_t const frames : half_rate ? std::vector<uint32_t>{256, 511, 1} : std::vector<uint32_t>{256}) {
        SCOPED_TRACE(std::to_string(r.rate) + " Hz, SRNorm " + std::to_string(r.sr_norm) + ", Latency " +
                     std::to_string(r.setting) + (enabled > 0.0f ? "" : ", bypassed") + ", blocks of " +
                     std::to_string(frames));
        bundle_instance b(w, "mono", r.rate, frames);
        ASSERT_NE(b.instance, nullptr);
        b.port("master_mix") = 0.0f;
        b.port("enabled") = enabled;
        lilv_instance_deactivate(b.instance);
        lilv_instance_activate(b.instance);  // takes the ports in; the bypass starts where "enabled" stands
        std::vector<float> y;
        while (y.size() < std::size_t(r.latency) + 1024) {
          std::fill(b.in[0].begin(), b.in[0].end(), 0.0f);
          b.in[0][0] = y.empty() ? 1.0f : 0.0f;
          b.run(frames);
          y.insert(y.end(), b.out[0].begin(), b.out[0].end());
        }
        ASSERT_EQ(int(b.port("latency")), r.latency);
        for (std::size_t n = 0; n < std::size_t(r.latency); ++n) ASSERT_EQ(y[n], 0.0f) << "frame " << n;
        EXPECT_NE(y[std::size_t(r.latency)], 0.0f);
        // Bypassed, the output is the input itself, delayed.
        std::size_t const largest = enabled > 0.0f ? std::size_t(r.largest) : std::size_t(r.latency);
        auto const louder = [](float a, float b) { return std::fabs(a) < std::fabs(b); };
        EXPECT_EQ(std::size_t(std::max_element(y.begin(), y.end(), louder) - y.begin()), largest);
        EXPECT_GT(y[largest], 0.5f);
      }
    }
  }
}

// In half-rate mode the host's blocks change nothing: at 96 and 192 kHz, blocks of 1, 3 or 511 frames, or of
// sizes that change from block to block, play what blocks of 512 play, to the rounding that sets two instances
// apart. The input: noise whose channels cancel, during which the host bypasses the plug-in and takes it back and
// deactivates and activates it; then a silence long enough for the plug-in to pass it through, ended by a click
// on the second frame of a pair (which the pairs drop) and one on a first frame.
TEST(Lv2Bundle, HalfRatePlaysAlikeWhateverBlocksTheHostSends) {
  new_user user;
  ASSERT_TRUE(user.set("SRNorm", 2));
  std::string const room = user.dir.path() + "/room.wav";
  std::vector<float> h = testing_support::noise(2000, 21);
  for (std::size_t n = 0; n < h.size(); ++n) h[n] *= 0.3f * std::exp(-float(n) / 400.0f);
  std::vector<float> const noise = testing_support::noise(9600, 22);
  // The host's moves, at frames where a block starts in every run.
  constexpr std::size_t bypassed = 2048, taken_back = 6144, reactivated = 8192;
  std::vector<std::vector<uint32_t>> const splits = {{512}, {1}, {3}, {511}, {1, 3, 511, 2, 7, 1024, 1023, 5, 64}};
  lilv_world_holder w;
  for (int const rate : {96000, 192000}) {
    write_mono(room, h, rate);
    // The silence outlasts what the plug-in counts as sounding (half a second of the room here) and the latency.
    std::size_t const click = noise.size() + std::size_t(rate) * 6 / 10 + 1;
    std::vector<float> x(click + 6000, 0.0f);
    for (std::size_t n = 0; n < noise.size(); ++n) x[n] = 0.5f * noise[n];
    x[click] = x[click + 39] = 1.0f;
    std::vector<float> want;
    for (std::vector<uint32_t> const& split : splits) {
      SCOPED_TRACE(std::to_string(rate) + " Hz, blocks of " + std::to_string(split[0]) +
                   (split.size() > 1 ? " and on" : ""));
      bundle_instance b(w, "stereo", rate, 1024);
      ASSERT_NE(b.instance, nullptr);
      b.port("ir2_toggle") = 0.0f;
      b.port("master_mix") = 0.5f;
      // IR2 as well, in place of the second of silence it holds for the default file, which would sound longer.
      b.control.fill(b.m, {{"ir1_file_a", room}, {"ir2_file_a", room}});
      lilv_instance_run(b.instance, 0);
      lilv_instance_deactivate(b.instance);
      lilv_instance_activate(b.instance);  // waits until the files are taken in
      ASSERT_EQ(int(b.port("latency")), 2048);
      std::vector<float> y;  // interleaved
      for (std::size_t pos = 0, k = 0; pos < x.size(); ++k) {
        if (pos == bypassed || pos == taken_back) b.port("enabled") = pos == bypassed ? 0.0f : 1.0f;
        if (pos == reactivated) {
          lilv_instance_deactivate(b.instance);
          lilv_instance_activate(b.instance);
        }
        std::size_t frames = std::min<std::size_t>(split[k % split.size()], x.size() - pos);
        for (std::size_t at : {bypassed, taken_back, reactivated})
          if (at > pos) frames = std::min(frames, at - pos);
        for (std::size_t i = 0; i < frames; ++i) {
          b.in[0][i] = x[pos + i];
          b.in[1][i] = -x[pos + i];
        }
        b.run(uint32_t(frames));
        for (std::size_t i = 0; i < frames; ++i)
          for (auto const& out : b.out) y.push_back(out[i]);
        pos += frames;
      }
      if (want.empty()) {
        want = y;
        continue;
      }
      float peak = 0.0f;
      for (float v : want) peak = std::max(peak, std::fabs(v));
      ASSERT_GT(peak, 0.1f);
      std::size_t n = 0;
      while (n < y.size() && std::fabs(y[n] - want[n]) <= 1e-5f * peak) ++n;
      if (n < y.size())
        ADD_FAILURE() << y[n] << " in place of " << want[n] << " at frame " << n / 2 << " of channel " << n % 2;
    }
  }
}

// A host rate the engine cannot run at is refused: instantiate gives nothing and says why, with the rate exactly as
// the host gave it (9999.9999999999 Hz is not the 10000 Hz that runs), what is wrong with a rate that is none at
// all, and the rates it runs at. Half-rate mode changes none of that (the engine makes its effects at the host
// rate); at both ends of the range the plug-in loads.
TEST(Lv2Bundle, RatesTheEngineCannotRunAtAreRefused) {
  struct row {
    double rate;
    char const* said;  // null: it loads
  } const rows[] = {
      {8000, "a sample rate of 8000 Hz: it runs"},
      {9999, "a sample rate of 9999 Hz: it runs"},
      {9999.9999999999, "a sample rate of 9999.9999999999 Hz: it runs"},
      {10000, nullptr},
      {192000, nullptr},
      {192000.00000001, "a sample rate of 192000.00000001 Hz: it runs"},
      {200000, "a sample rate of 200000 Hz: it runs"},
      {384000, "a sample rate of 384000 Hz: it runs"},
      {0, "a sample rate of 0 Hz: the host gave no sample rate; it runs"},
      {-48000, "a sample rate of -48000 Hz: a sample rate is above 0 Hz; it runs"},
      {std::nan(""), "a sample rate of NaN: the host gave no number; it runs"},
  };
  lilv_world_holder w;
  LilvPlugin const* p = w.plugin("stereo");
  ASSERT_NE(p, nullptr);
  urid_map m;
  LV2_Feature const* features[] = {&m.feature, nullptr};
  for (int const sr_norm : {0, 2}) {
    new_user user;
    ASSERT_TRUE(user.set("SRNorm", sr_norm));
    for (row const& r : rows) {
      SCOPED_TRACE(std::to_string(r.rate) + " Hz, SRNorm " + std::to_string(sr_norm));
      testing::internal::CaptureStderr();
      LilvInstance* instance = lilv_plugin_instantiate(p, r.rate, features);
      std::string const said = testing::internal::GetCapturedStderr();
      EXPECT_EQ(instance != nullptr, r.said == nullptr) << said;
      if (instance) {
        lilv_instance_free(instance);
        continue;
      }
      EXPECT_NE(said.find(std::string("Halvane cannot run at ") + r.said + " at 10000 Hz to 192000 Hz\n"),
                std::string::npos)
          << said;
    }
  }
}

// The silence bypass waits until the tail has played out. A reversed room ends at its loudest; with the input
// stopped, the output must go on as for an input that never quite stops (1e-12, which is never taken for
// silence) until nothing is left of the tail: through a pre-delay, a chorus that feeds back (also its echoes of a
// click, with silence between them) and the pitch modulation as well, at a small and a large host block. Then
// the bypass takes over: the output is the input.
TEST(Lv2Bundle, SilenceBypassWaitsUntilTheTailHasPlayedOut) {
  new_user user;
  constexpr int rate = 48000;
  // Longer than the second of silence that IR2 holds in place of the default file, which the library lacks; with
  // the latency they fill whole blocks, so the tail's last frames are in the last block that the silence reaches.
  std::string const room = user.dir.path() + "/room.wav", click = user.dir.path() + "/click.wav";
  std::vector<float> h = testing_support::noise(207 * 256, 5);
  for (std::size_t n = 0; n < h.size(); ++n) h[n] *= std::exp(-float(n) / 6000.0f);
  write_mono(room, h, rate);
  std::fill(h.begin() + 64, h.end(), 0.0f);
  write_mono(click, h, rate);
  std::map<std::string, float> const chorus = {{"chorus_master_toggle", 1.0f}, {"chorus_master_feedback", 0.7f},
                                               {"chorus_master_delay_ms", 0.9f}, {"chorus_master_delay_mod_ms", 0.5f}};
  constexpr std::size_t stop = 94 * 256, length = 3 * rate;  // the input stops loud, at a block's end
  struct row {
    char const* name;
    std::string const& ir;
    std::size_t from;  // the input's first sounding frame
    std::map<std::string, float> ports;
  } const rows[] = {
      {"reversed", room, 0, {}},
      {"pre-delayed", room, 0, {{"ir1_pre_delay", 0.4f}}},  // 200 ms
      {"chorus feeding back", room, 0, chorus},
      {"click through a chorus feeding back", click, stop - 64, chorus},
      {"pitch modulation", room, 0,
       {{"pitch_mod_ir1_section1_toggle", 1.0f}, {"pitch_mod_ir1_section2_toggle", 1.0f}}},
  };
  std::vector<float> const x = testing_support::noise(stop, 9);
  lilv_world_holder w;
  for (row const& r : rows) {
    for (uint32_t frames : {256u, 64u}) {
      SCOPED_TRACE(std::string(r.name) + ", blocks of " + std::to_string(frames));
      std::vector<float> played[2];  // interleaved; after zeros, after 1e-12
      for (float const after : {0.0f, 1e-12f}) {
        bundle_instance b(w, "stereo");
        ASSERT_NE(b.instance, nullptr);
        b.port("ir1_reverse") = 1.0f;
        b.port("ir2_toggle") = 0.0f;
        for (auto const& [symbol, value] : r.ports) b.port(symbol.c_str()) = value;
        b.control.fill(b.m, {{"ir1_file_a", r.ir}});
        lilv_instance_run(b.instance, 0);
        lilv_instance_deactivate(b.instance);
        lilv_instance_activate(b.instance);  // waits until the file is taken in
        std::vector<float>& y = played[after != 0.0f];
        for (std::size_t pos = 0; pos < length; pos += frames) {
          for (std::size_t c = 0; c < b.in.size(); ++c)
            for (uint32_t i = 0; i < frames; ++i)
              b.in[c][i] = pos + i >= stop ? after : pos + i >= r.from ? 0.5f * x[pos + i] : 0.0f;
          b.run(frames);
          for (uint32_t i = 0; i < frames; ++i)
            for (auto const& out : b.out) y.push_back(out[i]);
        }
      }
      // The IR's loud end is in the tail (after the default latency).
      std::size_t const end = 2 * (stop + h.size() + 1024);
      float peak = 0.0f, loud = 0.0f;
      for (std::size_t n = 0; n < played[1].size(); ++n) peak = std::max(peak, std::fabs(played[1][n]));
      for (std::size_t n = end - 2 * frames; n < end; ++n) loud = std::max(loud, std::fabs(played[1][n]));
      ASSERT_GT(loud, 0.01f);
      // From `quiet` on, the input passes: silence.
      std::size_t quiet = played[0].size();
      while (quiet > 0 && played[0][quiet - 1] == 0.0f) --quiet;
      EXPECT_LT(quiet, played[0].size() - rate / 5) << "the bypass takes over";
      // The instances' convolvers are staggered apart: before the bypass they agree to their rounding.
      auto agree = [&](std::size_t n) {
        return std::fabs(played[0][n] - played[1][n]) <= (n < quiet ? 1e-4f * peak : 1e-6f);
      };
      std::size_t n = 0;
      while (n < played[0].size() && agree(n)) ++n;
      if (n < played[0].size())
        ADD_FAILURE() << played[0][n] << " in place of " << played[1][n] << " at "
                      << (double(n / 2) - double(stop)) * 1000.0 / rate << " ms after the stop";
    }
  }
}

// Sound whose channels cancel (the right input the left's inverse, as a polarity-flipped channel gives) is sound:
// clicks four times a second, each after long enough a silence for the bypass, come out reverberated, as loud as
// the same clicks in phase do, and at 100 % wet nothing of the dry click passes. At a small and a large block.
TEST(Lv2Bundle, SoundWhoseChannelsCancelIsNotTakenForSilence) {
  new_user user;
  constexpr int rate = 48000, period = rate / 4, clicks = 8;
  std::string const room = user.dir.path() + "/room.wav";
  std::vector<float> h = testing_support::noise(4800, 12);
  for (std::size_t n = 0; n < h.size(); ++n) h[n] *= 0.2f * std::exp(-float(n) / 800.0f);
  write_mono(room, h, rate);
  lilv_world_holder w;
  for (uint32_t frames : {256u, 64u}) {
    std::vector<float> window_peaks[2];  // per click: in phase, then in anti-phase
    for (float const right : {0.5f, -0.5f}) {
      SCOPED_TRACE("blocks of " + std::to_string(frames) + (right < 0.0f ? ", anti-phase" : ", in phase"));
      bundle_instance b(w, "stereo");
      ASSERT_NE(b.instance, nullptr);
      b.port("ir2_toggle") = 0.0f;
      b.port("master_mix") = 1.0f;
      b.control.fill(b.m, {{"ir1_file_a", room}});
      lilv_instance_run(b.instance, 0);
      lilv_instance_deactivate(b.instance);
      lilv_instance_activate(b.instance);  // waits until the file is taken in
      std::vector<float> peaks(clicks, 0.0f);
      float dry_click = 0.0f;  // the largest output at a click's own frame
      std::size_t const first = 100;  // inside a block, never its first frame at these sizes
      for (std::size_t pos = 0; pos < std::size_t(clicks) * period; pos += frames) {
        for (uint32_t i = 0; i < frames; ++i) {
          bool const click = (pos + i) % period == first;
          b.in[0][i] = click ? 0.5f : 0.0f;
          b.in[1][i] = click ? right : 0.0f;
        }
        b.run(frames);
        for (uint32_t i = 0; i < frames; ++i) {
          std::size_t const n = pos + i;
          float const y = std::max(std::fabs(b.out[0][i]), std::fabs(b.out[1][i]));
          if (n % period == first)
            dry_click = std::max(dry_click, y);
          else if (n > first)
            peaks[(n - first) / period] = std::max(peaks[(n - first) / period], y);
        }
      }
      EXPECT_LT(dry_click, 0.01f) << "the dry click passes";
      window_peaks[right < 0.0f] = peaks;
    }
    for (int k = 0; k < clicks; ++k) {
      SCOPED_TRACE("blocks of " + std::to_string(frames) + ", click " + std::to_string(k));
      ASSERT_GT(window_peaks[0][k], 0.01f) << "in phase, the click is reverberated";
      EXPECT_GT(window_peaks[1][k], 0.5f * window_peaks[0][k]) << "in anti-phase, the click is reverberated";
    }
  }
}

// One input sample that is not a finite number (an upstream plug-in's fault) passes through: once the reverb has
// played it out (the IR as edited lasts 0.5 s, the convolver's largest partitions add to that), the output is
// finite again and stays so, as without effects, also with the sections whose recursions used to keep it for ever:
// the master delay at its defaults (switched on, its cross feedback keeping the echo going), a chorus feeding back,
// the pitch modulation, and the post EQ, whose anti-imaging filter runs whenever its switch is on, with a band on
// and with a band's gain modulated. A sample that is large but finite never leaves a value that is not.
TEST(Lv2Bundle, ANonFiniteInputSampleDoesNotStayInTheEffects) {
  new_user user;
  constexpr int rate = 48000;
  std::string const room = user.dir.path() + "/room.wav";
  std::vector<float> h = testing_support::noise(4800, 5);
  for (std::size_t n = 0; n < h.size(); ++n) h[n] *= std::exp(-float(n) / 1000.0f);
  write_mono(room, h, rate);
  struct row {
    char const* name;
    std::map<std::string, float> ports;
  } const rows[] = {
      {"no effect", {}},
      {"master delay", {{"master_delay_l_toggle", 1.0f}, {"master_delay_r_toggle", 1.0f}}},
      {"chorus feeding back", {{"chorus_master_toggle", 1.0f}, {"chorus_master_feedback", 0.7f}}},
      {"pitch modulation", {{"pitch_mod_ir1_section1_toggle", 1.0f}, {"pitch_mod_ir1_section2_toggle", 1.0f}}},
      {"post EQ switch alone", {{"flt_master_toggle", 1.0f}}},
      {"post EQ band 1", {{"flt_master_toggle", 1.0f}, {"flt1_toggle", 1.0f}}},
      {"post EQ band 3 modulated", {{"flt_master_toggle", 1.0f}, {"flt3_toggle", 1.0f}, {"flt3_gain_mod", 0.5f}}},
  };
  float const bad_values[] = {NAN, INFINITY, 1e30f};
  constexpr std::size_t hit = rate / 2 + 77, played_out = hit + 3 * rate / 2, length = played_out + rate;
  std::vector<float> const x = testing_support::noise(length + bundle_instance::block, 9);  // whole blocks
  lilv_world_holder w;
  for (row const& r : rows) {
    for (float bad : bad_values) {
      SCOPED_TRACE(std::string(r.name) + ", given " + std::to_string(bad));
      bundle_instance b(w, "stereo");
      ASSERT_NE(b.instance, nullptr);
      b.port("ir2_toggle") = 0.0f;
      for (auto const& [symbol, value] : r.ports) b.port(symbol.c_str()) = value;
      b.control.fill(b.m, {{"ir1_file_a", room}});
      lilv_instance_run(b.instance, 0);
      lilv_instance_deactivate(b.instance);
      lilv_instance_activate(b.instance);  // waits until the file is taken in
      std::size_t first_bad = length, last_bad = 0;
      float end_peak = 0.0f;
      for (std::size_t pos = 0; pos < length; pos += b.block) {
        for (auto& in : b.in)
          for (uint32_t i = 0; i < b.block; ++i) in[i] = 0.25f * x[pos + i];
        if (hit >= pos && hit < pos + b.block) b.in[0][hit - pos] = bad;
        b.run();
        for (auto const& out : b.out)
          for (uint32_t i = 0; i < b.block; ++i) {
            if (!std::isfinite(out[i])) first_bad = std::min(first_bad, pos + i), last_bad = pos + i;
            if (pos + b.block >= length) end_peak = std::max(end_peak, std::fabs(out[i]));
          }
      }
      if (!std::isfinite(bad)) {
        ASSERT_LT(first_bad, length) << "the sample reaches the output";
      }
      if (first_bad < length) {
        EXPECT_LT(last_bad, played_out) << "not finite " << (double(last_bad) - hit) / rate << " s after the sample";
      }
      EXPECT_GT(end_peak, 0.01f) << "sounding";
    }
  }
}

// The files the plug-in holds reach the host on the notify port: those set at the start, a file chosen through
// the control port once it is taken, and every one when the host asks (patch:Get).
TEST(Lv2Bundle, ReportsTheFilesItHolds) {
  new_user user;
  std::string const ir = user.dir.path() + "/ir.wav";
  write_mono(ir, testing_support::noise(3000, 22), 48000);
  lilv_world_holder w;
  bundle_instance b(w, "mono");
  ASSERT_NE(b.instance, nullptr);
  // Runs blocks until `done` holds for the reports so far (property key -> path), for at most ten seconds.
  std::map<std::string, std::string> told;
  auto run_until = [&](std::function<bool()> const& done) {
    for (int k = 0; k < 2000; ++k) {
      for (auto const& [uri, path] : b.run()) told[uri.substr(std::strlen(base_uri))] = path;
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  };
  ASSERT_TRUE(run_until([&] { return told.count("ir1_file_a") > 0; }));
  EXPECT_FALSE(told["ir1_file_a"].empty()) << "the starting program's file";
  EXPECT_EQ(told.count("ir2_file_a"), 0u) << "an empty slot is not reported unasked";
  std::string const first = told["ir1_file_a"];

  b.control.fill(b.m, {{"ir2_file_a", ir}});
  EXPECT_TRUE(run_until([&] { return told["ir2_file_a"] == ir; }));
  told.clear();
  b.control.fill(b.m, {}, true);
  std::map<std::string, std::string> const all = {
      {"ir1_file_a", first}, {"ir1_file_b", ""}, {"ir2_file_a", ir}, {"ir2_file_b", ""}};
  EXPECT_TRUE(run_until([&] { return told == all; }));
}

}  // namespace
