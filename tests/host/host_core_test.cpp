// The plug-in driven as a host drives it: instances in the three configurations, pass-through and meters in
// place and out of place, zero-frame calls, and host automation of every parameter reaching the published state.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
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

  explicit started_instance(configuration c = configurations[2], float rate = 48000.0f, bool timer = false) {
    description = aax_host::describe(&GetEffectDescriptions);
    aax_host::instance_options options;
    options.input_stem = c.in;
    options.output_stem = c.out;
    options.sample_rate = rate;
    options.start_timer = timer;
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
  explicit halvane_host(configuration c, float rate = 48000.0f, bool timer = false)
      : started_instance(c, rate, timer) {}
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

// The audio thread's posts as a front makes them: the program selector, the IR1 gain, and the IR2 gain as a filler
// that keeps the queue full. The bank as the parameters object holds it (what a session saves).
struct program_posts {
  aax_host::plugin_instance& in;
  int selector = in.parameter_index(program_selector_id);
  int gain = in.parameter_index("ir1_gain");
  int filler = in.parameter_index("ir2_gain");

  explicit program_posts(aax_host::plugin_instance& instance) : in(instance) {
    in.set_program_parameter(selector);  // as the LV2 front does
    in.set_parameter(program_selector_id, RodaZavo_Parameters::program_selector_point(1));
  }
  void to(int program) { in.post_from_audio(selector, float(RodaZavo_Parameters::program_selector_point(program))); }
  void fill(int posts) {
    for (int k = 0; k < posts; ++k) in.post_from_audio(filler, float(k % 2));
  }
  std::unique_ptr<program_bank> bank() {
    auto b = std::make_unique<program_bank>();
    uint32_t reported = 0;
    in.with_parameters(
        [&](AAX_IEffectParameters& p) { return p.GetCustomData(block_bank, bank_bytes, b->data(), &reported); });
    EXPECT_EQ(reported, bank_bytes);
    return b;
  }
};

float ir1_gain_of(VST_Plugin_Program const& program) { return *parameter_value(program, parameter_index::ir1_gain); }

// Each program of `after` holds the gain `kept` names for it, or the one it held `before`.
void expect_gains(program_bank const& before, program_bank const& after,
                  std::vector<std::pair<int, float>> const& kept) {
  for (int p = 0; p < programs_per_bank; ++p) {
    float expected = ir1_gain_of(before[std::size_t(p)]);
    for (auto const& [program, v] : kept)
      if (program == p) expected = v;
    EXPECT_EQ(ir1_gain_of(after[std::size_t(p)]), expected) << "program " << p;
  }
}

// What the audio thread posts while the rounds are a full queue (4,095 posts) behind lands in the program it was
// made in: a program change keeps the changes before and after it apart, however many wait with it, up to sixteen
// program changes that each come with changes between two rounds (fifteen after a change that came before the
// first of them); beyond them the extra program changes are taken as one, to the newest program. The rounds run as
// the timer would, one after each stall.
TEST(HostCore, ChangesBehindAFullQueueStayInTheirPrograms) {
  struct step {
    int program;  // >= 0: the program selector moves to it; -1: the IR1 gain moves to `gain`; -2: a round
    float gain = 0.0f;
  };
  auto to = [](int program) { return step{program}; };
  auto gain = [](float v) { return step{-1, v}; };
  auto const round = step{-2};
  struct sequence {
    char const* what;
    std::vector<step> steps;                  // from program 1, each stall after a full queue
    std::vector<std::pair<int, float>> kept;  // programs and the gain each holds at the end; the others as they were
    int last;                                 // the program playing at the end
  };
  std::vector<sequence> sequences = {
      {"an edit on each side of a program change", {gain(0.125f), to(2), gain(0.875f)}, {{1, 0.125f}, {2, 0.875f}}, 2},
      {"an edit between two program changes", {to(2), gain(0.125f), to(3)}, {{2, 0.125f}}, 3},
      {"program changes without edits between them", {to(5), to(2), gain(0.25f), to(6), to(3)}, {{2, 0.25f}}, 3},
  };
  // Twenty programs, each with its own gain, over four stalls and in one. In one, the seventeenth program change
  // and those after it join the sixteenth: taken as one, to the newest program (the 21st), with the newest gain.
  for (bool stalls : {true, false}) {
    sequence s{stalls ? "twenty programs over four stalls" : "twenty programs in one stall", {}, {}, 21};
    for (int p = 2; p <= 21; ++p) {
      float const v = float(p) / 32.0f;
      s.steps.insert(s.steps.end(), {to(p), gain(v)});
      if (stalls && p % 5 == 1) s.steps.push_back(round);
      if (stalls || p < 17 || p == 21) s.kept.emplace_back(p, v);
    }
    sequences.push_back(std::move(s));
  }
  // An edit before the first program change holds a place of its own: the sixteenth program change (to the 17th)
  // and those after it join the fifteenth, taken as one, to the newest program, with the newest gain.
  {
    sequence s{"an edit, then twenty programs in one stall", {gain(1.0f / 64.0f)}, {{1, 1.0f / 64.0f}}, 21};
    for (int p = 2; p <= 21; ++p) {
      float const v = float(p) / 32.0f;
      s.steps.insert(s.steps.end(), {to(p), gain(v)});
      if (p < 16 || p == 21) s.kept.emplace_back(p, v);
    }
    sequences.push_back(std::move(s));
  }

  for (sequence const& s : sequences) {
    SCOPED_TRACE(s.what);
    halvane_host h(configurations[2]);
    program_posts posts(*h.instance);
    h.pass();
    auto const before = posts.bank();
    posts.fill(4095);
    for (step const& st : s.steps) {
      if (st.program >= 0) {
        posts.to(st.program);
      } else if (st.program == -1) {
        h.instance->post_from_audio(posts.gain, st.gain);
      } else {
        h.instance->tick();
        posts.fill(4095);
      }
    }
    h.pass();
    auto const after = posts.bank();
    expect_gains(*before, *after, s.kept);
    auto const state = h.published();
    EXPECT_EQ(state->current_program_index, s.last);
    EXPECT_EQ(ir1_gain_of(state->current_program), ir1_gain_of((*after)[std::size_t(s.last)]))
        << "the engine plays the program as the bank holds it";
  }
}

// The same beside the timer thread (run under ThreadSanitizer): twenty programs, each with a gain before and after a
// burst longer than the queue; the audio thread lets two rounds pass after every eighth program change, so that
// no more program changes wait than there are places. Each program ends with the last gain posted in it.
TEST(HostCore, ChangesBehindAFullQueueStayInTheirProgramsBesideTheTimer) {
  halvane_host h(configurations[2], 48000.0f, true);
  program_posts posts(*h.instance);
  std::atomic<int> rounds{0};
  h.instance->set_round_listener([&](AAX_IEffectParameters&) { rounds.fetch_add(1); });
  auto const before = posts.bank();
  std::vector<std::pair<int, float>> kept;
  for (int p = 2; p <= 21; ++p) {
    posts.to(p);
    h.instance->post_from_audio(posts.gain, 0.0f);
    posts.fill(4200);
    float const v = float(p) / 32.0f;
    h.instance->post_from_audio(posts.gain, v);
    kept.emplace_back(p, v);
    if (p % 8 == 0) {
      int const seen = rounds.load();
      while (rounds.load() < seen + 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  h.instance->set_round_listener(nullptr);
  h.pass();
  expect_gains(*before, *posts.bank(), kept);
  EXPECT_EQ(h.published()->current_program_index, 21);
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
