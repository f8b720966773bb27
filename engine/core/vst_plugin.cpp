// Engine construction, configuration and teardown.
#include "engine/core/vst_plugin.h"

#include <unistd.h>

#include <cmath>
#include <exception>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/message_title.h"
#include "engine/ir/ir_eq.h"
#include "kits/dsp/memory.h"
#include "platform/file_paths.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "platform/thread_stop.h"
#include "platform/typed_settings.h"

namespace {

void show_box(std::string const& text) { MessageBoxA(nullptr, text.c_str(), halvane_message_title, MB_OK); }

constexpr char const* destructor_suffix = ": \nSeen during destructor";

std::string ir_thread_text(WorkerThread_01 const& thread) { return "IR computation thread (" + thread.name + ")"; }

// Latency settings the engine can run: 0 (zero latency) or 128 .. 8192 samples in powers of two.
bool latency_supported(int latency) {
  if (latency == 0) return true;
  for (int v = 128; v <= 8192; v *= 2)
    if (latency == v) return true;
  return false;
}

// Windowed-sinc low-pass: cut-off as a fraction of the rate, Blackman window, unity gain at 0 Hz.
std::vector<double> blackman_lowpass(double cutoff, int taps) {
  std::vector<double> h(static_cast<std::size_t>(taps));
  double const centre = 0.5 * (taps - 1);
  double sum = 0.0;
  for (int n = 0; n < taps; ++n) {
    double const t = n - centre;
    double const sinc = t == 0.0 ? 2.0 * cutoff : std::sin(2.0 * std::numbers::pi * cutoff * t) / (std::numbers::pi * t);
    double const w = 0.42 - 0.5 * std::cos(2.0 * std::numbers::pi * n / (taps - 1)) +
                     0.08 * std::cos(4.0 * std::numbers::pi * n / (taps - 1));
    h[static_cast<std::size_t>(n)] = sinc * w;
    sum += sinc * w;
  }
  for (double& v : h) v /= sum;
  return h;
}

}  // namespace

VST_Plugin::VST_Plugin(int host_rate) {
  read_settings_before_guard();
  sample_rate = host_rate;
  max_block_frames = 16384;
  current_program = &bank[0];
  views_ = std::make_unique<audio_view[]>(3);
  view_ = &views_[view_front_];
  tempo_bpm = 120.0f;
  silent_sample_count = 882000;
  run_guarded_construction(host_rate);
}

// Steps that run before the guarded block: a failure here leaves the constructor.
void VST_Plugin::read_settings_before_guard() {
  CheckPrefs();
  set_denormals_flush(true);
  channel_count = 2;
  channel_layout.store(2);
  program_change_blocks_audio = 0;
  try {
    program_change_blocks_audio = extract_data_from_registry_int("ProgramChangeBlocksAudio") == 1 ? 1 : 0;
  } catch (std::exception const&) {
  }

  bool use_defaults = false;
  try {
    ir_gain_min_db = static_cast<float>(extract_data_from_registry_int("IRGainMin"));
    ir_gain_max_db = static_cast<float>(extract_data_from_registry_int("IRGainMax"));
    master_gain_min_db = static_cast<float>(extract_data_from_registry_int("MasterGainMin"));
    master_gain_max_db = static_cast<float>(extract_data_from_registry_int("MasterGainMax"));
    use_defaults = ir_gain_min_db >= ir_gain_max_db || master_gain_min_db >= master_gain_max_db ||
                   ir_gain_min_db < -100 || ir_gain_max_db > 100 || ir_gain_min_db > 0 || ir_gain_max_db < 0 ||
                   master_gain_min_db < -100 || master_gain_max_db > 100 || master_gain_min_db > 0 ||
                   master_gain_max_db < 0;
  } catch (std::exception const&) {
    use_defaults = true;
  }
  if (use_defaults) {
    ir_gain_min_db = -50.0f;
    ir_gain_max_db = 50.0f;
    master_gain_min_db = -30.0f;
    master_gain_max_db = 30.0f;
    try {
      set_data_in_registry_int("IRGainMin", -50);
      set_data_in_registry_int("IRGainMax", 50);
      set_data_in_registry_int("MasterGainMin", -30);
      set_data_in_registry_int("MasterGainMax", 30);
    } catch (std::exception const&) {
    }
  }
}

void VST_Plugin::run_guarded_construction(int host_rate) {
  try {
    enabled.store(0);
    recompute_ir1.store(0);
    recompute_ir2.store(0);
    program_change_pending.store(0);

    // The engine's own generator rather than the C library's shared one: another instance or thread drawing
    // meanwhile cannot move this engine's draws, so a fixed seed gives the same engine every time.
    int const fixed_seed = fixed_random_seed.load();
    construction_draws.seed(fixed_seed >= 0 ? static_cast<uint32_t>(fixed_seed) : std::random_device{}());
    uint32_t const product = static_cast<uint32_t>(construction_draws()) * static_cast<uint32_t>(construction_draws());
    mixer_lfo_phase = mixer_lfo_start = host_rate > 0 ? static_cast<int32_t>(product) % host_rate : 0;

    smoothed_ir1_ir2_mix = 0.5f;
    sample_rate_level_factor = 1.0f;
    zero_latency = 0;

    ir1_reflection = std::make_unique<reflection>(4, sample_rate);
    ir1_reflection->reflection_budget = 100000;
    ir2_reflection = std::make_unique<reflection>(4, sample_rate);
    ir2_reflection->reflection_budget = 100000;
    ir1_tail = std::make_unique<tail>(4, sample_rate);
    ir2_tail = std::make_unique<tail>(4, sample_rate);

    init_biquads();
    init_chorus();
    init_delay();

    std::string const preferences = GetPreferencePathRaw() + "Quellwave/Halvane/";
    if (!check_dir_path(preferences.c_str()))
      throw std::runtime_error(preferences +
                               "\n\nPreferences path not found, plug-in cannot load. Please contact support and "
                               "report this error");
    std::string const bundle = GetCurrentBundlePathName();
    if (!check_dir_path(bundle.c_str()))
      throw std::runtime_error(bundle +
                               "\n\nBundle path not found, plug-in cannot load. Please contact support and report "
                               "this error");

    initial_plugin_startup();

    // The stack's buffer length is its latency: the same 2 * partition_size as the FFT convolvers and the dry
    // delay, or none in zero-latency mode, so the blended topology lines up with the others.
    try {
      int const stack_latency = zero_latency ? 0 : 2 * partition_size;
      ir1_blended = std::make_unique<blended_convolver>(36, stack_latency, construction_draws());
      ir2_blended = std::make_unique<blended_convolver>(36, stack_latency, construction_draws());
    } catch (std::exception const&) {
      ir1_blended.reset();
      ir2_blended.reset();
    }

    int norm_mode = 0;
    try {
      norm_mode = extract_data_from_registry_sr_gain();
    } catch (std::exception const&) {
      norm_mode = 0;
      if (!set_sr_gain_in_registry(0)) registry_throw_exception("Could not set key (SRNorm).\n", 0);
    }
    amplitude_only_normalisation = norm_mode == 1 ? 1 : 0;

    host_sample_rate = static_cast<float>(host_rate);
    rate_divider = rate_divider_for(norm_mode, host_rate);
    half_rate = rate_divider > 1 ? 1 : 0;
    sample_rate = host_rate / rate_divider;
    if (half_rate) configure_input_output_aa();

    sample_rate_level_factor = 1.0f;
    if (!amplitude_only_normalisation && sample_rate != 44100)
      sample_rate_level_factor = static_cast<float>(44100.0 / static_cast<double>(sample_rate));

    float const rate = static_cast<float>(sample_rate);
    for (auto* c : {master_chorus.get(), ir1_chorus.get(), ir2_chorus.get()})
      if (c) c->set_sample_rate(rate);
    for (auto* d : {master_delay.get(), ir1_delay.get(), ir2_delay.get()})
      if (d) d->set_sample_rate(rate);
    for (auto* r : {ir1_reflection.get(), ir2_reflection.get()})
      if (r) r->set_sample_rate(rate);
    for (auto* t : {ir1_tail.get(), ir2_tail.get()})
      if (t) t->set_sample_rate(rate);

    wet_lock_setting = extract_data_from_registry_wet_lock();
    enabled.store(1);
    // The system-version test of the original platform has no counterpart here.
    if (ir_thread) ir_thread->trigger_event();
  } catch (std::exception const& e) {
    enabled.store(0);
    show_box(std::string(e.what()) + ": Seen during constructor");
  } catch (...) {
    enabled.store(0);
    show_box("Unhandled exception error, please contact support");
  }
}

void VST_Plugin::init_biquads() {
  for (int b = 0; b < 5; ++b) {
    for (auto& f : master_eq[b]) f = std::make_unique<halvane_dsp::biquad_filter_upsampling>();
    for (auto& f : ir1_eq[b]) f = std::make_unique<halvane_dsp::biquad_filter_upsampling>();
    for (auto& f : ir2_eq[b]) f = std::make_unique<halvane_dsp::biquad_filter_upsampling>();
    update_master_filter_coeffs(b);
  }
  sts_filter = std::make_unique<halvane_dsp::biquad_filter_upsampling>();
  sts_filter->set_freq_fs(static_cast<float>(sample_rate));
  for (int b = 0; b < 5; ++b) {
    for (auto& f : master_eq[b]) f->set_mode_restrict(eq_band_mode_restriction[b]);
    for (auto& f : ir1_eq[b]) f->set_mode_restrict(eq_band_mode_restriction[b]);
    for (auto& f : ir2_eq[b]) f->set_mode_restrict(eq_band_mode_restriction[b]);
  }
}

void VST_Plugin::init_chorus() {
  for (auto* slot : {&master_chorus, &ir1_chorus, &ir2_chorus}) {
    *slot = std::make_unique<halvane_dsp::chorus>(2, sample_rate);
    halvane_dsp::chorus& c = **slot;
    c.set_delay_ms(9.0f);
    c.set_width(0.75f);
    c.set_delay_mod_ms(5.0f);
    c.set_delay_mod_rate_hz(0.1f);
    c.set_feedback(0.2f);
    c.set_wet(0.5f);
    c.set_dry(1.0f);
  }
}

void VST_Plugin::init_delay() {
  struct start_settings {
    std::unique_ptr<halvane_dsp::stereo_delay>* slot;
    float delay_ms;  // 0: keep the constructor's
    float mod_ms, mod_rate_hz, feedback, feedback_opposite, wet;
    int num, den;
  };
  start_settings const table[3] = {
      {&master_delay, 0.0f, 6.0f, 0.4f, 0.0f, 0.0f, 1.0f, 1, 4},
      {&ir1_delay, 1500.0f, 5.0f, 0.1f, 0.2f, 0.2f, 0.5f, 4, 16},
      {&ir2_delay, 2000.0f, 5.0f, 0.1f, 0.2f, 0.2f, 0.5f, 4, 16},
  };
  try {
    for (start_settings const& s : table) {
      *s.slot = std::make_unique<halvane_dsp::stereo_delay>(sample_rate);
      halvane_dsp::stereo_delay& d = **s.slot;
      for (int ch = 0; ch < 2; ++ch) {
        if (s.delay_ms > 0.0f) d.set_delay_ms(s.delay_ms, ch);
        d.set_width(0.0f, ch);
        d.set_delay_mod_ms(s.mod_ms, ch);
        d.set_delay_mod_rate_hz(s.mod_rate_hz, ch);
        d.set_feedback(s.feedback, ch);
        d.set_feedback_opposite(s.feedback_opposite, ch);
        d.set_wet(s.wet, ch);
        d.set_dry(1.0f, ch);
        d.set_tempo(tempo_bpm, ch);
        d.set_num_den(s.num, s.den, ch);
      }
      d.silence_delay_lines();
    }
    initialise_delay_pitch_mod(ir1_pitch_mod_s1);
    initialise_delay_pitch_mod(ir2_pitch_mod_s1);
    initialise_delay_pitch_mod(ir1_pitch_mod_s2);
    initialise_delay_pitch_mod(ir2_pitch_mod_s2);
    assign_pitch_delay_mod_ir1();
    assign_pitch_delay_mod_ir2();
  } catch (std::exception const& e) {
    show_box(std::string(e.what()) + ": \nSeen during stereo delay construction");
  }
}

void VST_Plugin::initial_plugin_startup() {
  int const latency = extract_data_from_registry_latency();
  // A value the settings page never offers would give a block size the convolvers cannot run (0, odd, huge).
  if (!latency_supported(latency))
    registry_throw_exception("Latency is not one of the allowed latencies (0, 128, 256, 512, 1024, 2048, 4096, 8192).\n", 0);
  partition_size = latency / 2;
  zero_latency = 0;
  if (latency == 0) {
    zero_latency = 1;
    partition_size = 128;
  }
  allocate_aligned_memory();
  initialise_fft(partition_size);
  if (zero_latency) initialise_direct_fir(2 * partition_size);

  ir_thread = std::make_unique<WorkerThread_01>(this);
  unsigned int thread_id = 0;
  ir_thread_handle = _beginthreadex(nullptr, 0, &WorkerThread_01::ThreadStaticEntryPoint, ir_thread.get(), 0,
                                    &thread_id);
  if (!ir_thread_handle) {
    ir_thread.reset();  // never started: nothing to stop at teardown
    throw std::runtime_error(
        "IR computation thread creation error #1 (Instantiation). Processing will be disabled and plugin locked");
  }
  ir_thread->name = "IR Thread 1";
  ir_thread_priority = GetThreadPriority(ir_thread_handle);
  SetThreadPriority(ir_thread_handle, 10);
  ResumeThread(ir_thread_handle);
  reload_ir1_from_disk.store(1);
  reload_ir2_from_disk.store(1);
  ir1_multichannel_load_ir_buffer.reset();
  ir2_multichannel_load_ir_buffer.reset();
}

void VST_Plugin::configure_input_output_aa() {
  std::vector<double> const design = blackman_lowpass(0.5 / rate_divider, 32);
  dspkit::aligned_float_buffer taps[2] = {dspkit::aligned_float_buffer(dspkit::aligned_zeroed_floats(16)),
                                          dspkit::aligned_float_buffer(dspkit::aligned_zeroed_floats(16))};
  for (auto const& t : taps)
    if (!t)
      throw std::runtime_error(
          "Low system memory: \nmalloc error on multichannel_lpf_taps_creation_buffer_tmp[channel_count]");
  for (int i = 0; i < 16; ++i) {
    float const v = static_cast<float>(2.0 * design[static_cast<std::size_t>(16 + i)]);
    taps[0][i] = v;
    taps[1][i] = v;
  }
  float* channels[2] = {taps[0].get(), taps[1].get()};
  if (aa_filter_down) aa_filter_down->load_ir_data(channels, 16);
  if (aa_filter_up) aa_filter_up->load_ir_data(channels, 16);
}

VST_Plugin::~VST_Plugin() {
  try {
    teardown();
  } catch (std::exception const& e) {
    show_box(e.what() + std::string(destructor_suffix));
  }
  // Whatever teardown did not reach is released all the same; the locks go last, with the members.
  try {
    stop_convolvers();
  } catch (...) {
  }
  release_working_memory();
}

void VST_Plugin::retire(VST_Plugin* engine) {
  if (!engine) return;
  if (engine->stop_ir_thread()) {
    delete engine;
    return;
  }
  // The IR thread still works on this engine, its convolvers and its bank: all of it is kept rather than freed
  // under that thread. The FFT workers are told to end, so that only the one thread stays behind; no thread of
  // the engine is joined any more, so each reclaims itself when it ends.
  show_box(thread_not_stopped_text(ir_thread_text(*engine->ir_thread)) + destructor_suffix);
  DetachThread(engine->ir_thread_handle);
  engine->ir_thread_handle = nullptr;
  for (fft_convolver* f : engine->fft)
    if (f) {
      try {
        f->trigger_kill();
      } catch (std::exception const&) {
      }
      DetachThread(f->worker_thread);
      f->worker_thread = nullptr;
    }
  keep_for_running_thread(engine);
}

bool VST_Plugin::stop_ir_thread() {
  if (!ir_thread) return true;
  if (ir_thread_priority != -1) SetThreadPriority(ir_thread_handle, ir_thread_priority);
  try {
    ir_thread->trigger_kill();
  } catch (std::exception const& e) {
    show_box(e.what() + std::string(destructor_suffix));  // the thread still finds `running` cleared
  }
  if (!wait_for_thread_exit(ir_thread->exited)) return false;
  JoinThread(ir_thread_handle);
  ir_thread_handle = nullptr;
  ir_thread.reset();
  return true;
}

// Each position's head goes first, then its FFT convolver once the worker thread has left its loop. A worker
// that does not leave in time keeps its convolver, which is all it uses.
void VST_Plugin::stop_convolvers() {
  for (int p = 0; p < convolver_positions; ++p) {
    head[p].reset();
    fft_convolver* const f = fft[p];
    if (!f) continue;
    fft[p] = nullptr;
    try {
      f->trigger_kill();
    } catch (std::exception const& e) {
      show_box(e.what() + std::string(destructor_suffix));  // `running` is cleared all the same
    }
    if (halvane_dsp::delete_once_worker_left(f)) continue;
    std::string const worker = std::string("FFT convolution thread worker ") + char('1' + p % 2) +
                               char('a' + p / 2 % 2) + " (section " + char('1' + p / 4) + ")";
    show_box(thread_not_stopped_text(worker) + destructor_suffix);
  }
}

void VST_Plugin::teardown() {
  if (!stop_ir_thread()) {
    // Only reached when the engine is deleted directly: returning would free what the thread still uses.
    show_box(thread_not_stopped_text(ir_thread_text(*ir_thread), false) + destructor_suffix);
    while (!ir_thread->exited.load(std::memory_order_acquire)) usleep(1000);
    JoinThread(ir_thread_handle);
    ir_thread_handle = nullptr;
    ir_thread.reset();
  }
  stop_convolvers();
  aa_filter_down.reset();
  aa_filter_up.reset();
  ir1_multichannel_load_ir_buffer.reset();
  ir2_multichannel_load_ir_buffer.reset();
  // A disabled engine may have no working memory, or only part of it: that is no error at teardown.
  release_working_memory();
  for (int b = 0; b < 5; ++b) {
    for (auto& f : master_eq[b]) f.reset();
    for (auto& f : ir1_eq[b]) f.reset();
    for (auto& f : ir2_eq[b]) f.reset();
  }
  sts_filter.reset();
  master_chorus.reset();
  ir1_chorus.reset();
  ir2_chorus.reset();
  master_delay.reset();
  ir1_delay.reset();
  ir2_delay.reset();
  ir1_pitch_mod_s1.reset();
  ir2_pitch_mod_s1.reset();
  ir1_pitch_mod_s2.reset();
  ir2_pitch_mod_s2.reset();
  ir1_reflection.reset();
  ir2_reflection.reset();
  ir1_tail.reset();
  ir2_tail.reset();
  ir1_blended.reset();
  ir2_blended.reset();
}
