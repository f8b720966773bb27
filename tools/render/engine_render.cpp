#include "tools/render/engine_render.h"

#include <sndfile.h>
#include <stdlib.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "editor/layout/page_layout.h"
#include "engine/ir/ir_loader.h"
#include "engine/ir/regular_sound_file.h"
#include "engine/ir/tir_file.h"
#include "engine/core/engine_slot_layout.h"
#include "engine/core/vst_plugin.h"
#include "engine/program/switch_words.h"
#include "host/engine_state_block.h"
#include "host/lv2/plugin_settled.h"
#include "host/parameter_table.h"
#include "host/rodazavo_algorithm.h"
#include "host/rodazavo_describe.h"
#include "kits/aax/host_core/parameter_list.h"
#include "kits/aax/host_core/plugin_instance.h"
#include "kits/dsp/real_fft.h"
#include "platform/message_box.h"
#include "platform/regular_file.h"
#include "platform/settings_store.h"
#include "platform/typed_settings.h"
#include "tools/render/interrupts.h"
#include "tools/render/program_setup.h"

namespace render {

namespace {

constexpr int ir_wait_seconds = 600;

void check_audio_file(std::string const& path) {
  check_readable(path, false);
  if (is_stacked_ir_file(path)) {
    std::string why;
    std::FILE* f = fopen_regular_file(path, &why);  // a FIFO so named would hold the render for good
    if (!f) throw std::runtime_error("Cannot read " + path + ": " + why);
    unsigned char header[tir_header_bytes] = {};
    std::size_t const got = std::fread(header, 1, sizeof header, f);
    std::fseek(f, 0, SEEK_END);
    long const size = std::ftell(f);
    std::fclose(f);
    tir_header h;
    tir_result const r = got == sizeof header ? parse_tir_header(header, size, h) : tir_result::missing_or_small;
    if (r == tir_result::bad_rate) {
      std::string const rate = std::to_string(h.sample_rate) + " Hz", range = std::to_string(tir_min_rate) + " .. " +
                                                                      std::to_string(tir_max_rate) + " Hz";
      throw std::runtime_error("Cannot read " + path + ": " +
                               (h.sample_rate > 0 ? "its sample rate, " + rate + ", is outside " + range
                                                  : "its header gives a sample rate of " + rate +
                                                        ", which is no sample rate (a set plays at " + range + ")"));
    }
    if (r != tir_result::ok) throw std::runtime_error("Cannot read " + path + ": " + tir_result_text(r));
    return;
  }
  SF_INFO info{};
  SNDFILE* handle = nullptr;
  virtual_file image;
  sound_file_descriptor source;
  if (check_filename_extension(path.c_str(), ".wir")) {
    if (populate_wir_sndfile_stats(path.c_str(), &info, handle, &image) != wir_ok || !handle)
      throw std::runtime_error("Cannot read " + path + ": not a readable \".wir\" file");
  } else {
    int error = 0;
    handle = open_regular_sound_file(path.c_str(), info, error, source);
    if (error == sound_file_not_regular) throw std::runtime_error("Cannot read " + path + ": not a regular file");
    if (!handle && source.read_error != 0)
      throw std::runtime_error("Cannot read " + path + ": " +
                               sound_file_fault_text(sound_file_fault::read_error, nullptr, source.read_error));
    if (!handle) throw std::runtime_error("Cannot read " + path + ": " + sound_file_refusal(sf_error_number(error)));
  }
  sf_close(handle);
  if (info.channels != 1 && info.channels != 2 && info.channels != 4)
    throw std::runtime_error("Unsupported impulse response " + path + ": only mono, stereo and quad files are played");
  if (info.samplerate < ir_file_lowest_rate || info.samplerate > ir_file_highest_rate)
    throw std::runtime_error("Unsupported impulse response " + path + ": its sample rate, " +
                             std::to_string(info.samplerate) + " Hz, is outside " +
                             std::to_string(ir_file_lowest_rate) + " .. " + std::to_string(ir_file_highest_rate) +
                             " Hz");
  if (sound_file_fault const fault = sound_file_opened_fault(info); fault != sound_file_fault::none)
    throw std::runtime_error("Cannot read " + path + ": " + sound_file_fault_text(fault));
}

// A Preferences folder of the program's own for the time it runs, so the latency setting of a render never
// changes the user's machine-wide settings.
class private_preferences {
 public:
  private_preferences() {
    char const* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/halvane-render-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("Cannot make a temporary settings folder in " + pattern);
    folder_ = pattern;
    if (char const* old = std::getenv("HALVANE_PREFERENCES_DIR")) saved_ = old, had_ = true;
    setenv("HALVANE_PREFERENCES_DIR", folder_.c_str(), 1);
  }
  ~private_preferences() {
    if (had_)
      setenv("HALVANE_PREFERENCES_DIR", saved_.c_str(), 1);
    else
      unsetenv("HALVANE_PREFERENCES_DIR");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  private_preferences(private_preferences const&) = delete;
  private_preferences& operator=(private_preferences const&) = delete;

 private:
  std::string folder_, saved_;
  bool had_ = false;
};

// Collects the engine's message boxes: for a render every one of them is an error, but for the one that says a file
// shorter than its header says plays as far as it goes.
class box_collector {
 public:
  box_collector() { set_message_box_provider(&collect, this); }
  ~box_collector() { set_message_box_provider(nullptr, nullptr); }
  box_collector(box_collector const&) = delete;
  box_collector& operator=(box_collector const&) = delete;
  std::string first() {
    std::lock_guard<std::mutex> hold(mutex_);
    for (std::string const& text : texts_)
      if (!is_short_note(text)) return text;
    return {};
  }
  // Whether a message says that `path` plays as far as it goes.
  bool plays_short(std::string const& path) {
    std::lock_guard<std::mutex> hold(mutex_);
    std::string const said = "File " + path + " " + ir_file_holds_less;
    return std::any_of(texts_.begin(), texts_.end(),
                       [&](std::string const& t) { return t.find(said) != std::string::npos; });
  }

 private:
  static bool is_short_note(std::string const& text) { return text.find(ir_file_holds_less) != std::string::npos; }
  static int collect(void* self, char const* text, char const*, int) {
    auto* me = static_cast<box_collector*>(self);
    std::lock_guard<std::mutex> hold(me->mutex_);
    me->texts_.emplace_back(text ? text : "");
    return 0;
  }
  std::mutex mutex_;
  std::vector<std::string> texts_;
};

// The plug-in's message for a file it cannot play goes on to say what the slot plays in its place ("Silence plays
// in its place."); a render stops on it instead, so that part is left out and the reason and the file stay.
std::string said_by_a_render(std::string text) {
  for (char const* instead : ir_file_what_plays)
    if (std::size_t const at = text.find(instead); at != std::string::npos) {
      text.erase(at, text.find('\n', at) - at);
      break;
    }
  return text;
}

constexpr int random_seed = 1234;  // offline renders fix every random draw of the engine

// The progress line on standard error, redrawn in place; ended however the render ends, so that a message
// printed after it (an error, an interrupt) starts on a line of its own.
class progress_line {
 public:
  progress_line() = default;
  ~progress_line() {
    if (shown_ >= 0) std::fputc('\n', stderr);
  }
  progress_line(progress_line const&) = delete;
  progress_line& operator=(progress_line const&) = delete;
  // Redraws the line every 5 %.
  void show(int percent) {
    if (shown_ >= 0 && percent / 5 == shown_ / 5) return;
    std::fprintf(stderr, "\rrendering: %3d%%", percent);
    shown_ = percent;
  }

 private:
  int shown_ = -1;  // the percentage on the line; -1 while nothing is shown
};

// Data blocks of the plug-in that the render uses as the editor does.
constexpr AAX_CTypeID block_state = 0, block_bank = 3;

// The plug-in's description as the host core records it, for an instance at `rate` or for any rate (0).
aax_host::description_result described(AAX_CSampleRate rate) {
  auto d = aax_host::describe(&GetEffectDescriptions, rate);
  auto const problems = d.collection->check();
  if (d.result != AAX_SUCCESS || !problems.empty())
    throw std::runtime_error("The plug-in's description cannot be used" +
                             (problems.empty() ? std::string() : ": " + problems.front()));
  return d;
}

bool is_host_parameter(std::string const& id) {
  parameter_row const* row = find_parameter(id);
  return row && row->position >= 0;
}

// The chosen program in every record of a bank, handed over as a whole bank (the road of a bank from the
// editor).
void hand_over(aax_host::plugin_instance& plugin, VST_Plugin_Program const& program) {
  auto bank = std::make_unique<program_bank>();
  for (auto& p : *bank) copy_program(p, program);
  (*bank)[0].program_index = 0;
  plugin.with_parameters([&](AAX_IEffectParameters& p) { return p.SetCustomData(block_bank, sizeof *bank, bank->data()); });
}

// The command line's settings that are host parameters, as host parameter changes (after the bank).
void automate(aax_host::plugin_instance& plugin, options const& o) {
  for (auto const& [id, text] : o.fields)
    if (is_host_parameter(id) && plugin.set_parameter(id, std::strtod(text.c_str(), nullptr)) != AAX_SUCCESS)
      throw usage_error("the plug-in refused " + id + "=" + text);
}

EngineStateBlock engine_state(aax_host::plugin_instance& plugin) {
  auto state = std::make_unique<EngineStateBlock>();
  uint32_t written = 0;
  plugin.with_parameters([&](AAX_IEffectParameters& p) {
    return p.GetCustomData(block_state, sizeof(EngineStateBlock), state.get(), &written);
  });
  if (written != sizeof(EngineStateBlock)) throw std::runtime_error("The reverb engine published no state");
  return *state;
}

// The choices the editor names for a parameter (those a host offers as a list): "0 = A, 0.5 = B"; "" for none.
std::string choices_text(parameter_row const* row) {
  std::string text;
  for (halvane_layout::named_value const& choice : halvane_layout::menu_choices(row ? row->index : -1)) {
    char value[32];
    std::snprintf(value, sizeof value, "%g", static_cast<double>(choice.value));
    text += (text.empty() ? "" : ", ") + std::string(value) + " = " + choice.name;
  }
  return text;
}

// Words the engine decodes into a slot's layout, where a value between the named choices plays one of them.
struct decoded_word {
  std::string_view id;
  int slot;
  int slot_layout::*decoded;
};
constexpr decoded_word decoded_words[] = {
    {"ir1_topology", 1, &slot_layout::topology}, {"ir2_topology", 2, &slot_layout::topology},
    {"ir1_sts_toggle", 1, &slot_layout::sts},    {"ir2_sts_toggle", 2, &slot_layout::sts},
};

// A stretch of a word's values that the engine decodes alike.
struct stretch {
  float first, last;
  int decoded;
};

// The stretches of 0 .. 1, in order, of `decode` (a value to what the engine plays). Steps of 1/1000 find each
// change of the decoding, which is then pinned to the float value where it happens.
template <class Decode>
std::vector<stretch> stretches_of(Decode const& decode) {
  constexpr int steps = 1000;
  std::vector<stretch> found;
  stretch now{0.0f, 0.0f, decode(0.0f)};
  for (int k = 1; k <= steps; ++k) {
    float const v = static_cast<float>(k) / steps;
    while (decode(v) != now.decoded) {
      uint32_t low = std::bit_cast<uint32_t>(now.last), high = std::bit_cast<uint32_t>(v);
      while (high - low > 1) {
        uint32_t const middle = low + (high - low) / 2;
        (decode(std::bit_cast<float>(middle)) == now.decoded ? low : high) = middle;
      }
      now.last = std::bit_cast<float>(low);
      found.push_back(now);
      float const at = std::bit_cast<float>(high);
      now = {at, at, decode(at)};
    }
    now.last = v;
  }
  found.push_back(now);
  return found;
}

// A float exactly: the shortest text that reads back as it.
std::string exact_text(float v) {
  char text[32];
  std::to_chars_result const r = std::to_chars(text, text + sizeof text, v);
  return std::string(text, r.ptr);
}

// A bound as a user types it ("0.3"), or "" where only a long text would give it exactly (0.29999998).
std::string plain_text(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", static_cast<double>(v));
  return std::strtof(text, nullptr) == v && !std::strchr(text, 'e') ? text : "";
}

// What the engine plays at every value of a decoded word, each stretch named by the first of the word's choices
// that plays so: "0: Parallel Stereo, above 0 to below 0.3: Tressel IR, ..."; for the Sim-TS modes first the
// topologies they act in, and the stretches as they play there.
std::string decoded_text(decoded_word const& w, parameter_row const& row) {
  // The engine decodes the slot from a record of defaults with the word, and for the Sim-TS modes the topology, set.
  VST_Plugin_Program record;
  float& word = *parameter_value(record, row.index);
  auto const decode = [&](float v) {
    word = v;
    return decode_slot_layout(record, w.slot).*w.decoded;
  };
  auto const name_of = [&](int decoded) {
    for (halvane_layout::named_value const& c : halvane_layout::menu_choices(row.index))
      if (decode(c.value) == decoded) return c.name;
    return std::to_string(decoded);
  };
  std::string text;
  if (w.decoded == &slot_layout::sts) {
    // The topologies in which the last mode plays as more than off; the stretches are read in the last of them.
    int const topology_parameter = w.slot == 1 ? parameter_index::ir1_topology : parameter_index::ir2_topology;
    float& topology = *parameter_value(record, topology_parameter);
    std::string where;
    float acting = 0.0f;
    for (halvane_layout::named_value const& t : halvane_layout::menu_choices(topology_parameter)) {
      topology = t.value;
      if (decode(1.0f) == sts_off) continue;
      acting = t.value;
      where += (where.empty() ? "" : " and ") + t.name;
    }
    topology = acting;
    text = " (simulated true stereo, in the " + where + " topology)";
  }
  std::vector<stretch> const found = stretches_of(decode);
  for (std::size_t i = 0; i < found.size(); ++i) {
    stretch const& s = found[i];
    std::string values = exact_text(s.first);
    if (s.last != s.first) {
      std::string const first = plain_text(s.first), last = plain_text(s.last);
      std::string const from = !first.empty() ? first : i > 0 ? "above " + exact_text(found[i - 1].last) : values;
      std::string const to = !last.empty()              ? last
                             : i + 1 < found.size() ? "below " + exact_text(found[i + 1].first)
                                                    : exact_text(s.last);
      values = from + " to " + to;
    }
    text += (i == 0 ? "; the engine plays " : ", ") + values + ": " + name_of(s.decoded);
  }
  return text;
}

// Where the engine plays a switch on: "above 0".
char const* switch_point(switch_rule r) {
  switch (r) {
    case switch_rule::above_zero: return "above 0";
    case switch_rule::from_half: return "from 0.5";
    case switch_rule::from_tenth: return "from 0.1";
    case switch_rule::at_one: return "at 1 only";
  }
  return "";
}

// A switch's two values by name and where the engine plays it on: "0 = Off, 1 = On; on above 0".
std::string switch_text(switch_group const& s) {
  return std::string("0 = ") + s.off_name + ", 1 = " + s.on_name + "; on " + switch_point(s.rule);
}

// What a parameter's value means, where the parameter table says more than its range.
std::string meaning(aax_host::parameter_info const& p, parameter_row const* row) {
  std::string text = choices_text(row);
  switch_group const* const s = row ? find_switch(row->index) : nullptr;
  if (!text.empty() && s)  // a switch named by its choices: "...; Flat Balance above 0"
    text += std::string("; ") + s->on_name + " " + switch_point(s->rule);
  if (text.empty())
    text = s                      ? switch_text(*s)
           : p.steps == 2         ? "0 = Off, 1 = On"
           : row && row->word < 0 ? "selects program trunc(48 x value) + 1 when above 0.001"
                                  : "0 .. 1";
  for (decoded_word const& w : decoded_words)
    if (row && p.id == w.id) text += decoded_text(w, *row);
  if (p.id == "master_mix") text += "; 1 = 100 % wet";
  if (row && row->program0) text += "; kept in program 0 for the whole bank";
  return text;
}

}  // namespace

void check_impulse_files(options const& o) {
  if (!o.impulse.empty()) check_audio_file(o.impulse);
  if (!o.impulse_b.empty()) {
    check_audio_file(o.impulse_b);
    if (is_stacked_ir_file(o.impulse_b) || is_stacked_ir_file(o.impulse))
      throw usage_error("a stacked \".tir\" file is one IR set, not half of a pair");
  }
}

std::vector<file_read> files_read(options const& o) {
  return {{o.input, "the input file"},
          {o.impulse, is_stacked_ir_file(o.impulse) ? "the stacked IR file" : "the impulse response file"},
          {o.impulse_b, "the impulse response file of pair B"},
          {shipped_settings_file_path(), "the shipped settings defaults"}};
}

void check_input(audio_source const& in) {
  int const channels = in.channels();
  if (channels < 1 || channels > 2)
    throw std::runtime_error("Unsupported input " + in.name() + ": " + std::to_string(channels) +
                             " channels (mono or stereo only)");
  int const rate = in.sample_rate();
  if (rate < lowest_host_rate || rate > highest_host_rate)
    throw std::runtime_error("Unsupported sample rate of " + in.name() + ": " + std::to_string(rate) +
                             " Hz; the engine runs at " + std::to_string(lowest_host_rate) + " Hz to " +
                             std::to_string(highest_host_rate) + " Hz");
}

void render_with_engine(options const& o, audio_source& in, audio_sink& out, render_report& report) {
  check_input(in);
  int const channels = in.channels();
  render_program const chosen = make_program(o);
  VST_Plugin_Program const& program = chosen.record;

  private_preferences preferences;
  box_collector boxes;
  // Asked before any setting is stored; a latency from the command line replaces the file's.
  if (std::string const problem = shipped_defaults_problem(o.latency >= 0); !problem.empty())
    throw std::runtime_error(problem);
  std::string const defaults = shipped_settings_file_path();
  // Installed as checked here: the plug-in's own start would refuse defaults without a "Latency" of their own.
  CreateDirectory(settings_folder_path());
  if (std::string why; !install_shipped_defaults(settings_file_path(), why))
    throw std::runtime_error("Cannot install the shipped settings defaults in " + settings_file_path() + ": " + why);
  if (o.latency >= 0 && !set_latency_in_registry(o.latency)) {
    std::string const settings = settings_file_path(), fault = settings_file_fault(settings);
    throw std::runtime_error("Cannot store the latency setting in " + settings + (fault.empty() ? "" : ": " + fault));
  }
  VST_Plugin::fixed_random_seed.store(random_seed);
  dspkit::set_measured_fft_plans(false);
  aax_host::instance_options io;
  io.input_stem = io.output_stem = channels == 1 ? AAX_eStemFormat_Mono : AAX_eStemFormat_Stereo;
  io.sample_rate = static_cast<float>(in.sample_rate());
  io.start_timer = false;  // the render runs the host timers itself, before its first block
  // Described for the input's rate once the settings are in place: its latency is the instance's.
  aax_host::description_result const description = described(io.sample_rate);
  std::unique_ptr<aax_host::plugin_instance> plugin;
  {
    signals_blocked on_this_thread_only;  // the engine's threads inherit the mask
    plugin = std::make_unique<aax_host::plugin_instance>(description.collection->effects().front(), io);
  }
  SRodaZavo_Private engine{};
  plugin->read_private_data(private_data_field, 0, sizeof engine, &engine);
  if (!engine.engine || !engine.engine->enabled.load()) {
    std::string why = boxes.first();
    // A settings failure here is a fault of the shipped defaults: name the file.
    if (why.find("Preferences file error") != std::string::npos) why += "\n(settings from " + defaults + ")";
    throw std::runtime_error("The reverb engine could not start at " + std::to_string(in.sample_rate()) + " Hz" +
                             (why.empty() ? std::string() : ": " + why));
  }
  hand_over(*plugin, program);
  automate(*plugin, o);
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(ir_wait_seconds);
  bool settled = false;
  while (!settled) {
    throw_if_interrupted();
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("The impulse response was not ready after " + std::to_string(ir_wait_seconds) + " s");
    settled = plugin->wait_until(&halvane_plugin_settled, 200);
  }
  plugin->tick();  // publishes the settled engine's state
  if (std::string const why = boxes.first(); !why.empty()) throw std::runtime_error(said_by_a_render(why));
  for (auto const& [path, what] : {std::pair{&o.impulse, "the impulse response file"},
                                   std::pair{&o.impulse_b, "the impulse response file of pair B"}})
    if (!path->empty() && boxes.plays_short(*path))
      report.notes.push_back(std::string(what) + " " + *path + " " + ir_file_holds_less +
                             ": rendered as far as it goes");
  EngineStateBlock const state = engine_state(*plugin);
  // A stacked file whose blocks give no set (its header was checked above) is said just above, in the engine's
  // words. A slot that is on plays the set only in Tressel IR (checked with the program), so one left empty there
  // without a word must not pass for a success either: the file is read again for the reason.
  for (int slot : {1, 2}) {
    slot_layout const layout = decode_slot_layout(program, slot);
    int const type = slot == 1 ? program.ir1_type : program.ir2_type;
    if (!layout.on || type != 0 || !is_stacked_ir_file(o.impulse) || state.ir_length_frames[slot - 1] > 0) continue;
    stacked_ir_request request;
    request.channels = 36;
    request.sample_rate = state.internal_rate;
    request.user_resample_factor =
        static_cast<float>(plugin->parameter_value(slot == 1 ? "ir1_user_resample_factor" : "ir2_user_resample_factor"));
    stacked_ir_set unused;
    tir_result const r = read_stacked_ir_file(o.impulse.c_str(), request, unused);
    throw std::runtime_error("Cannot read " + o.impulse + ": " +
                             (r == tir_result::ok ? "the stacked IR could not be prepared" : tir_result_text(r)));
  }

  int const rate_divider = rate_divider_at(io.sample_rate);
  report.processing_rate = state.internal_rate;
  report.latency = plugin->latency();
  // The longest tail of the slots that play; chained, IR2 rings on after IR1's.
  std::uint64_t tails[2] = {0, 0};
  for (played_slot const& s : chosen.playing) {
    int const frames = state.ir_length_frames[s.slot - 1];
    report.slots.push_back({s.slot, s.impulse, s.topology, frames});
    tails[s.slot - 1] = static_cast<std::uint64_t>(std::max(frames, 0));
  }
  bool const chained = switches::chain.is_on(static_cast<float>(plugin->parameter_value("ir1_ir2_chain")));
  std::uint64_t tail = chained ? tails[0] + tails[1] : std::max(tails[0], tails[1]);
  tail *= static_cast<std::uint64_t>(rate_divider);

  // After the input: zeros for the tail and for the latency that the output leaves out at its start.
  std::uint64_t flush = tail + static_cast<std::uint64_t>(report.latency);
  std::uint64_t skip = static_cast<std::uint64_t>(report.latency);
  std::uint64_t const expected = in.expected_frames();
  std::uint64_t total = expected + flush;
  bool const show_progress = expected > 0 && total > static_cast<std::uint64_t>(in.sample_rate()) * 20;
  std::optional<progress_line> progress;
  if (show_progress) progress.emplace();

  std::size_t const block = static_cast<std::size_t>(o.block);
  std::vector<float> ib[2] = {std::vector<float>(block), std::vector<float>(block)};
  std::vector<float> ob[2] = {std::vector<float>(block), std::vector<float>(block)};
  float* ip[2] = {ib[0].data(), ib[channels - 1].data()};
  float* op[2] = {ob[0].data(), ob[1].data()};
  float const* const* input = ip;
  bool input_done = false;
  for (std::uint64_t done = 0;; ) {
    throw_if_interrupted();
    std::size_t n = 0;
    if (!input_done) {
      n = in.read(ip, block);
      input_done = n == 0;
      report.input.add(ip, channels, n);
      // A header may promise more than the file holds (a FLAC file's count is a claim): the line ends at 100 %.
      if (input_done) total = done + flush;
    }
    if (input_done) {
      if (flush == 0) break;
      n = static_cast<std::size_t>(std::min<std::uint64_t>(block, flush));
      flush -= n;
      for (int c = 0; c < channels; ++c) std::fill_n(ib[c].begin(), n, 0.0f);
    }
    plugin->process(input, op, static_cast<int32_t>(n));
    std::size_t const from = static_cast<std::size_t>(std::min<std::uint64_t>(skip, n));
    skip -= from;
    if (from < n) {
      float const* written[2] = {op[0] + from, op[1] + from};
      out.write(written, n - from);
    }
    done += n;
    if (progress)
      progress->show(static_cast<int>(100.0 * static_cast<double>(std::min(done, total)) / static_cast<double>(total)));
  }
  progress.reset();
  // An error the audio road met waits for the IR thread's next poll to be shown.
  if (engine.engine->audio_error_pending.load()) throw std::runtime_error(engine.engine->audio_error_text);
  plugin.reset();
  if (std::string const why = boxes.first(); !why.empty()) throw std::runtime_error(why);
}

}  // namespace render

namespace render {

void list_parameters(std::FILE* out) {
  private_preferences preferences;
  box_collector boxes;
  CheckPrefs();
  auto const description = described(0);
  aax_host::parameter_list list(description.collection->effects().front());
  std::fprintf(out, "%-40s %-14s %-8s %s\n", "identifier", "name", "default", "value");
  for (std::size_t i = 0; i < list.parameters().size(); ++i) {
    aax_host::parameter_info const& p = list.parameters()[i];
    if (list.has_bypass() && p.id == list.bypass_id()) continue;
    std::fprintf(out, "%-40s %-14s %-8s %s\n", p.id.c_str(), p.name.c_str(),
                 list.value_text(int(i), p.default_value).c_str(), meaning(p, find_parameter(p.id)).c_str());
  }
}

}  // namespace render
