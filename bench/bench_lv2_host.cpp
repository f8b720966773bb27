// Stalls of the audio thread as a host sees them: the stereo LV2 plug-in loaded from the build's bundle through
// liblilv, at 48 kHz, with a 3 s stereo IR chosen through its file property. A host audio thread (SCHED_FIFO
// where the system permits it) sleeps to each period's deadline and times every run(); beside it run the
// plug-in's own timer (the LV2 front's idle road) and a host idle thread that reads the output ports 30 times a
// second and, with --edits, moves automatable controls the way a host's automation does; with --moves the host's
// audio thread moves three controls in every block, as a dense automation lane does, and with --lanes 21 of them
// (the master gain and 20 delay, chorus and EQ settings), as a session with many lanes ramping at once.
//
// Per block size: the worst call, the 99.9th and 99th percentiles as fractions of the period, and the calls
// that took longer than the period. To tell the plug-in's waits from a busy machine, each call also notes
// whether the thread went to sleep in it (`blocked`: a lock, an event, the disk), how long it was off the
// processor (the longest such time is printed), and whether it took a page fault. A call that is long but was
// neither blocked nor off the processor lost its time to something the system does not show to the thread (an
// interrupt storm, or a virtual processor that its host did not run). --top N lists the slowest calls.
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sndfile.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_signals.h"

namespace {

constexpr int rate = 48000;
constexpr char const* plugin_uri = "urn:com.quellwave.halvane:stereo";

struct options {
  double seconds = 600.0;
  std::vector<int> blocks{64, 256};
  double ir_seconds = 3.0;
  int priority = 70;  // a usual priority for a host's audio thread
  bool fifo = true;
  bool edits = false;
  bool moves = false;
  bool lanes = false;
  int top = 0;
};

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: bench_lv2_host [seconds] [--blocks 64,256] [--ir seconds] [--priority N] [--no-fifo] "
               "[--edits] [--moves] [--lanes] [--top N]\n");
  std::exit(2);
}

options parse(int argc, char** argv) {
  options o;
  for (int i = 1; i < argc; ++i) {
    std::string const a = argv[i];
    auto value = [&]() -> char const* {
      if (i + 1 >= argc) usage();
      return argv[++i];
    };
    if (a == "--blocks") {
      o.blocks.clear();
      std::string list = value();
      for (std::size_t at = 0; at < list.size();) {
        std::size_t const comma = std::min(list.find(',', at), list.size());
        int const b = std::atoi(list.substr(at, comma - at).c_str());
        if (b < 1 || b > 8192) usage();
        o.blocks.push_back(b);
        at = comma + 1;
      }
    } else if (a == "--ir") {
      o.ir_seconds = std::atof(value());
    } else if (a == "--priority") {
      o.priority = std::atoi(value());
    } else if (a == "--no-fifo") {
      o.fifo = false;
    } else if (a == "--edits") {
      o.edits = true;
    } else if (a == "--moves") {
      o.moves = true;
    } else if (a == "--lanes") {
      o.lanes = true;
    } else if (a == "--top") {
      o.top = std::max(0, std::atoi(value()));
    } else if (!a.empty() && a[0] != '-') {
      o.seconds = std::atof(a.c_str());
    } else {
      usage();
    }
  }
  if (!(o.seconds > 0.0) || !(o.ir_seconds > 0.0) || o.blocks.empty()) usage();
  return o;
}

void write_ir(std::string const& path, double seconds) {
  int const n = int(seconds * rate);
  auto l = bench_signals::noise(std::size_t(n), 5, 0.5f), r = bench_signals::noise(std::size_t(n), 6, 0.5f);
  std::vector<float> frames(2 * std::size_t(n));
  for (int i = 0; i < n; ++i) {
    float const decay = std::exp(-6.0f * float(i) / float(n));
    frames[2 * std::size_t(i)] = l[std::size_t(i)] * decay;
    frames[2 * std::size_t(i) + 1] = r[std::size_t(i)] * decay;
  }
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
  sf_writef_float(f, frames.data(), n);
  sf_close(f);
}

// The URID map a host hands the plug-in.
struct urid_map {
  std::vector<std::string> uris;
  LV2_URID_Map map{this, &urid_map::lookup};
  LV2_Feature feature{LV2_URID__map, &map};
  static LV2_URID lookup(LV2_URID_Map_Handle self, char const* uri) {
    auto& u = static_cast<urid_map*>(self)->uris;
    for (std::size_t i = 0; i < u.size(); ++i)
      if (u[i] == uri) return LV2_URID(i + 1);
    u.emplace_back(uri);
    return LV2_URID(u.size());
  }
};

// An atom sequence for the control port: empty, or one patch:Set per file property.
struct control_sequence {
  std::vector<uint64_t> storage = std::vector<uint64_t>(1024);
  LV2_Atom_Sequence* seq() { return reinterpret_cast<LV2_Atom_Sequence*>(storage.data()); }
  void fill(urid_map& m, std::vector<std::pair<std::string, std::string>> const& files) {
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &m.map);
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(storage.data()), storage.size() * 8);
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_sequence_head(&forge, &frame, 0);
    for (auto const& [key, path] : files) {
      lv2_atom_forge_frame_time(&forge, 0);
      LV2_Atom_Forge_Frame object;
      lv2_atom_forge_object(&forge, &object, 0, urid_map::lookup(&m, LV2_PATCH__Set));
      lv2_atom_forge_key(&forge, urid_map::lookup(&m, LV2_PATCH__property));
      lv2_atom_forge_urid(&forge, urid_map::lookup(&m, (std::string("urn:com.quellwave.halvane:") + key).c_str()));
      lv2_atom_forge_key(&forge, urid_map::lookup(&m, LV2_PATCH__value));
      lv2_atom_forge_path(&forge, path.c_str(), uint32_t(path.size()));
      lv2_atom_forge_pop(&forge, &object);
    }
    lv2_atom_forge_pop(&forge, &frame);
  }
};

double now_s() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

void add_ns(timespec& t, long long ns) {
  t.tv_nsec += long(ns % 1000000000LL);
  t.tv_sec += time_t(ns / 1000000000LL);
  if (t.tv_nsec >= 1000000000L) {
    t.tv_nsec -= 1000000000L;
    ++t.tv_sec;
  }
}

struct call {
  float seconds;   // time of the call into the run
  float duration;  // seconds
  float off_cpu;   // seconds of the call the thread spent off the processor (waiting, or preempted)
  bool blocked;    // the thread went to sleep inside the call (a lock, an event, the disk)
  bool faulted;    // the call took a page fault
};

double thread_cpu_s() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

struct result {
  int block = 0;
  std::string policy;
  std::vector<call> calls;
  int late_wakeups = 0;  // calls that began a whole period after their deadline (the host fell behind)
  double start = 0.0;    // CLOCK_MONOTONIC seconds at the first call, to line calls up with a trace
};

// One paced run: the plug-in instantiated, given the IR, activated (which waits until it took its settings in),
// then `seconds` of noise in blocks of `block` frames.
result run(LilvWorld* world, LilvPlugin const* plugin, options const& o, int block, std::string const& ir) {
  urid_map m;
  LV2_Feature const* features[] = {&m.feature, nullptr};
  uint32_t const ports = lilv_plugin_get_num_ports(plugin);
  std::vector<float> values(ports), mins(ports), maxs(ports), defaults(ports);
  lilv_plugin_get_port_ranges_float(plugin, mins.data(), maxs.data(), defaults.data());
  for (uint32_t i = 0; i < ports; ++i) values[i] = std::isnan(defaults[i]) ? 0.0f : defaults[i];
  auto index = [&](char const* symbol) {
    LilvNode* s = lilv_new_string(world, symbol);
    LilvPort const* p = lilv_plugin_get_port_by_symbol(plugin, s);
    lilv_node_free(s);
    if (!p) {
      std::fprintf(stderr, "the plug-in has no port \"%s\"\n", symbol);
      std::exit(1);
    }
    return lilv_port_get_index(plugin, p);
  };
  std::size_t const frames = static_cast<std::size_t>(block);
  std::vector<float> in_l(frames), in_r(frames), out_l(frames), out_r(frames);
  control_sequence files, empty;
  files.fill(m, {{"ir1_file_a", ir}});
  empty.fill(m, {});

  LilvInstance* instance = lilv_plugin_instantiate(plugin, rate, features);
  if (!instance) {
    std::fprintf(stderr, "the plug-in did not instantiate\n");
    std::exit(1);
  }
  for (uint32_t i = 0; i < ports; ++i) lilv_instance_connect_port(instance, i, &values[i]);
  lilv_instance_connect_port(instance, index("in_l"), in_l.data());
  lilv_instance_connect_port(instance, index("in_r"), in_r.data());
  lilv_instance_connect_port(instance, index("out_l"), out_l.data());
  lilv_instance_connect_port(instance, index("out_r"), out_r.data());
  lilv_instance_connect_port(instance, index("control"), files.seq());
  // The file choice arrives in a run; the next activation waits until the plug-in has loaded it.
  lilv_instance_activate(instance);
  lilv_instance_run(instance, 0);
  lilv_instance_connect_port(instance, index("control"), empty.seq());
  lilv_instance_deactivate(instance);
  lilv_instance_activate(instance);

  // Automatable controls a host may move while playing: the mix, a post-EQ gain, a chorus and a delay setting,
  // and the IR width (each change of which makes the IR thread hand the convolvers a new IR).
  struct edit {
    uint32_t port;
    float low, high;
  };
  auto controls = [&](std::initializer_list<char const*> symbols) {
    std::vector<edit> found;
    for (char const* symbol : symbols) {
      LilvNode* s = lilv_new_string(world, symbol);
      LilvPort const* p = lilv_plugin_get_port_by_symbol(plugin, s);
      lilv_node_free(s);
      if (!p) continue;
      uint32_t const i = lilv_port_get_index(plugin, p);
      found.push_back({i, mins[i], maxs[i]});
    }
    return found;
  };
  std::vector<edit> const edits =
      o.edits ? controls({"master_mix", "flt1_gain", "chorus_master_width", "master_delay_l_feedback", "ir1_width"})
              : std::vector<edit>{};
  // Controls the audio thread moves in every block: a word the mixer reads, a delay setting, a post-EQ gain.
  std::vector<edit> const moves =
      o.lanes   ? controls({"master_gain", "master_delay_l_feedback", "flt1_gain", "chorus_ir2_feedback",
                            "chorus_ir2_width", "chorus_ir2_dry", "chorus_ir2_wet", "chorus_ir2_delay_ms",
                            "chorus_ir2_delay_mod_ms", "chorus_ir2_delay_mod_rate_hz", "ir2_delay_dry",
                            "ir2_delay_l_delay_mod", "ir2_delay_l_delay_mod_rate", "ir2_delay_l_feedback",
                            "ir2_delay_l_feedback_opposite", "ir2_delay_l_wet", "ir2_delay_r_delay_mod",
                            "ir2_delay_r_delay_mod_rate", "ir2_delay_r_feedback", "ir2_delay_r_feedback_opposite",
                            "ir2_delay_r_wet"})
      : o.moves ? controls({"master_gain", "master_delay_l_feedback", "flt1_gain"})
                : std::vector<edit>{};
  std::atomic<float> edit_values[8];
  for (std::size_t e = 0; e < edits.size(); ++e) edit_values[e].store(values[edits[e].port]);

  auto const noise_l = bench_signals::noise(std::size_t(rate), 1, 0.5f);
  auto const noise_r = bench_signals::noise(std::size_t(rate), 2, 0.5f);
  long long const calls = (long long)(o.seconds * rate / block);
  long long const period_ns = (long long)(1e9 * block / rate);
  result r;
  r.block = block;
  r.calls.resize(std::size_t(calls));  // written in full before the run, so its pages are in

  std::atomic<bool> done{false};
  std::atomic<float> meters[3];  // what the host idle thread shows
  for (auto& v : meters) v.store(0.0f);
  uint32_t const meter0 = index("meter_0"), meter1 = index("meter_1"), latency = index("latency");

  std::thread idle([&] {
    long long tick = 0;
    float shown = 0.0f;
    while (!done.load(std::memory_order_acquire)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(33));
      for (auto& v : meters) shown += v.load(std::memory_order_relaxed);
      // A slow automation sweep: every control moves once a second, one after another.
      if (!edits.empty() && ++tick % 8 == 0) {
        std::size_t const e = std::size_t(tick / 8) % edits.size();
        float const phase = 0.5f + 0.4f * std::sin(float(tick) * 0.05f);
        edit_values[e].store(edits[e].low + (edits[e].high - edits[e].low) * phase, std::memory_order_relaxed);
      }
    }
    (void)shown;
  });

  std::thread audio([&] {
    pthread_setname_np(pthread_self(), "host-audio");
    sched_param param{};
    param.sched_priority = o.priority;
    r.policy = "SCHED_OTHER";
    if (o.fifo) {
      int const got = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
      if (got == 0)
        r.policy = "SCHED_FIFO " + std::to_string(o.priority);
      else
        r.policy = std::string("SCHED_OTHER (SCHED_FIFO refused: ") + std::strerror(got) + ")";
    }
    double const start = now_s();
    r.start = start;
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    std::size_t pos = 0;
    for (long long k = 0; k < calls; ++k) {
      if (pos + frames > noise_l.size()) pos = 0;
      std::memcpy(in_l.data(), noise_l.data() + pos, sizeof(float) * frames);
      std::memcpy(in_r.data(), noise_r.data() + pos, sizeof(float) * frames);
      pos += frames;
      for (std::size_t e = 0; e < edits.size(); ++e) values[edits[e].port] = edit_values[e].load(std::memory_order_relaxed);
      for (std::size_t m = 0; m < moves.size(); ++m)
        values[moves[m].port] =
            moves[m].low + (moves[m].high - moves[m].low) * (0.5f + 0.4f * std::sin(0.01f * float(k) + float(m)));
      rusage u0, u1;
      getrusage(RUSAGE_THREAD, &u0);
      double const c0 = thread_cpu_s();
      double const t0 = now_s();
      lilv_instance_run(instance, uint32_t(block));
      double const t1 = now_s();
      double const c1 = thread_cpu_s();
      getrusage(RUSAGE_THREAD, &u1);
      r.calls[std::size_t(k)] = {float(t0 - start), float(t1 - t0), float(std::max(0.0, (t1 - t0) - (c1 - c0))),
                                 u1.ru_nvcsw != u0.ru_nvcsw,
                                 u1.ru_minflt != u0.ru_minflt || u1.ru_majflt != u0.ru_majflt};
      meters[0].store(values[meter0], std::memory_order_relaxed);
      meters[1].store(values[meter1], std::memory_order_relaxed);
      meters[2].store(values[latency], std::memory_order_relaxed);
      add_ns(deadline, period_ns);
      timespec t;
      clock_gettime(CLOCK_MONOTONIC, &t);
      double const behind = double(t.tv_sec - deadline.tv_sec) + 1e-9 * double(t.tv_nsec - deadline.tv_nsec);
      if (behind > 1e-9 * double(period_ns)) {
        // A host that fell a whole period behind starts its clock again rather than calling back to back.
        ++r.late_wakeups;
        deadline = t;
      }
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
    }
  });
  audio.join();
  done.store(true, std::memory_order_release);
  idle.join();

  lilv_instance_deactivate(instance);
  lilv_instance_free(instance);
  return r;
}

std::string load_average() {
  std::ifstream f("/proc/loadavg");
  std::string a, b, c;
  f >> a >> b >> c;
  return a + " " + b + " " + c;
}

}  // namespace

int main(int argc, char** argv) {
  options const o = parse(argc, argv);
  char folder[] = "/tmp/halvane-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  // Settings of our own (the shipped defaults: latency 1024), and the build's bundle only.
  setenv("HALVANE_PREFERENCES_DIR", (std::string(folder) + "/preferences/").c_str(), 1);
  // The build's bundle alone on the LV2 path, so that no installed copy is taken instead.
  std::filesystem::create_directories(std::string(folder) + "/lv2");
  std::filesystem::create_directory_symlink(HALVANE_BENCH_LV2_BUNDLE, std::string(folder) + "/lv2/halvane.lv2");
  setenv("LV2_PATH", (std::string(folder) + "/lv2").c_str(), 1);
  std::string const ir = std::string(folder) + "/ir.wav";
  write_ir(ir, o.ir_seconds);

  LilvWorld* world = lilv_world_new();
  lilv_world_load_all(world);
  LilvNode* uri = lilv_new_uri(world, plugin_uri);
  LilvPlugin const* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
  lilv_node_free(uri);
  if (!plugin) {
    std::fprintf(stderr, "%s not found in %s\n", plugin_uri, HALVANE_BENCH_LV2_BUNDLE);
    return 1;
  }

  std::string const load_before = load_average();
  std::vector<result> results;
  for (int block : o.blocks) results.push_back(run(world, plugin, o, block, ir));
  std::string const load_after = load_average();
  lilv_world_free(world);
  std::filesystem::remove_all(folder);

  std::printf("stereo LV2 plug-in through liblilv, 48 kHz, %.3g s stereo IR in IR1, latency 1024, %.0f s of audio "
              "per row%s%s\n",
              o.ir_seconds, o.seconds, o.edits ? ", host automation of 5 controls" : "",
              o.lanes ? ", 21 controls moved in every block" : o.moves ? ", 3 controls moved in every block" : "");
  std::printf("host audio thread: %s; load average before %s, after %s\n\n", results.front().policy.c_str(),
              load_before.c_str(), load_after.c_str());
  std::printf("%6s %9s %8s %9s %8s %8s %8s %9s %6s %8s %9s %7s\n", "block", "period ms", "calls", "median/T", "p99/T",
              "p99.9/T", "worst/T", "worst ms", "over T", "blocked", "off-CPU ms", "faults");
  for (result const& r : results) {
    std::vector<float> d(r.calls.size());
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = r.calls[i].duration;
    long long blocked = 0, faulted = 0;
    double off_cpu = 0.0;
    for (call const& c : r.calls) {
      blocked += c.blocked;
      faulted += c.faulted;
      off_cpu = std::max(off_cpu, double(c.off_cpu));
    }
    std::sort(d.begin(), d.end());
    double const period = double(r.block) / rate;
    auto quantile = [&](double q) { return double(d[std::min(d.size() - 1, std::size_t(q * double(d.size())))]); };
    long long const over = std::count_if(d.begin(), d.end(), [&](float x) { return double(x) > period; });
    std::printf("%6d %9.3f %8zu %9.4f %8.4f %8.4f %8.3f %9.3f %6lld %8lld %9.3f %7lld\n", r.block, 1e3 * period,
                d.size(), quantile(0.5) / period, quantile(0.99) / period, quantile(0.999) / period,
                double(d.back()) / period, 1e3 * double(d.back()), over, blocked, 1e3 * off_cpu, faulted);
  }
  for (result const& r : results)
    if (r.late_wakeups > 0) std::printf("\n%d-frame blocks: the host fell a period behind %d times\n", r.block, r.late_wakeups);
  if (o.top > 0) {
    for (result const& r : results) {
      std::vector<call> c = r.calls;
      std::size_t const n = std::min<std::size_t>(std::size_t(o.top), c.size());
      std::partial_sort(c.begin(), c.begin() + long(n), c.end(),
                        [](call const& a, call const& b) { return a.duration > b.duration; });
      std::printf("\nslowest calls, %d-frame blocks (s into the run: ms, of it off the processor; the run began at "
                  "%.6f s of CLOCK_MONOTONIC)\n",
                  r.block, r.start);
      for (std::size_t i = 0; i < n; ++i)
        std::printf("  %9.3f: %.3f, %.3f%s%s\n", double(c[i].seconds), 1e3 * double(c[i].duration),
                    1e3 * double(c[i].off_cpu), c[i].blocked ? " blocked" : "", c[i].faulted ? " page fault" : "");
    }
  }
  std::printf("\ntarget on a quiet machine: no call over the period, 99.9th percentile under 0.15 of the period\n");
  return 0;
}
