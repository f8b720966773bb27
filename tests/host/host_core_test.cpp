// The plug-in driven as a host drives it: instances in the three configurations, pass-through and meters in
// place and out of place, zero-frame calls, and host automation of every parameter reaching the published state.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/parameter_table.h"
#include "host/rodazavo_describe.h"
#include "host/rodazavo_direct_data.h"
#include "host/rodazavo_parameters.h"
#include "kits/aax/host_core/plugin_instance.h"
#include "platform/settings_store.h"
#include "platform/typed_settings.h"
#include "tests/host/host_test_support.h"

namespace {

struct configuration {
  AAX_CPropertyValue in, out;
};
constexpr configuration configurations[3] = {{AAX_eStemFormat_Mono, AAX_eStemFormat_Mono},
                                             {AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo},
                                             {AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo}};

// One start of the plug-in as a host makes it: the description, then an instance, which checks the preferences.
struct started_instance {
  host_test::manual_clock clock;
  aax_host::description_result description;
  std::unique_ptr<aax_host::plugin_instance> instance;

  explicit started_instance(configuration c = configurations[2], float rate = 48000.0f) {
    description = aax_host::describe(&GetEffectDescriptions);
    aax_host::instance_options options;
    options.input_stem = c.in;
    options.output_stem = c.out;
    options.sample_rate = rate;
    options.start_timer = false;
    instance = std::make_unique<aax_host::plugin_instance>(description.collection->effects()[0], options);
  }
  // One timer round that runs the bridge's throttled pass, then one that publishes what it left.
  void pass() {
    clock.advance(RodaZavo_DirectData::pass_interval_ms + 1);
    instance->tick();
    instance->tick();
  }
  std::unique_ptr<EngineStateBlock> published() {
    auto block = std::make_unique<EngineStateBlock>();
    uint32_t reported = 0;
    instance->with_parameters([&](AAX_IEffectParameters& p) {
      return p.GetCustomData(block_engine_state, sizeof *block, block.get(), &reported);
    });
    EXPECT_EQ(reported, sizeof *block);
    return block;
  }
};

// Fresh preferences with the shipped defaults installed, and the boxes said.
struct installed_preferences {
  testing_support::temp_preferences preferences;
  testing_support::scripted_message_boxes boxes;
  installed_preferences() { CheckPrefs(); }
};

// A later start: over preferences of its own, made before the instance.
struct halvane_host : installed_preferences, started_instance {
  explicit halvane_host(configuration c, float rate = 48000.0f) : started_instance(c, rate) {}
};

std::vector<float> ramp(int n, float scale) {
  std::vector<float> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = scale * static_cast<float>((i % 17) - 8) / 8.0f;
  return v;
}

TEST(HostCore, BypassPassesAudioThroughInPlaceAndOutOfPlaceAndMetersChannelZero) {
  for (configuration c : configurations) {
    halvane_host h(c);
    auto& in = *h.instance;
    ASSERT_TRUE(in.has_bypass());
    ASSERT_EQ(in.set_parameter(in.bypass_id(), 1.0), AAX_SUCCESS);
    in.tick();
    int const n = 64;
    std::vector<float> const left = ramp(n, 0.5f), right = ramp(n, 0.25f);
    for (bool in_place : {false, true}) {
      std::vector<float> a = left, b = c.in == AAX_eStemFormat_Stereo ? right : std::vector<float>(n, 9.0f);
      std::vector<float> oa(n, 7.0f), ob(n, 7.0f);
      float const* ins[2] = {a.data(), b.data()};
      float* outs[2] = {in_place ? a.data() : oa.data(), in_place ? b.data() : ob.data()};
      if (in_place && c.in == AAX_eStemFormat_Mono && c.out == AAX_eStemFormat_Stereo) outs[1] = ob.data();
      in.process(ins, outs, n);
      EXPECT_EQ(std::vector<float>(outs[0], outs[0] + n), left);
      if (c.out == AAX_eStemFormat_Stereo) {
        EXPECT_EQ(std::vector<float>(outs[1], outs[1] + n), c.in == AAX_eStemFormat_Stereo ? right : left);
      }
      EXPECT_EQ(in.last_meter(0), 0.5f);
      EXPECT_EQ(in.last_meter(1), 0.5f);
    }
    // A block of no frames writes nothing and leaves the meters where they start.
    std::vector<float> a(4, 1.0f), o(4, 3.0f);
    float const* ins[2] = {a.data(), a.data()};
    float* outs[2] = {o.data(), o.data()};
    in.process(ins, outs, 0);
    EXPECT_EQ(o, std::vector<float>(4, 3.0f));
    EXPECT_EQ(in.last_meter(0), 0.0f);
  }
}

TEST(HostCore, EngineProcessesWhenNotBypassed) {
  halvane_host h(configurations[2]);
  h.pass();
  auto const state = h.published();
  EXPECT_EQ(state->internal_rate, 48000);
  int const n = 512;
  std::vector<float> l = ramp(n, 0.5f), r = ramp(n, 0.5f), ol(n, 7.0f), orr(n, 7.0f);
  float const* ins[2] = {l.data(), r.data()};
  float* outs[2] = {ol.data(), orr.data()};
  for (int k = 0; k < 8; ++k) h.instance->process(ins, outs, n);
  for (float v : ol) ASSERT_TRUE(std::isfinite(v));
  EXPECT_NE(ol, std::vector<float>(n, 7.0f));
  EXPECT_EQ(h.instance->last_meter(0), 0.5f);
}

// Host automation of every parameter: the value is in the engine's current program as the published state shows
// it, and reads back through the host's parameter and the parameters object alike.
TEST(HostCore, EveryParameterAutomatedByTheHostReachesThePublishedState) {
  halvane_host h(configurations[1]);
  h.pass();
  for (int position = 0; position < host_parameter_count; ++position) {
    parameter_row const& row = *parameter_at_position(position);
    if (row.word < 0) continue;
    double const value = row.steps == 2 ? 1.0 - h.instance->parameter_value(row.id) : position % 2 ? 0.25 : 0.75;
    ASSERT_EQ(h.instance->set_parameter(row.id, value), AAX_SUCCESS) << row.id;
    h.pass();
    auto const state = h.published();
    float arrived;
    std::memcpy(&arrived, reinterpret_cast<unsigned char const*>(&state->current_program) + row.byte, 4);
    EXPECT_EQ(arrived, static_cast<float>(value)) << row.id;
    EXPECT_EQ(h.instance->parameter_value(row.id), value) << row.id;
  }
  // The program selector moves the engine to another program.
  h.instance->set_parameter(program_selector_id, 0.5);
  h.pass();
  EXPECT_EQ(h.published()->current_program_index, 24);
}

std::string read_text(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Shipped defaults that do not read as settings are never installed. With no settings file yet, each start runs
// the engine on the built-in values, the user is told once (per process) what is wrong with the defaults, and no
// file is left behind, so nothing piles up; the first preference saved starts a whole settings file, which the
// next start reads as usual. A damaged settings file of the user's is moved aside once.
TEST(HostCore, ShippedDefaultsThatDoNotReadAreNamedOnceAndNeverInstalled) {
  std::string shipped;
  {
    testing_support::temp_preferences build_bundle;
    shipped = read_text(shipped_settings_file_path());
  }
  ASSERT_NE(shipped.find("HKEY_LOCAL_MACHINE:SOFTWARE:Quellwave:Halvane:Latency>1024<"), std::string::npos);
  std::string junk(500, '\0');
  uint32_t noise = 12345;
  for (char& c : junk) c = static_cast<char>((noise = noise * 1103515245u + 12345u) >> 24);
  std::string without_latency = shipped;
  std::size_t const latency_line = without_latency.find("<HKEY_LOCAL_MACHINE:SOFTWARE:Quellwave:Halvane:Latency>");
  without_latency.erase(latency_line, without_latency.find('\n', latency_line) + 1 - latency_line);

  struct row {
    char const* what;
    std::optional<std::string> defaults;  // none: no file
    std::string fault;                    // how the message names what is wrong (its start)
    bool damaged_settings = false;        // the user's settings file is damaged too
  } const rows[] = {
      {"500 bytes of junk", junk, "not a settings file (line 1, column 1: no XML element starts there)"},
      {"a truncated copy", shipped.substr(0, shipped.size() / 2), "not a settings file (line "},
      {"an empty file", "", "empty"},
      {"another kind of XML file", "<?xml version=\"1.0\" ?>\n<Preset name=\"Hall\" />\n",
       "not a settings file (its root element is <Preset>, not <Registry>)"},
      {"a copy without \"Latency\"", without_latency, "no \"Latency\" entry"},
      {"no file", std::nullopt, "No such file or directory"},
      {"junk, and a damaged settings file", junk, "not a settings file (", true},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.what);
    testing_support::temp_preferences preferences;
    testing_support::temp_folder bundle;
    std::string const resources = bundle.path() + "/Contents/Resources";
    std::filesystem::create_directories(resources);
    if (r.defaults) std::ofstream(resources + "/Halvane.xml", std::ios::binary) << *r.defaults;
    testing_support::scoped_environment environment;
    environment.set("HALVANE_BUNDLE_DIR", bundle.path());
    environment.set("HALVANE_LIBRARY_DIR", HALVANE_TEST_FACTORY_LIBRARY_DIR);  // a new instance plays the default IR
    if (r.damaged_settings) {
      CreateDirectory(settings_folder_path());
      std::ofstream(settings_file_path()) << "<Registry><unclosed>";
    }
    testing_support::scripted_message_boxes boxes;
    auto aside_files = [] {
      int found = 0;
      for (auto const& e : std::filesystem::directory_iterator(settings_folder_path()))
        found += e.path().filename().string().rfind("Halvane.damaged-", 0) == 0;
      return found;
    };
    for (int start = 0; start < 2; ++start) {
      started_instance plugin;
      plugin.pass();
      EXPECT_EQ(plugin.published()->partition_size, 512) << "the engine runs on the built-in \"Latency\" 1024";
    }
    auto const said = boxes.boxes();
    ASSERT_EQ(said.size(), 1u) << (said.empty() ? "" : said.back().text);
    std::string const named = "Cannot read the shipped settings defaults " + resources + "/Halvane.xml: " + r.fault;
    EXPECT_NE(said[0].text.find(named), std::string::npos) << said[0].text;
    EXPECT_NE(said[0].text.find("\n\nHalvane runs on its built-in default preferences."), std::string::npos);
    EXPECT_EQ(said[0].text.find("moved aside to:\n") != std::string::npos, r.damaged_settings) << said[0].text;
    EXPECT_FALSE(std::filesystem::exists(settings_file_path())) << "nothing installed";
    EXPECT_EQ(aside_files(), r.damaged_settings ? 1 : 0);

    ASSERT_TRUE(set_dials_mode_in_registry(2)) << "preferences are saved";
    {
      started_instance plugin;
      plugin.pass();
      EXPECT_EQ(plugin.published()->partition_size, 512);
    }
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(extract_data_from_registry_dials_mode(), 2);
    EXPECT_EQ(extract_data_from_registry_latency(), 1024) << "the saved file holds the built-in values";
    EXPECT_EQ(aside_files(), r.damaged_settings ? 1 : 0);
  }
}

// A preferences folder where nothing can be saved is named once per process, with the reason, whatever the
// settings file and the shipped defaults are: every preference saved would be lost unsaid otherwise. Root is held
// to the folder's mode bits here, as any user is.
TEST(HostCore, PreferencesThatCannotBeSavedAreNamedOnce) {
  testing_support::scoped_permission_checks as_a_user;
  if (!as_a_user.held()) GTEST_SKIP() << "this user's power to override file permissions cannot be set aside";
  struct row {
    char const* what;
    bool installed;      // a settings file that reads (and its lock file) are there
    bool junk_defaults;  // the shipped defaults do not read as settings
    bool lock_folder;    // a folder in place of the lock file; else the settings folder is read-only
  } const rows[] = {
      {"a read-only folder", true, false, false},
      {"a read-only folder, no settings file yet", false, false, false},
      {"a read-only folder, no settings file yet, junk defaults", false, true, false},
      {"a folder in place of the lock file", true, false, true},
      {"a folder in place of the lock file, no settings file yet", false, false, true},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.what);
    testing_support::temp_preferences preferences;
    testing_support::temp_folder bundle;
    testing_support::scoped_environment environment;
    if (r.junk_defaults) {
      std::filesystem::create_directories(bundle.path() + "/Contents/Resources");
      std::ofstream(bundle.path() + "/Contents/Resources/Halvane.xml") << "<Registry><unclosed>";
      environment.set("HALVANE_BUNDLE_DIR", bundle.path());
    }
    CreateDirectory(settings_folder_path());
    if (r.installed) CheckPrefs();
    std::string const folder = settings_folder_path().substr(0, settings_folder_path().size() - 1);
    std::string const lock = settings_file_path() + ".lock";
    std::string expected;
    if (r.lock_folder) {
      std::filesystem::remove(lock);
      std::filesystem::create_directory(lock);
      expected = "The preferences lock file cannot be used (" + std::string(std::strerror(EISDIR)) + "):\n" + lock;
    } else {
      ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
      expected = "The preferences folder cannot be written (" + std::string(std::strerror(EACCES)) + "):\n" + folder;
    }
    testing_support::scripted_message_boxes boxes;
    for (int start = 0; start < 2; ++start) {
      started_instance plugin;
      plugin.pass();
      if (r.installed || r.junk_defaults) {
        EXPECT_EQ(plugin.published()->partition_size, 512) << "the engine runs on the preferences it reads";
      }
    }
    EXPECT_FALSE(set_dials_mode_in_registry(2));
    std::vector<std::string> unsaved;
    for (auto const& box : boxes.boxes())
      if (box.text.find("cannot be saved") != std::string::npos) unsaved.push_back(box.text);
    ASSERT_EQ(unsaved.size(), 1u);
    EXPECT_EQ(unsaved[0], expected + "\n\nChanged preferences cannot be saved until it can be.");
    chmod(folder.c_str(), 0755);
  }
}

}  // namespace
