// The parameters object's state roads as a host and the editor use them: the chunk through the host core, chunk
// identifiers, FXB banks through data blocks 8 and 9, lost files repaired as a bank enters, and every page menu
// item raising the flags its changed words need.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/program/program_words.h"
#include "host/change_classes.h"
#include "host/menus/page_menus.h"
#include "host/state/fxb_file.h"
#include "host/state/host_chunk.h"
#include "kits/aax/host_core/plugin_instance.h"
#include "platform/typed_settings.h"
#include "tests/host/host_test_support.h"
#include "tests/support/access_counts.h"

namespace fs = std::filesystem;

namespace {

using host_test::initialised_parameters;
using host_test::raised_flags;
using host_test::take_flags;

std::unique_ptr<program_bank> published_bank(RodaZavo_Parameters& p) {
  auto bank = std::make_unique<program_bank>();
  uint32_t reported = 0;
  p.GetCustomData(block_bank, bank_bytes, bank->data(), &reported);
  return bank;
}

std::vector<unsigned char> chunk_of(RodaZavo_Parameters& p, AAX_CTypeID id = chunk_id_elck) {
  std::vector<unsigned char> bytes(AAX_ChunkBytes(static_cast<uint32_t>(chunk_data_bytes)));
  p.GetChunk(id, reinterpret_cast<AAX_SPlugInChunk*>(bytes.data()));
  return bytes;
}

bool matches(RodaZavo_Parameters& p, std::vector<unsigned char> const& chunk) {
  AAX_CBoolean equal = 2;
  p.CompareActiveChunk(reinterpret_cast<AAX_SPlugInChunk const*>(chunk.data()), &equal);
  return equal == 1;
}

AAX_Result set_path(RodaZavo_Parameters& p, int block, std::string const& path) {
  return p.SetCustomData(static_cast<AAX_CTypeID>(block), static_cast<uint32_t>(path.size() + 1), path.c_str());
}

std::string make_file(std::string const& path) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << "x";
  return path;
}

// Instances as a host makes them, driven by the caller's timer rounds, with settings and boxes of their own.
struct host_instances {
  testing_support::temp_preferences preferences;
  testing_support::scripted_message_boxes boxes;
  aax_host::description_result const description = aax_host::describe(&GetEffectDescriptions);
  std::unique_ptr<aax_host::plugin_instance> make() const {
    aax_host::instance_options options;
    options.start_timer = false;
    return std::make_unique<aax_host::plugin_instance>(description.collection->effects()[0], options);
  }
};

TEST(HostState, ChunkRoundTripsThroughTheHostCore) {
  host_instances host;
  auto const saved_instance = host.make();
  aax_host::plugin_instance& saved = *saved_instance;
  saved.set_parameter("ir1_pre_delay", 0.3);
  saved.set_parameter("chorus_ir2_wet", 0.125);
  saved.with_parameters([](AAX_IEffectParameters& p) {
    int32_t const program = 5;
    p.SetCustomData(block_program_index, 4, &program);
    p.SetCustomData(block_program_name, 6, "Plate");
    return p.SetCustomData(16, 12, "/x/gone.wav");
  });
  std::vector<unsigned char> const chunk = saved.save_chunk();
  ASSERT_EQ(chunk.size(), chunk_bytes);

  auto const restored_instance = host.make();
  aax_host::plugin_instance& restored = *restored_instance;
  EXPECT_FALSE(restored.chunk_matches(chunk));
  ASSERT_EQ(restored.restore_chunk(chunk), AAX_SUCCESS);
  EXPECT_EQ(restored.save_chunk(), chunk) << "byte for byte";
  EXPECT_TRUE(restored.chunk_matches(chunk));
  EXPECT_NEAR(restored.parameter_value("ir1_toggle"), 1.0, 1e-6) << "the toggles' echo leaves their values";

  restored.with_parameters([](AAX_IEffectParameters& p) { return p.SetCustomData(block_ir1a_path, 8, "/y.wav"); });
  EXPECT_FALSE(restored.chunk_matches(chunk)) << "an IR assigned since the restore";
  ASSERT_EQ(restored.restore_chunk(chunk), AAX_SUCCESS);
  EXPECT_TRUE(restored.chunk_matches(chunk));
}

// After a restore, a bank or another program the host reads what plays, not what it last wrote itself; the
// refresh must not write the gain and mix lock blends back into the program.
TEST(HostState, HostReadsTheProgramAfterRoadsThatChangeIt) {
  host_instances host;
  auto const saved = host.make();
  saved->set_parameter("ir1_pre_delay", 0.3);
  saved->set_parameter("master_gain", 0.75);
  std::vector<unsigned char> const chunk = saved->save_chunk();

  auto const restored_instance = host.make();
  aax_host::plugin_instance& restored = *restored_instance;
  restored.set_parameter("ir1_pre_delay", 0.9);
  ASSERT_EQ(restored.restore_chunk(chunk), AAX_SUCCESS);
  EXPECT_NEAR(restored.parameter_value("ir1_pre_delay"), 0.3, 1e-6);
  EXPECT_NEAR(restored.parameter_value("master_gain"), 0.75, 1e-6);
  EXPECT_EQ(restored.save_chunk(), chunk) << "the refresh wrote nothing into the bank";

  restored.set_parameter("automated_prog_num_sel", 3.5 / 48.0);  // program 3 keeps its starting values
  EXPECT_NEAR(restored.parameter_value("ir1_pre_delay"), 0.0, 1e-6);
  restored.set_parameter("automated_prog_num_sel", 0.5 / 48.0);
  EXPECT_NEAR(restored.parameter_value("ir1_pre_delay"), 0.3, 1e-6);

  // The editor's roads: the selector shows the program chosen (the middle of its step), and a page menu that
  // raises no full recompute still refreshes what it changed.
  auto send = [&](uint32_t block, int32_t word) {
    restored.with_parameters([&](AAX_IEffectParameters& p) { return p.SetCustomData(block, 4, &word); });
  };
  send(block_program_index, 5);
  EXPECT_DOUBLE_EQ(restored.parameter_value("automated_prog_num_sel"), 5.5 / 48.0);
  double const starting = restored.parameter_value("chorus_ir1_width");
  restored.set_parameter("chorus_ir1_width", starting > 0.5 ? 0.125 : 0.875);
  send(uint32_t(page_menu_block(page_menu::chorus)), 9);  // "Reset IR1 Chorus"
  EXPECT_NEAR(restored.parameter_value("chorus_ir1_width"), starting, 1e-6);
}

// A gain or mix lock switched on or off changes what plays in the current program: the host reads the new value
// and hears of it (as an editor in the host tells it), whether the host or the editor switched the lock, and
// nothing of the blend is written into the program.
TEST(HostState, HostGainAndMixFollowTheirLocks) {
  struct lock_case {
    char const* lock;
    char const* value;
    bool from_editor;
  };
  for (lock_case const c : {lock_case{"master_gain_lock_status", "master_gain", false},
                            lock_case{"master_mix_lock_status", "master_mix", false},
                            lock_case{"master_gain_lock_status", "master_gain", true},
                            lock_case{"master_mix_lock_status", "master_mix", true}}) {
    SCOPED_TRACE(std::string(c.lock) + (c.from_editor ? " from the editor" : " from the host"));
    host_instances host;
    auto const instance = host.make();
    aax_host::plugin_instance& plugin = *instance;
    plugin.set_parameter(c.lock, 0.0);
    plugin.set_parameter(c.value, 0.8);  // program 0's value and the locked value
    plugin.with_parameters([](AAX_IEffectParameters& p) {
      int32_t const program = 3;
      return p.SetCustomData(block_program_index, 4, &program);
    });
    double const own = plugin.parameter_value(c.value);
    ASSERT_NE(static_cast<float>(own), 0.8f);
    std::vector<std::pair<std::string, double>> heard;
    plugin.set_own_change_listener([&](std::string const& id, double v) {
      if (id == c.value) heard.emplace_back(id, v);
    });
    heard.clear();
    std::vector<unsigned char> const before = plugin.save_chunk();
    auto lock = [&](double on) {
      if (c.from_editor)
        plugin.with_parameters([&](AAX_IEffectParameters& p) { return p.SetParameterNormalizedValue(c.lock, on); });
      else
        plugin.set_parameter(c.lock, on);
    };
    lock(1.0);
    EXPECT_FLOAT_EQ(static_cast<float>(plugin.parameter_value(c.value)), 0.8f);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_FLOAT_EQ(static_cast<float>(heard[0].second), 0.8f);
    lock(0.0);
    EXPECT_FLOAT_EQ(static_cast<float>(plugin.parameter_value(c.value)), static_cast<float>(own));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_FLOAT_EQ(static_cast<float>(heard[1].second), static_cast<float>(own));
    EXPECT_EQ(plugin.save_chunk(), before) << "the lock blend was written into the program";
    plugin.set_own_change_listener(nullptr);
  }
}

TEST(HostState, BothChunkIdsServedOthersRefused) {
  initialised_parameters p;
  for (AAX_CTypeID id : {chunk_id_all, chunk_id_elck}) {
    uint32_t size = 7;
    p->GetChunkSize(id, &size);
    EXPECT_EQ(size, 142656u);
  }
  AAX_CTypeID const other = fourcc("QlWv");
  uint32_t size = 7;
  p->GetChunkSize(other, &size);
  EXPECT_EQ(size, 7u);
  std::vector<unsigned char> untouched(AAX_ChunkBytes(142656), 0xAA);
  p->GetChunk(other, reinterpret_cast<AAX_SPlugInChunk*>(untouched.data()));
  EXPECT_EQ(untouched, std::vector<unsigned char>(untouched.size(), 0xAA));

  // A chunk of another bank: loaded under either served id, refused under any other.
  initialised_parameters source;
  int32_t const program = 3;
  source->SetCustomData(block_program_index, 4, &program);
  std::vector<unsigned char> const chunk = chunk_of(*source, chunk_id_all);
  p.clear();
  EXPECT_EQ(p->SetChunk(other, reinterpret_cast<AAX_SPlugInChunk const*>(chunk.data())), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_EQ(published_bank(*p)->at(0).program_index, 0);
  EXPECT_EQ(raised_flags(take_flags(*p)),
            (std::vector<int>{flag_programs_changed, flag_ir1_partial, flag_ir2_partial}))
      << "only the toggles are re-set";
  EXPECT_FALSE(matches(*p, chunk));

  // Under a served id, a chunk whose size field is short of a bank is refused as well.
  std::vector<unsigned char> short_of_a_bank = chunk;
  int32_t const short_size = 142655;
  std::memcpy(short_of_a_bank.data(), &short_size, 4);
  EXPECT_EQ(p->SetChunk(chunk_id_all, reinterpret_cast<AAX_SPlugInChunk const*>(short_of_a_bank.data())),
            AAX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(published_bank(*p)->at(0).program_index, 0);
  take_flags(*p);

  EXPECT_EQ(p->SetChunk(chunk_id_all, reinterpret_cast<AAX_SPlugInChunk const*>(chunk.data())), AAX_SUCCESS);
  EXPECT_EQ(published_bank(*p)->at(0).program_index, 3);
  std::vector<int> all_but_tempo;
  for (int f = 0; f < pending_flag_count; ++f)
    if (f != flag_tempo) all_but_tempo.push_back(f);
  EXPECT_EQ(raised_flags(take_flags(*p)), all_but_tempo);
  uint8_t refresh = 0;
  uint32_t reported = 0;
  p->GetCustomData(block_gui_refresh, 1, &refresh, &reported);
  EXPECT_EQ(refresh, 1);
  EXPECT_TRUE(matches(*p, chunk));
}

TEST(HostState, FxbBanksThroughDataBlocks) {
  initialised_parameters p;
  testing_support::temp_folder folder;
  auto stored = std::make_unique<program_bank>();
  set_program_name((*stored)[3], "Three");
  (*stored)[3].ir2_tail_length = 0.6f;
  std::string const good = folder.path() + "/bank.fxb";
  ASSERT_TRUE(write_fxb_file(good, *stored));
  std::string const cut = folder.path() + "/cut.fxb";
  fs::copy_file(good, cut);
  fs::resize_file(cut, fxb_file_bytes - 10);

  int32_t const program = 7;
  p->SetCustomData(block_program_index, 4, &program);
  set_path(*p, block_ir1a_path, "/z.wav");
  std::vector<unsigned char> const before = chunk_of(*p);
  EXPECT_FALSE(matches(*p, before)) << "an IR was assigned";
  p.clear();

  // The good file named in a block longer than the 1,000 bytes a path block may hold.
  std::string const overlong = folder.path() + std::string(1000, '/') + "bank.fxb";
  take_flags(*p);
  for (AAX_CTypeID block : {block_fxb_load_with_program_load, block_fxb_load})
    for (std::string const& refused : {cut, folder.path() + "/none.fxb", folder.path(), overlong}) {
      EXPECT_EQ(set_path(*p, static_cast<int>(block), refused), AAX_ERROR_INVALID_ARGUMENT) << "the editor is told";
      EXPECT_EQ(chunk_of(*p), before) << "a refused file changes nothing";
      EXPECT_FALSE(matches(*p, before)) << "and leaves the IR-assigned state";
      EXPECT_EQ(published_bank(*p)->at(0).program_index, 7) << "the current program stays";
      EXPECT_TRUE(raised_flags(take_flags(*p)).empty()) << "no program load is asked for";
    }

  EXPECT_EQ(set_path(*p, block_fxb_load, good), AAX_SUCCESS);
  auto const bank = published_bank(*p);
  EXPECT_EQ(program_name_text(bank->at(3)), "Three");
  EXPECT_EQ(bank->at(3).ir2_tail_length, 0.6f);
  EXPECT_EQ(bank->at(0).program_index, 0) << "the loaded bank plays from its first program";
  std::vector<int> flags = raised_flags(take_flags(*p));
  EXPECT_EQ(flags.size(), 17u) << "a full recompute, so the engine takes the bank over";
  EXPECT_TRUE(matches(*p, chunk_of(*p)));
}

TEST(HostState, LostFilesRepairedAsABankEnters) {
  std::vector<unsigned char> chunk;
  {
    initialised_parameters source;
    set_path(*source, block_ir1a_path, "/Old/Hall/a.wav");
    set_path(*source, 15, "/Old/Hall/missing.wav");
    chunk = chunk_of(*source);
  }
  initialised_parameters p;
  testing_support::temp_folder folder;
  std::string const moved = make_file(folder.path() + "/New/Hall/a.wav");
  set_path(*p, block_ir2b_path, make_file(folder.path() + "/New/Hall/b.wav"));  // a recent folder

  struct case_ {
    uint8_t editor_open;
    int answer;
    std::size_t questions;
    char const* closing;
  } const cases[] = {
      {0, 1, 1, "the next time the relevant Halvane window is visible? To satisfy the lost files you will likely need to open any Halvane instance's editors to check for missing files."},
      {1, 1, 1, "any subsequently missing file(s)?"},
      {1, 0, 1, "any subsequently missing file(s)?"},
      {1, 1, 0, nullptr},  // declined before: no more questions
  };
  for (auto const& c : cases) {
    EditorGuiState state = p->gui_state();
    state.open = c.editor_open;
    p->SetCustomData(block_gui_state, sizeof state, &state);
    p.boxes.answer_next(c.answer);
    std::size_t const asked = p.boxes.boxes().size();
    p->SetChunk(chunk_id_elck, reinterpret_cast<AAX_SPlugInChunk const*>(chunk.data()));
    auto const bank = published_bank(*p);
    EXPECT_EQ(program_path_text(bank->at(0).ir1a_path), moved);
    EXPECT_EQ(program_path_text(bank->at(0).ir1b_path), "/Old/Hall/missing.wav");
    ASSERT_EQ(p.boxes.boxes().size(), asked + c.questions);
    if (c.closing) {
      std::string const text = p.boxes.boxes().back().text;
      EXPECT_NE(text.find("\n\nFile IR1b: /Old/Hall/missing.wav"), std::string::npos);
      EXPECT_EQ(text.substr(text.size() - std::strlen(c.closing)), c.closing);
    }
  }
  uint8_t locate = 0;
  uint32_t reported = 0;
  p->GetCustomData(block_locate_lost_files, 1, &locate, &reported);
  EXPECT_EQ(locate, 1) << "a Yes asks the editor to locate the files";
}

using path_field = char (VST_Plugin_Program::*)[program_path_bytes];
constexpr path_field path_fields[] = {&VST_Plugin_Program::ir1a_path, &VST_Plugin_Program::ir1b_path,
                                      &VST_Plugin_Program::ir2a_path, &VST_Plugin_Program::ir2b_path};
constexpr int bank_paths = programs_per_bank * 4;

// The bank's k-th path field: program k / 4, field k % 4.
char (&bank_path(program_bank& bank, int k))[program_path_bytes] { return bank[k / 4].*path_fields[k % 4]; }

// A bank's 192 lost paths are looked for in a search folder of 2,000 files and the maker's tree, each walked once
// per restore, and each path gets the answer a search of its own gives it: the first file of its name in a folder
// of its folder's name, depth first, in byte order. Through the host's chunk, an FXB file and the whole-bank data
// block alike.
TEST(HostState, ABanksLostPathsWalkEachSearchFolderOnce) {
  testing_support::temp_folder folder;
  testing_support::scoped_environment environment;
  environment.set("HALVANE_LIBRARY_DIR", folder.path() + "/library");
  std::string const search = folder.path() + "/search";
  std::string const makers = folder.path() + "/library/Audio/Impulse Responses/Quellwave";
  for (int set = 0; set < 40; ++set)
    for (int n = 0; n < 50; ++n)
      make_file(search + "/Set" + std::to_string(10 + set) + "/Hall/f" + std::to_string(n) + ".wav");
  make_file(search + "/Set15/deep/er/Room/r.wav");
  make_file(search + "/Set30/Room/r.wav");
  make_file(search + "/Set20/Other/p.wav");
  make_file(makers + "/Halvane/Plate/p.wav");
  make_file(search + "/Set49/Spring/last.wav");
  struct case_ {
    std::string lost, found;
  } const cases[] = {
      {"/gone/Hall/f0.wav", search + "/Set10/Hall/f0.wav"},  // the first of forty
      {"/gone/Hall/f49.wav", search + "/Set10/Hall/f49.wav"},
      {"/gone/Room/r.wav", search + "/Set15/deep/er/Room/r.wav"},  // depth first: before Set30/Room
      {"/gone/Plate/p.wav", makers + "/Halvane/Plate/p.wav"},      // only the maker's tree has it in a Plate
      {"/gone/Hall/none.wav", "/gone/Hall/none.wav"},               // found nowhere: left as it was
      {"/gone/Spring/last.wav", search + "/Set49/Spring/last.wav"},  // the last folder walked
      {"/gone/Hall/none2.wav", "/gone/Hall/none2.wav"},
  };
  auto const lost = std::make_unique<program_bank>();
  std::vector<unsigned char> chunk;
  {
    initialised_parameters source;
    *lost = *published_bank(*source);
    for (int k = 0; k < bank_paths; ++k)
      ASSERT_TRUE(set_program_path(bank_path(*lost, k), cases[k % std::size(cases)].lost));
    source->SetCustomData(block_bank, bank_bytes, lost->data());
    chunk = chunk_of(*source);
  }
  std::string const fxb = folder.path() + "/lost.fxb";
  ASSERT_TRUE(write_fxb_file(fxb, *lost));

  initialised_parameters p;
  ASSERT_TRUE(set_search_dir_in_registry(search, 0));
  std::vector<std::string> const watched = {search, search + "/Set30", search + "/Set49/Hall", makers};
  testing_support::access_counts listings(watched);
  ASSERT_TRUE(listings.watching()) << std::strerror(errno);
  struct road {
    char const* name;
    std::function<void()> restore;
  } const roads[] = {
      {"chunk", [&] { p->SetChunk(chunk_id_elck, reinterpret_cast<AAX_SPlugInChunk const*>(chunk.data())); }},
      {"FXB file", [&] { set_path(*p, block_fxb_load, fxb); }},
      {"whole-bank data block", [&] { p->SetCustomData(block_bank, bank_bytes, lost->data()); }},
  };
  for (road const& r : roads) {
    bool complete = false;
    listings.take(complete);
    std::size_t const asked = p.boxes.boxes().size();
    r.restore();
    std::vector<testing_support::access_counts::counts> const listed = listings.take(complete);
    ASSERT_TRUE(complete) << r.name;
    auto const bank = published_bank(*p);
    for (int k = 0; k < bank_paths; ++k)
      EXPECT_EQ(program_path_text(bank_path(*bank, k)), cases[k % std::size(cases)].found) << r.name << ", " << k;
    // The first restore asks about what stays lost (and is declined), which starts the walks afresh once.
    int const walks = p.boxes.boxes().size() > asked ? 2 : 1;
    for (std::size_t i = 0; i < watched.size(); ++i) EXPECT_EQ(listed[i].opened, walks) << r.name << ": " << watched[i];
  }
  EXPECT_EQ(p.boxes.boxes().size(), 1u);
}

// A file put back while the question about lost files is open is found for the programs repaired after it,
// as the user who was asked would expect.
TEST(HostState, AFilePutBackWhileTheLostFilesQuestionIsOpenIsFound) {
  testing_support::temp_folder folder;
  testing_support::scoped_environment environment;
  environment.set("HALVANE_LIBRARY_DIR", folder.path() + "/library");
  std::string const search = folder.path() + "/search";
  for (int n = 0; n < 20; ++n) make_file(search + "/Set/Hall/f" + std::to_string(n) + ".wav");
  std::vector<unsigned char> chunk;
  {
    initialised_parameters source;
    auto bank = published_bank(*source);
    for (VST_Plugin_Program& program : *bank) ASSERT_TRUE(set_program_path(program.ir1a_path, "/gone/Hall/late.wav"));
    source->SetCustomData(block_bank, bank_bytes, bank->data());
    chunk = chunk_of(*source);
  }
  initialised_parameters p;
  ASSERT_TRUE(set_search_dir_in_registry(search, 0));
  p.boxes.hold();
  std::thread restore(
      [&] { p->SetChunk(chunk_id_elck, reinterpret_cast<AAX_SPlugInChunk const*>(chunk.data())); });
  auto const give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (p.boxes.held() == 0 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  bool const asked = p.boxes.held() == 1;
  std::string const late = make_file(search + "/Set/Hall/late.wav");
  p.boxes.release();
  restore.join();
  ASSERT_TRUE(asked) << "the question about program 0's lost file";
  auto const bank = published_bank(*p);
  EXPECT_EQ(program_path_text(bank->at(0).ir1a_path), "/gone/Hall/late.wav") << "asked about";
  for (int program = 1; program < programs_per_bank; ++program)
    EXPECT_EQ(program_path_text(bank->at(program).ir1a_path), late) << program;
}

// Every road that writes a name or a path writes its whole field: the chunk (and with it FXB and TFX files, which
// hold the same records) never carries a byte of an old name or of an old file's path behind the terminator.
TEST(HostState, NoOldByteOfANameOrPathOutlivesTheRoadsThatRewriteThem) {
  struct step {
    int block;
    std::string text;  // a name or a path block's text; empty for a menu block
    int32_t item = 0;
  };
  struct road {
    char const* name;
    std::vector<step> steps;
    std::string name_after;
    std::array<std::string, 4> paths_after;  // IR1-A, IR1-B, IR2-A, IR2-B
  };
  std::string const name(program_name_bytes, 'N');
  std::array<std::string, 4> const old = {std::string(299, 'a'), std::string(299, 'b'), std::string(299, 'c'),
                                          std::string(299, 'd')};
  road const roads[] = {
      {"Reset Program from the Mixer menu", {{49, "", 2}}, "Default", {"", "", "", ""}},
      {"Reset Program from the IR1 menu", {{44, "", 12}}, "Default", {"", "", "", ""}},
      {"Reset IR2 settings: everything", {{45, "", 5}}, "Default", {old[0], old[1], "", ""}},
      {"shorter IR1 paths copied onto IR2",
       {{14, "/a.wav"}, {15, "/b.wav"}, {44, "", 0}},
       name,
       {"/a.wav", "/b.wav", "/a.wav", "/b.wav"}},
      {"rename", {{block_program_name, "Hall"}}, "Hall", old},
  };
  for (road const& r : roads) {
    SCOPED_TRACE(r.name);
    initialised_parameters p;
    p->SetCustomData(block_program_name, static_cast<uint32_t>(name.size()), name.data());
    for (int k = 0; k < 4; ++k)
      p->SetCustomData(static_cast<AAX_CTypeID>(14 + k), static_cast<uint32_t>(old[k].size()), old[k].data());
    for (step const& s : r.steps) {
      if (s.text.empty())
        p->SetCustomData(static_cast<AAX_CTypeID>(s.block), sizeof s.item, &s.item);
      else
        p->SetCustomData(static_cast<AAX_CTypeID>(s.block), static_cast<uint32_t>(s.text.size() + 1), s.text.c_str());
    }
    std::vector<unsigned char> const chunk = chunk_of(*p);
    VST_Plugin_Program saved;
    std::memcpy(static_cast<void*>(&saved), chunk.data() + chunk_header_bytes, sizeof saved);
    auto whole = [](std::string const& text, std::size_t bytes) { return text + std::string(bytes - text.size(), '\0'); };
    EXPECT_EQ(std::string(saved.program_name, program_name_bytes), whole(r.name_after, program_name_bytes));
    char const* const fields[] = {saved.ir1a_path, saved.ir1b_path, saved.ir2a_path, saved.ir2b_path};
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(std::string(fields[k], program_path_bytes), whole(r.paths_after[static_cast<size_t>(k)], program_path_bytes))
          << "path " << k;
  }
}

// Every item of the six menus on a program whose words all differ from their defaults: whatever word changed,
// the flags its parameter's change classes name are raised (a full IR recompute also does a partial one).
TEST(HostState, PageMenusRaiseTheFlagsOfEveryChangedWord) {
  initialised_parameters p;
  auto bank = std::make_unique<program_bank>();
  for (program_word_info const& info : program_words)
    if (info.word < 741 && !info.is_int)
      set_word_bits((*bank)[0], info.word, std::bit_cast<uint32_t>(static_cast<float>(info.word % 89) / 97.0f));
  (*bank)[0].ir2_toggle = 1.0f;
  struct items_of {
    page_menu menu;
    int count;  // the items the editor lists, separators included
  };
  for (auto const [menu, count] : {items_of{page_menu::ir1, 13}, items_of{page_menu::ir2, 13},
                                   items_of{page_menu::chorus, 13}, items_of{page_menu::delay, 13},
                                   items_of{page_menu::post_eq, 3}, items_of{page_menu::mixer, 3}}) {
    for (int item = 0; item < count; ++item) {
      std::string const where = "block " + std::to_string(page_menu_block(menu)) + " item " + std::to_string(item);
      p->SetCustomData(block_bank, bank_bytes, bank->data());
      p.clear();
      p->SetCustomData(static_cast<AAX_CTypeID>(page_menu_block(menu)), 4, &item);
      auto const after = published_bank(*p);
      pending_flag_block const flags = take_flags(*p);
      for (program_word_info const& info : program_words) {
        if (info.parameter < 0 || word_bits((*bank)[0], info.word) == word_bits(after->at(0), info.word)) continue;
        EXPECT_TRUE(flags.flag[flag_programs_changed]) << where;
        for (change_class const& c : change_classes) {
          if (!c.applies(info.name)) continue;
          bool raised = flags.flag[c.flag] != 0;
          if (c.flag == flag_ir1_partial) raised = raised || flags.flag[flag_ir1_full];
          if (c.flag == flag_ir2_partial) raised = raised || flags.flag[flag_ir2_full];
          EXPECT_TRUE(raised) << where << ": " << info.name << " changed, flag " << c.flag << " not raised";
        }
      }
      uint8_t refresh = 0;
      uint32_t reported = 0;
      p->GetCustomData(block_gui_refresh, 1, &refresh, &reported);
      EXPECT_EQ(refresh, 1) << where;
    }
  }
}

}  // namespace
