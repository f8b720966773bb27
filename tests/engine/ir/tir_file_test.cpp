/*
 * Writes .tir files into a temporary folder, reads them with read_stacked_ir_file and checks the
 * tir_result together with the stacked_ir_set that comes back. An image begins as a default
 * tir_layout whose header fields a row changes; tir_image turns it into bytes, a row may then
 * damage those bytes, and write_file stores them under a path the rows of a test share. Expected
 * samples come from head_value and tail_value, so a block is recognised by the value at frame 0 of
 * its channel. A refused file has to leave the set without channels, while an accepted one gives
 * 40 here.
 */
#include "engine/ir/tir_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "tests/engine/tir_test_support.h"
#include "tests/support/special_files.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::temp_folder;
using namespace tir_testing;

// Each row spoils a default layout in its own way and names the result that must come back. A
// fault in the header goes in before tir_image builds the bytes; a fault in the file's size, magic
// or samples goes in after it, so that the header still describes the undamaged image.
TEST(TirFile, RejectsEveryBadFileWithNothingAllocated) {
  temp_folder dir;
  std::string const path = dir.path() + "/set.tir";
  using bytes = std::vector<unsigned char>;
  struct row {
    char const* what;
    std::function<void(tir_layout&)> header;  // null: no file at all
    std::function<void(bytes&)> image;       // applied to the image the header gives
    tir_result expected;
  };
  // Leaves the layout at its defaults but is not null, so an image is still written; only a null
  // header means that no file exists.
  auto same = [](tir_layout&) {};
  auto as_is = [](bytes&) {};
  // File size alone leads to different results: 2047 bytes, one less than the header, is
  // missing_or_small, a cut after the header is short_read, and a surplus byte is bad_layout. In
  // the 60 % row, 32 tails of 256 frames make 32768 bytes of samples, so the cut falls well behind
  // the header and not inside it. Six bytes are already enough to tell a wrong version.
  row const rows[] = {
      {"missing", nullptr, as_is, tir_result::missing_or_small},
      {"empty", same, [](bytes& b) { b.clear(); }, tir_result::missing_or_small},
      {"shorter than the header", same, [](bytes& b) { b.resize(2047); }, tir_result::missing_or_small},
      {"magic in reading order", same, [](bytes& b) { std::memcpy(&b[0], "TIRx", 4); }, tir_result::bad_magic},
      {"version 3", [](tir_layout& s) { s.version = 3; }, as_is, tir_result::bad_version},
      {"one byte too many", same, [](bytes& b) { b.push_back(0); }, tir_result::bad_layout},
      // Shorter than the header says, or a header not yet whole: a set still being written, unless the bytes there
      // already say it is none.
      {"one block missing", same, [](bytes& b) { b.resize(b.size() >= 4 * 32 ? b.size() - 4 * 32 : 0); },
       tir_result::short_read},
      {"cut to 60 %", [](tir_layout& s) { s.tail_count = 32, s.tail_length = 256; },
       [](bytes& b) { b.resize(b.size() * 6 / 10); }, tir_result::short_read},
      {"its first 1000 bytes", same, [](bytes& b) { b.resize(1000); }, tir_result::missing_or_small},
      {"its first 3 bytes", same, [](bytes& b) { b.resize(3); }, tir_result::missing_or_small},
      {"1000 bytes of another kind", same, [](bytes& b) { b.resize(1000), b[2] = 'x'; }, tir_result::bad_magic},
      {"6 bytes of another version", [](tir_layout& s) { s.version = 3; }, [](bytes& b) { b.resize(6); },
       tir_result::bad_version},
      {"negative count", [](tir_layout& s) { s.tail_count = -8; }, as_is, tir_result::bad_layout},
      {"negative length", [](tir_layout& s) { s.head_length = -16; }, as_is, tir_result::bad_layout},
      {"heads longer than tails", [](tir_layout& s) { s.head_length = 64; }, as_is, tir_result::bad_layout},
      // 4 x 65536 x 16384 is 2^32: a 32-bit size check would wrap to the bare header and accept it.
      {"size that wraps in 32 bits",
       [](tir_layout& s) {
         // The tail length is raised to 16384 too, because heads longer than tails are bad_layout
         // by themselves and the size check would not be what decides the row.
         s.head_count = 65536, s.head_length = 16384, s.tail_count = 0, s.tail_length = 16384, s.header_only = true;
       },
       as_is, tir_result::short_read},
      {"products near 2^62",
       [](tir_layout& s) {
         // Each count times its length is about 2^62 samples; at 4 bytes a sample one group comes
         // to just under 2^64 bytes, more than a signed 64-bit size can hold.
         s.head_count = s.head_length = s.tail_count = s.tail_length = 0x7fffffff;
         s.header_only = true;
       },
       as_is, tir_result::bad_layout},
      {"tail blocks over the cap", [](tir_layout& s) { s.tail_count = 0, s.tail_length = tir_max_block_frames + 1; },
       as_is, tir_result::bad_layout},
      {"NaN head level", [](tir_layout& s) { s.head_db = std::numeric_limits<float>::quiet_NaN(); }, as_is,
       tir_result::bad_layout},
      {"overall level beyond float", [](tir_layout& s) { s.overall_db = 1000.0f; }, as_is, tir_result::bad_layout},
      {"rate 7999 Hz", [](tir_layout& s) { s.rate = 7999; }, as_is, tir_result::bad_rate},
      {"rate 200001 Hz", [](tir_layout& s) { s.rate = 200001; }, as_is, tir_result::bad_rate},
      // Whole, and no block holds a sample: no set at all, however long the lengths it gives.
      {"its header alone", [](tir_layout& s) { s.head_count = s.tail_count = 0, s.tail_length = tir_max_block_frames; },
       as_is, tir_result::no_audio},
      {"blocks of no samples", [](tir_layout& s) { s.head_length = s.tail_length = 0; }, as_is, tir_result::no_audio},
      {"infinite sample", same,
       [](bytes& b) {
         // The image ends with a sample, so overwriting the last four bytes leaves the header and
         // the file size as they were and only the check of the samples can refuse the file.
         float const inf = std::numeric_limits<float>::infinity();
         std::memcpy(&b[b.size() - 4], &inf, 4);
       },
       tir_result::bad_sample},
  };
  for (auto const& r : rows) {
    SCOPED_TRACE(r.what);
    // The rows share one path. Removing the previous image first lets a row without a header find
    // no file, wherever it stands in the table.
    std::remove(path.c_str());
    if (r.header) {
      tir_layout s;
      r.header(s);
      bytes b = tir_image(s);
      r.image(b);
      write_file(path, b);
    }
    stacked_ir_set set;
    set.allocate(8, 16);  // a stale set is emptied, never handed back
    EXPECT_EQ(read_stacked_ir_file(path.c_str(), {}, set), r.expected);
    EXPECT_EQ(set.channel_count(), 0);
  }
  // The default image is one that reads well with a default request, so the channel count of 0 is
  // the only reason left to refuse this call.
  write_file(path, tir_image({}));
  stacked_ir_set set;
  stacked_ir_request no_convolver;
  no_convolver.channels = 0;
  EXPECT_EQ(read_stacked_ir_file(path.c_str(), no_convolver, set), tir_result::bad_request);
}

// Opening a special file can hang the caller, as a FIFO without a writer does, so the reader must
// answer not_regular_file without waiting. blocked() is asked once, after the last entry has been
// read, and so covers the whole loop.
TEST(TirFile, SpecialFilesAreRefusedWithoutBlocking) {
  temp_folder dir;
  testing_support::special_files special(dir.path(), ".tir");
  // Fatal, because a loop over entries that could not be made would prove nothing.
  ASSERT_TRUE(special.made());
  for (auto const& e : special.entries()) {
    SCOPED_TRACE(e.kind);
    stacked_ir_set set;
    EXPECT_EQ(read_stacked_ir_file(e.path.c_str(), {}, set), tir_result::not_regular_file);
    EXPECT_EQ(set.channel_count(), 0);
  }
  EXPECT_FALSE(special.blocked());
}

// A header of 2 kB may claim billions of blocks of no samples: they hold nothing, and reading them one by one
// took minutes and overflowed the tail group's index. With no other block the set holds no audio at all.
TEST(TirFile, CountlessEmptyBlocksReadAtOnce) {
  temp_folder dir;
  std::string const path = dir.path() + "/set.tir";
  int32_t const most = std::numeric_limits<int32_t>::max();
  struct row {
    // The second row hides two real tails of 4 frames behind 2^31 - 1 empty heads: the heads must
    // cost no time, yet tails 0 and 1 must still arrive in channels 4 and 5.
    int32_t head_count, tail_count, head_length, tail_length;
    tir_result expected;
  } const rows[] = {{most, most, 0, 0, tir_result::no_audio}, {most, 2, 0, 4, tir_result::ok}};
  for (row const& r : rows) {
    tir_layout s;
    s.head_count = r.head_count, s.tail_count = r.tail_count, s.head_length = r.head_length;
    s.tail_length = r.tail_length;
    write_file(path, tir_image(s));
    stacked_ir_set set;
    ASSERT_EQ(read_stacked_ir_file(path.c_str(), {}, set), r.expected);
    if (r.expected != tir_result::ok) {
      EXPECT_EQ(set.channel_count(), 0);
      // A refused set has no channels, so there are no samples to look at.
      continue;
    }
    ASSERT_EQ(set.channel_count(), 40);
    for (int c = 0; c < set.channel_count(); ++c)
      EXPECT_EQ(set.channels()[c][0], c == 4 || c == 5 ? tail_value(c - 4) : 0.0f) << c;
  }
}

// Channels 0 to 3 are group 0 and take the heads; tail i goes to channel 4 + i. With permit_mod
// and 32 heads, group 0 stays silent and head i joins tail i, so head 5 and tail 5 are added in
// channel 9. Of 40 tails the last four would need channels 40 to 43 and are dropped.
TEST(TirFile, PlacesHeadsAndTailsInTheirGroups) {
  temp_folder dir;
  std::string const path = dir.path() + "/set.tir";
  struct row {
    char const* what;
    tir_layout layout;
    stacked_ir_request request;
    std::function<float(int)> expected;  // channel -> value at frame 0
  };
  // Gives every row a fresh default layout to change, so that no row inherits a field from
  // another.
  auto with = [](auto change) {
    tir_layout s;
    change(s);
    return s;
  };
  auto permit = [](bool on, float head_weight = 1.0f, float tail_weight = 1.0f) {
    stacked_ir_request r;
    r.permit_mod = on;
    r.head_weight = head_weight;
    r.tail_weight = tail_weight;
    return r;
  };
  // The two head level rows fix the edge of the cut: -20 dB itself is silence, while -19.9 dB
  // still plays at a factor of about 0.1012.
  row const rows[] = {
      {"four heads form group 0, tails the blended groups", {}, permit(false),
       [](int ch) { return ch < 4 ? head_value(ch) : ch < 12 ? tail_value(ch - 4) : 0.0f; }},
      {"four heads stay in group 0 even with permit-mod", {}, permit(true),
       [](int ch) { return ch < 4 ? head_value(ch) : ch < 12 ? tail_value(ch - 4) : 0.0f; }},
      {"permit-mod sums head i and tail i in channel 4 + i",
       with([](tir_layout& s) { s.head_count = 32, s.tail_count = 32; }), permit(true),
       [](int ch) { return ch < 4 || ch >= 36 ? 0.0f : head_value(ch - 4) + tail_value(ch - 4); }},
      {"heads after the fourth are dropped", with([](tir_layout& s) { s.head_count = 6; }), permit(false),
       [](int ch) { return ch < 4 ? head_value(ch) : ch < 12 ? tail_value(ch - 4) : 0.0f; }},
      {"tails beyond channel 39 are dropped", with([](tir_layout& s) { s.tail_count = 40; }), permit(false),
       [](int ch) { return ch < 4 ? head_value(ch) : tail_value(ch - 4); }},
      {"head level of exactly -20 dB silences the heads", with([](tir_layout& s) { s.head_db = -20.0f; }), permit(false),
       [](int ch) { return ch < 4 ? 0.0f : ch < 12 ? tail_value(ch - 4) : 0.0f; }},
      {"-19.9 dB only turns them down", with([](tir_layout& s) { s.head_db = -19.9f; }), permit(false),
       [](int ch) { return ch < 4 ? head_value(ch) * std::pow(10.0f, -19.9f / 20.0f) : ch < 12 ? tail_value(ch - 4) : 0.0f; }},
      {"mix weights 0.25 on the heads", {}, permit(false, 0.25f, 1.0f),
       [](int ch) { return ch < 4 ? 0.25f * head_value(ch) : ch < 12 ? tail_value(ch - 4) : 0.0f; }},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.what);
    write_file(path, tir_image(r.layout));
    stacked_ir_set set;
    // Fatal, since the loop below reads channel pointers that only a filled set has.
    ASSERT_EQ(read_stacked_ir_file(path.c_str(), r.request, set), tir_result::ok);
    ASSERT_EQ(set.channel_count(), 40);
    for (int ch = 0; ch < 40; ++ch) {
      EXPECT_NEAR(set.channels()[ch][0], r.expected(ch), 1e-6f) << "channel " << ch;
      // Heads may not be longer than tails, so frame tail_length is the first one behind the
      // blocks of both groups. The read stays inside the channel because the buffer is longer than
      // the blocks.
      EXPECT_EQ(set.channels()[ch][r.layout.tail_length], 0.0f) << "channel " << ch;  // nothing after the blocks
    }
  }
}

// A single tail at 44.1 kHz, so that the sizes depend on one block length and channel 4 is the
// only one with sound.
TEST(TirFile, SizesTheSetForTheRateChange) {
  temp_folder dir;
  std::string const path = dir.path() + "/set.tir";
  tir_layout s;
  s.rate = 44100;
  s.tail_length = 1000;
  s.head_count = 0, s.tail_count = 1;
  s.overall_db = -6.0f;
  write_file(path, tir_image(s));
  stacked_ir_set set;
  ASSERT_EQ(read_stacked_ir_file(path.c_str(), {}, set), tir_result::ok);
  // The ratio is about 1.0884, so 1000 frames grow to 1088.4. The sum with 24000 is cut to 25088
  // before 22050 is added, which gives 47138 frames.
  EXPECT_NEAR(set.ratio, 48000.0 / 44100.0, 1e-6);
  // Half a second at the engine rate, the grown block, half a second at the file's rate.
  EXPECT_EQ(set.buffer_frames, static_cast<int>(24000.0f + 1000.0f * set.ratio) + 22050);
  // Frames counts the block as stored in the file, before it grows by the ratio.
  EXPECT_EQ(set.frames, 1000);
  // The -6 dB is handed on as a gain of about 0.501 and not applied to the samples: channel 4
  // below still holds tail_value(0) itself.
  EXPECT_NEAR(set.overall_gain, std::pow(10.0, -6.0 / 20.0), 1e-6);
  for (int ch = 0; ch < 40; ++ch) EXPECT_EQ(set.channels()[ch][0], ch == 4 ? tail_value(0) : 0.0f) << ch;
}

// A length the header gives a group without blocks sizes nothing: the set, its length and what it holds are those
// of the same blocks under a header giving their true lengths (sized by a tail length of 2^20 that no block has,
// one 4,096-frame head took 630 MB more to render).
TEST(TirFile, ALengthNoBlockHasCostsNothing) {
  temp_folder dir;
  std::string const claiming = dir.path() + "/claiming.tir", truthful = dir.path() + "/true.tir";
  // The true lengths are chosen so that both files are valid. Heads may not be longer than tails,
  // so the rows without tails give the tail length the head length, and the claimed head length of
  // 999 stays below the tails' 1000.
  struct row {
    char const* what;
    int32_t rate, head_count, tail_count, head_length, tail_length, claimed;  // `claimed` for the empty group
    float length_control;
  } const rows[] = {
      {"one head, a tail length of 2^20 and no tail", 48000, 1, 0, 4096, 4096, tir_max_block_frames, 0.5f},
      {"four heads at 44.1 kHz, grown by the length control", 44100, 4, 0, 256, 256, 300000, 1.0f},
      {"tails, and a head length of no head", 48000, 0, 8, 0, 1000, 999, 0.5f},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.what);
    tir_layout s;
    s.rate = r.rate, s.head_count = r.head_count, s.tail_count = r.tail_count;
    s.head_length = r.head_length, s.tail_length = r.tail_length;
    // The order matters: the truthful file is written before the next statement puts the claimed
    // length into the same layout, from which the second file is made.
    write_file(truthful, tir_image(s));
    (r.tail_count == 0 ? s.tail_length : s.head_length) = r.claimed;
    write_file(claiming, tir_image(s));
    stacked_ir_request request;
    request.user_resample_factor = r.length_control;
    stacked_ir_set want, got;
    ASSERT_EQ(read_stacked_ir_file(truthful.c_str(), request, want), tir_result::ok);
    ASSERT_EQ(read_stacked_ir_file(claiming.c_str(), request, got), tir_result::ok);
    EXPECT_EQ(got.frames, want.frames);
    // Fatal, because std::equal below reads got.buffer_frames samples from both sets and would run
    // past the end of a shorter one.
    ASSERT_EQ(got.buffer_frames, want.buffer_frames);
    EXPECT_EQ(got.ratio, want.ratio);
    ASSERT_EQ(got.channel_count(), want.channel_count());
    // Compares whole buffers, so the padding behind the blocks must match as well.
    for (int c = 0; c < got.channel_count(); ++c)
      EXPECT_TRUE(std::equal(got.channels()[c], got.channels()[c] + got.buffer_frames, want.channels()[c])) << c;
  }
}

}  // namespace
