#include "tools/render/engine_render.h"

#include <sndfile.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/ir/ir_loader.h"
#include "engine/ir/tir_file.h"
#include "engine/core/effect_updates.h"
#include "engine/core/vst_plugin.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "platform/typed_settings.h"

namespace render {

namespace {

constexpr char const* topology_names[4] = {"Parallel Stereo", "True Stereo", "Mono - Stereo", "Tressel IR"};
constexpr int ir_wait_seconds = 600;

bool is_stacked(std::string const& path) { return check_filename_extension(path.c_str(), ".tir"); }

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
    tir_result const r = got == sizeof header ? parse_tir_header(header, size, h) : tir_result::missing_or_small;
    if (r != tir_result::ok) throw std::runtime_error("Cannot read " + path + ": " + tir_result_text(r));
    return;
  }
  SF_INFO info{};
  SNDFILE* handle = nullptr;
  virtual_file image;
  if (check_filename_extension(path.c_str(), ".wir")) {
    if (populate_wir_sndfile_stats(path.c_str(), &info, handle, &image) != wir_ok || !handle)
      throw std::runtime_error("Cannot read " + path + ": not a readable \".wir\" file");
  } else {
    handle = sf_open(path.c_str(), SFM_READ, &info);
    if (!handle) throw std::runtime_error("Cannot read " + path + ": " + sf_strerror(nullptr));
  }
  sf_close(handle);
  if (info.channels != 1 && info.channels != 2 && info.channels != 4)
    throw std::runtime_error("Unsupported impulse response " + path + ": only mono, stereo and quad files are played");
  if (info.samplerate < 8000 || info.samplerate > 200000 || info.frames < 1)
    throw std::runtime_error("Unsupported impulse response " + path + ": bad sample rate or length");
}

// A Preferences folder of the program's own for the time it runs, so the latency setting of a render never
// changes the user's machine-wide settings.
class private_preferences {
 public:
  private_preferences() {
    char pattern[] = "/tmp/halvane-render-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("Cannot make a temporary settings folder");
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

// Collects the engine's message boxes: for a render every one of them is an error.
class box_collector {
 public:
  box_collector() { set_message_box_provider(&collect, this); }
  ~box_collector() { set_message_box_provider(nullptr, nullptr); }
  box_collector(box_collector const&) = delete;
  box_collector& operator=(box_collector const&) = delete;
  std::string first() {
    std::lock_guard<std::mutex> hold(mutex_);
    return texts_.empty() ? std::string() : texts_.front();
  }

 private:
  static int collect(void* self, char const* text, char const*, int) {
    auto* me = static_cast<box_collector*>(self);
    std::lock_guard<std::mutex> hold(me->mutex_);
    me->texts_.emplace_back(text ? text : "");
    return 0;
  }
  std::mutex mutex_;
  std::vector<std::string> texts_;
};

bool latency_supported(int latency) {
  if (latency == 0) return true;
  for (int v = 128; v <= 8192; v *= 2)
    if (v == latency) return true;
  return false;
}

// Writes one record field by its name; integer fields take whole numbers.
void set_field(VST_Plugin_Program& p, std::string const& name, std::string const& text) {
  for (program_word_info const& w : program_words) {
    if (name != w.name) continue;
    char* end = nullptr;
    unsigned char* at = reinterpret_cast<unsigned char*>(&p) + 4 * w.word;
    if (w.is_int) {
      long const v = std::strtol(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0' || v < INT32_MIN || v > INT32_MAX)
        throw usage_error("not a whole number for " + name + ": " + text);
      int32_t const value = static_cast<int32_t>(v);
      std::memcpy(at, &value, 4);
    } else {
      float const value = std::strtof(text.c_str(), &end);
      if (text.empty() || *end != '\0' || !std::isfinite(value)) throw usage_error("not a number for " + name + ": " + text);
      std::memcpy(at, &value, 4);
    }
    return;
  }
  throw usage_error("unknown record field: " + name);
}

// The program a user would set up for this render: IR1 playing the chosen IR, IR2 off, every other field at its
// default unless the command line sets it.
VST_Plugin_Program make_program(options const& o, render_report& report) {
  VST_Plugin_Program p;
  set_program_name(p, "Render");
  p.ir2_toggle = 0.0f;
  p.ir1_toggle = 1.0f;
  int topology = o.topology;
  if (o.generate == generator::none && !o.impulse.empty()) {
    p.ir1_type = 0;
    if (!set_program_path(p.ir1a_path, o.impulse) || !set_program_path(p.ir1b_path, o.impulse_b))
      throw std::runtime_error("Impulse response path too long (at most 299 bytes)");
    bool const stacked = is_stacked(o.impulse);
    if (topology < 0) topology = stacked ? 3 : o.impulse_b.empty() ? 0 : 1;
    if (stacked && topology != 3) throw usage_error("a stacked \".tir\" file plays only in the tressel topology");
    report.impulse = o.impulse_b.empty() ? o.impulse : o.impulse + " + " + o.impulse_b;
  } else {
    p.ir1_type = o.generate == generator::reflections ? 1 : 2;
    if (topology < 0) topology = 0;
    if (topology == 3) throw usage_error("the tressel topology needs a stacked \".tir\" file");
    report.impulse = o.generate == generator::reflections ? "(generated early reflections)" : "(generated tail)";
  }
  p.ir1_topology = VST_Plugin_Program::get_topology_as_unity(topology, false);
  for (auto const& [name, value] : o.fields) set_field(p, name, value);
  report.topology = topology_names[VST_Plugin_Program::get_topology_from_unity(p.ir1_topology, false, false)];
  return p;
}

// The bridge's hand-over of a loaded program: bank, effect settings, program load and full recomputes.
void hand_over(VST_Plugin& engine, VST_Plugin_Program const& program) {
  auto bank = std::make_unique<program_bank>();
  for (auto& p : *bank) copy_program(p, program);
  engine.replace_bank(*bank, 0);
  push_effect_settings(engine);
  engine.engine_updated.store(0);
  engine.signal_set_program_disable_audio();
  // A slot that is off and names no file would only report the missing file.
  if (program.ir2_toggle > 0.0f)
    engine.signal_recompute_both_full();
  else
    engine.signal_recompute_ir1_full();
}

void wait_for_ir_thread(VST_Plugin& engine) {
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(ir_wait_seconds);
  while (engine.recompute_ir1.load() || engine.recompute_ir2.load() || engine.ir_busy.load() ||
         !engine.engine_updated.load() || engine.program_change_pending.load()) {
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("The impulse response was not ready after " + std::to_string(ir_wait_seconds) + " s");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

void check_impulse_files(options const& o) {
  if (!o.impulse.empty()) check_audio_file(o.impulse);
  if (!o.impulse_b.empty()) {
    check_audio_file(o.impulse_b);
    if (is_stacked(o.impulse_b) || is_stacked(o.impulse))
      throw usage_error("a stacked \".tir\" file is one IR set, not half of a pair");
  }
  if (o.latency >= 0 && !latency_supported(o.latency))
    throw usage_error("--latency must be 0 or a power of two from 128 to 8192");
}

audio render_with_engine(options const& o, audio const& in, render_report& report) {
  int const channels = static_cast<int>(in.channels.size());
  if (channels < 1 || channels > 2)
    throw std::runtime_error("Unsupported input: " + std::to_string(channels) + " channels (mono or stereo only)");
  VST_Plugin_Program const program = make_program(o, report);

  private_preferences preferences;
  box_collector boxes;
  CheckPrefs();
  if (o.latency >= 0 && !set_latency_in_registry(o.latency)) throw std::runtime_error("Cannot store the latency setting");
  auto engine = std::make_unique<VST_Plugin>(in.sample_rate);
  if (!engine->enabled.load()) {
    std::string const why = boxes.first();
    throw std::runtime_error("The reverb engine could not start" + (why.empty() ? std::string() : ": " + why));
  }
  hand_over(*engine, program);
  wait_for_ir_thread(*engine);
  if (std::string const why = boxes.first(); !why.empty()) throw std::runtime_error(why);
  // The engine turns a stacked file down silently (its header was checked above, its blocks were not): a render
  // of nothing must not pass for a success.
  if (program.ir1_type == 0 && is_stacked(o.impulse) && !(engine->ir1_blended && engine->ir1_blended->ir_loaded.load())) {
    stacked_ir_request request;
    request.channels = engine->ir1_blended ? engine->ir1_blended->num_channels : 0;
    request.sample_rate = engine->sample_rate;
    request.user_resample_factor = program.ir1_user_resample_factor;
    stacked_ir_set unused;
    tir_result const r = read_stacked_ir_file(o.impulse.c_str(), request, unused);
    throw std::runtime_error("Cannot read " + o.impulse + ": " +
                             (r == tir_result::ok ? "the stacked IR could not be prepared" : tir_result_text(r)));
  }

  report.processing_rate = engine->sample_rate;
  report.ir_frames = engine->ir1_frames;
  report.latency = engine->zero_latency ? 0 : 2 * engine->partition_size * engine->rate_divider;
  int64_t tail = engine->ir1_frames;
  if (program.ir2_toggle > 0.0f)
    tail = program.ir1_ir2_chain != 0.0f ? tail + engine->ir2_frames : std::max<int64_t>(tail, engine->ir2_frames);
  tail *= engine->rate_divider;

  std::size_t const frames = in.frames();
  std::size_t const out_frames = frames + static_cast<std::size_t>(tail);
  std::size_t const total = out_frames + static_cast<std::size_t>(report.latency);
  engine->channel_layout.store(channels == 1 ? 0 : 2);

  audio out;
  out.sample_rate = in.sample_rate;
  out.channels.assign(static_cast<std::size_t>(channels), std::vector<float>(out_frames, 0.0f));
  std::size_t const block = static_cast<std::size_t>(o.block);
  std::vector<float> ib[2] = {std::vector<float>(block), std::vector<float>(block)};
  std::vector<float> ob[2] = {std::vector<float>(block), std::vector<float>(block)};
  bool const show_progress = total > static_cast<std::size_t>(in.sample_rate) * 20;
  int last_shown = -1;
  for (std::size_t pos = 0; pos < total; pos += block) {
    std::size_t const n = std::min(block, total - pos);
    for (int c = 0; c < channels; ++c)
      for (std::size_t i = 0; i < n; ++i) ib[c][i] = pos + i < frames ? in.channels[c][pos + i] : 0.0f;
    float* ip[2] = {ib[0].data(), ib[channels - 1].data()};
    float* op[2] = {ob[0].data(), ob[1].data()};
    engine->processReplacing(ip, op, static_cast<int>(n));
    for (int c = 0; c < channels; ++c)
      for (std::size_t i = 0; i < n; ++i)
        if (pos + i >= static_cast<std::size_t>(report.latency)) out.channels[c][pos + i - report.latency] = ob[c][i];
    int const percent = static_cast<int>(100.0 * static_cast<double>(pos + n) / static_cast<double>(total));
    if (show_progress && percent / 5 != last_shown / 5) {
      std::fprintf(stderr, "\rrendering: %3d%%", percent);
      last_shown = percent;
    }
  }
  if (show_progress) std::fprintf(stderr, "\n");
  // An error the audio road met waits for the IR thread's next poll to be shown.
  if (engine->audio_error_pending.load()) throw std::runtime_error(engine->audio_error_text);
  engine.reset();
  if (std::string const why = boxes.first(); !why.empty()) throw std::runtime_error(why);
  return out;
}

}  // namespace render
