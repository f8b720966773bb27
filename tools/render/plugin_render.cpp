/*
 * Turns the command line's settings and an input signal into rendered audio by driving one plug-in
 * instance offline. Control runs in a fixed order: temporary settings folder and message
 * collector, then the instance, the settings, a wait for the engine to settle, one tick, and the
 * block loop. The engine's state block, read after the tick, gives the latency and tail that size
 * the output. Message boxes raised on the way are gathered and turned into exceptions. The
 * parameter listing runs inside the same folder and collector, while the file checks need neither.
 */
#include "tools/render/plugin_render.h"

#include <sndfile.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/vst_plugin.h"
#include "engine/ir/ir_loader.h"
#include "engine/ir/tir_file.h"
#include "engine/program/plugin_programs.h"
#include "host/engine_state_block.h"
#include "host/rodazavo_algorithm.h"
#include "host/lv2/plugin_settled.h"
#include "host/parameter_table.h"
#include "kits/aax/host_core/parameter_list.h"
#include "kits/aax/host_core/plugin_instance.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "platform/typed_settings.h"

namespace render {

namespace {

// Indexed by topology code, so the order must stay that of options::topology.
constexpr char const* topology_names[4] = {"Parallel Stereo", "True Stereo", "Mono - Stereo", "Tressel IR"};
constexpr int ir_wait_seconds = 600;
constexpr uint32_t stagger_seed = 1234;  // offline renders fix the convolvers' stagger draw

// Data blocks of the plug-in that the render uses as the editor does.
constexpr AAX_CTypeID block_state = 0, block_ir1_path_a = 14, block_ir1_path_b = 15, block_ir1_type = 18;
constexpr AAX_CTypeID block_ir2_path_a = 16, block_ir2_path_b = 17, block_ir2_type = 22;
// Counts the terminating zero, which leaves 299 bytes for the path itself.
constexpr uint32_t path_block_bytes = 300;

// Goes by the file name alone; check_audio_file looks at the content.
bool is_stacked(std::string const& path) { return check_filename_extension(path.c_str(), ".tir"); }

// A ".tir" has only its header parsed and returns early; a ".wir" and the formats libsndfile opens
// go on to share the limits on channels, rate and length at the end.
void check_audio_file(std::string const& path) {
  if (access(path.c_str(), F_OK) != 0) throw std::runtime_error("File not found: " + path);
  if (is_stacked(path)) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw std::runtime_error("Cannot read " + path);
    unsigned char header[tir_header_bytes] = {};
    std::size_t const got = std::fread(header, 1, sizeof header, f);
    std::fseek(f, 0, SEEK_END);
    long const size = std::ftell(f);
    std::fclose(f);
    tir_header h;
    // A short read never reaches the parser, which would otherwise see a header padded with zeros;
    // it counts as missing_or_small. The parser also gets the full file size.
    tir_result const r = got == sizeof header ? parse_tir_header(header, size, h) : tir_result::missing_or_small;
    if (r != tir_result::ok) throw std::runtime_error("Cannot read " + path + ": " + tir_result_text(r));
    return;
  }
  // Zeroed because libsndfile expects the format field to be 0 when a file is opened for reading.
  SF_INFO info{};
  SNDFILE* handle = nullptr;
  // Declared outside the ".wir" branch so that it outlives the handle, which is closed further
  // down.
  virtual_file image;
  if (check_filename_extension(path.c_str(), ".wir")) {
    if (populate_wir_sndfile_stats(path.c_str(), &info, handle, &image) != wir_ok || !handle)
      throw std::runtime_error("Cannot read " + path + ": not a readable \".wir\" file");
  } else {
    handle = sf_open(path.c_str(), SFM_READ, &info);
    if (!handle) throw std::runtime_error("Cannot read " + path + ": " + sf_strerror(nullptr));
  }
  // Closed before the limits are tested, so the throws below cannot leak the handle; info keeps
  // its values.
  sf_close(handle);
  if (info.channels != 1 && info.channels != 2 && info.channels != 4)
    throw std::runtime_error("Unsupported impulse response " + path + ": only mono, stereo and quad files are played");
  // Both rate limits are inclusive: 8000 and 200000 pass.
  if (info.samplerate < 8000 || info.samplerate > 200000 || info.frames < 1)
    throw std::runtime_error("Unsupported impulse response " + path + ": bad sample rate or length");
}

// A Preferences folder of the program's own for the time it runs, so the latency setting of a render never
// changes the user's machine-wide settings.
class private_preferences {
 public:
  // When mkdtemp fails, the throw comes before the environment is touched, so nothing needs
  // undoing; the destructor does not run for a half-built object.
  private_preferences() {
    char pattern[] = "/tmp/halvane-render-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("Cannot make a temporary settings folder");
    folder_ = pattern;
    // The old value is copied before setenv replaces it, since getenv's pointer may not survive
    // that call. had_ tells a variable that was set but empty from one that was not set.
    if (char const* old = std::getenv("HALVANE_PREFERENCES_DIR")) saved_ = old, had_ = true;
    setenv("HALVANE_PREFERENCES_DIR", folder_.c_str(), 1);
  }
  ~private_preferences() {
    if (had_)
      setenv("HALVANE_PREFERENCES_DIR", saved_.c_str(), 1);
    else
      unsetenv("HALVANE_PREFERENCES_DIR");
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // A copy would restore the variable and delete the folder a second time, while the first object
  // still relies on them.
  private_preferences(private_preferences const&) = delete;
  private_preferences& operator=(private_preferences const&) = delete;

 private:
  std::string folder_, saved_;
  bool had_ = false;
};

// Collects the engine's message boxes: for a render every one of them is an error.
class box_collector {
 public:
  // The provider holds a raw pointer to this object, so the object must stay at its address and
  // outlive whatever may raise a box. The destructor clears the provider rather than restoring an
  // earlier one, so collectors must not be nested.
  box_collector() { set_message_box_provider(&collect, this); }
  ~box_collector() { set_message_box_provider(nullptr, nullptr); }
  box_collector(box_collector const&) = delete;
  box_collector& operator=(box_collector const&) = delete;
  // Returns a copy made under the lock, so the caller can use it while more boxes arrive. An empty
  // result is read as "no box".
  std::string first() {
    std::lock_guard<std::mutex> hold(mutex_);
    return texts_.empty() ? std::string() : texts_.front();
  }

 private:
  // Static, because the provider takes a plain function and a context pointer. Null text becomes
  // an empty string, as a std::string must not be built from null.
  static int collect(void* self, char const* text, char const*, int) {
    auto* me = static_cast<box_collector*>(self);
    std::lock_guard<std::mutex> hold(me->mutex_);
    me->texts_.emplace_back(text ? text : "");
    return 0;
  }
  std::mutex mutex_;
  std::vector<std::string> texts_;
};

// Accepts 0 and the doublings 128, 256, 512 up to 8192; 1000, for example, is stepped over between
// 512 and 1024 and refused.
bool latency_supported(int latency) {
  if (latency == 0) return true;
  for (int v = 128; v <= 8192; v *= 2)
    if (v == latency) return true;
  return false;
}

// A described plug-in: GetEffectDescriptions run once against the host core's collection.
aax_host::effect_description const& described_effect() {
  // The static keeps the collection alive until the program ends, so the returned reference stays
  // valid for the instance built from it. The check on the result is repeated with each call.
  static auto const described = aax_host::describe(&GetEffectDescriptions);
  auto const problems = described.collection->check();
  if (described.result != AAX_SUCCESS || !problems.empty())
    throw std::runtime_error("The plug-in's description cannot be used" +
                             (problems.empty() ? std::string() : ": " + problems.front()));
  return described.collection->effects().front();
}

AAX_Result set_block(aax_host::plugin_instance& plugin, AAX_CTypeID block, void const* data, uint32_t size) {
  return plugin.with_parameters([&](AAX_IEffectParameters& p) { return p.SetCustomData(block, size, data); });
}

// The whole 300-byte field is sent, padded with zeros, so an empty path goes out as an empty
// string. The size test keeps at least one zero after the text.
void set_path(aax_host::plugin_instance& plugin, AAX_CTypeID block, std::string const& path) {
  char field[path_block_bytes] = {};
  if (path.size() >= sizeof field) throw std::runtime_error("Impulse response path too long (at most 299 bytes)");
  std::memcpy(field, path.data(), path.size());
  set_block(plugin, block, field, sizeof field);
}

// A host parameter change from the command line: normalised values 0..1 only.
void set_parameter(aax_host::plugin_instance& plugin, std::string const& id, std::string const& text) {
  // Bypass is treated as unknown, in step with list_parameters, which leaves it out.
  if (plugin.parameter_index(id) < 0 || (plugin.has_bypass() && id == plugin.bypass_id()))
    throw usage_error("unknown host parameter: " + id + " (--list shows them all)");
  char* end = nullptr;
  double const v = std::strtod(text.c_str(), &end);
  // The empty test is needed because strtod leaves end on the terminator for "" too. "0.5x" stops
  // at the x, and "nan" parses but must be caught here, as it would pass both range comparisons
  // below.
  if (text.empty() || *end != '\0' || !std::isfinite(v)) throw usage_error("not a number for " + id + ": " + text);
  if (v < 0.0 || v > 1.0) throw usage_error("host parameters are normalised 0 .. 1: " + id + "=" + text);
  if (plugin.set_parameter(id, v) != AAX_SUCCESS) throw usage_error("the plug-in refused " + id + "=" + text);
}

double parameter(aax_host::plugin_instance& plugin, char const* id) { return plugin.parameter_value(id); }

// The byte count serves as the success test: written starts at 0, so a call that delivers nothing,
// or a block of another size, ends in the exception.
EngineStateBlock engine_state(aax_host::plugin_instance& plugin) {
  auto state = std::make_unique<EngineStateBlock>();
  uint32_t written = 0;
  plugin.with_parameters([&](AAX_IEffectParameters& p) {
    return p.GetCustomData(block_state, sizeof(EngineStateBlock), state.get(), &written);
  });
  if (written != sizeof(EngineStateBlock)) throw std::runtime_error("The reverb engine could not start");
  return *state;
}

// The instance's settings for this render: IR1 playing the chosen IR, IR2 off, then the command line's changes.
void apply_settings(options const& o, aax_host::plugin_instance& plugin, render_report& report) {
  set_parameter(plugin, "ir2_toggle", "0");
  set_parameter(plugin, "ir1_toggle", "1");
  int topology = o.topology;
  float type = 0.0f;
  if (o.generate == generator::none && !o.impulse.empty()) {
    // IR2 is off but is rebuilt with every full recompute: it gets the same files, so that it has something
    // to load and reports no missing file.
    for (AAX_CTypeID block : {block_ir1_path_a, block_ir2_path_a}) set_path(plugin, block, o.impulse);
    for (AAX_CTypeID block : {block_ir1_path_b, block_ir2_path_b}) set_path(plugin, block, o.impulse_b);
    bool const stacked = is_stacked(o.impulse);
    // Only an unset topology is derived: a stacked file gives 3, a single file 0, a pair 1. An
    // explicit one is kept and then checked against the file.
    if (topology < 0) topology = stacked ? 3 : o.impulse_b.empty() ? 0 : 1;
    if (stacked && topology != 3) throw usage_error("a stacked \".tir\" file plays only in the tressel topology");
    report.impulse = o.impulse_b.empty() ? o.impulse : o.impulse + " + " + o.impulse_b;
  } else {
    // Also reached with no generator and no impulse file, which gives type 2, the built-in tail.
    type = o.generate == generator::reflections ? 1.0f : 2.0f;
    if (topology < 0) topology = 0;
    if (topology == 3) throw usage_error("the tressel topology needs a stacked \".tir\" file");
    report.impulse = o.generate == generator::reflections ? "(generated early reflections)" : "(generated tail)";
  }
  for (AAX_CTypeID block : {block_ir1_type, block_ir2_type}) set_block(plugin, block, &type, sizeof type);
  plugin.set_parameter("ir1_topology", VST_Plugin_Program::get_topology_as_unity(topology, false));
  // Applied last, so a field overrides what was set above, including the topology and the toggles.
  for (auto const& [id, value] : o.fields) set_parameter(plugin, id, value);
  // Read back from the plug-in instead of using the local topology, because a field may just have
  // changed it.
  float const unity = static_cast<float>(parameter(plugin, "ir1_topology"));
  report.topology = topology_names[VST_Plugin_Program::get_topology_from_unity(unity, false, false)];
}

// What a parameter's value means, where the parameter table says more than its range.
std::string meaning(aax_host::parameter_info const& p, parameter_row const* row) {
  // The order of the tests matters: a two-step parameter is described as a switch whatever its row
  // says. In the program formula, 0.5 gives trunc(24) + 1 = 25. A parameter without a row falls
  // back to its plain range.
  std::string text;
  if (p.steps == 2) text = "0 = Off, 1 = On";
  else if (row && row->word < 0) text = "selects program trunc(48 x value) + 1 when above 0.001";
  else text = "0 .. 1";
  if (p.id == "master_mix") text += "; 1 = 100 % wet";
  if (p.id == "ir1_topology" || p.id == "ir2_topology")
    text += "; 0 Parallel Stereo, 0.3 .. 0.6 True Stereo, 0.6 .. 1 Mono - Stereo, 1 Tressel IR";
  if (row && row->program0) text += "; kept in program 0 for the whole bank";
  return text;
}
}  // namespace

void check_impulse_files(options const& o) {
  if (!o.impulse.empty()) check_audio_file(o.impulse);
  if (!o.impulse_b.empty()) {
    check_audio_file(o.impulse_b);
    // Both sides are tested, since a stacked file in either place spoils the pair.
    if (is_stacked(o.impulse_b) || is_stacked(o.impulse))
      throw usage_error("a stacked \".tir\" file is one IR set, not half of a pair");
  }
  // A negative latency means the option was not given and passes.
  if (o.latency >= 0 && !latency_supported(o.latency))
    throw usage_error("--latency must be 0 or a power of two from 128 to 8192");
}

void list_parameters(std::FILE* out) {
  // Must come before CheckPrefs, so that settings are looked up in the temporary folder.
  private_preferences preferences;
  box_collector boxes;
  CheckPrefs();
  aax_host::parameter_list list(described_effect());
  std::fprintf(out, "%-40s %-14s %-8s %s\n", "identifier", "name", "default", "value");
  for (std::size_t i = 0; i < list.parameters().size(); ++i) {
    aax_host::parameter_info const& p = list.parameters()[i];
    if (list.has_bypass() && p.id == list.bypass_id()) continue;
    std::fprintf(out, "%-40s %-14s %-8s %s\n", p.id.c_str(), p.name.c_str(),
                 list.value_text(int(i), p.default_value).c_str(), meaning(p, find_parameter(p.id)).c_str());
  }
}

audio render_through_plugin(options const& o, audio const& in, render_report& report) {
  int const channels = static_cast<int>(in.channels.size());
  if (channels < 1 || channels > 2)
    throw std::runtime_error("Unsupported input: " + std::to_string(channels) + " channels (mono or stereo only)");

  // Declared before the plug-in so that they are destroyed after it, also when an exception leaves
  // the function: the instance never outlives its settings folder or its message collector.
  private_preferences preferences;
  box_collector boxes;
  CheckPrefs();
  // Stored before the instance is created, and in the temporary folder set up above.
  if (o.latency >= 0 && !set_latency_in_registry(o.latency)) throw std::runtime_error("Cannot store the latency setting");
  VST_Plugin::fixed_stagger_draw.store(int(stagger_seed));

  aax_host::instance_options io;
  io.input_stem = io.output_stem = channels == 1 ? AAX_eStemFormat_Mono : AAX_eStemFormat_Stereo;
  io.sample_rate = static_cast<float>(in.sample_rate);
  io.start_timer = false;  // the render runs the timers itself, between its own steps
  auto plugin = std::make_unique<aax_host::plugin_instance>(described_effect(), io);
  SRodaZavo_Private engine{};
  // engine starts zeroed, so a read that copies nothing leaves a null pointer and ends in the
  // error below, with the first message box as the reason if there is one.
  plugin->read_private_data(11, 0, sizeof engine, &engine);
  if (!engine.engine || !engine.engine->enabled.load()) {
    std::string const why = boxes.first();
    throw std::runtime_error("The reverb engine could not start" + (why.empty() ? std::string() : ": " + why));
  }
  apply_settings(o, *plugin, report);
  if (!plugin->wait_until(&halvane_plugin_settled, ir_wait_seconds * 1000))
    throw std::runtime_error("The impulse response was not ready after " + std::to_string(ir_wait_seconds) + " s");
  plugin->tick();  // publishes the state block of the settled engine
  // Stops here if loading the impulse responses raised a box, before any audio is processed.
  if (std::string const why = boxes.first(); !why.empty()) throw std::runtime_error(why);
  EngineStateBlock const state = engine_state(*plugin);
  // The engine turns a stacked file down silently (its header was checked above, its blocks were not): a render
  // of nothing must not pass for a success.
  if (o.generate == generator::none && is_stacked(o.impulse) && state.ir_length_frames[0] <= 0) {
    // The file is read again only to learn why it was turned down; the resulting set is discarded.
    // Rate and resample factor are taken from the running plug-in.
    stacked_ir_request request;
    request.channels = 36;
    request.sample_rate = state.internal_rate;
    request.user_resample_factor = static_cast<float>(parameter(*plugin, "ir1_user_resample_factor"));
    stacked_ir_set unused;
    tir_result const r = read_stacked_ir_file(o.impulse.c_str(), request, unused);
    throw std::runtime_error("Cannot read " + o.impulse + ": " +
                             (r == tir_result::ok ? "the stacked IR could not be prepared" : tir_result_text(r)));
  }

  // Host samples per engine sample: 96000 over 48000 gives 2. The result stays at least 1, also
  // when the engine reports no rate or one above the host's.
  int const rate_divider = state.internal_rate > 0 ? std::max(1, in.sample_rate / state.internal_rate) : 1;
  report.processing_rate = state.internal_rate;
  report.ir_frames = state.ir_length_frames[0];
  // Converted to host samples: a partition of 512 with a divider of 2 gives 2 x 512 x 2 = 2048.
  report.latency = state.zero_latency ? 0 : 2 * state.partition_size * rate_divider;
  int64_t tail = state.ir_length_frames[0];
  // Chained tails add up, while side by side the longer one decides: 1000 and 3000 frames give
  // 4000 or 3000. IR2 counts only when a field has switched it on.
  if (parameter(*plugin, "ir2_toggle") > 0.0)
    tail = parameter(*plugin, "ir1_ir2_chain") != 0.0 ? tail + state.ir_length_frames[1]
                                                      : std::max<int64_t>(tail, state.ir_length_frames[1]);
  tail *= rate_divider;

  std::size_t const frames = in.frames();
  std::size_t const out_frames = frames + static_cast<std::size_t>(tail);
  // The loop runs past the output length by the latency, to push the end of the tail out of the
  // plug-in. With 48000 frames in, a tail of 24000 and a latency of 2048, it processes 74048
  // frames and keeps 72000.
  std::size_t const total = out_frames + static_cast<std::size_t>(report.latency);
  audio out;
  out.sample_rate = in.sample_rate;
  out.channels.assign(static_cast<std::size_t>(channels), std::vector<float>(out_frames, 0.0f));
  // The loop advances by this amount, so it must be at least 1.
  std::size_t const block = static_cast<std::size_t>(o.block);
  // Two buffers each way even for mono, so both pointers handed to process are valid.
  std::vector<float> ib[2] = {std::vector<float>(block), std::vector<float>(block)};
  std::vector<float> ob[2] = {std::vector<float>(block), std::vector<float>(block)};
  bool const show_progress = total > static_cast<std::size_t>(in.sample_rate) * 20;
  int last_shown = -1;
  for (std::size_t pos = 0; pos < total; pos += block) {
    std::size_t const n = std::min(block, total - pos);
    // Past the end of the input the plug-in is fed silence, which lets the tail ring out.
    for (int c = 0; c < channels; ++c)
      for (std::size_t i = 0; i < n; ++i) ib[c][i] = pos + i < frames ? in.channels[c][pos + i] : 0.0f;
    float const* ip[2] = {ib[0].data(), ib[1].data()};
    float* op[2] = {ob[0].data(), ob[1].data()};
    plugin->process(ip, op, static_cast<int32_t>(n));
    // The first latency samples are dropped and the rest move forward by that amount, so the last
    // index written is total - 1 - latency, the final output frame.
    for (int c = 0; c < channels; ++c)
      for (std::size_t i = 0; i < n; ++i)
        if (pos + i >= static_cast<std::size_t>(report.latency)) out.channels[c][pos + i - report.latency] = ob[c][i];
    int const percent = static_cast<int>(100.0 * static_cast<double>(pos + n) / static_cast<double>(total));
    // Prints when the percentage enters a new step of five; -1 / 5 truncates to 0, so the first
    // line appears once 5 % is reached.
    if (show_progress && percent / 5 != last_shown / 5) {
      std::fprintf(stderr, "\rrendering: %3d%%", percent);
      last_shown = percent;
    }
  }
  if (show_progress) std::fprintf(stderr, "\n");
  // Destroyed before the last look at the collector, so that a box raised during shutdown also
  // fails the render.
  plugin.reset();
  if (std::string const why = boxes.first(); !why.empty()) throw std::runtime_error(why);
  return out;
}

}  // namespace render
