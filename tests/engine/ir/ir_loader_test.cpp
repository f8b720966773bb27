#include "engine/ir/ir_loader.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/special_files.h"
#include "tests/support/test_support.h"
#include "tests/support/wav_files.h"

namespace {

using testing_support::scripted_message_boxes;
using testing_support::temp_folder;

// Sample v of channel c at frame i in every fixture: distinct per channel, inside +-1.
float fixture_sample(int c, int64_t i) { return 0.1f * static_cast<float>(c + 1) * std::sin(0.01f * (i + 1)); }

// Writes an audio file through libsndfile; frames of fixture_sample unless `value` says otherwise.
void write_audio(std::string const& path, int format, int channels, int rate, int64_t frames,
                 std::function<float(int, int64_t)> value = fixture_sample) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << path << ": " << sf_strerror(nullptr);
  std::vector<float> block(static_cast<std::size_t>(4096) * channels);
  for (int64_t done = 0; done < frames;) {
    int64_t const n = std::min<int64_t>(4096, frames - done);
    for (int64_t i = 0; i < n; ++i)
      for (int c = 0; c < channels; ++c) block[i * channels + c] = value(c, done + i);
    sf_writef_float(f, block.data(), n);
    done += n;
  }
  sf_close(f);
}

void write_bytes(std::string const& path, std::vector<unsigned char> const& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

void put32(std::vector<unsigned char>& b, int at, uint32_t v) { std::memcpy(&b[at], &v, 4); }
void put16(std::vector<unsigned char>& b, int at, uint16_t v) { std::memcpy(&b[at], &v, 2); }

// A ".wir" image: a canonical 44-byte float WAVE header whose magic and bits field are not WAVE's, then floats.
std::vector<unsigned char> wir_image(int channels, int rate, std::vector<float> const& samples) {
  std::vector<unsigned char> b(44 + samples.size() * 4);
  std::memcpy(&b[0], "wvIR", 4);
  put32(b, 4, static_cast<uint32_t>(b.size() - 8));
  std::memcpy(&b[8], "imp ", 4);
  std::memcpy(&b[12], "fmt ", 4);
  put32(b, 16, 16);
  put16(b, 20, 3);  // IEEE float
  put16(b, 22, static_cast<uint16_t>(channels));
  put32(b, 24, static_cast<uint32_t>(rate));
  put32(b, 28, static_cast<uint32_t>(rate * channels * 4));
  put16(b, 32, static_cast<uint16_t>(channels * 4));
  put16(b, 34, 0);  // not 32: the loader puts that right
  std::memcpy(&b[36], "data", 4);
  put32(b, 40, static_cast<uint32_t>(samples.size() * 4));
  std::memcpy(&b[44], samples.data(), samples.size() * 4);
  return b;
}

struct load_result {
  IrBufferSet set;
  int buffer_frames = -1, frames = -1, bits = -1, file_rate = -1;
  std::vector<std::string> messages;  // what the loader hands back to be said: one message, or none
  bool refused_a = false, refused_b = false;
  ir_load_result outcome = ir_load_result::loaded;
};

load_result load(std::string const& a, std::string const& b, int target_rate = 48000, bool dense = false,
                 bool noise = false) {
  scripted_message_boxes boxes;
  load_result r;
  ir_load_failure failure;
  r.outcome = load_libsndfile_into_unallocated_memory(a.c_str(), b.c_str(), r.set, target_rate, r.buffer_frames,
                                                      r.frames, r.bits, r.file_rate, nullptr, dense, 0.01f, 1.0f,
                                                      noise, 0.5f, 1.0f, 0, 0.5f, failure);
  EXPECT_TRUE(boxes.boxes().empty()) << "the loader's caller says what failed";
  if (!failure.text.empty()) r.messages.push_back(failure.text);
  r.refused_a = failure.refused_a;
  r.refused_b = failure.refused_b;
  return r;
}

bool is_silent(IrBufferSet const& set, int c, int from, int to) {
  for (int i = from; i < to; ++i)
    if (set[c][i] != 0.0f) return false;
  return true;
}

void expect_default_ir(load_result const& r, int target_rate = 48000) {
  ASSERT_FALSE(r.set.empty());
  EXPECT_EQ(r.buffer_frames, 2 * target_rate);
  EXPECT_EQ(r.frames, target_rate);
  EXPECT_GE(r.set.buffer_frames(), 2 * target_rate);
  for (int c = 0; c < 4; ++c) EXPECT_TRUE(is_silent(r.set, c, 0, 2 * target_rate)) << c;
}

constexpr int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int wav_float = SF_FORMAT_WAV | SF_FORMAT_FLOAT;

// What a file that cannot be read now is told by: why, and that the preset keeps it.
std::string not_read_text(char const* pair, std::string const& why, std::string const& path) {
  return std::string("File loading error (") + pair + "), " + why +
         ". The slot plays silence until it can be read: the preset keeps the file.\n\n" + path;
}

// What a file that is not there, or has a folder in its place, is told by.
std::string lost_text(std::string const& path, bool folder) {
  return "File " + path + " could not be loaded. " +
         (folder ? "A folder is in its place" : "It is not there (moved, renamed, or on a drive not connected)") +
         ": the slot plays silence until it is found, and the preset keeps the file.";
}

// Every failure says why and leaves one second of silence. A file is refused only for what it is; one that cannot
// be read now (not there, a folder in its place, a header without its audio or no bytes yet, as while a copy or a
// recording is under way) is not: another load may get past it.
TEST(IrLoader, FailuresSayWhyAndRefuseOnlyForWhatTheFileIs) {
  temp_folder dir;
  auto p = [&](char const* name) { return dir.path() + "/" + name; };
  write_audio(p("mono48.wav"), wav16, 1, 48000, 1000);
  write_audio(p("mono44.wav"), wav16, 1, 44100, 1000);
  write_audio(p("three.wav"), wav16, 3, 48000, 1000);
  write_audio(p("six.wav"), wav16, 6, 48000, 1000);
  write_audio(p("r7999.wav"), wav16, 1, 7999, 100);
  write_audio(p("r200001.wav"), wav16, 1, 200001, 100);
  write_audio(p("empty.wav"), wav16, 1, 48000, 0);
  write_audio(p("nan.wav"), wav_float, 2, 48000, 100,
              [](int c, int64_t i) { return i == 50 && c == 1 ? std::nanf("") : 0.1f; });
  write_audio(p("inf.wav"), wav_float, 1, 48000, 100, [](int, int64_t i) { return i == 3 ? INFINITY : 0.1f; });
  std::vector<unsigned char> junk(1000);
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<unsigned char>(i * 37);
  write_bytes(p("junk.wav"), junk);
  write_bytes(p("junk.wir"), junk);
  auto canonical = wir_image(1, 48000, std::vector<float>(100, 0.5f));
  write_bytes(p("truncated.wir"), std::vector<unsigned char>(canonical.begin(), canonical.begin() + 30));
  write_bytes(p("empty.wir"), {});
  write_bytes(p("empty.flac"), {});
  auto rate0 = wir_image(1, 0, std::vector<float>(4, 0.5f));
  std::memcpy(&rate0[0], "RIFF", 4);
  std::memcpy(&rate0[8], "WAVE", 4);
  put16(rate0, 34, 32);
  write_bytes(p("rate0.wav"), rate0);
  mkdir(p("folder.wav").c_str(), 0700);

  struct row {
    std::string a, b, message;
    ir_load_result outcome;
  };
  constexpr ir_load_result refused = ir_load_result::refused, not_read = ir_load_result::not_read;
  std::string const unsupported_rate = "File loading error, unsupported or invalid sample rate reported.";
  std::string const no_audio = "the file holds no audio yet, as while it is still being written";
  // A refusal says that silence plays in the file's place, and names every file it refused that its text does not
  // name already.
  auto refusing = [](std::string const& text, std::string const& path, char const* whose = "its") {
    return text + " Silence plays in " + whose + " place.\n\n" + path;
  };
  std::vector<row> const rows = {
      {"", "", "File loading error, no files selected. The slot plays silence meanwhile.", not_read},
      {p("folder.wav"), "", lost_text(p("folder.wav"), true), not_read},
      {"", p("missing.wav"), lost_text(p("missing.wav"), false), not_read},
      {p("mono48.wav"), p("mono44.wav"),
       refusing("File loading error, IR files must be of the same sample rate for use as true stereo pairs.",
                p("mono48.wav") + "\n" + p("mono44.wav"), "their"),
       refused},
      {p("three.wav"), "",
       refusing("File loading error (file a). Only mono, stereo and quad files are supported.", p("three.wav")),
       refused},
      {p("mono48.wav"), p("six.wav"),
       refusing("File loading error (file b). Only mono, stereo and quad files are supported.", p("six.wav")),
       refused},
      {p("r7999.wav"), "", refusing(unsupported_rate, p("r7999.wav")), refused},
      {"", p("r200001.wav"), refusing(unsupported_rate, p("r200001.wav")), refused},
      {p("empty.wav"), "", not_read_text("IRx-A", no_audio, p("empty.wav")), not_read},
      {p("mono48.wav"), p("empty.wav"), not_read_text("IRx-B", no_audio, p("empty.wav")), not_read},
      {p("empty.flac"), "", not_read_text("IRx-A", no_audio, p("empty.flac")), not_read},
      {p("junk.wav"), "", refusing("File loading error (IRx-A), unrecognised format.", p("junk.wav")), refused},
      {"", p("junk.wav"), refusing("File loading error (IRx-B), unrecognised format.", p("junk.wav")), refused},
      {p("rate0.wav"), "",
       refusing("File loading error (IRx-A), Internal error : SF_INFO struct incomplete.", p("rate0.wav")),
       refused},
      {p("junk.wir"), "",
       refusing("File loading error (IRx-A), Error in WAV file. No 'data' chunk marker.", p("junk.wir")),
       refused},
      {p("truncated.wir"), "", refusing("File loading error (IRx-A), unrecognised format.", p("truncated.wir")),
       refused},
      {p("empty.wir"), "", not_read_text("IRx-A", no_audio, p("empty.wir")), not_read},
      {p("nan.wav"), "",
       refusing("File loading error (IRx-A), the file holds samples that are not finite numbers.", p("nan.wav")),
       refused},
      {"", p("inf.wav"),
       refusing("File loading error (IRx-B), the file holds samples that are not finite numbers.", p("inf.wav")),
       refused},
  };
  for (auto const& r : rows) {
    SCOPED_TRACE(r.a + " | " + r.b);
    load_result const got = load(r.a, r.b);
    ASSERT_EQ(got.messages.size(), 1u);
    EXPECT_EQ(got.messages[0], r.message);
    EXPECT_EQ(got.outcome, r.outcome);
    expect_default_ir(got);
  }
}

// A file the user may not read, or one in a folder the user may not enter, is not refused: the message says it is
// the permission, on the sound-file road and the ".wir" one, and the file loads once it may be read. Permissions
// do not hold for root.
TEST(IrLoader, FileWithoutReadPermissionIsNotRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "file permissions do not hold for root: run as an ordinary user";
  temp_folder dir;
  std::string const closed = dir.path() + "/closed";
  ASSERT_EQ(mkdir(closed.c_str(), 0700), 0);
  struct row {
    std::string path, why;
    std::function<void(bool)> permit;
  };
  std::vector<row> rows;
  for (char const* name : {"/ir.wav", "/ir.wir"}) {
    std::string const path = dir.path() + name;
    rows.push_back({path, "no permission to read the file",
                    [path](bool on) { ASSERT_EQ(chmod(path.c_str(), on ? 0600 : 0200), 0); }});
  }
  rows.push_back({closed + "/ir.wav", "no permission to reach the file's folder",
                  [closed](bool on) { ASSERT_EQ(chmod(closed.c_str(), on ? 0700 : 0600), 0); }});
  write_audio(dir.path() + "/ir.wav", wav16, 1, 48000, 1000);
  write_audio(closed + "/ir.wav", wav16, 1, 48000, 1000);
  write_bytes(dir.path() + "/ir.wir", wir_image(1, 48000, std::vector<float>(1000, 0.5f)));
  for (row const& r : rows) {
    SCOPED_TRACE(r.path);
    r.permit(false);
    load_result const got = load(r.path, "");
    ASSERT_EQ(got.messages.size(), 1u);
    EXPECT_EQ(got.messages[0], not_read_text("IRx-A", r.why, r.path));
    EXPECT_EQ(got.outcome, ir_load_result::not_read);
    expect_default_ir(got);
    r.permit(true);
    load_result const later = load(r.path, "");
    EXPECT_TRUE(later.messages.empty());
    EXPECT_EQ(later.outcome, ir_load_result::loaded);
    EXPECT_EQ(later.frames, 1000);
  }
}

// A FIFO, a device or a folder named like an IR file is refused with its text and silence in its place, as file A or B
// and on the ".wir" road, without waiting for a writer (a plain open of a FIFO would). A folder in place of the
// file leaves it lost, not refused.
TEST(IrLoader, SpecialFilesAreRefusedWithoutBlocking) {
  temp_folder dir;
  for (char const* extension : {".wav", ".wir"}) {
    testing_support::special_files special(dir.path(), extension);
    ASSERT_TRUE(special.made());
    for (auto const& e : special.entries()) {
      for (char const* pair : {"A", "B"}) {
        SCOPED_TRACE(e.kind + " " + extension + " as " + pair);
        bool const as_a = pair[0] == 'A';
        load_result const got = as_a ? load(e.path, "") : load("", e.path);
        std::string const expected =
            e.kind == "folder" ? lost_text(e.path, true)
                               : std::string("File loading error (IRx-") + pair + "), " + e.path +
                                     " is not a regular file. Silence plays in its place.";
        ASSERT_EQ(got.messages.size(), 1u);
        EXPECT_EQ(got.messages[0], expected);
        EXPECT_EQ(got.outcome, e.kind == "folder" ? ir_load_result::not_read : ir_load_result::refused);
        expect_default_ir(got);
      }
    }
    EXPECT_FALSE(special.blocked());
  }

  // A Sound Designer II file reads its layout from the "._" file beside it: that one is opened with the same care.
  std::string const sd2 = dir.path() + "/ir.sd2", fork = dir.path() + "/._ir.sd2";
  write_audio(sd2, SF_FORMAT_SD2 | SF_FORMAT_PCM_16, 2, 48000, 300);
  EXPECT_TRUE(load(sd2, "").messages.empty());
  ASSERT_EQ(std::remove(fork.c_str()), 0);
  testing_support::special_files beside(dir.path(), ".sd2");
  ASSERT_EQ(symlink(beside.entries()[0].path.c_str(), fork.c_str()), 0);
  load_result const got = load(sd2, "");
  ASSERT_EQ(got.messages.size(), 1u);
  EXPECT_EQ(got.messages[0], "File loading error (IRx-A), unrecognised format. Silence plays in its place.\n\n" + sd2);
  EXPECT_FALSE(beside.blocked());
}

std::vector<unsigned char> read_bytes(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file shorter than its header says, as a copy or a recording under way writes it (the header with its final
// sizes first) or as a damaged file is, plays the frames it holds, whatever the format, as either pair, and says so.
// A header that promises less than a frame more than there is (a miscounted size), or nothing it lacks (a stream's
// unknown size, a container size too big over complete audio), plays whole with nothing said. A file whose length
// libsndfile cannot tell (an OGG file without its last page) is malformed; a CAF file plays as far as it goes while
// no more than its last 4,092 bytes are missing, and is malformed beyond.
TEST(IrLoader, FileShorterThanItsHeaderSaysPlaysWhatItHolds) {
  temp_folder dir;
  auto p = [&](std::string const& name) { return dir.path() + "/" + name; };
  constexpr int64_t frames = 20000;  // a FLAC file's frames of 4,096: a cut one holds a few whole
  write_audio(p("mono48.wav"), wav16, 1, 48000, 1000);
  auto cut = [&](std::string const& whole, std::string const& name, double kept) {
    std::vector<unsigned char> b = read_bytes(whole);
    b.resize(static_cast<std::size_t>(static_cast<double>(b.size()) * kept));
    write_bytes(p(name), b);
    return p(name);
  };
  auto short_text = [](std::string const& path) {
    return "File " + path +
           " is shorter than its header says (a copy under way, or a damaged file): the slot plays it as far as it "
           "goes, and whole once it is whole and chosen again or the session is opened again.";
  };
  // The frames a cut file holds, as libsndfile decodes them (a ".wir" image: whole frames after its header).
  auto held = [](std::string const& path, bool wir) -> int64_t {
    if (wir) return (static_cast<int64_t>(read_bytes(path).size()) - 44) / 8;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return -1;
    std::vector<float> all(static_cast<std::size_t>(info.frames * info.channels));
    int64_t const got = sf_readf_float(f, all.data(), info.frames);
    sf_close(f);
    return got;
  };
  struct row {
    std::string name;
    int format;  // 0: a ".wir" image
  };
  row const rows[] = {
      {"ir.wav", wav16},
      {"ex.wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT},
      {"ir.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
      {"ir.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},  // its frame count is in its header: the read comes up short
      {"ir.wir", 0},
  };
  for (row const& r : rows) {
    std::string const whole = p("whole-" + r.name);
    if (r.format) write_audio(whole, r.format, 2, 48000, frames);
    else write_bytes(whole, wir_image(2, 48000, std::vector<float>(2 * frames, 0.25f)));
    for (double kept : {0.4, 0.95}) {
      for (bool as_b : {false, true}) {
        SCOPED_TRACE(r.name + " format " + std::to_string(r.format) + " kept " + std::to_string(kept) +
                     (as_b ? " as B" : " as A"));
        std::string const path = cut(whole, "cut-" + r.name, kept);
        int64_t const there = held(path, r.format == 0);
        ASSERT_GT(there, 0);
        ASSERT_LT(there, frames);
        load_result const got = as_b ? load(p("mono48.wav"), path) : load(path, "");
        ASSERT_EQ(got.messages.size(), 1u);
        EXPECT_EQ(got.messages[0], short_text(path));
        EXPECT_EQ(got.outcome, ir_load_result::loaded);
        EXPECT_EQ(got.frames, as_b ? std::max<int64_t>(there, 1000) : there);
        int const c = as_b ? 2 : 0;
        EXPECT_FALSE(is_silent(got.set, c, static_cast<int>(there) - 1, static_cast<int>(there)));
        EXPECT_TRUE(is_silent(got.set, c, static_cast<int>(there), got.set.buffer_frames()));
      }
    }
    load_result const complete = load(whole, "");
    EXPECT_TRUE(complete.messages.empty()) << r.name;
    EXPECT_EQ(complete.frames, frames) << r.name;
  }

  // The same 16-bit stereo WAV (4 bytes a frame) with other sizes in its header.
  std::vector<unsigned char> const wav = read_bytes(p("whole-ir.wav"));
  std::string const image(wav.begin(), wav.end());
  int const data = static_cast<int>(image.find("data"));
  ASSERT_GT(data, 0);
  uint32_t data_size = 0;
  std::memcpy(&data_size, &wav[data + 4], 4);
  auto variant = [&](char const* name, int at, uint32_t size) {
    std::vector<unsigned char> b = wav;
    put32(b, at, size);
    write_bytes(p(name), b);
    return p(name);
  };
  struct sized {
    std::string path;
    bool said;
  } const sizes[] = {
      {variant("stream.wav", data + 4, 0xffffffffu), false},
      {variant("sox-stream.wav", data + 4, 0x7ffff000u), false},
      {variant("largest-stream.wav", data + 4, 0x7fffffffu), false},
      {variant("riff.wav", 4, 0x7fffffffu), false},
      {variant("miscounted.wav", data + 4, data_size + 2), false},
      {variant("frame-more.wav", data + 4, data_size + 4), true},
  };
  for (sized const& v : sizes) {
    SCOPED_TRACE(v.path);
    load_result const got = load(v.path, "");
    EXPECT_EQ(got.messages, v.said ? std::vector<std::string>{short_text(v.path)} : std::vector<std::string>{});
    EXPECT_EQ(got.outcome, ir_load_result::loaded);
    EXPECT_EQ(got.frames, frames);
  }
  // An IMA ADPCM WAV decodes by blocks (its "fmt " chunk's block align): it lacks a frame only where its header
  // promises a whole block more than it holds.
  write_audio(p("whole-ima.wav"), SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 2, 48000, frames);
  std::vector<unsigned char> const ima = read_bytes(p("whole-ima.wav"));
  std::string const ima_image(ima.begin(), ima.end());
  int const ima_data = static_cast<int>(ima_image.find("data")), ima_fmt = static_cast<int>(ima_image.find("fmt "));
  ASSERT_GT(ima_data, 0);
  ASSERT_GT(ima_fmt, 0);
  uint32_t ima_size = 0;
  uint16_t block_align = 0;
  std::memcpy(&ima_size, &ima[ima_data + 4], 4);
  std::memcpy(&block_align, &ima[ima_fmt + 8 + 12], 2);
  ASSERT_GT(block_align, 2);
  int64_t const ima_frames = held(p("whole-ima.wav"), false);
  for (auto const& [name, more, said] : {std::tuple{"ima-miscounted.wav", 2u, false},
                                         std::tuple{"ima-block-more.wav", uint32_t{block_align}, true}}) {
    SCOPED_TRACE(name);
    std::vector<unsigned char> b = ima;
    put32(b, ima_data + 4, ima_size + more);
    write_bytes(p(name), b);
    load_result const got = load(p(name), "");
    EXPECT_EQ(got.messages, said ? std::vector<std::string>{short_text(p(name))} : std::vector<std::string>{});
    EXPECT_EQ(got.outcome, ir_load_result::loaded);
    EXPECT_EQ(got.frames, ima_frames);
  }

  // An OGG file cut short: of no length libsndfile can tell. A CAF file cut within, or beyond, its last 4 KB.
  std::vector<float> const noise = testing_support::noise(2 * 48000, 4);
  write_audio(p("whole.ogg"), SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 48000, 48000,
              [&](int c, int64_t i) { return 0.3f * noise[static_cast<std::size_t>(2 * i + c)]; });
  write_audio(p("whole.caf"), SF_FORMAT_CAF | SF_FORMAT_PCM_16, 2, 48000, 48000);
  auto missing = [&](std::string const& name, std::size_t bytes) {
    std::vector<unsigned char> b = read_bytes(p("whole.caf"));
    b.resize(b.size() - bytes);
    write_bytes(p(name), b);
    return p(name);
  };
  auto malformed = [](std::string const& path) {
    return "File loading error (IRx-A), malformed or corrupt file. Silence plays in its place.\n\n" + path;
  };
  std::string const ogg = cut(p("whole.ogg"), "cut.ogg", 0.6);
  std::string const caf_end = missing("end.caf", 4092), caf_more = missing("more.caf", 4093);
  load_result const ogg_got = load(ogg, "");
  EXPECT_EQ(ogg_got.messages, std::vector<std::string>{"File loading error (IRx-A), malformed or corrupt file (its "
                                                       "length cannot be told, as of an OGG file without its end). "
                                                       "Silence plays in its place.\n\n" + ogg});
  EXPECT_EQ(ogg_got.outcome, ir_load_result::refused);
  load_result const caf_got = load(caf_end, "");
  EXPECT_TRUE(caf_got.messages.empty());
  EXPECT_EQ(caf_got.frames, held(caf_end, false));
  EXPECT_EQ(load(caf_more, "").messages, std::vector<std::string>{malformed(caf_more)});
}

// A FLAC file whose header leaves its total at 0 ("unknown", as an encoder writing to a pipe leaves it) plays as far
// as it decodes, as either pair, with nothing said: the same set as the same file with its total told. The length
// limit judges the frames it decodes, also where only the lengths are asked for. One of untold length without a frame
// is waited for as any file without its audio yet; one whose first frame does not decode is refused for the
// decoder's cause.
TEST(IrLoader, FlacOfUntoldLengthPlaysAsFarAsItDecodes) {
  temp_folder dir;
  auto p = [&](char const* name) { return dir.path() + "/" + name; };
  std::vector<std::vector<float>> const audio = {testing_support::noise(20000, 7), testing_support::noise(20000, 8)};
  for (char const* name : {"told.flac", "untold.flac"})
    testing_support::write_sound_file(p(name), audio, 48000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  testing_support::claim_flac_frames(p("untold.flac"), 0);
  write_audio(p("mono48.wav"), wav16, 1, 48000, 1000);
  for (bool as_b : {false, true}) {
    SCOPED_TRACE(as_b ? "as B" : "as A");
    load_result const told = as_b ? load(p("mono48.wav"), p("told.flac")) : load(p("told.flac"), "");
    load_result const untold = as_b ? load(p("mono48.wav"), p("untold.flac")) : load(p("untold.flac"), "");
    EXPECT_TRUE(told.messages.empty());
    EXPECT_EQ(untold.messages, told.messages);
    EXPECT_EQ(untold.outcome, ir_load_result::loaded);
    EXPECT_EQ(untold.frames, 20000);
    EXPECT_EQ(untold.buffer_frames, told.buffer_frames);
    ASSERT_EQ(untold.set.buffer_frames(), told.set.buffer_frames());
    for (int c = 0; c < 4; ++c)
      EXPECT_TRUE(std::equal(told.set[c], told.set[c] + told.set.buffer_frames(), untold.set[c])) << c;
  }

  // Lengths only (a set that is not empty on entry is not read into): those of the same file with its total told.
  struct lengths {
    ir_load_result outcome;
    int frames, buffer_frames;
    std::string message;
    bool operator==(lengths const&) const = default;
  };
  auto lengths_of = [](std::string const& path, int target_rate) {
    IrBufferSet set;
    set.allocate(16);
    set[0][3] = 5.0f;
    int buffer_frames = -1, frames = -1, bits = -1, rate = -1;
    ir_load_failure failure;
    ir_load_result const outcome = load_libsndfile_into_unallocated_memory(
        path.c_str(), "", set, target_rate, buffer_frames, frames, bits, rate, nullptr, false, 0, 0, false, 0, 0, 0,
        0, failure);
    if (outcome == ir_load_result::loaded) {
      EXPECT_EQ(set.buffer_frames(), 16);
      EXPECT_EQ(set[0][3], 5.0f);
    }
    return lengths{outcome, frames, buffer_frames, failure.text};
  };
  lengths const told_lengths = lengths_of(p("told.flac"), 44100);
  EXPECT_EQ(told_lengths.outcome, ir_load_result::loaded);
  EXPECT_EQ(lengths_of(p("untold.flac"), 44100), told_lengths);

  // The longest file that plays, and one frame more, of silence at 8 kHz: cheap to write and to decode.
  auto silent = [&](char const* name, int64_t frames, bool told) {
    write_audio(p(name), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 8000, frames, [](int, int64_t) { return 0.0f; });
    if (!told) testing_support::claim_flac_frames(p(name), 0);
    return std::string(p(name));
  };
  std::string const longest_told = silent("longest-told.flac", 10583999, true),
                    longest = silent("longest.flac", 10583999, false), too_long = silent("long.flac", 10584000, false);
  lengths const fits = lengths_of(longest, 8000);
  EXPECT_EQ(fits.outcome, ir_load_result::loaded);
  EXPECT_EQ(fits.frames, 10583999);
  EXPECT_EQ(fits, lengths_of(longest_told, 8000));
  std::string const refusal =
      "File load error: impulse response too long. Silence plays in its place.\n\n" + too_long;
  EXPECT_EQ(load(too_long, "", 8000).messages, std::vector<std::string>{refusal});
  EXPECT_EQ(lengths_of(too_long, 8000).message, refusal);

  // The header alone, and the header before bytes that are no FLAC frame.
  std::vector<unsigned char> const image = read_bytes(p("untold.flac"));
  std::size_t metadata_end = 4;
  for (bool last = false; !last && metadata_end + 4 <= image.size();) {
    last = (image[metadata_end] & 0x80) != 0;
    metadata_end += 4 + (std::size_t(image[metadata_end + 1]) << 16 | std::size_t(image[metadata_end + 2]) << 8 |
                         image[metadata_end + 3]);
  }
  std::vector<unsigned char> header(image.begin(), image.begin() + std::ptrdiff_t(metadata_end));
  write_bytes(p("frameless.flac"), header);
  header.resize(header.size() + 4000);
  for (std::size_t i = metadata_end; i < header.size(); ++i) header[i] = static_cast<unsigned char>(i * 37);
  write_bytes(p("garbled.flac"), header);
  load_result const frameless = load(p("frameless.flac"), "");
  EXPECT_EQ(frameless.messages,
            std::vector<std::string>{not_read_text("IRx-A", ir_file_no_audio_yet, p("frameless.flac"))});
  EXPECT_EQ(frameless.outcome, ir_load_result::not_read);
  load_result const garbled = load(p("garbled.flac"), "");
  EXPECT_EQ(garbled.messages, std::vector<std::string>{"File loading error (IRx-A), malformed or corrupt file (flac "
                                                       "decoder lost sync). Silence plays in its place.\n\n" +
                                                       p("garbled.flac")});
  EXPECT_EQ(garbled.outcome, ir_load_result::refused);
}

// A block-coded WAV file (IMA and MS ADPCM, GSM 6.10) is cut where the bytes it holds do not end on a block: half a
// block short, it is said shorter than its header and plays what its whole blocks hold, the same samples as a file
// of those blocks alone with its header counting them. A complete file plays whole with nothing said, whether its
// data size counts 2 bytes more or is the one sox leaves in a stream's header.
TEST(IrLoader, BlockCodedWavCutInsideABlockPlaysItsWholeBlocks) {
  temp_folder dir;
  auto p = [&](std::string const& name) { return dir.path() + "/" + name; };
  struct encoding {
    char const* name;
    int subtype, channels, rate, frames;
  } const encodings[] = {
      {"ima", SF_FORMAT_IMA_ADPCM, 2, 48000, 20000},
      {"ms", SF_FORMAT_MS_ADPCM, 2, 48000, 20000},
      // libsndfile writes it mono at 8 kHz only. 65 blocks of 65 bytes: a data chunk of odd size, and its pad byte.
      {"gsm", SF_FORMAT_GSM610, 1, 8000, 65 * 320},
  };
  for (encoding const& e : encodings) {
    SCOPED_TRACE(e.name);
    std::string const whole = p(std::string(e.name) + ".wav");
    write_audio(whole, SF_FORMAT_WAV | e.subtype, e.channels, e.rate, e.frames);
    std::vector<unsigned char> const b = read_bytes(whole);
    std::string const text(b.begin(), b.end());
    std::size_t const fmt = text.find("fmt "), data = text.find("data");
    ASSERT_NE(fmt, std::string::npos);
    ASSERT_NE(data, std::string::npos);
    uint32_t data_size = 0;
    uint16_t align = 0;
    std::memcpy(&data_size, &b[data + 4], 4);
    std::memcpy(&align, &b[fmt + 8 + 12], 2);
    ASSERT_GT(align, 2);
    std::size_t const blocks = data_size / align;
    ASSERT_GT(blocks, 3u);
    // The file as its writer left it (a pad byte after its data included) but for the data size, or its first
    // `bytes` of audio.
    auto variant = [&](std::string const& name, uint32_t size, std::size_t bytes = SIZE_MAX) {
      std::size_t const end = data + 8 + std::min(bytes, b.size() - data - 8);
      std::vector<unsigned char> v(b.begin(), b.begin() + std::ptrdiff_t(end));
      put32(v, static_cast<int>(data + 4), size);
      write_bytes(p(name), v);
      return p(name);
    };
    // Half a block short: its whole blocks are what a file of them alone holds.
    std::size_t const kept = (blocks - 1) * align;
    std::string const blocks_held = variant(std::string(e.name) + "-blocks.wav", uint32_t(kept), kept);
    struct row {
      std::string path, plays_as;
      bool said;
    } const rows[] = {
        {variant(std::string(e.name) + "-cut.wav", data_size, kept + align / 2), blocks_held, true},
        {variant(std::string(e.name) + "-miscounted.wav", data_size + 2), whole, false},
        {variant(std::string(e.name) + "-stream.wav", 0x7ffff000u), whole, false},
    };
    for (row const& r : rows) {
      SCOPED_TRACE(r.path);
      load_result const got = load(r.path, ""), want = load(r.plays_as, "");
      ASSERT_TRUE(want.messages.empty());
      ASSERT_EQ(got.messages.size(), r.said ? 1u : 0u);
      if (r.said) {
        EXPECT_NE(got.messages[0].find(ir_file_holds_less), std::string::npos) << got.messages[0];
      }
      EXPECT_EQ(got.outcome, ir_load_result::loaded);
      EXPECT_EQ(got.frames, want.frames);
      ASSERT_EQ(got.set.buffer_frames(), want.set.buffer_frames());
      for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(std::equal(want.set[c], want.set[c] + want.set.buffer_frames(), got.set[c])) << c;
    }
  }
}

// A header that claims far more frames than its file holds (a damaged or crafted FLAC file of a few KB claiming
// 10,000,000) costs what the file holds: the set, which the slot keeps and every rebuild copies, is the size of the
// same audio's with its true header, and holds the same samples.
TEST(IrLoader, AHeaderClaimingMoreCostsWhatTheFileHolds) {
  temp_folder dir;
  auto p = [&](char const* name) { return dir.path() + "/" + name; };
  std::vector<std::vector<float>> const audio = {testing_support::noise(4000, 5), testing_support::noise(4000, 6)};
  for (char const* name : {"true.flac", "claiming.flac"})
    testing_support::write_sound_file(p(name), audio, 8000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  testing_support::claim_flac_frames(p("claiming.flac"), 10000000);
  load_result const whole = load(p("true.flac"), ""), claiming = load(p("claiming.flac"), "");
  EXPECT_TRUE(whole.messages.empty());
  ASSERT_EQ(claiming.messages.size(), 1u);
  EXPECT_NE(claiming.messages[0].find(ir_file_holds_less), std::string::npos) << claiming.messages[0];
  EXPECT_EQ(claiming.outcome, ir_load_result::loaded);
  EXPECT_EQ(claiming.frames, whole.frames);
  EXPECT_EQ(claiming.buffer_frames, whole.buffer_frames);
  ASSERT_EQ(claiming.set.buffer_frames(), whole.set.buffer_frames());
  for (int c = 0; c < 4; ++c)
    EXPECT_TRUE(std::equal(whole.set[c], whole.set[c] + whole.set.buffer_frames(), claiming.set[c])) << c;
}

// In a true-stereo pair only the file refused for what it is gives way, and the message names it alone; a pair of
// two rates is refused as a pair; a file not read now is refused nowhere.
TEST(IrLoader, PairRefusesOnlyTheFileItCannotPlay) {
  temp_folder dir;
  auto p = [&](char const* name) { return dir.path() + "/" + name; };
  write_audio(p("good.wav"), wav16, 2, 48000, 1000);
  write_audio(p("good44.wav"), wav16, 2, 44100, 1000);
  write_audio(p("three.wav"), wav16, 3, 48000, 1000);
  write_audio(p("nan.wav"), wav_float, 2, 48000, 100, [](int, int64_t i) { return i == 7 ? std::nanf("") : 0.1f; });
  std::vector<unsigned char> junk(1000);
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<unsigned char>(i * 37);
  write_bytes(p("junk.wav"), junk);
  write_bytes(p("empty.wav"), {});
  struct row {
    char const *a, *b;
    bool refused_a, refused_b;
    ir_load_result outcome;
  };
  constexpr ir_load_result refused = ir_load_result::refused, not_read = ir_load_result::not_read;
  row const rows[] = {
      {"good.wav", "junk.wav", false, true, refused},  {"junk.wav", "good.wav", true, false, refused},
      {"good.wav", "three.wav", false, true, refused}, {"nan.wav", "good.wav", true, false, refused},
      {"good.wav", "nan.wav", false, true, refused},   {"good.wav", "good44.wav", true, true, refused},
      {"good.wav", "empty.wav", false, false, not_read},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(std::string(r.a) + " | " + r.b);
    load_result const got = load(p(r.a), p(r.b));
    ASSERT_EQ(got.messages.size(), 1u);
    EXPECT_EQ(got.outcome, r.outcome);
    EXPECT_EQ(got.refused_a, r.refused_a);
    EXPECT_EQ(got.refused_b, r.refused_b);
    bool const pair = r.refused_a == r.refused_b && r.outcome == refused;
    std::string const& text = got.messages[0];
    EXPECT_EQ(text.find(p(r.a)) != std::string::npos, r.refused_a || pair) << text;
    EXPECT_EQ(text.find(p(r.b)) != std::string::npos, r.refused_b || pair || r.outcome == not_read) << text;
    expect_default_ir(got);
  }
}

TEST(IrLoader, LimitsOfRateAndLengthAreInclusive) {
  temp_folder dir;
  auto p = [&](char const* name) { return dir.path() + "/" + name; };
  write_audio(p("r8000.wav"), wav16, 1, 8000, 100);
  write_audio(p("r200000.wav"), wav16, 1, 200000, 100);
  constexpr int u8 = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
  write_audio(p("longest.wav"), u8, 1, 192000, 10583999, [](int, int64_t) { return 0.0f; });
  write_audio(p("too_long.wav"), u8, 1, 192000, 10584000, [](int, int64_t) { return 0.0f; });
  for (char const* name : {"r8000.wav", "r200000.wav"}) {
    load_result const r = load(p(name), "", 8000);
    EXPECT_TRUE(r.messages.empty()) << name;
    EXPECT_EQ(r.frames, 100 * 8000 / (std::strcmp(name, "r8000.wav") == 0 ? 8000 : 200000)) << name;
  }
  // Lengths only: a set that is not empty on entry is not read into.
  auto lengths_only = [&](std::string const& path) {
    load_result r;
    r.set.allocate(16);
    r.set[0][3] = 5.0f;
    ir_load_failure failure;
    load_libsndfile_into_unallocated_memory(path.c_str(), "", r.set, 192000, r.buffer_frames, r.frames, r.bits,
                                            r.file_rate, nullptr, false, 0, 0, false, 0, 0, 0, 0, failure);
    if (!failure.text.empty()) r.messages.push_back(failure.text);
    return r;
  };
  load_result const ok = lengths_only(p("longest.wav"));
  EXPECT_TRUE(ok.messages.empty());
  EXPECT_EQ(ok.frames, 10583999);
  EXPECT_EQ(ok.set.buffer_frames(), 16);
  EXPECT_EQ(ok.set[0][3], 5.0f);
  load_result const long_one = lengths_only(p("too_long.wav"));
  ASSERT_EQ(long_one.messages.size(), 1u);
  EXPECT_EQ(long_one.messages[0],
            "File load error: impulse response too long. Silence plays in its place.\n\n" + p("too_long.wav"));
  // The small set given was replaced by one big enough for the silence.
  expect_default_ir(long_one, 192000);
}

TEST(IrLoader, ChannelLayoutsFillTheirPairs) {
  temp_folder dir;
  auto p = [&](char const* name) { return dir.path() + "/" + name; };
  write_audio(p("mono.wav"), wav16, 1, 48000, 500);
  write_audio(p("stereo.wav"), wav16, 2, 48000, 500);
  write_audio(p("quad.wav"), wav16, 4, 48000, 800);
  auto near = [](float got, float want) { return std::fabs(got - want) < 1.0f / 16384; };
  auto check = [&](load_result const& r, int c, int file_channel, int frames) {
    for (int i = 0; i < frames; ++i)
      ASSERT_TRUE(near(r.set[c][i], fixture_sample(file_channel, i))) << "channel " << c << " frame " << i;
    EXPECT_TRUE(is_silent(r.set, c, frames, r.set.buffer_frames())) << c;
  };
  {
    load_result const r = load(p("mono.wav"), "");
    EXPECT_TRUE(r.messages.empty());
    check(r, 0, 0, 500), check(r, 1, 0, 500);
    EXPECT_TRUE(is_silent(r.set, 2, 0, r.buffer_frames) && is_silent(r.set, 3, 0, r.buffer_frames));
  }
  {
    load_result const r = load("", p("mono.wav"));
    check(r, 2, 0, 500), check(r, 3, 0, 500);
    EXPECT_TRUE(is_silent(r.set, 0, 0, r.buffer_frames) && is_silent(r.set, 1, 0, r.buffer_frames));
  }
  {
    // Quad as A gives its first two channels, as B its last two; the shorter stereo B is not polluted by
    // what A left in the shared read buffer.
    load_result const r = load(p("quad.wav"), p("stereo.wav"));
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(r.frames, 800);
    check(r, 0, 0, 800), check(r, 1, 1, 800), check(r, 2, 0, 500), check(r, 3, 1, 500);
    load_result const q = load(p("stereo.wav"), p("quad.wav"));
    check(q, 0, 0, 500), check(q, 1, 1, 500), check(q, 2, 2, 800), check(q, 3, 3, 800);
  }
}

TEST(IrLoader, EveryEncodingLoadsWithItsBitDepth) {
  temp_folder dir;
  struct row {
    char const* name;
    int format;
    int bits;
  };
  std::vector<row> const rows = {
      {"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16},   {"pcm24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 24},
      {"pcm32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 32},   {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 32},
      {"double.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 24},  {"u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 24},
      {"pcm16.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 16}, {"pcm24.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 24},
      {"float.aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 32},  {"pcm16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 16},
      {"pcm24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 24}, {"pcm16.sd2", SF_FORMAT_SD2 | SF_FORMAT_PCM_16, 16},
      {"pcm24.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_24, 24},   {"float.w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT, 32},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    std::string const path = dir.path() + "/" + r.name;
    write_audio(path, r.format, 2, 48000, 300);
    load_result const got = load(path, "");
    EXPECT_TRUE(got.messages.empty()) << (got.messages.empty() ? "" : got.messages[0]);
    EXPECT_EQ(got.bits, r.bits);
    EXPECT_EQ(got.file_rate, 48000);
    EXPECT_EQ(got.frames, 300);
    float const tolerance = (r.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_U8 ? 1.0f / 64 : 1.0f / 16384;
    for (int i : {0, 150, 299}) {
      EXPECT_NEAR(got.set[0][i], fixture_sample(0, i), tolerance);
      EXPECT_NEAR(got.set[1][i], fixture_sample(1, i), tolerance);
    }
  }
  // The pair's bit depth: B's 16-bit PCM wins outright, its float only raises.
  std::string const a16 = dir.path() + "/pcm16.wav", b_float = dir.path() + "/float.wav";
  EXPECT_EQ(load(a16, b_float).bits, 32);
  EXPECT_EQ(load(b_float, a16).bits, 16);
  EXPECT_EQ(load("", a16).bits, 16);
}

TEST(IrLoader, ResamplesA441FileIntoA48kEngine) {
  temp_folder dir;
  std::string const path = dir.path() + "/stereo441.wav";
  double const pi = std::numbers::pi;
  write_audio(path, wav_float, 2, 44100, 44100, [&](int c, int64_t i) {
    return static_cast<float>((c == 0 ? 0.5 : 0.25) * std::sin(2 * pi * 1000.0 * i / 44100));
  });
  load_result const r = load(path, "");
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(r.buffer_frames, 179296);
  EXPECT_EQ(r.set.buffer_frames(), 179296);
  EXPECT_EQ(r.frames, 48000);
  EXPECT_EQ(r.file_rate, 44100);
  EXPECT_EQ(r.bits, 32);
  for (int i : {500, 24000, 47000}) {
    double const want = 0.98 * std::sin(2 * pi * 1000.0 * i / 48000);
    EXPECT_NEAR(r.set[0][i], 0.5 * want, 2e-4) << i;
    EXPECT_NEAR(r.set[1][i], 0.25 * want, 2e-4) << i;
  }
  EXPECT_TRUE(is_silent(r.set, 2, 0, r.buffer_frames) && is_silent(r.set, 3, 0, r.buffer_frames));
}

TEST(IrLoader, WirFilesLoadThroughTheHeaderRewrite) {
  temp_folder dir;
  std::vector<float> samples(2 * 200);
  for (int i = 0; i < 200; ++i) samples[2 * i] = 0.5f * (i % 7), samples[2 * i + 1] = -0.25f * (i % 5);
  std::string const path = dir.path() + "/room.WIR";
  write_bytes(path, wir_image(2, 48000, samples));
  load_result const r = load(path, path);
  ASSERT_TRUE(r.messages.empty()) << r.messages[0];
  EXPECT_EQ(r.frames, 200);
  EXPECT_EQ(r.bits, 32);
  for (int i = 0; i < 200; ++i) {
    ASSERT_FLOAT_EQ(r.set[0][i], samples[2 * i] * 0.01f);
    ASSERT_FLOAT_EQ(r.set[1][i], samples[2 * i + 1] * 0.01f);
    // Pair B of the same file comes in 320 times quieter.
    ASSERT_FLOAT_EQ(r.set[2][i], samples[2 * i] * 3.125e-05f);
  }
  // The file on disk is not changed by the rewrite.
  FILE* f = std::fopen(path.c_str(), "rb");
  char magic[4];
  ASSERT_EQ(std::fread(magic, 1, 4, f), 4u);
  std::fclose(f);
  EXPECT_EQ(std::string(magic, 4), "wvIR");

  // The statistics read only the header yet report the whole length.
  SF_INFO info{};
  SNDFILE* handle = nullptr;
  virtual_file image;
  ASSERT_EQ(populate_wir_sndfile_stats(path.c_str(), &info, handle, &image), wir_ok);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(info.samplerate, 48000);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.frames, 200);
  EXPECT_EQ(image.held, 44);
  std::vector<float> past_header(16, 1.0f);
  EXPECT_EQ(sf_readf_float(handle, past_header.data(), 8), 0);  // nothing is held beyond the header
  sf_close(handle);

  EXPECT_EQ(populate_wir_sndfile_stats((dir.path() + "/missing.wir").c_str(), &info, handle, &image), wir_unrecognised);
  std::string const stub = dir.path() + "/stub.wir";  // shorter than a header
  write_bytes(stub, std::vector<unsigned char>(40, 0));
  EXPECT_EQ(populate_wir_sndfile_stats(stub.c_str(), &info, handle, &image), wir_short_read);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(handle, nullptr);
}

TEST(IrLoader, TreatmentsAtTheFileRate) {
  temp_folder dir;
  std::string const path = dir.path() + "/stereo.wav";
  write_audio(path, wav_float, 2, 48000, 2000);
  load_result const plain = load(path, "");
  load_result const dense = load(path, "", 48000, true);
  ASSERT_TRUE(dense.messages.empty());
  EXPECT_FALSE(is_silent(dense.set, 2, 0, 2000));
  EXPECT_FALSE(is_silent(dense.set, 3, 0, 2000));
  EXPECT_EQ(dense.frames, 2000);
  load_result const noisy = load(path, "", 48000, false, true);
  load_result const again = load(path, "", 48000, false, true);
  ASSERT_TRUE(noisy.messages.empty());
  EXPECT_NE(std::vector<float>(noisy.set[0], noisy.set[0] + 2000),
            std::vector<float>(plain.set[0], plain.set[0] + 2000));
  EXPECT_EQ(std::vector<float>(noisy.set[0], noisy.set[0] + 2000),
            std::vector<float>(again.set[0], again.set[0] + 2000));
  // Finite samples at the float limit overflow in the treatments and the rate conversion: refused, not
  // handed on as infinities and NaN.
  std::string const huge = dir.path() + "/huge.wav";
  write_audio(huge, wav_float, 2, 44100, 2000, [](int, int64_t i) { return i % 3 ? 3e38f : -3e38f; });
  std::string const too_large =
      "File loading error, the file's sample values are too large to process. Silence plays in its place.";
  for (bool treat : {false, true}) {
    load_result const r = load(huge, "", 48000, treat, treat);
    ASSERT_EQ(r.messages.size(), 1u) << treat;
    EXPECT_EQ(r.messages[0], too_large + "\n\n" + huge);
    expect_default_ir(r);
  }
}

TEST(CheckFilenameExtension, CaseOfTheNameOnly) {
  EXPECT_TRUE(check_filename_extension("IR.WAV", ".wav"));
  EXPECT_TRUE(check_filename_extension("x.flac", ".flac"));
  EXPECT_TRUE(check_filename_extension("/a/b/Hall.Wir", ".wir"));
  // A hidden file named by its extension alone is of that kind, bare and at the end of a path alike.
  EXPECT_TRUE(check_filename_extension(".wav", ".wav"));
  EXPECT_TRUE(check_filename_extension("/a/.TIR", ".tir"));
  EXPECT_FALSE(check_filename_extension("wav", ".wav"));
  EXPECT_FALSE(check_filename_extension("/a.wav/", ".wav"));
  EXPECT_FALSE(check_filename_extension("x.wav", ".WAV"));
  EXPECT_FALSE(check_filename_extension("x.wav", ".flac"));
  EXPECT_FALSE(check_filename_extension("", ".wav"));
}

TEST(VirtualFile, SeeksClampAndReadsStopAtTheBytesHeld) {
  virtual_file f;
  f.image = {1, 2, 3, 4, 5, 6, 7, 8};
  f.data = f.image.data();
  f.held = 4;  // as the statistics reader: fewer bytes held than reported
  f.length = 8;
  unsigned char out[8] = {};
  EXPECT_EQ(virtual_file_seek(0, SEEK_END, &f), 8);
  EXPECT_EQ(virtual_file_read(out, 4, &f), 0);
  EXPECT_EQ(virtual_file_seek(-100, SEEK_CUR, &f), 0);
  EXPECT_EQ(virtual_file_seek(100, SEEK_SET, &f), 8);
  EXPECT_EQ(virtual_file_seek(2, SEEK_SET, &f), 2);
  EXPECT_EQ(virtual_file_read(out, 100, &f), 2);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[1], 4);
  EXPECT_EQ(virtual_file_tell(&f), 4);
  EXPECT_EQ(virtual_file_seek(2, SEEK_CUR, &f), 6);
  EXPECT_EQ(virtual_file_read(out, 2, &f), 0);  // past the held bytes: nothing, not a negative count
  EXPECT_EQ(virtual_file_write(out, 2, &f), 0);
  EXPECT_EQ(virtual_file_get_length(&f), 8);
  // Offsets as large as a header can make them saturate at the ends, never wrap round to the other one.
  EXPECT_EQ(virtual_file_seek(INT64_MAX, SEEK_CUR, &f), 8);
  EXPECT_EQ(virtual_file_seek(INT64_MAX, SEEK_END, &f), 8);
  EXPECT_EQ(virtual_file_seek(INT64_MIN, SEEK_CUR, &f), 0);
  EXPECT_EQ(virtual_file_seek(4, SEEK_SET, &f), 4);
  EXPECT_EQ(virtual_file_seek(INT64_MIN, SEEK_END, &f), 0);
}

}  // namespace

// The loader's opening and reading steps alone: a quad file's pairs land in their channels, the most frames asked
// for bound what is read whatever the file holds, and what cannot be read is refused with the loader's words.
TEST(IrReadingStep, ReadsPairsWithinTheCapacityAndRefusesWhatItCannotRead) {
  temp_folder dir;
  std::string const quad = dir.path() + "/quad.wav";
  write_audio(quad, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 4, 48000, 100);
  constexpr int64_t capacity = 64;
  std::vector<float> left(capacity + 1, 7.0f), right(capacity + 1, 7.0f);
  for (bool second : {false, true}) {
    SCOPED_TRACE(second);
    ir_file file;
    open_ir_file(quad.c_str(), second, file);
    EXPECT_EQ(file.info.frames, 100);
    EXPECT_EQ(file.info.channels, 4);
    ir_pair_audio pair;
    EXPECT_EQ(read_ir_file_into_pair(file, capacity, pair, second), capacity);
    pair.copy_into(left.data(), right.data());
    int const first = second ? 2 : 0;
    for (int64_t i = 0; i < capacity; ++i) {
      ASSERT_EQ(left[i], fixture_sample(first, i)) << i;
      ASSERT_EQ(right[i], fixture_sample(first + 1, i)) << i;
    }
    EXPECT_EQ(left[capacity], 7.0f);
    EXPECT_EQ(right[capacity], 7.0f);
  }
  std::string const junk = dir.path() + "/junk.wav";
  write_bytes(junk, {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
  ir_file file;
  EXPECT_THROW(open_ir_file(junk.c_str(), false, file), std::runtime_error);
}
