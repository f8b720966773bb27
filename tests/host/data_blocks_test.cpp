// Data blocks: sizes and what a wrong size still does, payloads read only within their size, banks made safe as
// they enter, tempos refused, and the flag hand-over and hand-back between two threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/host_test_support.h"

namespace {

using host_test::initialised_parameters;
using host_test::raised_flags;
using host_test::take_flags;

struct get_result {
  uint32_t reported;
  std::vector<unsigned char> bytes;
};

get_result get(RodaZavo_Parameters& p, uint32_t block, uint32_t size, uint32_t reported_before = 0xdead) {
  get_result r{reported_before, std::vector<unsigned char>(size, 0xAB)};
  p.GetCustomData(block, size, r.bytes.data(), &r.reported);
  return r;
}

template <class T>
void set(RodaZavo_Parameters& p, uint32_t block, T const& value) {
  p.SetCustomData(block, sizeof value, &value);
}

std::unique_ptr<program_bank> bank_of(RodaZavo_Parameters& p) {
  auto bank = std::make_unique<program_bank>();
  uint32_t reported = 0;
  p.GetCustomData(block_bank, bank_bytes, bank->data(), &reported);
  return bank;
}

TEST(DataBlocks, GetSizesAndReports) {
  initialised_parameters p;
  struct expected {
    uint32_t block, size, reported;
    bool written;
  };
  for (expected e : {
           expected{block_engine_state, sizeof(EngineStateBlock), 0, false},  // nothing published yet
           expected{block_engine_state, 16, 0xdead, false},
           expected{block_program_index, 2, 4, false},
           expected{block_program_index, 4, 4, true},
           expected{block_bank, 100, 0, false},
           expected{block_gui_refresh, 2, 0, false},
           expected{block_gui_state, 31, 0xdead, false},
           expected{block_gui_state, 32, 32, true},
           expected{block_sample_rate, 3, 0, false},
           expected{block_sample_rate, 8, 4, true},
           expected{10, 3, 0, false},
           expected{14, 299, 0xdead, false},
           expected{14, 300, 300, true},
           expected{35, 3, 4, false},
           expected{block_tempo, 7, 0, false},
           expected{block_tempo, 8, 8, true},
           expected{block_locate_lost_files, 2, 0xdead, false},
           expected{block_pending_flags, 31, 0xdead, false},
           expected{2, 1000, 0xdead, false},  // set only
           expected{54, 4, 0xdead, false},
       }) {
    get_result const r = get(*p, e.block, e.size);
    EXPECT_EQ(r.reported, e.reported) << "block " << e.block << " size " << e.size;
    bool const untouched = std::all_of(r.bytes.begin(), r.bytes.end(), [](unsigned char b) { return b == 0xAB; });
    EXPECT_EQ(!untouched, e.written) << "block " << e.block << " size " << e.size;
  }
  double tempo = 0.0;
  std::memcpy(&tempo, get(*p, block_tempo, 8).bytes.data(), 8);
  EXPECT_EQ(tempo, 120.0);
}

TEST(DataBlocks, ProgramNameIsABoundedCopyOfItsBytes) {
  initialised_parameters p;
  std::string const thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";
  p->SetCustomData(block_program_name, 31, thirty.c_str());
  EXPECT_EQ(std::string(bank_of(*p)->at(0).program_name, 24), thirty.substr(0, 24));
  // Five bytes without a terminator: only those five are read, the rest of the field is zero.
  auto const five = std::make_unique<char[]>(5);
  std::memcpy(five.get(), "Halls", 5);
  p->SetCustomData(block_program_name, 5, five.get());
  auto const bank = bank_of(*p);
  EXPECT_EQ(std::string(bank->at(0).program_name, 24), std::string("Halls") + std::string(19, '\0'));
  std::vector<char> big(1001, 'x');
  p->SetCustomData(block_program_name, 1001, big.data());
  EXPECT_EQ(program_name_text(bank_of(*p)->at(0)), "Halls");
}

TEST(DataBlocks, PathsStayInsideTheirFieldAndAnnounceAFullRecompute) {
  testing_support::temp_folder folder;
  std::string const real = folder.path() + "/hall.wav";
  std::FILE* f = std::fopen(real.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  initialised_parameters p;
  p.clear();
  std::size_t const seeded = p->recent_ir_paths().size();
  p->SetCustomData(16, static_cast<uint32_t>(real.size() + 1), real.c_str());
  EXPECT_EQ(raised_flags(take_flags(*p)), (std::vector<int>{flag_programs_changed, flag_ir2_full}));
  EXPECT_EQ(program_path_text(bank_of(*p)->at(0).ir2a_path), real);
  ASSERT_EQ(p->recent_ir_paths().size(), seeded + 1);
  EXPECT_EQ(p->recent_ir_paths().back(), real);

  // 300 bytes with no terminator: 299 kept, the last byte of the field is the terminator.
  std::vector<char> full(300, 'p');
  p->SetCustomData(14, 300, full.data());
  EXPECT_EQ(program_path_text(bank_of(*p)->at(0).ir1a_path), std::string(299, 'p'));
  // Too long: nothing stored, the recompute still announced; an empty path unloads the slot.
  p.clear();
  std::vector<char> longer(301, 'q');
  p->SetCustomData(14, 301, longer.data());
  EXPECT_EQ(raised_flags(take_flags(*p)), (std::vector<int>{flag_programs_changed, flag_ir1_full}));
  EXPECT_EQ(program_path_text(bank_of(*p)->at(0).ir1a_path), std::string(299, 'p'));
  p->SetCustomData(14, 1, "");
  EXPECT_EQ(program_path_text(bank_of(*p)->at(0).ir1a_path), "");
  EXPECT_EQ(p->recent_ir_paths().size(), seeded + 1);
  get_result const r = get(*p, 16, 300);
  EXPECT_EQ(std::string(reinterpret_cast<char const*>(r.bytes.data())), real);
}

// A file taken for a slot's IR-A sets the slot's topology for its kind, whichever road sent it: into Tressel IR for
// a ".tir" set, out of it for any other existing file; an IR-B file and a folder change nothing. Tressel IR is
// whatever value the engine plays as Tressel IR, such as a host slider's 0.2.
TEST(DataBlocks, AnAFilesKindSetsItsSlotsTopology) {
  testing_support::temp_folder folder;
  std::string const set = folder.path() + "/hall.tir", room = folder.path() + "/room.wav";
  for (std::string const& file : {set, room}) std::fclose(std::fopen(file.c_str(), "wb"));
  std::filesystem::create_directory(folder.path() + "/sets.tir");
  constexpr float true_stereo = 1.0f / 3.0f;
  struct row {
    uint32_t block;
    char const* id;
    float from;
    std::string path;
    float to;
  } const rows[] = {
      {14, "ir1_topology", true_stereo, set, 1.0f},
      {16, "ir2_topology", 0.0f, set, 1.0f},
      {16, "ir2_topology", 1.0f, room, 0.0f},
      {14, "ir1_topology", 1.0f, set, 1.0f},
      {15, "ir1_topology", true_stereo, set, true_stereo},
      {17, "ir2_topology", 1.0f, room, 1.0f},
      {14, "ir1_topology", true_stereo, folder.path() + "/sets.tir", true_stereo},
      {14, "ir1_topology", 0.2f, room, 0.0f},
      {16, "ir2_topology", 0.2f, set, 0.2f},
      {16, "ir2_topology", 0.9f, set, 1.0f},  // Mono - Stereo
  };
  initialised_parameters p;
  for (row const& r : rows) {
    SCOPED_TRACE(std::to_string(r.block) + " " + r.path);
    p->SetParameterNormalizedValue(r.id, r.from);
    p->SetCustomData(r.block, static_cast<uint32_t>(r.path.size()), r.path.c_str());
    EXPECT_EQ(p->return_parameter_float_value(r.id), r.to);
  }
}

TEST(DataBlocks, WordBlocksStoreAndAnnounceWhateverTheSize) {
  struct sent {
    uint32_t block;
    float value;
    int word;
    int32_t stored;  // as an integer (blocks 18, 22)
    std::vector<int> flags;
  };
  float const nan = std::numeric_limits<float>::quiet_NaN();
  for (sent s : {sent{18, 1.9f, 739, 1, {1, 4}}, sent{22, -2.7f, 740, -2, {1, 5}}, sent{18, nan, 739, 0, {1, 4}},
                 sent{18, 1e20f, 739, std::numeric_limits<int32_t>::max(), {1, 4}},
                 sent{22, -1e20f, 740, std::numeric_limits<int32_t>::min(), {1, 5}}}) {
    initialised_parameters p;
    p.clear();
    set(*p, s.block, s.value);
    EXPECT_EQ(raised_flags(take_flags(*p)), s.flags) << s.value;
    int32_t stored;
    std::memcpy(&stored, reinterpret_cast<unsigned char const*>(&bank_of(*p)->at(0)) + 4 * s.word, 4);
    EXPECT_EQ(stored, s.stored) << s.value;
  }
  initialised_parameters p;
  p.clear();
  int32_t const before = bank_of(*p)->at(0).ir2_delay_l_note_den;
  p->SetCustomData(35, 2, "\x07\x00");
  EXPECT_EQ(raised_flags(take_flags(*p)), (std::vector<int>{flag_programs_changed, flag_delay_ir2}));
  EXPECT_EQ(bank_of(*p)->at(0).ir2_delay_l_note_den, before);
  set(*p, 35, int32_t{7});
  EXPECT_EQ(bank_of(*p)->at(0).ir2_delay_l_note_den, 7);
  p.clear();
  set(*p, 10, int32_t{64});  // controller number: stored, nothing announced, bank not republished
  EXPECT_TRUE(raised_flags(take_flags(*p)).empty());
  int32_t cc;
  std::memcpy(&cc, get(*p, 10, 4).bytes.data(), 4);
  EXPECT_EQ(cc, 64);
}

TEST(DataBlocks, TempoBlockRefusesWhatIsNoTempo) {
  double const inf = std::numeric_limits<double>::infinity();
  for (double bpm : {0.0, -90.0, inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
    initialised_parameters p;
    p.clear();
    set(*p, block_tempo, bpm);
    pending_flag_block const flags = take_flags(*p);
    EXPECT_TRUE(raised_flags(flags).empty()) << bpm;
    EXPECT_EQ(flags.tempo_bpm, 120.0) << bpm;
  }
  initialised_parameters p;
  p.clear();
  set(*p, block_tempo, 87.5);
  pending_flag_block const flags = take_flags(*p);
  EXPECT_EQ(raised_flags(flags), (std::vector<int>{flag_programs_changed, flag_tempo}));
  EXPECT_EQ(flags.tempo_bpm, 87.5);
  double posted;
  std::memcpy(&posted, p.controller.last(tempo_field).data(), 8);
  EXPECT_EQ(posted, 87.5);
}

// A bank from outside: every path field terminated in its last byte, the current-program index put back in range.
TEST(DataBlocks, EnteringBankIsMadeSafeToRead) {
  initialised_parameters p;
  auto bank = std::make_unique<program_bank>();
  for (VST_Plugin_Program& prog : *bank) {
    std::memset(prog.ir1a_path, 'a', sizeof prog.ir1a_path);
    std::memset(prog.ir2b_path, 'b', sizeof prog.ir2b_path);
    std::memset(prog.program_name, 'n', sizeof prog.program_name);
  }
  (*bank)[0].program_index = 4800;
  p.clear();
  p->SetCustomData(block_bank, bank_bytes, bank->data());
  auto const in = bank_of(*p);
  EXPECT_EQ(in->at(0).program_index, 0);
  EXPECT_EQ(program_path_text(in->at(47).ir1a_path), std::string(299, 'a'));
  EXPECT_EQ(program_path_text(in->at(3).ir2b_path), std::string(299, 'b'));
  EXPECT_EQ(program_name_text(in->at(5)), std::string(24, 'n'));
  EXPECT_EQ(raised_flags(take_flags(*p)).size(), 17u);
  EXPECT_EQ(p->return_parameter_float_value("ir1_gain"), in->at(0).ir1_gain);
  p->SetCustomData(block_bank, bank_bytes - 1, bank->data());  // wrong size: nothing
  EXPECT_TRUE(raised_flags(take_flags(*p)).empty());
}

TEST(DataBlocks, ProgramIndexBlockRefusesOutsideTheBank) {
  initialised_parameters p;
  for (int32_t index : {-1, 48, 1 << 30}) {
    p.clear();
    set(*p, block_program_index, index);
    EXPECT_TRUE(raised_flags(take_flags(*p)).empty()) << index;
  }
  set(*p, block_program_index, int32_t{47});
  int32_t now;
  std::memcpy(&now, get(*p, block_program_index, 4).bytes.data(), 4);
  EXPECT_EQ(now, 47);
}

TEST(DataBlocks, HandBackRaisesOnlyWhatIsSetAndEditorOpeningRecomputesBoth) {
  initialised_parameters p;
  p.clear();
  pending_flag_block back{};
  set(*p, block_pending_flags, back);
  EXPECT_TRUE(raised_flags(take_flags(*p)).empty());
  back.flag[flag_ir1_partial] = 1;
  back.flag[flag_ir2_partial] = 2;  // only 1 means raised
  back.tempo_bpm = 60.0;
  set(*p, block_pending_flags, back);
  pending_flag_block const flags = take_flags(*p);
  EXPECT_EQ(raised_flags(flags), std::vector<int>{flag_ir1_partial});
  EXPECT_EQ(flags.tempo_bpm, 120.0);
  p->SetCustomData(block_editor_opened, 0, nullptr);
  EXPECT_EQ(raised_flags(take_flags(*p)), (std::vector<int>{flag_programs_changed, flag_ir1_partial, flag_ir2_partial}));
  EXPECT_EQ(get(*p, block_engine_state, sizeof(EngineStateBlock)).reported, 0u);
  auto state = std::make_unique<EngineStateBlock>();
  std::memset(static_cast<void*>(state.get()), 0, sizeof *state);
  state->internal_rate = 44100;
  p->SetCustomData(block_engine_state, sizeof *state, state.get());
  get_result const r = get(*p, block_engine_state, sizeof(EngineStateBlock));
  EXPECT_EQ(r.reported, sizeof(EngineStateBlock));
  EXPECT_EQ(std::memcmp(r.bytes.data(), state.get(), sizeof *state), 0);
}

// One thread raises a flag whenever the other has handled the previous raise; the other hands the flags over,
// handles that flag and hands the rest back. A raise that falls between a hand-over and its hand-back must survive
// the hand-back, or the raiser would wait for ever.
TEST(DataBlocks, HandOverAndHandBackLoseNoFlagRaisedMeanwhile) {
  initialised_parameters p;
  p.clear();
  constexpr int raises = 2000;
  std::atomic<int> handled{0};
  std::atomic<bool> stop{false};
  std::thread bridge([&] {
    while (!stop.load()) {
      pending_flag_block flags{};
      uint32_t reported = 0;
      p->GetCustomData(block_pending_flags, sizeof flags, &flags, &reported);
      if (flags.flag[flag_buffer_silence]) {
        flags.flag[flag_buffer_silence] = 0;
        handled.fetch_add(1);
      }
      std::this_thread::yield();
      p->SetCustomData(block_pending_flags, sizeof flags, &flags);  // flag 1 goes back every time
    }
  });
  int lost = 0;
  for (int i = 0; i < raises && lost == 0; ++i) {
    p->NotificationReceived(AAX_FourCC("AXof"), nullptr, 0);
    // The bridge must see this raise: wait for it, giving up only long after it should have come.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (handled.load() <= i && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    if (handled.load() <= i) ++lost;
    if (i == raises / 2) p->notify_plugin_of_changes("master_mix");  // flag 1 from the main side as well
  }
  stop.store(true);
  bridge.join();
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(handled.load(), raises);
  EXPECT_EQ(raised_flags(take_flags(*p)), std::vector<int>{flag_programs_changed});
}

// The bridge reads the published bank on its timer thread while the main thread publishes new ones: every bank
// it gets is one whole bank, never parts of two.
TEST(DataBlocks, PublishedBankIsNeverTorn) {
  initialised_parameters p;
  std::atomic<bool> stop{false};
  std::thread main_side([&] {
    auto bank = std::make_unique<program_bank>();
    for (int k = 1; !stop.load(); ++k) {
      for (VST_Plugin_Program& prog : *bank) prog.master_mix = static_cast<float>(k);
      (*bank)[0].program_index = 0;
      p->SetCustomData(block_bank, bank_bytes, bank->data());
    }
  });
  auto got = std::make_unique<program_bank>();
  long torn = 0;
  for (int read = 0; read < 5000; ++read) {
    uint32_t reported = 0;
    p->GetCustomData(block_bank, bank_bytes, got->data(), &reported);
    for (VST_Plugin_Program const& prog : *got) torn += prog.master_mix != (*got)[0].master_mix;
  }
  stop.store(true);
  main_side.join();
  EXPECT_EQ(torn, 0);
}

}  // namespace
