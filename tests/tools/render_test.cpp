#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/tir_test_support.h"
#include "tests/support/posix_acl.h"
#include "tests/support/special_files.h"
#include "tests/support/test_support.h"
#include "tests/tools/tool_runs.h"
#include "tools/render/audio_stream.h"

namespace {

using testing_support::temp_folder;

using tool_runs::outcome;
using tool_runs::write_wav;

// Runs the render program with the arguments (already quoted for the shell) and collects stdout and stderr;
// `before` goes before the command: an environment ("NAME=value ..."), or a program that runs it.
outcome render(std::string const& args, std::string const& before = "") {
  return tool_runs::run(before + " '" + HALVANE_RENDER_PATH + "' " + args + " 2>&1");
}

// A long mono input (16-bit, to keep the file small) of quiet noise, written a second at a time.
void write_long_input(std::string const& path, int seconds) {
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  std::vector<float> second = testing_support::noise(48000, 9);
  for (float& v : second) v *= 0.1f;
  for (int s = 0; s < seconds; ++s) sf_writef_float(f, second.data(), 48000);
  sf_close(f);
}

std::string file_text(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Names in the folder that a render may have left behind: temporary outputs and private settings folders.
std::vector<std::string> leftovers(std::string const& folder) {
  std::vector<std::string> found;
  for (auto const& entry : std::filesystem::directory_iterator(folder)) {
    std::string const name = entry.path().filename().string();
    if (name.find(".part") != std::string::npos || name.rfind("halvane-render-", 0) == 0) found.push_back(name);
  }
  return found;
}

// The render program as a child process of its own (standard output discarded, standard error into `errors`),
// for signals and its resource use.
pid_t start_render(std::vector<std::string> const& args, std::string const& tmpdir,
                   std::string const& errors = "/dev/null") {
  pid_t const pid = fork();
  if (pid == 0) {
    setenv("TMPDIR", tmpdir.c_str(), 1);
    std::freopen("/dev/null", "w", stdout);
    std::freopen(errors.c_str(), "w", stderr);
    std::vector<char*> argv{const_cast<char*>(HALVANE_RENDER_PATH)};
    for (auto const& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(HALVANE_RENDER_PATH, argv.data());
    _exit(127);
  }
  return pid;
}

struct finished {
  int status = 0;
  long peak_rss_kb = 0;
};

finished wait_render(pid_t pid) {
  finished f;
  rusage usage{};
  wait4(pid, &f.status, 0, &usage);
  f.peak_rss_kb = usage.ru_maxrss;
  return f;
}

std::vector<std::vector<float>> read_wav(std::string const& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return {};
  std::vector<float> all(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_float(f, all.data(), info.frames);
  sf_close(f);
  std::vector<std::vector<float>> ch(info.channels, std::vector<float>(info.frames));
  for (sf_count_t i = 0; i < info.frames; ++i)
    for (int c = 0; c < info.channels; ++c) ch[c][i] = all[i * info.channels + c];
  return ch;
}

TEST(RenderProgram, BadFilesAndArgumentsGiveClearErrors) {
  temp_folder dir;
  std::string const junk = dir.path() + "/junk.wav";
  std::ofstream(junk) << "not audio at all";
  std::string const bad_tir = dir.path() + "/bad.tir";
  std::ofstream(bad_tir) << std::string(4096, 'x');
  // A sound header over a block that is not a number: only the blocks show it.
  std::string const nan_tir = dir.path() + "/nan.tir";
  auto nan_image = tir_testing::tir_image({});
  float const nan = std::nanf("");
  std::memcpy(&nan_image[tir_header_bytes + 8], &nan, 4);
  tir_testing::write_file(nan_tir, nan_image);
  std::string const nan_wav = dir.path() + "/nan.wav";
  write_wav(nan_wav, {{0.5f, std::nanf(""), 0.25f}}, 48000);
  std::string const quad = dir.path() + "/three.wav";
  write_wav(quad, {{0.5f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}}, 48000);
  std::string const in = dir.path() + "/in.wav", ir = dir.path() + "/ir.wav";
  write_wav(in, {{0.5f, 0.25f}, {0.5f, 0.25f}}, 48000);
  write_wav(ir, {{0.5f, 0.25f}}, 48000);
  std::string const set = dir.path() + "/set.tir";
  tir_testing::write_file(set, tir_testing::tir_image({}));
  std::string const out = dir.path() + "/out.wav", rendered = dir.path() + "/rendered.wav";
  std::ofstream(out) << "keep me";
  std::string const slow = dir.path() + "/8k.wav", fast = dir.path() + "/768k.wav";
  write_wav(slow, {{0.5f, 0.25f}}, 8000);
  write_wav(fast, {{0.5f, 0.25f}}, 768000);
  // IRs whose rate the loader does not take, and one without a frame.
  std::string const ir_slow = dir.path() + "/ir-7999.wav", ir_fast = dir.path() + "/ir-352800.wav";
  std::string const ir_silent = dir.path() + "/ir-empty.wav";
  write_wav(ir_slow, {{0.5f, 0.25f}}, 7999);
  write_wav(ir_fast, {{0.5f, 0.25f}}, 352800);
  write_wav(ir_silent, {{}}, 48000);
  // Headers whose sample rate is none at all: a WAV file's (libsndfile refuses it) and stacked sets'.
  std::string const no_rate = dir.path() + "/no-rate.wav";
  write_wav(no_rate, {{0.5f, 0.25f}}, 48000, SF_FORMAT_PCM_16);
  {
    std::fstream f(no_rate, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(24);  // the fmt chunk's rate, which libsndfile writes first
    f.write("\0\0\0\0", 4);
  }
  auto set_at = [&](int rate) {
    std::string const path = dir.path() + "/set-" + std::to_string(rate) + ".tir";
    tir_testing::tir_layout layout;
    layout.rate = rate;
    tir_testing::write_file(path, tir_testing::tir_image(layout));
    return path;
  };
  // Shipped defaults that are missing or damaged: each bundle's Halvane.xml, and what the render says of it.
  std::string const no_defaults = dir.path() + "/no-defaults", damaged_defaults = dir.path() + "/damaged-defaults";
  std::filesystem::create_directories(no_defaults + "/Contents/Resources");
  auto bundle_with = [&](char const* name, std::string const& text) {
    std::string const bundle = dir.path() + "/" + name;
    std::filesystem::create_directories(bundle + "/Contents/Resources");
    std::ofstream(bundle + "/Contents/Resources/Halvane.xml") << text;
    return bundle;
  };
  auto setting = [](char const* root, char const* name, std::string const& text) {
    std::string const tag = std::string(root) + ":SOFTWARE:Quellwave:Halvane:" + name;
    return "<" + tag + ">" + text + "</" + tag + ">";
  };
  // The shipped file with one entry of the machine's changed, or gone ("").
  std::string const shipped = [] {
    std::ifstream in(HALVANE_SOURCE_DIR "/resources/Halvane.xml");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  auto shipped_with = [&](char const* name, char const* text) {
    std::string file = shipped;
    std::string const entry = setting("HKEY_LOCAL_MACHINE", name, "");
    std::size_t const at = file.find(entry.substr(0, entry.find('>') + 1));
    std::size_t const end = file.find('\n', at);
    EXPECT_NE(at, std::string::npos) << name;
    file.replace(at, end - at, *text ? setting("HKEY_LOCAL_MACHINE", name, text) : "");
    return file;
  };
  bundle_with("damaged-defaults", "<?xml version=\"1.0\" ?>\n<Registry>\n<Lat");
  struct damage {
    char const* name;
    std::string text, said;
    bool latency_only = false;  // the command line's latency makes up for it
  } const damages[] = {
      {"empty", "", "empty"},
      // No markup at all: where the text starts and what stands there, not that it is empty.
      {"junk", std::string("\xD3\xA7\xD6\r\xC2>", 6) + std::string(494, '\0'),
       "not a settings file (line 1, column 1: no XML element starts there)"},
      {"blank", " \n\t\n", "not a settings file (nothing but white space)"},
      {"zero", std::string("\n\0<Registry/>", 13), "not a settings file (line 2, column 1: a zero byte)"},
      {"foreign", "<?xml version=\"1.0\" ?>\n<html><body>1024</body></html>\n",
       "not a settings file (its root element is <html>, not <Registry>)"},
      {"no-latency", shipped_with("Latency", ""), "no \"Latency\" entry", true},
      {"banana", shipped_with("Latency", "banana"),
       "HKEY_LOCAL_MACHINE:SOFTWARE:Quellwave:Halvane:Latency is not a number (\"banana\")", true},
      {"no-wet-lock", shipped_with("WetLock", ""), "no \"WetLock\" entry"},
      // The user's key is the one read, as the engine reads it.
      {"user-word", [&] {
         std::string file = shipped;
         return file.insert(file.rfind("</Registry>"), setting("HKEY_CURRENT_USER", "SRNorm", "") + "\n");
       }(),
       "HKEY_CURRENT_USER:SOFTWARE:Quellwave:Halvane:SRNorm is not a number (\"\")"},
      {"gain-word", shipped_with("IRGainMax", "loud"),
       "HKEY_LOCAL_MACHINE:SOFTWARE:Quellwave:Halvane:IRGainMax is not a number (\"loud\")"},
  };
  // Impulse responses that are pipes or devices are refused, not waited on.
  std::string const pipes = dir.path() + "/pipes";
  std::filesystem::create_directories(pipes);
  testing_support::special_files special_wav(pipes, ".wav"), special_tir(pipes, ".tir");
  auto q = [](std::string const& s) { return "'" + s + "'"; };
  struct row {
    std::string args;
    int exit_code;
    std::string message;
    std::string environment = "";
  } rows[] = {
      {q(dir.path() + "/missing.wav"), 1, "File not found"},
      {q(junk), 1, "Cannot read"},
      {"a b c d", 2, "usage"},
      {q(junk) + " " + q(junk) + " " + q(out), 1, "Cannot read"},
      {q(in) + " " + q(bad_tir) + " " + q(out), 1, "Cannot read"},
      {q(in) + " " + q(pipes + "/pipe.wav") + " " + q(out), 1, pipes + "/pipe.wav: not a regular file"},
      {q(in) + " " + q(pipes + "/zero.wav") + " " + q(out), 1, pipes + "/zero.wav: not a regular file"},
      {q(in) + " " + q(pipes + "/link.tir") + " " + q(out), 1, pipes + "/link.tir: not a regular file"},
      // Refused by the plug-in for what its samples hold: the render stops, naming the file and why.
      {q(in) + " " + q(nan_tir) + " " + q(out), 1, "holds samples that are not finite numbers.\n\n" + nan_tir},
      {q(in) + " " + q(nan_wav) + " " + q(out), 1, "the file holds samples that are not finite numbers.\n\n" + nan_wav},
      {q(in) + " " + q(quad) + " " + q(out), 1, "only mono, stereo and quad"},
      {q(in) + " " + q(ir_slow) + " " + q(out), 1, ir_slow + ": its sample rate, 7999 Hz, is outside 8000 .. 200000 Hz"},
      {q(in) + " " + q(ir_fast) + " " + q(out), 1, ir_fast + ": its sample rate, 352800 Hz, is outside 8000 .. 200000 Hz"},
      {q(in) + " " + q(ir) + " " + q(out) + " --ir-b " + q(ir_fast), 1, ir_fast + ": its sample rate, 352800 Hz"},
      {q(in) + " " + q(ir_silent) + " " + q(out), 1, "Cannot read " + ir_silent + ": the file holds no audio yet"},
      {q(ir_silent) + " -o " + q(out), 1, "Cannot read " + ir_silent + ": the file holds no audio yet"},
      {q(no_rate) + " -o " + q(out), 1, no_rate + ": its header gives no sample rate above 0 Hz"},
      {q(in) + " " + q(no_rate) + " " + q(out), 1, no_rate + ": its header gives no sample rate above 0 Hz"},
      {q(in) + " " + q(set_at(7999)) + " " + q(out), 1, "set-7999.tir: its sample rate, 7999 Hz, is outside 8000 .. 200000 Hz"},
      {q(in) + " " + q(set_at(0)) + " " + q(out), 1,
       "set-0.tir: its header gives a sample rate of 0 Hz, which is no sample rate (a set plays at 8000 .. 200000 Hz)"},
      {q(in) + " " + q(set_at(-44100)) + " " + q(out), 1, "set--44100.tir: its header gives a sample rate of -44100 Hz"},
      {q(in) + " " + q(ir) + " " + q(out) + " ir1_no_such_field=1", 2, "unknown record field"},
      {q(in) + " " + q(ir) + " " + q(out) + " ir1_pre_delay=loud", 2, "not a number"},
      {"--latency 300 " + q(in) + " " + q(ir) + " " + q(out), 2, "--latency"},
      {"--topology sideways", 2, "unknown topology"},
      {"--generate tail " + q(in) + " " + q(ir), 2, "not both"},
      // A topology the impulse cannot play in, however it is given: the plug-in would play silence.
      {q(in) + " " + q(ir) + " " + q(out) + " --topology tressel", 2,
       ir + " cannot play in the Tressel IR topology (ir1_topology=1), which takes a stacked \".tir\" file"},
      {q(in) + " " + q(ir) + " " + q(out) + " ir1_topology=1", 2, "cannot play in the Tressel IR topology"},
      {q(in) + " " + q(ir) + " " + q(out) + " ir1_topology=0.2", 2,
       ir + " cannot play in the Tressel IR topology (ir1_topology=0.2)"},
      {"--generate tail -o " + q(out) + " ir1_topology=0.1", 2,
       "a generated IR cannot play in the Tressel IR topology (ir1_topology=0.1)"},
      {q(in) + " " + q(set) + " " + q(out) + " ir1_topology=0", 2,
       set + " is a stacked \".tir\" file, which plays only in the Tressel IR topology, not in the Parallel Stereo "
       "topology (ir1_topology=0)"},
      {q(in) + " " + q(set) + " " + q(out) + " --topology mono-stereo", 2,
       "not in the Mono - Stereo topology (ir1_topology=0.666667)"},
      // An option given twice: which would count?
      {q(in) + " -o " + q(out) + " -o " + q(rendered), 2, "the output is given twice"},
      {q(in) + " --output " + q(out) + " -o " + q(rendered), 2, "the output is given twice"},
      {q(in) + " --topology parallel --topology tressel -o " + q(out), 2, "--topology is given twice"},
      {"--help", 0, "field=value"},
      // Values outside a field's stored range are refused, with the range.
      {"-o " + q(out) + " ir1_gain=1000", 2, "ir1_gain must be 0 .. 1: 1000"},
      {"-o " + q(out) + " ir1_gain=2", 2, "ir1_gain must be 0 .. 1: 2"},
      {"-o " + q(out) + " chorus_master_feedback=-5", 2, "chorus_master_feedback must be 0 .. 1: -5"},
      {"-o " + q(out) + " ir1_pre_delay=1e39", 2, "ir1_pre_delay must be 0 .. 1"},
      {"-o " + q(out) + " ir1_pre_delay=nan", 2, "not a number for ir1_pre_delay"},
      {"-o " + q(out) + " master_delay_l_tempo=20", 2, "master_delay_l_tempo must be 30 .. 200: 20"},
      {"-o " + q(out) + " ir1_tail_tint=13", 2, "ir1_tail_tint must be 0 .. 12: 13"},
      {"-o " + q(out) + " ir1_tail_density=99999999999999999999", 2, "ir1_tail_density must be 0 .. 6"},
      {"-o " + q(out) + " ir1_delay_l_note_den=0", 2, "ir1_delay_l_note_den must be 1 .. 64: 0"},
      {"-o " + q(out) + " ir1_tail_tint=1.5", 2, "not a whole number for ir1_tail_tint"},
      {"--block 99999999", 2, "--block must be 1 .. 16384: 99999999"},
      {"--block 0", 2, "--block must be 1 .. 16384: 0"},
      {"--latency 99999999999999999999", 2, "--latency must be 0 or a power of two from 128 to 8192"},
      // Rates the engine cannot run name the file, its rate and the rates accepted.
      {q(slow) + " -o " + q(out), 1, slow + ": 8000 Hz; the engine runs at 10000 Hz to 192000 Hz"},
      {q(fast) + " -o " + q(out), 1, fast + ": 768000 Hz; the engine runs at 10000 Hz to 192000 Hz"},
      {"-o " + q(out), 1, "Cannot read the shipped settings defaults " + no_defaults, "HALVANE_BUNDLE_DIR=" + q(no_defaults)},
      // A damaged defaults file is named, with what is wrong with it, whether a setting is stored or not.
      {"-o " + q(out), 1,
       "Cannot read the shipped settings defaults " + damaged_defaults + "/Contents/Resources/Halvane.xml: not a "
       "settings file (line 3, column 2: Failed to read Element name)",
       "HALVANE_BUNDLE_DIR=" + q(damaged_defaults)},
      {"--latency 0 -o " + q(out), 1,
       "Cannot read the shipped settings defaults " + damaged_defaults + "/Contents/Resources/Halvane.xml: not a "
       "settings file (line 3, column 2: Failed to read Element name)",
       "HALVANE_BUNDLE_DIR=" + q(damaged_defaults)},
  };
  std::vector<row> all(std::begin(rows), std::end(rows));
  // Each damage is named before any setting is stored, whether the command line gives the latency or not; a
  // latency entry that is missing or no number does not matter when the command line gives the latency.
  for (damage const& d : damages) {
    std::string const bundle = bundle_with(d.name, d.text);
    std::string const said = "Cannot read the shipped settings defaults " + bundle + "/Contents/Resources/Halvane.xml: " + d.said;
    all.push_back({"-o " + q(out), 1, said, "HALVANE_BUNDLE_DIR=" + q(bundle)});
    if (d.latency_only)
      all.push_back({"--latency 512 -o " + q(rendered), 0, "latency:  512 samples", "HALVANE_BUNDLE_DIR=" + q(bundle)});
    else all.push_back({"--latency 512 -o " + q(out), 1, said, "HALVANE_BUNDLE_DIR=" + q(bundle)});
  }
  for (auto const& r : all) {
    outcome o = render(r.args, r.environment);
    EXPECT_EQ(o.exit_code, r.exit_code) << r.args << "\n" << o.output;
    EXPECT_NE(o.output.find(r.message), std::string::npos) << r.args << "\n" << o.output;
    for (char const* playing : {"default IR", "Silence plays", "slot plays"})
      EXPECT_EQ(o.output.find(playing), std::string::npos) << "a render that stops plays nothing in its place\n"
                                                           << o.output;
  }
  EXPECT_EQ(file_text(out), "keep me");  // a failed render never touches an existing output
  EXPECT_FALSE(special_wav.blocked() || special_tir.blocked());
  std::filesystem::remove_all(pipes);
  EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>());
}

// A file name the render cannot use is refused before anything is written, saying why: an empty name (an unset
// shell variable) is a bad command line, never taken for no name; a folder, or a file the user may not read, is
// named with the reason, as the input, the impulse or pair B alike. The existing output stays as it was.
TEST(RenderProgram, UnusableFileNamesAreRefusedWithTheReason) {
  temp_folder dir;
  std::string const in = dir.path() + "/in.wav", ir = dir.path() + "/ir.wav", out = dir.path() + "/out.wav";
  write_wav(in, {testing_support::noise(4800, 3)}, 48000);
  write_wav(ir, {testing_support::noise(1000, 5)}, 48000);
  std::string const kept = "keep me";
  // A folder and a file nobody may read under each name the render reads, and a file in a folder nobody may enter.
  for (char const* extension : {".wav", ".wir", ".tir"}) {
    std::filesystem::create_directory(dir.path() + "/folder" + extension);
    std::string const unreadable = dir.path() + "/unreadable" + extension;
    std::filesystem::copy_file(ir, unreadable);
    ASSERT_EQ(chmod(unreadable.c_str(), 0), 0);
  }
  std::string const locked = dir.path() + "/locked";
  std::filesystem::create_directory(locked);
  std::filesystem::copy_file(ir, locked + "/ir.wav");
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  // Root reads any file whatever its permission bits: the render then runs without that power, dropped from the
  // bounding set so that the program started does not get it back.
  std::string const as_a_user = geteuid() == 0 ? "setpriv --bounding-set -dac_override,-dac_read_search --" : "";
  bool const permissions_hold =
      tool_runs::run(as_a_user + " true").exit_code == 0 &&
      tool_runs::run(as_a_user + " cat '" + dir.path() + "/unreadable.wav' >/dev/null 2>&1").exit_code != 0;

  auto q = [](std::string const& s) { return "'" + s + "'"; };
  struct row {
    std::string args;
    int exit_code;
    std::string message;
    bool unreadable = false;  // holds only where the permission bits hold
  };
  std::vector<row> rows = {
      {"'' " + q(ir) + " " + q(out), 2, "empty input name"},
      {q(in) + " '' " + q(out), 2, "empty impulse name"},
      {q(in) + " " + q(ir) + " " + q(out) + " --ir-b ''", 2, "empty --ir-b name"},
      {q(in) + " " + q(ir) + " ''", 2, "empty output name"},
      {q(in) + " " + q(ir) + " -o ''", 2, "empty output name"},
      {q(in) + " " + q(locked + "/ir.wav") + " " + q(out), 1,
       "Cannot read " + locked + "/ir.wav: Permission denied", true},
  };
  // The input, the impulse and pair B, each with the kinds of file it takes.
  struct role {
    std::vector<char const*> extensions;
    std::function<std::string(std::string const&)> args;
  } const roles[] = {
      {{".wav"}, [&](std::string const& name) { return q(name) + " " + q(ir) + " " + q(out); }},
      {{".wav", ".wir", ".tir"}, [&](std::string const& name) { return q(in) + " " + q(name) + " " + q(out); }},
      {{".wav", ".wir"},
       [&](std::string const& name) { return q(in) + " " + q(ir) + " " + q(out) + " --ir-b " + q(name); }},
  };
  for (role const& r : roles)
    for (char const* extension : r.extensions) {
      std::string const folder = dir.path() + "/folder" + extension, unreadable = dir.path() + "/unreadable" + extension;
      rows.push_back({r.args(folder), 1, "Cannot read " + folder + ": it is a folder"});
      rows.push_back({r.args(unreadable), 1, "Cannot read " + unreadable + ": Permission denied", true});
    }
  for (row const& r : rows) {
    SCOPED_TRACE(r.args);
    if (r.unreadable && !permissions_hold) {
      std::printf("skipped %s: every file is readable here, whatever its permission bits\n", r.args.c_str());
      continue;
    }
    std::ofstream(out) << kept;
    outcome const o = render(r.args, r.unreadable ? as_a_user : "");
    EXPECT_EQ(o.exit_code, r.exit_code) << o.output;
    EXPECT_EQ(o.output.rfind("halvane_render: " + r.message + "\n", 0), 0u) << o.output;
    EXPECT_EQ(file_text(out), kept);
    EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>());
  }
  chmod(locked.c_str(), 0700);  // for the folder's removal by a user who is not root
}

// The input may come through a pipe, from another program: only an impulse response must be a regular file.
TEST(RenderProgram, ReadsItsInputThroughAPipe) {
  temp_folder dir;
  std::string const in = dir.path() + "/in.wav", from_file = dir.path() + "/from-file.wav",
                    through_pipe = dir.path() + "/through-pipe.wav";
  write_wav(in, {testing_support::noise(4800, 3)}, 48000);
  ASSERT_EQ(render("'" + in + "' -o '" + from_file + "'").exit_code, 0);
  outcome const o = tool_runs::run("cat '" + in + "' | '" + HALVANE_RENDER_PATH + "' /dev/stdin -o '" + through_pipe +
                                   "' 2>&1");
  ASSERT_EQ(o.exit_code, 0) << o.output;
  EXPECT_TRUE(file_text(through_pipe) == file_text(from_file));
}

// The output is RF64 only where it outgrows a WAV file. An input that tells no length, or promises far more than it
// holds, renders a WAV file (RIFF, which programs that read only RIFF need) of the audio the same input told rightly
// renders, and the same bytes from one second to the next (libsndfile stamps an RF64 file's PEAK chunk with the
// time). Progress is shown only where the length is known, and then ends at 100 %: a WAV file with a stream's sizes
// (RIFF and data 0xFFFFFFFF) and an OGG file through a pipe, a FLAC file claiming 2^33 frames by its name.
TEST(RenderProgram, AnInputOfUntoldLengthRendersAWavFile) {
  temp_folder dir;
  auto p = [&](std::string const& name) { return dir.path() + "/" + name; };
  std::vector<std::vector<float>> const x = {testing_support::noise(48000, 3), testing_support::noise(48000, 4)};
  write_wav(p("told.wav"), x, 48000, SF_FORMAT_PCM_16);
  std::string streamed = file_text(p("told.wav"));
  std::size_t const data = streamed.find("data");
  ASSERT_NE(data, std::string::npos);
  streamed.replace(4, 4, "\xff\xff\xff\xff");
  streamed.replace(data + 4, 4, "\xff\xff\xff\xff");
  std::ofstream(p("streamed.wav"), std::ios::binary) << streamed;
  testing_support::write_sound_file(p("x.ogg"), x, 48000, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
  for (char const* name : {"told.flac", "claiming.flac"})
    testing_support::write_sound_file(p(name), x, 48000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  testing_support::claim_flac_frames(p("claiming.flac"), std::uint64_t(1) << 33);
  struct row {
    std::string input;
    bool piped;
    std::string told;  // the same audio, its length told
  } const rows[] = {
      {p("streamed.wav"), true, p("told.wav")},
      {p("x.ogg"), true, p("x.ogg")},
      {p("claiming.flac"), false, p("told.flac")},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.input + (r.piped ? " through a pipe" : ""));
    outcome const told = render("'" + r.told + "' -o '" + p("told-out.wav") + "'");
    ASSERT_EQ(told.exit_code, 0) << told.output;
    std::string const input = r.piped ? "/dev/stdin" : r.input, before = r.piped ? "cat '" + r.input + "' |" : "";
    outcome o[2];
    for (int k = 0; k < 2; ++k) {
      if (k > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the next second's time stamp
      o[k] = render("'" + input + "' -o '" + p("out" + std::to_string(k) + ".wav") + "'", before);
      ASSERT_EQ(o[k].exit_code, 0) << o[k].output;
    }
    std::string const written = file_text(p("out0.wav"));
    EXPECT_EQ(written.substr(0, 4) + written.substr(8, 4), "RIFFWAVE");
    EXPECT_TRUE(written == file_text(p("out1.wav"))) << "the same render writes the same bytes";
    EXPECT_EQ(read_wav(p("out0.wav")), read_wav(p("told-out.wav")));
    std::size_t const shown = o[0].output.rfind("rendering:");
    if (r.piped) {
      EXPECT_EQ(shown, std::string::npos) << o[0].output;
    } else {
      ASSERT_NE(shown, std::string::npos) << o[0].output;
      EXPECT_EQ(o[0].output.substr(shown, 15), "rendering: 100%") << o[0].output;
    }
  }
}

// Through a pipe libsndfile reads only the formats it need not seek in. Those the README names render as the same
// file given by its name does; the others are refused, saying that their format cannot be read through a pipe (exit
// 1, nothing written), and render by name.
TEST(RenderProgram, APipeServesTheFormatsTheReadmeNames) {
  temp_folder dir;
  auto p = [&](std::string const& name) { return dir.path() + "/" + name; };
  std::vector<std::vector<float>> const x = {testing_support::noise(24000, 3)};
  struct row {
    char const* name;
    int format;
    bool served;
  } const rows[] = {
      {"pcm.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, true},
      {"float.wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, true},
      {"alaw.wav", SF_FORMAT_WAV | SF_FORMAT_ALAW, true},
      {"ulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, true},
      {"ima.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, true},
      {"ms.wav", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, true},
      {"x.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, true},
      {"x.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, true},
      {"x.aifc", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, true},  // float is AIFF-C
      {"x.au", SF_FORMAT_AU | SF_FORMAT_PCM_16, true},
      {"x.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, true},
      {"x.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, true},
      {"x.nist", SF_FORMAT_NIST | SF_FORMAT_PCM_16, true},
      {"x.ircam", SF_FORMAT_IRCAM | SF_FORMAT_PCM_16, true},
      {"x.paf", SF_FORMAT_PAF | SF_FORMAT_PCM_16, true},
      {"x.pvf", SF_FORMAT_PVF | SF_FORMAT_PCM_16, true},
      {"x.avr", SF_FORMAT_AVR | SF_FORMAT_PCM_16, true},
      {"x.mat4", SF_FORMAT_MAT4 | SF_FORMAT_PCM_16, true},
      {"x.mat5", SF_FORMAT_MAT5 | SF_FORMAT_PCM_16, true},
      {"x.mpc", SF_FORMAT_MPC2K | SF_FORMAT_PCM_16, true},
      {"x.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, false},
      {"x.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, false},
      {"x.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, false},
      {"x.voc", SF_FORMAT_VOC | SF_FORMAT_PCM_16, false},
      {"gsm.wav", SF_FORMAT_WAV | SF_FORMAT_GSM610, false},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    std::string const file = p(r.name), by_name = p("by-name.wav"), piped = p("piped.wav");
    testing_support::write_sound_file(file, x, 48000, r.format);
    std::remove(piped.c_str());
    outcome const named = render("'" + file + "' -o '" + by_name + "'");
    ASSERT_EQ(named.exit_code, 0) << named.output;
    outcome const o = render("/dev/stdin -o '" + piped + "'", "cat '" + file + "' |");
    if (r.served) {
      EXPECT_EQ(o.exit_code, 0) << o.output;
      EXPECT_EQ(read_wav(piped), read_wav(by_name));
      continue;
    }
    EXPECT_EQ(o.exit_code, 1) << o.output;
    EXPECT_NE(o.output.find("Cannot read /dev/stdin: "), std::string::npos) << o.output;
    EXPECT_NE(o.output.find(" cannot be read through a pipe"), std::string::npos) << o.output;
    EXPECT_FALSE(std::filesystem::exists(piped));
  }
}

// Whatever stands at the output's name, the render writes a whole file or says why not, and never writes through a
// planted link or replaces a special file.
TEST(RenderProgram, OutputFilesOfEveryKind) {
  temp_folder dir;
  std::string const in = dir.path() + "/in.wav", out = dir.path() + "/out.wav", victim = dir.path() + "/victim";
  write_wav(in, {testing_support::noise(4800, 3)}, 48000);
  std::string const locked = geteuid() == 0 ? "/sys" : dir.path() + "/locked";  // root writes anywhere else
  std::string fifo_bytes;
  std::thread fifo_reader;
  struct row {
    char const* name;
    std::function<std::string()> prepare;  // makes the scene, gives the output name
    int exit_code;
    std::string message;
    std::function<void(std::string const&)> check;
  } const rows[] = {
      {"a link planted at the old temporary name",
       [&] {
         std::ofstream(victim) << "precious";
         std::filesystem::create_symlink(victim, out + ".part");
         return out;
       },
       0, "output:", [&](std::string const&) {
         EXPECT_EQ(file_text(victim), "precious");
         EXPECT_TRUE(std::filesystem::is_symlink(out + ".part"));
         EXPECT_EQ(read_wav(out).size(), 1u);
       }},
      {"a link as the output: the link is replaced, its target kept",
       [&] {
         std::ofstream(victim) << "precious";
         std::filesystem::create_symlink(victim, out);
         return out;
       },
       0, "output:", [&](std::string const&) {
         EXPECT_EQ(file_text(victim), "precious");
         EXPECT_FALSE(std::filesystem::is_symlink(out));
         EXPECT_EQ(read_wav(out).size(), 1u);
       }},
      {"a FIFO is written, not replaced",
       [&] {
         std::string const fifo = dir.path() + "/fifo";
         mkfifo(fifo.c_str(), 0600);
         fifo_reader = std::thread([fifo, &fifo_bytes] { fifo_bytes = file_text(fifo); });
         return fifo;
       },
       0, "output:", [&](std::string const& fifo) {
         // Releases the reader should the render never have opened the FIFO.
         if (int const fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) close(fd);
         fifo_reader.join();
         EXPECT_TRUE(std::filesystem::is_fifo(fifo));
         std::ofstream(out, std::ios::binary) << fifo_bytes;
         auto const y = read_wav(out);
         ASSERT_EQ(y.size(), 1u);
         EXPECT_GT(y[0].size(), 4800u);
       }},
      {"a device is written, not replaced", [] { return std::string("/dev/null"); }, 0, "output:",
       [](std::string const& device) { EXPECT_TRUE(std::filesystem::is_character_file(device)); }},
      {"a folder", [&] { return dir.path(); }, 1, "The output is a folder", nullptr},
      {"a folder where no file can be made",
       [&] {
         if (locked != "/sys") std::filesystem::create_directory(locked), chmod(locked.c_str(), 0555);
         return locked + "/out.wav";
       },
       1, "no file can be made in the folder " + locked, nullptr},
      {"the input itself", [&] { return in; }, 1, "The output is the input file",
       [&](std::string const&) { EXPECT_EQ(read_wav(in)[0].size(), 4800u); }},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    std::string const target = r.prepare();
    outcome const o = render("'" + in + "' -o '" + target + "'");
    EXPECT_EQ(o.exit_code, r.exit_code) << o.output;
    EXPECT_NE(o.output.find(r.message), std::string::npos) << o.output;
    if (r.check) r.check(target);
    if (fifo_reader.joinable()) fifo_reader.join();
    for (std::string const& name : {out, out + ".part", victim}) std::filesystem::remove(name);
    EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>());
  }
}

// No file the render reads is taken as its output, whether named as it is or through a link of either kind: the
// render would replace the user's impulse response, or the shipped defaults, with itself.
TEST(RenderProgram, NoFileItReadsIsItsOutput) {
  temp_folder dir;
  std::string const in = dir.path() + "/in.wav", a = dir.path() + "/a.wav", b = dir.path() + "/b.wav";
  std::string const tir = dir.path() + "/set.tir", bundle = dir.path() + "/bundle";
  std::string const defaults = bundle + "/Contents/Resources/Halvane.xml";
  write_wav(in, {testing_support::noise(4800, 3), testing_support::noise(4800, 4)}, 48000);
  write_wav(a, {testing_support::noise(1000, 5), testing_support::noise(1000, 6)}, 48000);
  write_wav(b, {testing_support::noise(1000, 7), testing_support::noise(1000, 8)}, 48000);
  tir_testing::write_file(tir, tir_testing::tir_image({}));
  std::filesystem::create_directories(bundle + "/Contents/Resources");
  std::filesystem::copy_file(HALVANE_SOURCE_DIR "/resources/Halvane.xml", defaults);
  std::string const link = dir.path() + "/link.wav";
  enum class named { as_it_is, by_symbolic_link, by_hard_link };
  struct row {
    char const* name;
    std::string args, read;  // the command line; the file read that is given as output
    named as;
    std::string message;
    std::string environment = "";
  } const rows[] = {
      {"the impulse", "'" + in + "' '" + a + "'", a, named::as_it_is, "The output is the impulse response file"},
      {"the impulse through a link", "'" + in + "' '" + a + "'", a, named::by_symbolic_link,
       "The output is the impulse response file"},
      {"pair B", "'" + in + "' '" + a + "' --ir-b '" + b + "'", b, named::as_it_is,
       "The output is the impulse response file of pair B"},
      {"pair B by another name", "'" + in + "' '" + a + "' --ir-b '" + b + "'", b, named::by_hard_link,
       "The output is the impulse response file of pair B"},
      {"a stacked set", "'" + in + "' '" + tir + "'", tir, named::as_it_is, "The output is the stacked IR file"},
      {"the input through a link", "'" + in + "' '" + a + "'", in, named::by_symbolic_link,
       "The output is the input file"},
      {"the shipped defaults", "'" + in + "' '" + a + "'", defaults, named::as_it_is,
       "The output is the shipped settings defaults", "HALVANE_BUNDLE_DIR='" + bundle + "'"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    std::string const before = file_text(r.read);
    std::string output = r.read;
    if (r.as == named::by_symbolic_link) std::filesystem::create_symlink(r.read, output = link);
    if (r.as == named::by_hard_link) std::filesystem::create_hard_link(r.read, output = link);
    outcome const o = render(r.args + " -o '" + output + "'", r.environment);
    EXPECT_EQ(o.exit_code, 1) << o.output;
    EXPECT_NE(o.output.find(r.message + ": " + output + " (give another output name)"), std::string::npos)
        << o.output;
    EXPECT_TRUE(file_text(r.read) == before) << "the file read was written over";
    EXPECT_EQ(std::filesystem::is_symlink(output), r.as == named::by_symbolic_link);
    std::filesystem::remove(link);
    EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>());
  }
}

// A replaced output keeps its permission bits and access ACL, as the plug-in's own saves keep theirs; one without
// an ACL gains none from its folder's default ACL. A new output gets what the umask leaves.
TEST(RenderProgram, AReplacedOutputKeepsItsPermissions) {
  using namespace testing_support;
  std::vector<acl_entry> const shared = {{acl_user_obj, 6, acl_no_id}, {acl_user, 6, 65534},
                                         {acl_group_obj, 4, acl_no_id}, {acl_mask, 6, acl_no_id},
                                         {acl_other, 0, acl_no_id}};
  std::vector<acl_entry> const inherited = {{acl_user_obj, 7, acl_no_id}, {acl_user, 7, 65534},
                                            {acl_group_obj, 5, acl_no_id}, {acl_mask, 7, acl_no_id},
                                            {acl_other, 5, acl_no_id}};
  scoped_umask mask(022);
  temp_folder plain;
  acl_folder acls;  // the build's file system, should the temporary folder's hold no ACLs
  std::string const folder = acls.path().empty() ? plain.path() : acls.path();
  std::string const inheriting = folder + "/inheriting";
  std::filesystem::create_directory(inheriting);
  bool const with_acls = !acls.path().empty() && set_acl(inheriting, inherited, default_acl);
  std::string const in = folder + "/in.wav";
  write_wav(in, {testing_support::noise(4800, 3)}, 48000);
  struct row {
    char const* name;
    bool exists;
    unsigned mode;                 // set before the ACL, whose mask then takes the group bits
    std::vector<acl_entry> acl;    // the old file's
    bool in_inheriting_folder;
    unsigned expected_mode;
  } const rows[] = {
      {"private", true, 0600, {}, false, 0600},
      {"readable by its group", true, 0640, {}, false, 0640},
      {"writable by its group", true, 0664, {}, false, 0664},
      {"new", false, 0, {}, false, 0644},
      {"shared with a named user", true, 0640, shared, false, 0660},
      {"no ACL, in a folder with a default ACL", true, 0640, {}, true, 0640},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    if ((!r.acl.empty() || r.in_inheriting_folder) && !with_acls) {
      std::printf("skipped \"%s\": no file system here holds ACLs\n", r.name);
      continue;
    }
    std::string const out = (r.in_inheriting_folder ? inheriting : folder) + "/out.wav";
    std::filesystem::remove(out);
    if (r.exists) {
      std::ofstream(out) << "old";
      removexattr(out.c_str(), access_acl);  // what the folder gave it
      ASSERT_EQ(chmod(out.c_str(), r.mode), 0);
      if (!r.acl.empty()) {
        ASSERT_TRUE(set_acl(out, r.acl));
      }
    }
    outcome const o = render("'" + in + "' -o '" + out + "'");
    ASSERT_EQ(o.exit_code, 0) << o.output;
    EXPECT_EQ(read_wav(out).size(), 1u);
    struct stat st{};
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, r.expected_mode) << "mode " << std::oct << (st.st_mode & 07777);
    EXPECT_EQ(acl_of(out), r.acl);
    EXPECT_EQ(leftovers(std::filesystem::path(out).parent_path()), std::vector<std::string>());
  }
}

// Renders to one output at once: each lands whole, and nothing is left behind.
TEST(RenderProgram, ConcurrentRendersToOneOutput) {
  temp_folder dir;
  std::string const in = dir.path() + "/in.wav", out = dir.path() + "/out.wav";
  write_wav(in, {testing_support::noise(4800, 3)}, 48000);
  constexpr int count = 4;
  outcome results[count];
  std::thread others[count];
  for (int k = 0; k < count; ++k)
    others[k] = std::thread([&, k] { results[k] = render("'" + in + "' -o '" + out + "' ir1_gain=0." + std::to_string(k + 2)); });
  for (auto& t : others) t.join();
  for (auto const& r : results) EXPECT_EQ(r.exit_code, 0) << r.output;
  auto const y = read_wav(out);
  ASSERT_EQ(y.size(), 1u);
  EXPECT_GT(y[0].size(), 4800u);
  EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>());
}

// SIGINT and SIGTERM in the middle of a render: the program ends by the signal, removes its temporary output and
// its private settings folder, and leaves the old output as it was. Its message starts a line of its own, not the
// end of the progress line.
TEST(RenderProgram, InterruptedRendersCleanUp) {
  temp_folder dir;
  std::string const in = dir.path() + "/long.wav", out = dir.path() + "/out.wav", tmp = dir.path() + "/tmp";
  std::string const errors = dir.path() + "/errors.txt";
  std::filesystem::create_directory(tmp);
  write_long_input(in, 120);
  std::ofstream(out) << "keep me";
  for (int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    pid_t const pid = start_render({in, "-o", out}, tmp, errors);
    // Signal once the render has made its temporary output and its settings folder, and shows its progress.
    while (leftovers(dir.path()).empty() || leftovers(tmp).empty() ||
           file_text(errors).find("rendering:") == std::string::npos) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the render ended before it could be interrupted";
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(pid, signal_number);
    finished const f = wait_render(pid);
    ASSERT_TRUE(WIFSIGNALED(f.status)) << f.status;
    EXPECT_EQ(WTERMSIG(f.status), signal_number);
    EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>());
    EXPECT_EQ(leftovers(tmp), std::vector<std::string>());
    EXPECT_EQ(file_text(out), "keep me");
    std::string const said = file_text(errors);
    std::size_t const message = said.find("halvane_render: interrupted");
    ASSERT_NE(message, std::string::npos) << said;
    EXPECT_TRUE(message > 0 && said[message - 1] == '\n') << said;
  }
}

// Input and output stream in blocks: a render of three minutes needs no more memory than one of five seconds
// (holding them whole took about 13 bytes per input sample, over 100 MB more here).
TEST(RenderProgram, MemoryStaysBoundedWhateverTheLength) {
  temp_folder dir;
  long peak_kb[2] = {};
  int const seconds[2] = {5, 180};
  for (int k = 0; k < 2; ++k) {
    std::string const in = dir.path() + "/in.wav", out = dir.path() + "/out.wav";
    write_long_input(in, seconds[k]);
    finished const f = wait_render(start_render({in, "-o", out}, dir.path()));
    ASSERT_TRUE(WIFEXITED(f.status) && WEXITSTATUS(f.status) == 0) << f.status;
    peak_kb[k] = f.peak_rss_kb;
  }
  EXPECT_LT(peak_kb[1] - peak_kb[0], 16 * 1024) << peak_kb[0] << " kB for 5 s, " << peak_kb[1] << " kB for 180 s";
}

// An impulse costs what its file holds, not what its header claims: a 0.5 s FLAC at 8 kHz whose header claims
// 10,000,000 frames (under the length limit) renders what the same audio with its true header renders, byte for
// byte and said to be shorter than its header, in at most twice the memory plus 64 MiB (sized by the header, the
// slot's cache and each rebuild's two working copies would take 4 GB at 48 kHz).
TEST(RenderProgram, AnImpulseCostsWhatItHoldsNotWhatItsHeaderClaims) {
  temp_folder dir;
  auto p = [&](std::string const& name) { return dir.path() + "/" + name; };
  write_wav(p("in.wav"), {testing_support::noise(24000, 3), testing_support::noise(24000, 4)}, 48000);
  std::vector<std::vector<float>> const h = {testing_support::noise(4000, 5), testing_support::noise(4000, 6)};
  for (char const* name : {"true.flac", "claiming.flac"})
    testing_support::write_sound_file(p(name), h, 8000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  testing_support::claim_flac_frames(p("claiming.flac"), 10000000);
  long peak_kb[2] = {};
  char const* const names[2] = {"true", "claiming"};
  for (int k = 0; k < 2; ++k) {
    std::string const name = names[k];
    finished const f =
        wait_render(start_render({p("in.wav"), p(name + ".flac"), p(name + ".wav")}, dir.path(), p(name + ".txt")));
    ASSERT_TRUE(WIFEXITED(f.status) && WEXITSTATUS(f.status) == 0) << f.status << "\n" << file_text(p(name + ".txt"));
    peak_kb[k] = f.peak_rss_kb;
  }
  EXPECT_LE(peak_kb[1], 2 * peak_kb[0] + 64 * 1024) << peak_kb[0] << " kB with the true header, " << peak_kb[1]
                                                    << " kB with the claiming one";
  EXPECT_TRUE(file_text(p("claiming.wav")) == file_text(p("true.wav"))) << "the same audio renders alike";
  EXPECT_NE(file_text(p("claiming.txt")).find(p("claiming.flac") + " is shorter than its header says"),
            std::string::npos)
      << file_text(p("claiming.txt"));
}

// A stacked set costs what its blocks hold, not the lengths its header gives (the render took 772 MB and 17 s for
// either set below): its 2,048-byte header alone, no blocks and a tail length of 2^20, is refused naming the file,
// exit 1, in at most 64 MiB more than a 0.5 s WAV impulse takes; one 4,096-frame head block under a tail length of
// 2^20 that no block has renders what the same block under its true tail length renders, byte for byte, in at most
// 64 MiB more.
TEST(RenderProgram, AStackedSetCostsWhatItsBlocksHold) {
  temp_folder dir;
  auto p = [&](std::string const& name) { return dir.path() + "/" + name; };
  write_wav(p("in.wav"), {testing_support::noise(24000, 3), testing_support::noise(24000, 4)}, 48000);
  write_wav(p("half.wav"), {testing_support::noise(24000, 5), testing_support::noise(24000, 6)}, 48000);
  tir_testing::write_sets_claiming_lengths(dir.path(), testing_support::noise(4096, 7));
  ASSERT_EQ(std::filesystem::file_size(p("bare.tir")), std::uintmax_t(tir_header_bytes));

  auto run = [&](std::string const& impulse, int exit_code) {
    std::string const name = std::filesystem::path(impulse).stem().string();
    std::string const said = p(name + ".txt");
    finished const f = wait_render(start_render({p("in.wav"), impulse, p(name + "-out.wav")}, dir.path(), said));
    EXPECT_TRUE(WIFEXITED(f.status) && WEXITSTATUS(f.status) == exit_code) << f.status << "\n" << file_text(said);
    return f.peak_rss_kb;
  };
  long const wav_kb = run(p("half.wav"), 0);
  long const bare_kb = run(p("bare.tir"), 1);
  EXPECT_LE(bare_kb, wav_kb + 64 * 1024) << bare_kb << " kB for the bare header, " << wav_kb << " kB for the WAV";
  EXPECT_NE(file_text(p("bare.txt")).find(p("bare.tir") + ": holds no audio"), std::string::npos)
      << file_text(p("bare.txt"));
  EXPECT_FALSE(std::filesystem::exists(p("bare-out.wav")));
  long const true_kb = run(p("true.tir"), 0);
  long const claiming_kb = run(p("claiming.tir"), 0);
  EXPECT_LE(claiming_kb, true_kb + 64 * 1024) << claiming_kb << " kB claiming 2^20, " << true_kb << " kB true";
  ASSERT_FALSE(file_text(p("true-out.wav")).empty());
  EXPECT_TRUE(file_text(p("claiming-out.wav")) == file_text(p("true-out.wav"))) << "the same block renders alike";
}

// The render reads its input by the rules the plug-in reads an impulse by, one place deciding for both: a file of a
// length libsndfile cannot tell (an OGG file cut short, to 40 % or by its last byte), without a whole frame (a
// FLAC file cut inside its first, or of untold length with no frame), or of untold length whose first frame does not
// decode is refused, naming the file and why, with exit 1, as the input or the impulse; a whole OGG file, and a whole
// FLAC file of untold length, render either way. A cut impulse's summary gives the frames that play: those a file
// of just the audio it holds plays.
TEST(RenderProgram, InputAndImpulseAreReadByOneRule) {
  temp_folder dir;
  auto p = [&](std::string const& name) { return dir.path() + "/" + name; };
  std::vector<std::vector<float>> const x = {testing_support::noise(24000, 3), testing_support::noise(24000, 4)};
  write_wav(p("in.wav"), x, 48000);
  write_wav(p("ir.wav"), {testing_support::noise(2000, 5)}, 48000);
  testing_support::write_sound_file(p("whole.ogg"), x, 48000, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
  std::vector<std::vector<float>> const h = {testing_support::noise(96000, 6)};
  testing_support::write_sound_file(p("long.flac"), h, 48000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  std::string const whole_ogg = file_text(p("whole.ogg")), flac = file_text(p("long.flac"));
  auto write = [&](std::string const& name, std::string const& bytes) {
    std::ofstream(p(name), std::ios::binary) << bytes;
    return p(name);
  };
  // Where a FLAC file's metadata blocks end and its first frame begins.
  auto metadata_end_of = [](std::string const& image) {
    std::size_t end = 4;
    for (bool last = false; !last && end + 4 <= image.size();) {
      auto const* b = reinterpret_cast<unsigned char const*>(image.data() + end);
      last = (b[0] & 0x80) != 0;
      end += 4 + (std::size_t(b[1]) << 16 | std::size_t(b[2]) << 8 | b[3]);
    }
    return end;
  };
  std::size_t const metadata_end = metadata_end_of(flac);
  std::string const ogg_40 = write("cut-40.ogg", whole_ogg.substr(0, whole_ogg.size() * 4 / 10)),
                    ogg_99 = write("cut-99.ogg", whole_ogg.substr(0, whole_ogg.size() - 1)),
                    no_frame = write("no-frame.flac", flac.substr(0, metadata_end + 10)),
                    flac_cut = write("cut.flac", flac.substr(0, flac.size() * 4 / 10));
  // Of untold length (STREAMINFO's total at 0, as an encoder writing to a pipe leaves it): its header alone, and its
  // header before bytes that are no FLAC frame.
  testing_support::write_sound_file(p("untold.flac"), x, 48000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  testing_support::claim_flac_frames(p("untold.flac"), 0);
  std::string const untold = file_text(p("untold.flac"));
  std::size_t const untold_end = metadata_end_of(untold);
  std::string garbled = untold.substr(0, untold_end) + std::string(4000, '\0');
  for (std::size_t i = untold_end; i < garbled.size(); ++i) garbled[i] = char(i * 37);
  std::string const untold_frameless = write("untold-frameless.flac", untold.substr(0, untold_end)),
                    untold_garbled = write("untold-garbled.flac", garbled);
  std::string const unknown =
      "malformed or corrupt file (its length cannot be told, as of an OGG file without its end)";
  std::string const no_audio = "the file holds no audio yet";
  struct row {
    std::string file, said;  // said: "" where it renders
  } const rows[] = {
      {p("whole.ogg"), ""},
      {ogg_40, unknown},
      {ogg_99, unknown},
      {no_frame, no_audio},
      {p("untold.flac"), ""},
      {untold_frameless, no_audio},
      {untold_garbled, "malformed or corrupt file (flac decoder lost sync)"},
  };
  for (row const& r : rows)
    for (bool as_input : {true, false}) {
      SCOPED_TRACE(r.file + (as_input ? " as the input" : " as the impulse"));
      std::string const out = p("out.wav");
      std::remove(out.c_str());
      outcome const o = render("'" + (as_input ? r.file : p("in.wav")) + "' '" + (as_input ? p("ir.wav") : r.file) +
                               "' '" + out + "'");
      if (r.said.empty()) {
        EXPECT_EQ(o.exit_code, 0) << o.output;
        if (as_input) {
          EXPECT_NE(o.output.find("input:    " + r.file + ", 24000 frames"), std::string::npos) << o.output;
        }
        continue;
      }
      EXPECT_EQ(o.exit_code, 1) << o.output;
      EXPECT_FALSE(std::filesystem::exists(out));
      EXPECT_NE(o.output.find(r.file), std::string::npos) << o.output;
      EXPECT_NE(o.output.find(r.said), std::string::npos) << o.output;
      if (as_input) {
        EXPECT_NE(o.output.find("Cannot read " + r.file + ": " + r.said), std::string::npos) << o.output;
      }
    }

  // The frames a cut FLAC impulse holds, as libsndfile decodes them, written with their true header.
  SF_INFO info{};
  SNDFILE* f = sf_open(flac_cut.c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  std::vector<float> held(std::size_t(info.frames));
  held.resize(std::size_t(std::max<sf_count_t>(sf_readf_float(f, held.data(), info.frames), 0)));
  sf_close(f);
  ASSERT_GT(held.size(), 24000u) << "longer than the shortest IR an edit leaves";
  ASSERT_LT(held.size(), h[0].size());
  write_wav(p("held.wav"), {held}, 48000);
  auto summary = [&](std::string const& impulse) {
    outcome const o = render("'" + p("in.wav") + "' '" + impulse + "' '" + p("out.wav") + "'");
    EXPECT_EQ(o.exit_code, 0) << o.output;
    std::string const line = "impulse:  IR1: " + impulse;
    std::size_t const at = o.output.find(line);
    if (at == std::string::npos) return o.output;
    std::size_t const from = at + line.size();
    return o.output.substr(from, o.output.find('\n', from) - from);
  };
  std::string const plays = summary(p("held.wav"));
  EXPECT_NE(plays.find(", " + std::to_string(held.size()) + " frames"), std::string::npos) << plays;
  EXPECT_EQ(summary(flac_cut), plays);
}

// A disk or share that fails a read (EIO) of the impulse or the input, inside a WAV or AIFF header or in the audio
// after it: the render exits 1 naming the file and saying a read error occurred, never that the file is malformed,
// and writes no output. Each file renders where its reads do not fail.
TEST(RenderProgram, AReadThatFailsIsSaidAsAReadErrorWhereverItFalls) {
  temp_folder dir;
  auto p = [&](std::string const& name) { return dir.path() + "/" + name; };
  std::vector<std::vector<float>> const x = {testing_support::noise(24000, 3), testing_support::noise(24000, 4)};
  std::vector<std::vector<float>> const h = {testing_support::noise(4000, 5)};
  // 16-bit: a WAV header of 44 bytes (RIFF 12, fmt 24, data 8), an AIFF one of 54 (FORM 12, COMM 26, SSND 16).
  write_wav(p("in.wav"), x, 48000, SF_FORMAT_PCM_16);
  write_wav(p("ir.wav"), h, 48000, SF_FORMAT_PCM_16);
  testing_support::write_sound_file(p("in.aiff"), x, 48000, SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
  testing_support::write_sound_file(p("ir.aiff"), h, 48000, SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
  struct row {
    char const* format;
    long long from;  // the first byte that fails
  } const rows[] = {{"wav", 0},  {"wav", 12},  {"wav", 20},  {"wav", 36},  {"wav", 44},  {"wav", 1000},
                    {"aiff", 0}, {"aiff", 12}, {"aiff", 24}, {"aiff", 42}, {"aiff", 54}, {"aiff", 1000}};
  for (bool as_input : {true, false}) {
    std::string const kind = as_input ? "in." : "ir.";
    for (char const* format : {"wav", "aiff"}) {
      std::string const file = p(kind + format);
      outcome const o = render("'" + (as_input ? file : p("in.wav")) + "' '" + (as_input ? p("ir.wav") : file) +
                               "' '" + p("whole.wav") + "'");
      EXPECT_EQ(o.exit_code, 0) << file << " reads whole: " << o.output;
    }
    for (row const& r : rows) {
      std::string const file = p(kind + r.format);
      SCOPED_TRACE(file + (as_input ? " as the input" : " as the impulse") + ", failing from byte " +
                   std::to_string(r.from));
      std::string const out = p("out.wav");
      outcome const o = render("'" + (as_input ? file : p("in.wav")) + "' '" + (as_input ? p("ir.wav") : file) +
                                   "' '" + out + "'",
                               "HALVANE_FAILING_READS='" + std::to_string(r.from) + ":" + file + "' LD_PRELOAD='" +
                                   HALVANE_FAILING_READS_PATH +
                                   "' ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\"");
      EXPECT_EQ(o.exit_code, 1) << o.output;
      EXPECT_FALSE(std::filesystem::exists(out));
      EXPECT_NE(o.output.find(file), std::string::npos) << o.output;
      EXPECT_NE(o.output.find("a read error occurred (Input/output error)"), std::string::npos) << o.output;
      for (char const* fault : {"alformed", "Error in", "not recognised", "Channel count", "channel count"})
        EXPECT_EQ(o.output.find(fault), std::string::npos) << o.output;
    }
  }
}

// A whole FLAC file whose header leaves its length untold (STREAMINFO's total at 0, as an encoder writing to a pipe
// leaves it) renders as the input and as the impulse with nothing said: the same output as the same file with its
// total told.
TEST(RenderProgram, FlacOfUntoldLengthRendersAsWithItsLengthTold) {
  temp_folder dir;
  auto p = [&](std::string const& name) { return dir.path() + "/" + name; };
  std::vector<std::vector<float>> const x = {testing_support::noise(30000, 13), testing_support::noise(30000, 14)},
                                        h = {testing_support::noise(12000, 15), testing_support::noise(12000, 16)};
  write_wav(p("in.wav"), x, 48000);
  write_wav(p("ir.wav"), h, 48000);
  for (std::string const name : {"in", "ir"})
    for (std::string const kind : {"told", "untold"}) {
      testing_support::write_sound_file(p(name + "-" + kind + ".flac"), name == "in" ? x : h, 48000,
                                        SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
      if (kind == "untold") testing_support::claim_flac_frames(p(name + "-" + kind + ".flac"), 0);
    }
  for (bool as_input : {true, false})
    for (std::string const kind : {"told", "untold"}) {
      SCOPED_TRACE(kind + (as_input ? " as the input" : " as the impulse"));
      std::string const flac = p((as_input ? "in-" : "ir-") + kind + ".flac");
      outcome const o =
          render("'" + (as_input ? flac : p("in.wav")) + "' '" + (as_input ? p("ir.wav") : flac) + "' '" +
                 p(kind + ".wav") + "'");
      ASSERT_EQ(o.exit_code, 0) << o.output;
      EXPECT_EQ(o.output.find("halvane_render:"), std::string::npos) << "nothing said\n" << o.output;
      if (kind == "told") continue;
      auto const told = read_wav(p("told.wav")), untold = read_wav(p("untold.wav"));
      ASSERT_EQ(untold.size(), 2u);
      EXPECT_EQ(untold, told);
    }
}

// A render whose output holds a sample that is not a finite number fails, says so, and leaves the output alone.
TEST(RenderOutput, NonFiniteSamplesAreCountedAndNeverCommitted) {
  temp_folder dir;
  std::string const out = dir.path() + "/out.wav", rendered = dir.path() + "/rendered.wav";
  std::ofstream(out) << "keep me";
  {
    render::output_file file(out, 48000, 2, 0, {});
    std::vector<float> left = {0.5f, -0.25f, 0.0f}, right = {0.0f, std::nanf(""), INFINITY};
    float const* channels[2] = {left.data(), right.data()};
    file.write(channels, 3);
    EXPECT_EQ(file.level().non_finite, 2u);
    EXPECT_EQ(file.level().peak, 0.5f);
    EXPECT_EQ(render::level_text(file.level()), "not finite (2 samples NaN or infinite)");
    try {
      file.commit();
      ADD_FAILURE() << "committed";
    } catch (std::runtime_error const& e) {
      EXPECT_NE(std::string(e.what()).find("2 output samples are not finite numbers (NaN or infinity), the first at "
                                           "frame 1"),
                std::string::npos)
          << e.what();
    }
  }
  EXPECT_EQ(file_text(out), "keep me");
  EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>());
}

// Every kind of impulse renders: the report names what played, and the reverb rings on after the input.
TEST(RenderProgram, RendersGeneratedPairedAndStackedImpulses) {
  temp_folder dir;
  std::string const in = dir.path() + "/in.wav", a = dir.path() + "/a.wav", b = dir.path() + "/b.wav";
  std::string const tir = dir.path() + "/set.tir", out = dir.path() + "/out.wav";
  std::string const unnamed = dir.path() + "/.tir";  // a set saved without a name: hidden, named explicitly here
  write_wav(in, {testing_support::noise(4800, 3), testing_support::noise(4800, 4)}, 48000);
  write_wav(a, {testing_support::noise(1000, 5), testing_support::noise(1000, 6)}, 44100);  // converted to 48 kHz
  write_wav(b, {testing_support::noise(1000, 7), testing_support::noise(1000, 8)}, 44100);
  for (std::string const& set : {tir, unnamed}) tir_testing::write_file(set, tir_testing::tir_image({}));
  struct row {
    std::string args, reported;
  } const rows[] = {
      {"--generate reflections", "generated early reflections), Parallel Stereo"},
      {"--generate tail --topology mono-stereo", "generated tail), Mono - Stereo"},
      {"'" + in + "' '" + a + "' --ir-b '" + b + "'", "True Stereo"},
      {"'" + in + "' '" + tir + "'", "Tressel IR"},
      {"'" + in + "' '" + unnamed + "'", "Tressel IR"},
  };
  for (row const& r : rows) {
    std::remove(out.c_str());
    outcome o = render(r.args + " -o '" + out + "'");
    ASSERT_EQ(o.exit_code, 0) << r.args << "\n" << o.output;
    EXPECT_NE(o.output.find(r.reported), std::string::npos) << o.output;
    auto y = read_wav(out);
    ASSERT_EQ(y.size(), 2u);
    double tail = 0;
    for (std::size_t i = 4800; i < std::min<std::size_t>(y[0].size(), 5800); ++i) tail = std::max(tail, double(std::fabs(y[0][i])));
    EXPECT_GT(y[0].size(), 4800u) << r.args;
    EXPECT_GT(tail, 0.0) << r.args;
  }
}

// Settings the render cannot play as given are refused before anything is written (exit 2, the output byte for
// byte as it was), naming what is wrong: a slot that is on and cannot play its IR, IR2 (which plays IR1's source)
// as much as IR1, however the slot is switched on or its topology is given; a field given twice; a field that says
// otherwise than an option setting the same thing; a pair B that no slot plays (True Stereo alone convolves it:
// Mono - Stereo never does, Sim-TS makes its own from A). The plug-in would have played silence, one of two values,
// or without the file the report named. Settings that agree, and IR2 in a topology that plays its IR, render.
TEST(RenderProgram, SettingsThatCannotPlayAsGivenAreRefused) {
  temp_folder dir;
  std::string const in = dir.path() + "/in.wav", ir = dir.path() + "/ir.wav", set = dir.path() + "/set.tir";
  std::string const ir_b = dir.path() + "/quiet.wav";
  std::string const out = dir.path() + "/out.wav", other = dir.path() + "/other.wav";
  write_wav(in, {testing_support::noise(4800, 3), testing_support::noise(4800, 4)}, 48000);
  write_wav(ir, {testing_support::noise(1000, 5), testing_support::noise(1000, 6)}, 48000);
  write_wav(ir_b, {testing_support::noise(1000, 7), testing_support::noise(1000, 8)}, 48000);
  tir_testing::write_file(set, tir_testing::tir_image({}));
  auto q = [](std::string const& s) { return "'" + s + "'"; };
  ASSERT_EQ(render(q(in) + " " + q(ir) + " " + q(out)).exit_code, 0);
  std::string const kept = file_text(out);
  std::string const with_ir = q(in) + " " + q(ir) + " " + q(out) + " ", with_set = q(in) + " " + q(set) + " " + q(out) + " ";
  std::string const generated = "-o " + q(out) + " --generate ";
  std::string const tressel_only = " is a stacked \".tir\" file, which plays only in the Tressel IR topology, not in ";
  std::string const with_b = with_ir + "--ir-b " + q(ir_b) + " ", no_part = "--ir-b " + ir_b + " plays no part in ";
  std::string const b_alone = ": only the True Stereo topology plays pair B";
  struct row {
    std::string args, said;
  } const rows[] = {
      // IR2 on, IR1 on or off: its topology is checked as IR1's is.
      {with_set + "ir1_toggle=0 ir2_toggle=1", set + tressel_only + "the Parallel Stereo topology (ir2_topology=0)"},
      {with_set + "ir2_toggle=1 ir2_topology=0.5", set + tressel_only + "the True Stereo topology (ir2_topology=0.5)"},
      {with_ir + "ir2_toggle=1 ir2_topology=0.2",
       ir + " cannot play in the Tressel IR topology (ir2_topology=0.2), which takes a stacked \".tir\" file"},
      {generated + "tail ir2_toggle=1 ir2_topology=1", "a generated IR cannot play in the Tressel IR topology (ir2_topology=1)"},
      {generated + "reflections ir1_toggle=0 ir2_toggle=0.3 ir2_topology=0.2",
       "a generated IR cannot play in the Tressel IR topology (ir2_topology=0.2)"},
      // A slot that plays a file, with none given.
      {"-o " + q(out) + " ir1_type=0", "IR1 is on and plays an impulse file (ir1_type=0), but none is given"},
      {"-o " + q(out) + " ir1_toggle=0 ir2_toggle=1 ir2_type=0",
       "IR2 is on and plays an impulse file (ir2_type=0), but none is given"},
      // A field given twice, whatever its values.
      {with_ir + "master_mix=0.2 master_mix=0.9", "master_mix is given twice: master_mix=0.2 and master_mix=0.9"},
      {with_ir + "ir1_gain=0.5 ir1_pre_delay=0.1 ir1_gain=0.5", "ir1_gain is given twice: ir1_gain=0.5 and ir1_gain=0.5"},
      // A field against an option, compared as the engine plays it.
      {with_ir + "--topology parallel ir1_topology=0.333333",
       "--topology parallel and ir1_topology=0.333333 contradict each other: the field plays the True Stereo topology"},
      {with_set + "ir1_topology=0.9 --topology tressel",
       "--topology tressel and ir1_topology=0.9 contradict each other: the field plays the Mono - Stereo topology"},
      {generated + "tail ir1_type=0",
       "--generate tail and ir1_type=0 contradict each other: the field plays an impulse file, the option a generated tail"},
      {generated + "reflections ir1_type=2", "--generate reflections and ir1_type=2 contradict each other"},
      {with_ir + "ir1_type=1", "the impulse file " + ir + " and ir1_type=1 contradict each other: the field plays "
                               "generated early reflections, the option an impulse file"},
      // Pair B where no slot that is on plays it, however the topology is given.
      {with_b + "--topology parallel", no_part + "IR1's Parallel Stereo topology (--topology parallel)" + b_alone},
      {with_b + "--topology mono-stereo", no_part + "IR1's Mono - Stereo topology (--topology mono-stereo)" + b_alone},
      {with_b + "ir1_topology=0", no_part + "IR1's Parallel Stereo topology (ir1_topology=0)" + b_alone},
      {with_b + "--topology parallel ir1_sts_toggle=0.5",
       no_part + "IR1's Parallel Stereo topology with Sim-TS Clear (--topology parallel, ir1_sts_toggle=0.5)" +
           b_alone + " (Sim-TS makes its pair B from pair A)"},
      {with_b + "ir1_topology=0.7 ir2_toggle=1",
       no_part + "IR1's Mono - Stereo topology (ir1_topology=0.7) nor in IR2's Parallel Stereo topology "
                 "(ir2_topology=0)" + b_alone},
      // Every slot that is on is named as given, a generated one by its type, in whatever topology.
      {with_b + "ir1_toggle=0 ir2_toggle=1 ir2_topology=0.4 ir2_type=2",
       "--ir-b " + ir_b + " plays no part: no slot that is on plays the impulse file: IR2, which plays a generated "
                          "tail (ir2_type=2)"},
      {with_b + "--topology parallel ir2_toggle=1 ir2_topology=0.4 ir2_type=1",
       no_part + "IR1's Parallel Stereo topology (--topology parallel) nor in IR2, which plays generated early "
                 "reflections (ir2_type=1)" + b_alone},
      {with_b + "ir1_toggle=0", "--ir-b " + ir_b + " plays no part: no slot that is on plays the impulse file (IR1 "
                                "and IR2 are off)"},
      // Chained, IR2 plays IR1's output and only IR2 is heard: with either slot off nothing sounds.
      {with_ir + "ir2_toggle=1 ir1_ir2_chain=1 ir1_toggle=0 ir2_type=1",
       "ir1_ir2_chain=1 and ir1_toggle=0 contradict each other: chained, IR2 plays IR1's output, which is silent "
       "with IR1 off"},
      {generated + "tail ir1_ir2_chain=0.5",
       "ir1_ir2_chain=0.5 and ir2_toggle=0 contradict each other: chained, IR1 is heard only through IR2, which is "
       "off"},
      {with_set + "ir1_ir2_chain=1 ir2_toggle=0 ir2_topology=1",
       "ir1_ir2_chain=1 and ir2_toggle=0 contradict each other"},
  };
  for (row const& r : rows) {
    outcome const o = render(r.args);
    EXPECT_EQ(o.exit_code, 2) << r.args << "\n" << o.output;
    EXPECT_NE(o.output.find(r.said), std::string::npos) << r.args << "\n" << o.output;
    EXPECT_TRUE(file_text(out) == kept) << "the output changed: " << r.args;
  }
  EXPECT_EQ(render(q(in) + " " + q(ir) + " " + q(other) + " --ir-b " + q(ir_b) + " --topology parallel").exit_code, 2);
  EXPECT_FALSE(std::filesystem::exists(other)) << "a refused render made its output";
  // Agreeing settings render; IR2 holding the set in Tressel IR plays it, with IR1 off in a topology that could
  // not (a slot that is off plays nothing, so nothing is asked of it).
  struct accepted {
    std::string args, reported;
  } const renders[] = {
      {q(in) + " " + q(ir) + " --topology true-stereo ir1_topology=0.4", "IR1: " + ir + ", True Stereo"},
      {"--generate tail ir1_type=2", "IR1: (generated tail), Parallel Stereo"},
      {q(in) + " " + q(set) + " ir1_toggle=0 ir1_topology=0 ir2_toggle=1 ir2_topology=1",
       "IR2: " + set + ", Tressel IR"},
      // Pair B plays where IR2 plays it, and only there is it named.
      {q(in) + " " + q(ir) + " --ir-b " + q(ir_b) + " --topology parallel ir2_toggle=1 ir2_topology=0.4",
       "IR1: " + ir + ", Parallel Stereo, "},
      {q(in) + " " + q(ir) + " --ir-b " + q(ir_b) + " --topology parallel ir2_toggle=1 ir2_topology=0.4",
       "IR2: " + ir + " + " + ir_b + ", True Stereo, "},
  };
  for (accepted const& r : renders) {
    outcome const o = render(r.args + " -o " + q(other));
    ASSERT_EQ(o.exit_code, 0) << r.args << "\n" << o.output;
    EXPECT_NE(o.output.find(r.reported), std::string::npos) << o.output;
    EXPECT_EQ(o.output.find("(silent)"), std::string::npos) << r.args << "\n" << o.output;
  }
  // IR2 plays the type given to it, not IR1's: reflections and a tail sound unlike.
  std::set<std::string> sounds;
  for (char const* type : {"1", "2"}) {
    ASSERT_EQ(render("--generate tail ir1_toggle=0 ir2_toggle=1 ir2_type=" + std::string(type) + " -o " + q(other))
                  .exit_code,
              0);
    sounds.insert(file_text(other));
  }
  EXPECT_EQ(sounds.size(), 2u) << "ir2_type was not played";
  EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>());
}

// The whole number just before the first `unit` on the report's line that starts with `line`; -1 when there is none.
long long reported_number(std::string const& report, std::string const& line, std::string const& unit) {
  std::size_t const at = report.find("\n" + line);
  if (at == std::string::npos) return -1;
  std::size_t const end = report.find(unit, at), line_end = report.find('\n', at + 1);
  if (end == std::string::npos || end > line_end) return -1;
  std::size_t from = end;
  while (from > at && std::isdigit(static_cast<unsigned char>(report[from - 1]))) --from;
  return from == end ? -1 : std::atoll(report.substr(from, end - from).c_str());
}

// The report names what each slot that is on plays, and the output holds the input and then the longest tail of
// those slots (both tails in turn where IR2 convolves IR1's output): an IR2 of early reflections alone renders its
// own short tail, not the long one IR1 would play.
TEST(RenderProgram, ReportsAndRingsOutTheSlotsThatPlay) {
  constexpr long long input_frames = 96000;  // the built-in signal: 2 s at 48 kHz, where no rate divider plays
  temp_folder dir;
  std::string const out = dir.path() + "/out.wav";
  enum class tail { none, ir1, ir2, longest, both };
  struct row {
    std::string fields;
    std::vector<std::string> reported, not_reported;
    tail rings;
  } const rows[] = {
      {"ir1_toggle=0 ir2_toggle=1 ir2_type=1", {"IR2: (generated early reflections), Parallel Stereo, "},
       {"IR1:"}, tail::ir2},
      {"", {"IR1: (generated tail), Parallel Stereo, "}, {"IR2:"}, tail::ir1},
      {"ir2_toggle=1 ir2_type=1 ir2_topology=0.9",
       {"IR1: (generated tail), Parallel Stereo, ", "IR2: (generated early reflections), Mono - Stereo, "}, {},
       tail::longest},
      {"ir2_toggle=1 ir2_type=1 ir1_ir2_chain=1",
       {"IR1: (generated tail), Parallel Stereo, ", "IR2: (generated early reflections), Parallel Stereo, "}, {},
       tail::both},
      {"ir1_toggle=0", {"impulse:  none (IR1 and IR2 are off)"}, {"IR1:", "IR2:"}, tail::none},
      {"ir1_toggle=0 ir1_ir2_chain=1", {"impulse:  none (IR1 and IR2 are off)"}, {"IR1:", "IR2:"}, tail::none},
  };
  long long tail_frames[2] = {-1, -1};  // IR1's generated tail and IR2's reflections, as the first rows report them
  for (row const& r : rows) {
    SCOPED_TRACE(r.fields);
    outcome const o = render("--generate tail -o '" + out + "' " + r.fields);
    ASSERT_EQ(o.exit_code, 0) << o.output;
    for (std::string const& text : r.reported) EXPECT_NE(o.output.find(text), std::string::npos) << o.output;
    for (std::string const& text : r.not_reported) EXPECT_EQ(o.output.find(text), std::string::npos) << o.output;
    for (int slot : {1, 2}) {
      long long const frames = reported_number(o.output, "impulse:  IR" + std::to_string(slot), " frames");
      if (frames >= 0) tail_frames[slot - 1] = frames;
    }
    ASSERT_GT(tail_frames[1], 0) << o.output;
    long long const output_frames = reported_number(o.output, "output:", " frames");
    long long const ringing = r.rings == tail::none      ? 0
                              : r.rings == tail::ir1     ? tail_frames[0]
                              : r.rings == tail::ir2     ? tail_frames[1]
                              : r.rings == tail::longest ? std::max(tail_frames[0], tail_frames[1])
                                                         : tail_frames[0] + tail_frames[1];
    EXPECT_EQ(output_frames, input_frames + ringing) << o.output;
  }
  EXPECT_LT(tail_frames[1], tail_frames[0]) << "the reflections ring shorter than the tail";
}

// Through the whole engine at 44.1 kHz (no rate level factor), slot gain 0 dB, normalisation off: the mono
// output is the direct convolution times the IR1 share of the default mix (squared law at the centre: 0.5).
TEST(RenderProgram, RendersADirectConvolutionWithTheTail) {
  temp_folder dir;
  auto x = testing_support::noise(3000, 1);
  auto h = testing_support::noise(2000, 2);
  write_wav(dir.path() + "/in.wav", {x}, 44100);
  write_wav(dir.path() + "/ir.wav", {h}, 44100);
  auto want = testing_support::direct_convolution(x, h);
  for (double& v : want) v *= 0.5;
  struct row {
    char const* options;
  } const rows[] = {{""}, {"--latency 0 --block 100"}, {"--latency 4096 --block 1000"}};
  for (row const& r : rows) {
    SCOPED_TRACE(r.options);
    std::string const out = dir.path() + "/out.wav";
    outcome o = render(std::string(r.options) + " '" + dir.path() + "/in.wav' '" + dir.path() + "/ir.wav' '" + out +
                       "' ir1_normalise=0 ir1_gain=0.5");
    ASSERT_EQ(o.exit_code, 0) << o.output;
    EXPECT_NE(o.output.find("latency:"), std::string::npos);
    auto y = read_wav(out);
    ASSERT_EQ(y.size(), 1u);
    ASSERT_GE(y[0].size(), want.size());
    EXPECT_LT(testing_support::relative_error(y[0], want, 0), 2e-5);
  }
}

// A sound file shorter than its header says renders what it holds, as the impulse or as the input, and the render
// says so on standard error: a WAV file with its final header and 40 % of its audio (a copy under way), a FLAC file
// cut to 40 % (which only its decoder finds out). A WAV size miscounted by less than a frame (an IMA ADPCM WAV's: by
// less than a block) renders whole, with nothing said. Each output is the direct convolution of what the files hold.
TEST(RenderProgram, FilesShorterThanTheirHeaderRenderWhatTheyHold) {
  temp_folder dir;
  auto p = [&](std::string const& name) { return dir.path() + "/" + name; };
  std::vector<float> const x = testing_support::noise(30000, 3), h = testing_support::noise(20000, 4);
  write_wav(p("in.wav"), {x}, 44100);
  write_wav(p("ir.wav"), {h}, 44100);
  {
    // The same samples as FLAC, 16-bit.
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(p("ir.flac").c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    sf_writef_float(f, h.data(), sf_count_t(h.size()));
    sf_close(f);
  }
  auto bytes_of = [](std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
  };
  auto cut = [&](std::string const& whole, std::string const& name) {
    std::vector<char> b = bytes_of(p(whole));
    b.resize(b.size() * 4 / 10);
    std::ofstream(p(name), std::ios::binary).write(b.data(), std::streamsize(b.size()));
    return p(name);
  };
  std::string const miscounted = p("miscounted.wav");
  {
    std::vector<char> b = bytes_of(p("ir.wav"));
    std::size_t const data = std::string(b.begin(), b.end()).find("data");
    ASSERT_NE(data, std::string::npos);
    uint32_t size = 0;
    std::memcpy(&size, &b[data + 4], 4);
    size += 2;  // a float frame is 4 bytes
    std::memcpy(&b[data + 4], &size, 4);
    std::ofstream(miscounted, std::ios::binary).write(b.data(), std::streamsize(b.size()));
  }
  // What libsndfile decodes of a file: every frame it gives before it stops.
  auto held = [](std::string const& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<float> v(f ? std::size_t(info.frames) : 0);
    if (f) v.resize(std::size_t(std::max<sf_count_t>(sf_readf_float(f, v.data(), info.frames), 0)));
    if (f) sf_close(f);
    return v;
  };
  // The same samples as IMA ADPCM, whose data size says 2 bytes more: less than its blocks of some thousand bytes.
  std::string const ima = p("ima.wav");
  testing_support::write_sound_file(ima, {h}, 44100, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM);
  {
    std::vector<char> b = bytes_of(ima);
    std::size_t const data = std::string(b.begin(), b.end()).find("data");
    ASSERT_NE(data, std::string::npos);
    uint32_t size = 0;
    std::memcpy(&size, &b[data + 4], 4);
    size += 2;
    std::memcpy(&b[data + 4], &size, 4);
    std::ofstream(ima, std::ios::binary).write(b.data(), std::streamsize(b.size()));
  }
  std::string const ir_cut = cut("ir.wav", "ir-cut.wav"), flac_cut = cut("ir.flac", "ir-cut.flac"),
                    in_cut = cut("in.wav", "in-cut.wav");
  // The input as IMA ADPCM cut half a block short, and a file of its whole blocks alone with its header counting
  // them: what it holds. The impulse with the data size sox leaves in a stream's header.
  testing_support::write_sound_file(p("in-ima.wav"), {x}, 44100, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM);
  std::string const ima_cut = p("in-ima-cut.wav"), ima_blocks = p("in-ima-blocks.wav"), streamed = p("streamed.wav");
  {
    std::vector<char> b = bytes_of(p("in-ima.wav"));
    std::string const text(b.begin(), b.end());
    std::size_t const fmt = text.find("fmt "), data = text.find("data");
    ASSERT_NE(fmt, std::string::npos);
    ASSERT_NE(data, std::string::npos);
    uint32_t size = 0;
    uint16_t align = 0;
    std::memcpy(&size, &b[data + 4], 4);
    std::memcpy(&align, &b[fmt + 8 + 12], 2);
    ASSERT_GT(align, 2);
    uint32_t const kept = (size / align - 1) * align;
    std::ofstream(ima_cut, std::ios::binary).write(b.data(), std::streamsize(data + 8 + kept + align / 2));
    std::memcpy(&b[data + 4], &kept, 4);
    std::ofstream(ima_blocks, std::ios::binary).write(b.data(), std::streamsize(data + 8 + kept));
    std::vector<char> w = bytes_of(p("ir.wav"));
    std::size_t const w_data = std::string(w.begin(), w.end()).find("data");
    ASSERT_NE(w_data, std::string::npos);
    uint32_t const sox_stream = 0x7ffff000u;
    std::memcpy(&w[w_data + 4], &sox_stream, 4);
    std::ofstream(streamed, std::ios::binary).write(w.data(), std::streamsize(w.size()));
  }
  auto noted = [](std::string const& file) {
    return "halvane_render: " + file +
           " is shorter than its header says (a copy under way, or a damaged file): rendered as far as it goes\n";
  };
  struct row {
    char const* what;
    std::string input, impulse, said;  // said: "" for nothing
    std::string input_holds = {};       // a file of what the input holds, where libsndfile decodes more of it
  } const rows[] = {
      {"an impulse WAV cut to 40 %", p("in.wav"), ir_cut, noted("the impulse response file " + ir_cut)},
      {"an impulse FLAC cut to 40 %", p("in.wav"), flac_cut, noted("the impulse response file " + flac_cut)},
      {"an input WAV cut to 40 %", in_cut, p("ir.wav"), noted("the input file " + in_cut)},
      {"an impulse WAV whose size is miscounted by 2 bytes", p("in.wav"), miscounted, ""},
      {"an impulse IMA ADPCM WAV whose size is miscounted by 2 bytes", p("in.wav"), ima, ""},
      {"an input IMA ADPCM WAV cut half a block short", ima_cut, p("ir.wav"), noted("the input file " + ima_cut),
       ima_blocks},
      {"an impulse WAV with the data size sox leaves in a stream", p("in.wav"), streamed, ""},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.what);
    std::string const out = p("out.wav");
    outcome const o = render("'" + r.input + "' '" + r.impulse + "' '" + out + "' ir1_normalise=0 ir1_gain=0.5");
    ASSERT_EQ(o.exit_code, 0) << o.output;
    if (r.said.empty()) EXPECT_EQ(o.output.find("shorter than its header"), std::string::npos) << o.output;
    else EXPECT_NE(o.output.find(r.said), std::string::npos) << o.output;
    std::vector<float> const xs = held(r.input_holds.empty() ? r.input : r.input_holds), hs = held(r.impulse);
    ASSERT_FALSE(xs.empty());
    ASSERT_FALSE(hs.empty());
    EXPECT_EQ(xs.size() + hs.size() < x.size() + h.size(), !r.said.empty()) << "what the files hold";
    std::vector<double> want = testing_support::direct_convolution(xs, hs);
    for (double& v : want) v *= 0.5;
    auto const y = read_wav(out);
    ASSERT_EQ(y.size(), 1u);
    ASSERT_GE(y[0].size(), want.size());
    EXPECT_LT(testing_support::relative_error(y[0], want, 0), 2e-5);
  }
}

// A copy of the build's bundle settings in `folder` with "SRNorm" 2 (half-rate mode from 88 kHz up), for
// HALVANE_BUNDLE_DIR.
std::string half_rate_bundle(std::string const& folder) {
  std::string defaults = file_text(HALVANE_SOURCE_DIR "/resources/Halvane.xml");
  std::string const sr_norm = "Halvane:SRNorm>";
  std::size_t const at = defaults.find(sr_norm);
  if (at == std::string::npos) return {};
  defaults[at + sr_norm.size()] = '2';  // over the shipped 0
  std::string const bundle = folder + "/half-rate";
  std::filesystem::create_directories(bundle + "/Contents/Resources");
  std::ofstream(bundle + "/Contents/Resources/Halvane.xml") << defaults;
  return bundle;
}

// The latency the render compensates is the plug-in's, in frames of the input's rate: a full-scale sample through
// the dry line (`master_mix` 0) starts the output, also in half-rate mode ("SRNorm" 2 in the shipped defaults),
// which from 88 kHz up makes the latency twice the setting, and in blocks of any size. At half rate the sample is
// held for a second frame; at zero latency its filters spread it, with their largest product a frame later.
TEST(RenderProgram, CompensatesTheLatencyInFramesOfTheInputsRate) {
  temp_folder dir;
  std::string const half_rate = half_rate_bundle(dir.path());
  ASSERT_FALSE(half_rate.empty());
  struct row {
    int rate;
    bool half_rate;
    char const* options;
    char const* said;
    std::size_t largest_at;  // frame of the output
  } const rows[] = {
      {96000, true, "", "latency:  2048 samples", 0},
      {192000, true, "--latency 256", "latency:  512 samples", 0},
      {48000, true, "", "latency:  1024 samples", 0},
      {96000, false, "", "latency:  1024 samples", 0},
      {96000, true, "--latency 0", "latency:  0 samples", 1},
      {96000, true, "--block 511", "latency:  2048 samples", 0},
      {192000, true, "--latency 256 --block 3", "latency:  512 samples", 0},
      {96000, true, "--latency 0 --block 1", "latency:  0 samples", 1},
      {192000, true, "--latency 0 --block 511", "latency:  0 samples", 1},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(std::to_string(r.rate) + (r.half_rate ? " Hz, half rate " : " Hz ") + r.options);
    std::string const in = dir.path() + "/in.wav", ir = dir.path() + "/ir.wav", out = dir.path() + "/out.wav";
    std::vector<float> x(4000, 0.0f);
    x[0] = 1.0f;
    write_wav(in, {x}, r.rate);
    write_wav(ir, {testing_support::noise(500, 3)}, r.rate);
    outcome o = render(std::string(r.options) + " '" + in + "' '" + ir + "' '" + out + "' master_mix=0",
                       r.half_rate ? "HALVANE_BUNDLE_DIR='" + half_rate + "'" : "");
    ASSERT_EQ(o.exit_code, 0) << o.output;
    EXPECT_NE(o.output.find(r.said), std::string::npos) << o.output;
    auto const y = read_wav(out);
    ASSERT_EQ(y.size(), 1u);
    ASSERT_GE(y[0].size(), x.size());
    auto const louder = [](float a, float b) { return std::fabs(a) < std::fabs(b); };
    EXPECT_EQ(std::size_t(std::max_element(y[0].begin(), y[0].end(), louder) - y[0].begin()), r.largest_at);
    EXPECT_GT(y[0][r.largest_at], 0.5f);
  }
}

// Half-rate mode pairs the frames from the start of the stream, not of each block, so the host's blocks change
// nothing: renders in blocks of 1, 3 or 511 frames are the 512-frame render to its rounding, one in blocks of 2
// is the same samples. The input: noise whose channels cancel, then a click on the second frame of a pair (which
// the pairs drop) and one on a first frame.
TEST(RenderProgram, HalfRateOutputDoesNotDependOnTheHostsBlocks) {
  temp_folder dir;
  std::string const half_rate = "HALVANE_BUNDLE_DIR='" + half_rate_bundle(dir.path()) + "'";
  struct setting {
    int rate;
    char const* options;
  } const settings[] = {{96000, ""}, {96000, "--latency 0"}, {192000, "--latency 256"}};
  struct split {
    int block;
    bool same_samples;
  } const splits[] = {{2, true}, {1, false}, {3, false}, {511, false}};
  std::string const in = dir.path() + "/in.wav", ir = dir.path() + "/ir.wav", out = dir.path() + "/out.wav";
  for (setting const& s : settings) {
    std::vector<float> left(5000, 0.0f);
    std::vector<float> const burst = testing_support::noise(1920, 4);
    for (std::size_t n = 0; n < burst.size(); ++n) left[n] = 0.5f * burst[n];
    std::vector<float> right(left);
    for (float& v : right) v = -v;
    left[4001] = left[4040] = 1.0f;
    write_wav(in, {left, right}, s.rate);
    std::vector<float> h = testing_support::noise(1000, 6);
    for (std::size_t n = 0; n < h.size(); ++n) h[n] *= std::exp(-float(n) / 200.0f);
    write_wav(ir, {h}, s.rate);
    std::string const args = std::string(s.options) + " '" + in + "' '" + ir + "' -o '" + out + "' master_mix=0.5";
    ASSERT_EQ(render(args, half_rate).exit_code, 0) << s.rate << " Hz " << s.options;
    auto const want = read_wav(out);
    ASSERT_EQ(want.size(), 2u);
    float peak = 0.0f;
    for (auto const& channel : want)
      for (float v : channel) peak = std::max(peak, std::fabs(v));
    ASSERT_GT(peak, 0.1f);
    for (split const& b : splits) {
      SCOPED_TRACE(std::to_string(s.rate) + " Hz " + s.options + ", blocks of " + std::to_string(b.block));
      outcome const o = render("--block " + std::to_string(b.block) + " " + args, half_rate);
      ASSERT_EQ(o.exit_code, 0) << o.output;
      auto const got = read_wav(out);
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t c = 0; c < got.size(); ++c) {
        ASSERT_EQ(got[c].size(), want[c].size());
        auto const apart = [&](std::size_t n) {
          return b.same_samples ? got[c][n] != want[c][n] : std::fabs(got[c][n] - want[c][n]) > 1e-6f * peak;
        };
        std::size_t n = 0;
        while (n < got[c].size() && !apart(n)) ++n;
        if (n < got[c].size()) ADD_FAILURE() << got[c][n] << " in place of " << want[c][n] << " at frame " << n
                                             << " of channel " << c;
      }
    }
  }
}

// The master delay in both channels with its cross feedback at the defaults (0.40, 0.45), over 150 s of silence
// after a note: at feedback 0.5 the echo dies away; at 0.6 and above the loop's gain passes 1, and the echo
// settles, finite and below +12 dBFS. (Unbounded, it doubled every 15 s at 0.6, passing +12 dBFS after about
// 75 s, and at 1 left the float range after 125 s.) A low rate keeps the renders quick.
TEST(RenderProgram, DelayEchoesThatWouldGrowSettle) {
  temp_folder dir;
  constexpr int rate = 16000, seconds = 150;
  std::vector<float> x(static_cast<std::size_t>(rate) * seconds + rate / 2, 0.0f);
  for (int n = 0; n < rate / 2; ++n)
    x[n] = float(0.5 * std::sin(2.0 * M_PI * 440.0 * n / rate) * std::exp(-10.0 * n / rate));
  std::string const in = dir.path() + "/note.wav", out = dir.path() + "/out.wav";
  write_wav(in, {x}, rate);
  auto peak_between = [](std::vector<float> const& y, double from_s, double to_s) {
    float peak = 0.0f;
    auto const to = std::min(y.size(), std::size_t(to_s * rate));
    for (std::size_t n = std::size_t(from_s * rate); n < to; ++n) peak = std::max(peak, std::fabs(y[n]));
    return peak;
  };
  struct row {
    char const* feedback;
    bool dies_away;
  } const rows[] = {{"0.5", true}, {"0.6", false}, {"0.75", false}, {"1", false}};
  for (row const& r : rows) {
    SCOPED_TRACE(std::string("feedback ") + r.feedback);
    outcome const o = render("'" + in + "' -o '" + out + "' master_delay_l_toggle=1 master_delay_r_toggle=1" +
                             " master_delay_l_feedback=" + r.feedback + " master_delay_r_feedback=" + r.feedback);
    ASSERT_EQ(o.exit_code, 0) << o.output;  // a sample that is not finite would be refused
    auto const y = read_wav(out);
    ASSERT_EQ(y.size(), 1u);
    ASSERT_GE(y[0].size(), x.size());
    EXPECT_LT(peak_between(y[0], 0, 1e9), 3.98107f) << "+12 dBFS";
    float const last = peak_between(y[0], seconds - 30, seconds);
    float const before = peak_between(y[0], seconds - 60, seconds - 30);
    if (r.dies_away) {
      EXPECT_LT(last, 1e-6f);
    } else {
      EXPECT_GT(last, 0.1f) << "still sounding";
      EXPECT_LT(last, 1.2f * before) << "still growing";
    }
  }
}

// The master delay with one line fed fully by the other (cross feedback 1 from left to right, none back) and the
// same feedback on both sides: both eigenvalues of its loop are that feedback, so the echo dies away, but on the
// way the right line's would rise far above its input (left linear: 1 s of noise at -6 dBFS to +15 dBFS at the
// default delay times and +45 dBFS at 18 ms, a full-scale click at feedback 0.999 to +48 dBFS). Bounded as the
// loops that grow are, the echo stays below +12 dBFS and sounds on. At 100 % wet through an impulse that passes
// the input at unity (an IR of one sample, 16000 / 44100 making up for the rate's scaling), so the delay takes the
// input itself.
TEST(RenderProgram, EchoesThatWouldRiseFarBeforeTheyDieAwayAreBounded) {
  temp_folder dir;
  constexpr int rate = 16000;
  std::string const ir = dir.path() + "/unity.wav", in = dir.path() + "/in.wav", out = dir.path() + "/out.wav";
  std::vector<float> dirac(64, 0.0f);
  dirac[0] = float(rate) / 44100.0f;
  write_wav(ir, {dirac}, rate);
  std::string const fed_across =
      " master_mix=1 ir1_normalise=0 ir1_gain=0.560206 master_delay_l_toggle=1 master_delay_r_toggle=1"
      " master_delay_l_feedback_opposite=1 master_delay_r_feedback_opposite=0";
  std::string const at_18_ms =
      " master_delay_l_tempo_lock=0 master_delay_r_tempo_lock=0 master_delay_l_tempo=200 master_delay_r_tempo=200"
      " master_delay_l_note_num=1 master_delay_r_note_num=1 master_delay_l_note_den=64 master_delay_r_note_den=64";
  auto const burst_l = testing_support::noise(rate, 51), burst_r = testing_support::noise(rate, 52);
  struct row {
    char const* name;
    bool click;  // else 1 s of noise at -6 dBFS
    char const* feedback;
    std::string times;
    int seconds;
  } const rows[] = {
      {"noise at the default delay times", false, "0.99", "", 20},
      {"noise at 18 ms", false, "0.99", at_18_ms, 10},
      {"a click at 18 ms", true, "0.999", at_18_ms, 20},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<float> x[2] = {std::vector<float>(std::size_t(r.seconds) * rate, 0.0f),
                               std::vector<float>(std::size_t(r.seconds) * rate, 0.0f)};
    for (int n = 0; n < rate; ++n) {
      x[0][n] = r.click ? (n == 100 ? 1.0f : 0.0f) : 0.5f * burst_l[n];
      x[1][n] = r.click ? x[0][n] : 0.5f * burst_r[n];
    }
    write_wav(in, {x[0], x[1]}, rate);
    outcome const o = render("'" + in + "' '" + ir + "' '" + out + "'" + fed_across + r.times +
                             " master_delay_l_feedback=" + r.feedback + " master_delay_r_feedback=" + r.feedback);
    ASSERT_EQ(o.exit_code, 0) << o.output;
    auto const y = read_wav(out);
    ASSERT_EQ(y.size(), 2u);
    float peak = 0.0f, late = 0.0f;
    for (std::size_t n = 0; n < y[1].size(); ++n) {
      float const v = std::max(std::fabs(y[0][n]), std::fabs(y[1][n]));
      peak = std::max(peak, v);
      if (n >= std::size_t(r.seconds / 2) * rate) late = std::max(late, v);
    }
    EXPECT_LT(peak, 3.98107f) << "+12 dBFS";
    EXPECT_GT(late, 0.1f) << "the echo sounds on";
  }
}

// Where the settings bound a loop's level, the effects are linear at any level: 3 s of a full-scale tone rendered
// through the factory plate at 100 % wet is 128 times the same tone rendered at 1/128 (a power of two, so every
// product scales exactly), up to rounding and the end of the tail, where the quiet render falls below the silence
// gate sooner (below -80 dB in all; bounding the loops put these renders off by -51 dB and more). The delays'
// default cross feedback (0.40, 0.45) builds a steady tone up well above the input even where the loop is linear.
TEST(RenderProgram, EchoesThatDieAwayAreLinearAtAnyLevel) {
  temp_folder dir;
  std::string const plate = std::string(HALVANE_TEST_FACTORY_LIBRARY_DIR) +
                            "Audio/Impulse Responses/Quellwave/Halvane/Factory 2/LongPlate-01-44100Hz.wav";
  constexpr int rate = 44100;
  struct row {
    char const* name;
    std::string fields;
  } const rows[] = {
      {"master delay at feedback 0.3",
       "master_delay_l_toggle=1 master_delay_r_toggle=1 master_delay_l_feedback=0.3 master_delay_r_feedback=0.3"},
      {"master delay at feedback 0.5",
       "master_delay_l_toggle=1 master_delay_r_toggle=1 master_delay_l_feedback=0.5 master_delay_r_feedback=0.5"},
      {"IR1 delay at feedback 0.5",
       "ir1_delay_l_toggle=1 ir1_delay_r_toggle=1 ir1_delay_l_feedback=0.5 ir1_delay_r_feedback=0.5"},
      {"master chorus at feedback 0.5", "chorus_master_toggle=1 chorus_master_feedback=0.5"},
      {"master chorus at feedback 0.8", "chorus_master_toggle=1 chorus_master_feedback=0.8"},
  };
  for (double hz : {1000.0, 100.0}) {
    std::vector<float> loud(3 * rate), quiet(3 * rate);
    for (std::size_t n = 0; n < loud.size(); ++n) {
      loud[n] = float(std::sin(2.0 * M_PI * hz * n / rate));
      quiet[n] = loud[n] / 128.0f;
    }
    write_wav(dir.path() + "/loud.wav", {loud}, rate);
    write_wav(dir.path() + "/quiet.wav", {quiet}, rate);
    for (row const& r : rows) {
      SCOPED_TRACE(std::string(r.name) + " at " + std::to_string(int(hz)) + " Hz");
      std::vector<std::vector<float>> y[2];
      for (int k = 0; k < 2; ++k) {
        std::string const in = dir.path() + (k ? "/quiet.wav" : "/loud.wav"), out = dir.path() + "/out.wav";
        outcome const o = render("'" + in + "' '" + plate + "' '" + out + "' master_mix=1 " + r.fields);
        ASSERT_EQ(o.exit_code, 0) << o.output;
        y[k] = read_wav(out);
        ASSERT_EQ(y[k].size(), 1u);
      }
      ASSERT_EQ(y[0][0].size(), y[1][0].size());
      float peak = 0.0f, worst = 0.0f;
      for (std::size_t n = 0; n < y[0][0].size(); ++n) {
        peak = std::max(peak, std::fabs(y[0][0][n]));
        worst = std::max(worst, std::fabs(y[0][0][n] - 128.0f * y[1][0][n]));
      }
      EXPECT_GT(peak, 0.5f) << "the echo sounds";
      EXPECT_LT(worst, 1e-4f * peak) << "peak " << peak;
    }
  }
}

// The README's settings for a plain 100 % wet convolution at unity gain, read from the README itself: at
// 44.1 kHz the squared mix law's 0.5 share made up by +6.02 dB of slot gain, at 48 kHz also the 44100 / 48000
// the plug-in scales IRs by. With them the output is the direct convolution itself, within 2e-5 of its peak (a
// gain 0.0007 dB off, such as 0.567574 at 48 kHz, is 8.6e-5). Rendering twice gives the same file, byte for byte.
TEST(RenderProgram, ReadmeUnityGainSettingsGiveThePlainConvolution) {
  std::string const readme = file_text(std::string(HALVANE_SOURCE_DIR) + "/README.md");
  std::string const example = "wet.wav master_mix=1 ir1_normalise=0 ir1_gain=", at_48k = "at 48 kHz use `ir1_gain=";
  std::size_t const example_at = readme.find(example), at_48k_at = readme.find(at_48k);
  ASSERT_NE(example_at, std::string::npos) << "the README's example is gone";
  ASSERT_NE(at_48k_at, std::string::npos) << "the README's 48 kHz value is gone";
  auto number_after = [&](std::size_t at) { return std::strtod(readme.c_str() + at, nullptr); };
  double const gain_44k = number_after(example_at + example.size()), gain_48k = number_after(at_48k_at + at_48k.size());
  temp_folder dir;
  struct row {
    int rate;
    double gain;
  } const rows[] = {{44100, gain_44k}, {48000, gain_48k}};
  for (row const& r : rows) {
    SCOPED_TRACE(r.rate);
    auto const x = testing_support::noise(3000, 11);
    auto const h = testing_support::noise(1500, 12);
    write_wav(dir.path() + "/in.wav", {x}, r.rate);
    write_wav(dir.path() + "/ir.wav", {h}, r.rate);
    auto const want = testing_support::direct_convolution(x, h);
    std::string bytes[2];
    for (int run = 0; run < 2; ++run) {
      std::string const out = dir.path() + "/out" + std::to_string(run) + ".wav";
      char gain[32];
      std::snprintf(gain, sizeof gain, "%.9g", r.gain);
      outcome o = render("'" + dir.path() + "/in.wav' '" + dir.path() + "/ir.wav' '" + out +
                         "' master_mix=1 ir1_normalise=0 ir1_gain=" + gain);
      ASSERT_EQ(o.exit_code, 0) << o.output;
      auto y = read_wav(out);
      ASSERT_EQ(y.size(), 1u);
      ASSERT_GE(y[0].size(), want.size());
      EXPECT_LT(testing_support::relative_error(y[0], want, 0), 2e-5) << "ir1_gain=" << gain;
      bytes[run] = file_text(out);
    }
    EXPECT_EQ(bytes[0], bytes[1]);
  }
}

// Where the plug-in draws at random, a render still repeats byte for byte: a stacked set of unlike groups whose
// blend draws a new group every 0.18 s (5 Hz at the blend's 44.1 kHz reference), over an input of three blend
// periods, and the mixer's mix and balance modulation, whose LFO starts at a random phase. The two renders are
// more than a second apart, so a draw seeded from the clock comes out otherwise.
TEST(RenderProgram, RandomDrawsRepeatFromRenderToRender) {
  temp_folder dir;
  std::string const in = dir.path() + "/in.wav", tir = dir.path() + "/set.tir";
  write_wav(in, {testing_support::noise(26460, 13)}, 44100);
  tir_testing::tir_layout set;
  set.rate = 44100;
  set.tail_count = 32;  // groups 1 to 8
  set.tail_sample = [](int block, int frame) { return ((frame + 1) % (block / 4 + 2) == 0) ? 0.5f : 0.0f; };
  tir_testing::write_file(tir, tir_testing::tir_image(set));
  std::string const rows[] = {
      "'" + in + "' '" + tir + "' ir1_stacked_rate=1",
      "--generate reflections '" + in + "' master_ir1_ir2_mix_mod=1 ir1_balance_mod=1",
  };
  for (std::string const& args : rows) {
    SCOPED_TRACE(args);
    std::string bytes[2];
    for (int run = 0; run < 2; ++run) {
      if (run > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1100));
      std::string const out = dir.path() + "/out" + std::to_string(run) + ".wav";
      outcome o = render(args + " -o '" + out + "'");
      ASSERT_EQ(o.exit_code, 0) << o.output;
      bytes[run] = file_text(out);
    }
    auto const y = read_wav(dir.path() + "/out0.wav");
    ASSERT_EQ(y.size(), 1u);
    EXPECT_GT(y[0].size(), 26460u);
    auto const differ = std::mismatch(bytes[0].begin(), bytes[0].end(), bytes[1].begin(), bytes[1].end());
    EXPECT_TRUE(bytes[0] == bytes[1]) << "first difference at byte " << (differ.first - bytes[0].begin());
  }
}

// A stacked set renders the same whatever its convolution worker's timing: renders made one after another and four
// at once, which load the machine and move the worker's passes about, are byte-identical. The set blends at its
// fastest rate over 9.5 s of input, so groups enter and leave the convolution many times.
TEST(RenderProgram, StackedRendersRepeatWhateverTheWorkersTiming) {
  temp_folder dir;
  std::string const in = dir.path() + "/in.wav", tir = dir.path() + "/set.tir";
  write_wav(in, {testing_support::noise(9 * 44100 + 22050, 17)}, 44100);
  // Groups of decaying noise a second long: their late partitions are convolved on the worker thread.
  tir_testing::tir_layout set;
  set.rate = 44100;
  set.tail_count = 32;  // groups 1 to 8
  set.tail_length = 44100;
  set.tail_sample = [](int block, int frame) {
    uint32_t h = static_cast<uint32_t>(block * 2654435761u) ^ static_cast<uint32_t>(frame * 40503u);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (static_cast<float>(h & 0xffff) / 32768.0f - 1.0f) * 0.2f * std::exp(-frame / 11025.0f);
  };
  tir_testing::write_file(tir, tir_testing::tir_image(set));
  std::string const program = "'" + std::string(HALVANE_RENDER_PATH) + "' '" + in + "' '" + tir + "' ir1_stacked_rate=1";
  auto out = [&](int k) { return dir.path() + "/out" + std::to_string(k) + ".wav"; };
  constexpr int in_turn = 3, at_once = 4;
  for (int k = 0; k < in_turn; ++k) {
    outcome const o = tool_runs::run(program + " -o '" + out(k) + "' 2>&1");
    ASSERT_EQ(o.exit_code, 0) << o.output;
  }
  std::string together;
  for (int k = in_turn; k < in_turn + at_once; ++k)
    together += program + " -o '" + out(k) + "' >/dev/null 2>&1 || echo failed " + std::to_string(k) + " & ";
  outcome const o = tool_runs::run(together + "wait");
  ASSERT_EQ(o.exit_code, 0);
  ASSERT_EQ(o.output, "");
  std::string const first = file_text(out(0));
  ASSERT_GT(read_wav(out(0))[0].size(), 9u * 44100u);
  for (int k = 1; k < in_turn + at_once; ++k) {
    std::string const bytes = file_text(out(k));
    auto const differ = std::mismatch(first.begin(), first.end(), bytes.begin(), bytes.end());
    EXPECT_TRUE(bytes == first) << "render " << k << " differs first at byte " << (differ.first - first.begin());
  }
}

// Audio written to standard output, a device or a FIFO is the WAV file alone: the report goes to standard error.
// Standard output is written through the descriptor the program was given, whatever it is.
TEST(RenderProgram, ReportsStayOutOfAudioWrittenInPlace) {
  temp_folder dir;
  std::string const in = dir.path() + "/in.wav", reference = dir.path() + "/reference.wav";
  std::string const captured = dir.path() + "/captured", errors = dir.path() + "/errors", code = dir.path() + "/code";
  write_wav(in, {testing_support::noise(4800, 3)}, 48000);
  ASSERT_EQ(render("'" + in + "' -o '" + reference + "'").exit_code, 0);
  std::string const program = "'" + std::string(HALVANE_RENDER_PATH) + "' '" + in + "' -o ";
  std::string const outcome_files = " 2>'" + errors + "'; echo $? >'" + code + "'";
  struct row {
    char const* name;
    std::string command;
    std::string captured;  // what the captured standard output must hold
  } const rows[] = {
      {"standard output into a pipe", "(" + program + "/dev/stdout" + outcome_files + ") | cat >'" + captured + "'",
       file_text(reference)},
      {"standard output into a file", program + "/dev/stdout >'" + captured + "'" + outcome_files, file_text(reference)},
      {"standard output appended to a file",
       "printf 'before ' >'" + captured + "'; " + program + "/dev/stdout >>'" + captured + "'" + outcome_files,
       "before " + file_text(reference)},
      {"a device", program + "/dev/null >'" + captured + "'" + outcome_files, ""},
  };
  bool const link = std::filesystem::is_symlink("/dev/stdout");
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    std::filesystem::remove(captured);
    tool_runs::run(r.command);
    EXPECT_EQ(file_text(code), "0\n") << file_text(errors);
    EXPECT_NE(file_text(errors).find("output:"), std::string::npos) << file_text(errors);
    EXPECT_TRUE(file_text(captured) == r.captured) << file_text(captured).size() << " bytes captured";
    EXPECT_EQ(std::filesystem::is_symlink("/dev/stdout"), link) << "/dev/stdout was replaced";
  }
  EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>());
}

// A reader of a pipe or FIFO output that stops early makes a failed write: exit 1 with a message, no death by
// SIGPIPE, and nothing left in the temporary folder.
TEST(RenderProgram, ReaderThatStopsEarlyIsAFailedWrite) {
  temp_folder dir;
  std::string const in = dir.path() + "/in.wav", fifo = dir.path() + "/fifo", tmp = dir.path() + "/tmp";
  std::string const errors = dir.path() + "/errors", code = dir.path() + "/code";
  std::filesystem::create_directory(tmp);
  mkfifo(fifo.c_str(), 0600);
  // Two seconds of stereo float: far more than a pipe holds.
  write_wav(in, {testing_support::noise(96000, 3), testing_support::noise(96000, 4)}, 48000);
  std::string const program = "TMPDIR='" + tmp + "' '" + std::string(HALVANE_RENDER_PATH) + "' '" + in + "' -o ";
  std::string const outcome_files = " 2>'" + errors + "'; echo $? >'" + code + "'";
  struct row {
    char const* name;
    std::string command;
  } const rows[] = {
      {"standard output into a pipe", "(" + program + "/dev/stdout" + outcome_files + ") | head -c 1000 >/dev/null"},
      {"a FIFO", "head -c 1000 '" + fifo + "' >/dev/null & " + program + "'" + fifo + "'" + outcome_files + "; wait"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    tool_runs::run(r.command);
    EXPECT_EQ(file_text(code), "1\n") << file_text(errors);
    EXPECT_NE(file_text(errors).find("its reader stopped reading before the end (broken pipe)"), std::string::npos)
        << file_text(errors);
    EXPECT_EQ(leftovers(tmp), std::vector<std::string>());
  }
}

// --list names every host parameter once, with its default and meaning; the bypass is not a setting. A parameter
// of a few named choices lists them by value, as a host lists them, and where the engine decodes the values between
// them (the topologies, the Sim-TS modes), what each stretch plays.
TEST(RenderProgram, ListsEveryHostParameter) {
  outcome o = render("--list");
  ASSERT_EQ(o.exit_code, 0) << o.output;
  int lines = 0;
  for (char c : o.output) lines += c == '\n';
  EXPECT_EQ(lines, 1 + 366);
  EXPECT_NE(o.output.find("master_mix"), std::string::npos);
  EXPECT_NE(o.output.find("1 = 100 % wet"), std::string::npos);
  EXPECT_NE(o.output.find("0 = Off, 1 = On"), std::string::npos);
  EXPECT_EQ(o.output.find("Master Bypass"), std::string::npos);
  auto line_of = [&](std::string const& id) {
    std::size_t const at = o.output.find("\n" + id + " ");
    return at == std::string::npos ? std::string() : o.output.substr(at + 1, o.output.find('\n', at + 1) - at - 1);
  };
  // Between the named choices, each value plays the topology the engine decodes it to.
  for (std::string const id : {"ir1_topology", "ir2_topology"})
    EXPECT_NE(line_of(id).find("0 = Parallel Stereo, 0.333333 = True Stereo, 0.666667 = Mono - Stereo, 1 = Tressel IR; "
                               "the engine plays 0: Parallel Stereo, above 0 to below 0.3: Tressel IR, 0.3 to below "
                               "0.6: True Stereo, 0.6 to below 1: Mono - Stereo, 1: Tressel IR"),
              std::string::npos)
        << line_of(id);
  // Simulated true stereo has two host steps but three modes, each its own sound.
  temp_folder dir;
  std::set<std::string> sounds;
  for (std::string const id : {"ir1_sts_toggle", "ir2_sts_toggle"}) {
    std::string const line = line_of(id);
    EXPECT_NE(line.find("0 = Sim-TS Off, 0.5 = Sim-TS Clear, 1 = Sim-TS Dense (simulated true stereo, in the Parallel "
                        "Stereo topology); the engine plays 0 to below 0.5: Sim-TS Off, 0.5 to below 1: Sim-TS Clear, "
                        "1: Sim-TS Dense"),
              std::string::npos)
        << line;
    EXPECT_EQ(line.find("1 = On"), std::string::npos) << line;
  }
  for (char const* value : {"0", "0.5", "1"}) {
    std::string const out = dir.path() + "/sts-" + value + ".wav";
    ASSERT_EQ(render("-o '" + out + "' ir1_sts_toggle=" + value).exit_code, 0) << value;
    sounds.insert(file_text(out));
  }
  EXPECT_EQ(sounds.size(), 3u) << "Off, Clear and Dense sound alike";
}

// A switch is listed as on/off with the point where the engine plays it on, or by its named choices with the point
// where the second plays, and a render holds to that: IR1's Reverse nudged off 0 renders as at 1, an EQ band just
// below 0.5 as off, an IR EQ sweep shape at 0.1 as on and just below as off, the mix law at 0.3 as Flat Balance.
// A lock status blends the locked and the program's value, and stays a range.
TEST(RenderProgram, ListsSwitchesAsTheyPlay) {
  outcome const o = render("--list");
  ASSERT_EQ(o.exit_code, 0) << o.output;
  struct row {
    char const* id;
    char const* meaning;
  } const rows[] = {
      {"ir1_reverse", "0 = Off, 1 = On; on above 0"},
      {"ir2_normalise", "0 = Off, 1 = On; on above 0"},
      {"master_stereo_mono", "0 = Off, 1 = On; on above 0"},
      {"ir1_cross_channel", "0 = Off, 1 = On; on above 0"},
      {"ir2_delay_r_tempo_lock", "0 = Off, 1 = On; on above 0"},
      {"ir2_flt5_gain_mod_shape", "0 = Off, 1 = On; on from 0.1"},
      {"master_ir1_ir2_mix_law", "0 = Raised Centre, 1 = Flat Balance; Flat Balance above 0"},
      {"ir1_flt3_toggle", "0 = Off, 1 = On; on from 0.5"},
      {"chorus_master_toggle", "0 = Off, 1 = On; on above 0"},
      {"ir1_stacked_head_permit_mod", "0 = Early Tressel Off, 1 = Early Tressel On; on at 1 only"},
      {"master_gain_lock_status", "0 .. 1; kept in program 0 for the whole bank"},
  };
  for (row const& r : rows) {
    std::size_t const at = o.output.find(std::string("\n") + r.id + " ");
    ASSERT_NE(at, std::string::npos) << r.id;
    std::string const line = o.output.substr(at + 1, o.output.find('\n', at + 1) - at - 1);
    EXPECT_TRUE(line.ends_with(std::string("  ") + r.meaning)) << line;
  }
  // A value between the ends renders as the end on its side of the listed point.
  temp_folder dir;
  // IR1's first EQ band swept in gain along the IR: the shape bends the sweep.
  char const* const sweep = "ir1_flt_master_toggle=1 ir1_flt1_toggle=1 ir1_flt1_gain=0.9 ir1_flt1_gain_to=0.1";
  struct probe {
    char const* setting;  // what makes the switch heard
    char const* field;
    char const* value;
    bool plays_on;
  } const probes[] = {
      {"", "ir1_reverse", "0.3", true},
      {"flt_master_toggle=1 flt1_gain=0.9", "flt1_toggle", "0.49", false},
      {"flt_master_toggle=1 flt1_gain=0.9", "flt1_toggle", "0.5", true},
      {sweep, "ir1_flt1_gain_mod_shape", "0.1", true},
      {sweep, "ir1_flt1_gain_mod_shape", "0.09999999", false},
      {"", "master_ir1_ir2_mix_law", "0.3", true},
  };
  for (probe const& r : probes) {
    SCOPED_TRACE(std::string(r.field) + "=" + r.value);
    auto rendered = [&](char const* value) {
      std::string const out = dir.path() + "/" + r.field + "-" + value + ".wav";
      EXPECT_EQ(render("-o '" + out + "' " + r.setting + " " + r.field + "=" + value).exit_code, 0) << value;
      return file_text(out);
    };
    std::string const on = rendered("1"), off = rendered("0");
    EXPECT_NE(on, off);
    EXPECT_EQ(rendered(r.value), r.plays_on ? on : off);
  }
}

}  // namespace
