#include "platform/lost_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/settings_store.h"
#include "platform/typed_settings.h"
#include "tests/support/special_files.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

class LostFiles : public ::testing::Test {
 protected:
  std::string make_file(std::string const& relative) {
    fs::path const path = fs::path(root.path()) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
    return path.string();
  }
  std::string make_folder(std::string const& relative) {
    fs::create_directories(fs::path(root.path()) / relative);
    return root.path() + "/" + relative;
  }
  std::string at(std::string const& relative) const { return root.path() + "/" + relative; }
  testing_support::temp_folder root;
};

TEST_F(LostFiles, SearchByNameInATree) {
  make_file("T/Hall/a.wav");
  make_file("T/Room/a.wav");
  make_file("T/top.wav");
  make_file("T/A.wav");
  make_file("T/a/b/c/d/deep.wav");
  make_file("T/z/deep.wav");
  for (char const* hidden : {".hidden", "$RECYCLE.BIN", "RECYCLER-x", "System Volume Information"})
    make_file(std::string("T/") + hidden + "/secret.wav");
  std::string const tree = at("T");

  struct case_ {
    char const* lost;
    int depth;
    bool match_parent;
    std::string expected;
  } const cases[] = {
      {"/X/Room/a.wav", 99, true, at("T/Room/a.wav")},
      {"/X/Room/a.wav", 99, false, at("T/Hall/a.wav")},  // byte order: Hall before Room
      {"/X/Other/a.wav", 99, true, ""},
      {"C:\\IRs\\Room\\a.wav", 99, true, at("T/Room/a.wav")},
      {"/X/top.wav", 0, false, at("T/top.wav")},
      {"/X/Hall/a.wav", 0, false, ""},  // depth 0 looks at the folder alone
      {"/X/d/deep.wav", 4, true, at("T/a/b/c/d/deep.wav")},
      {"/X/d/deep.wav", 3, true, ""},
      {"/X/z/deep.wav", 99, false, at("T/a/b/c/d/deep.wav")},  // depth first: a's whole tree before z
      {"/X/z/deep.wav", 2, false, at("T/z/deep.wav")},
      {"/X/a.WAV", 99, false, ""},  // names match case-sensitively
      {"/X/secret.wav", 99, false, ""},
  };
  for (auto const& c : cases)
    EXPECT_EQ(recursive_file_search(c.lost, tree, c.depth, c.match_parent), c.expected)
        << c.lost << " depth " << c.depth << " parent " << c.match_parent;
  // One walk per depth answers every lookup as a search of its own would, whether its file lies within what the
  // walk has met so far or beyond it.
  for (bool const reversed : {false, true}) {
    std::map<int, folder_tree_walk> walks;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      case_ const& c = cases[reversed ? std::size(cases) - 1 - i : i];
      folder_tree_walk& walk = walks.try_emplace(c.depth, tree, c.depth).first->second;
      EXPECT_EQ(walk.find(c.lost, c.match_parent), c.expected)
          << c.lost << " depth " << c.depth << " parent " << c.match_parent << (reversed ? ", reversed" : "");
    }
  }
  EXPECT_EQ(recursive_file_search("/X/top.wav", "/", 0, false), "");
  EXPECT_EQ(recursive_file_search("/X/top.wav", "", 9, false), "");
}

// A file the walk met that is gone by the time a lookup wants it gives way to the next one a search would find.
TEST_F(LostFiles, AWalkPassesOverFilesGoneSinceItMetThem) {
  make_file("T/Hall/a.wav");
  std::string const later = make_file("T/Room/a.wav");
  folder_tree_walk walk(at("T"), 99);
  EXPECT_EQ(walk.find("/X/Other/none.wav", false), "") << "a walk to the end";
  fs::remove(at("T/Hall/a.wav"));
  EXPECT_EQ(walk.find("/X/Hall/a.wav", false), later);
  EXPECT_EQ(walk.find("/X/Hall/a.wav", true), "");
}

TEST_F(LostFiles, SymbolicLinksBelowTheStartAreNotFollowed) {
  make_file("T/sub/keep.txt");
  make_file("Outside/far.wav");
  fs::create_directory_symlink(at("T"), at("T/loop1"));
  fs::create_directory_symlink(at("T"), at("T/sub/loop2"));
  fs::create_directory_symlink(at("Outside"), at("T/out"));
  fs::create_symlink(at("Outside/far.wav"), at("T/sub/linked.wav"));
  fs::create_directory_symlink(at("T"), at("start"));

  EXPECT_EQ(recursive_file_search("/X/missing.wav", at("T"), 99, false), "");  // ends although the links loop
  EXPECT_EQ(recursive_file_search("/X/far.wav", at("T"), 99, false), "");
  EXPECT_EQ(recursive_file_search("/X/linked.wav", at("T"), 99, false), at("T/sub/linked.wav"));
  EXPECT_EQ(recursive_file_search("/X/keep.txt", at("start"), 99, false), at("start/sub/keep.txt"));
}

TEST_F(LostFiles, OtherVolumes) {
  std::string const media = make_folder("media"), mnt = make_folder("mnt");
  make_folder("media/Old");
  make_file("mnt/New/IRs/a.wav");
  make_file("media/.hidden/IRs/b.wav");
  make_folder("media/Folder/IRs/c.wav");  // a folder is no answer
  std::vector<std::string> const roots = {media, mnt};

  struct case_ {
    std::string lost, expected;
  } const cases[] = {
      {media + "/Old/IRs/a.wav", mnt + "/New/IRs/a.wav"},
      {"/Volumes/Old Disk/IRs/a.wav", mnt + "/New/IRs/a.wav"},
      {"/Volumes/Old/IRs/x.wav", "/Volumes/Old/IRs/x.wav"},
      {media + "/Old/IRs/b.wav", media + "/Old/IRs/b.wav"},
      {media + "/Old/IRs/c.wav", media + "/Old/IRs/c.wav"},
      {"/home/ann/IRs/a.wav", "/home/ann/IRs/a.wav"},
      {"/Volumes/a", "/Volumes/a"},
      {"/Volumes/Old", "/Volumes/Old"},
  };
  for (auto const& c : cases) EXPECT_EQ(check_other_volumes(c.lost, roots), c.expected) << c.lost;

  // The user's own mount folder holds volumes itself and is not one.
  std::vector<std::string> const nested = {media + "/ann", media};
  make_file("media/ann/Disk/IRs/d.wav");
  EXPECT_EQ(check_other_volumes("/Volumes/Old/IRs/d.wav", nested), media + "/ann/Disk/IRs/d.wav");
  EXPECT_EQ(check_other_volumes(media + "/ann/Gone/IRs/d.wav", nested), media + "/ann/Disk/IRs/d.wav");
}

// Where a FIFO or a device holds the lost file's name (pipe.wav, link.wav to it, zero.wav to /dev/zero), both
// searches pass it by for the regular file of that name further on, which the loader takes; neither waits on the
// FIFO.
TEST_F(LostFiles, OnlyRegularFilesAreFound) {
  std::string const media = make_folder("media"), mnt = make_folder("mnt");
  testing_support::special_files tree_specials(make_folder("T/A"), ".wav");
  testing_support::special_files volume_specials(make_folder("media/Old/IRs"), ".wav");
  ASSERT_TRUE(tree_specials.made() && volume_specials.made());
  for (char const* name : {"pipe.wav", "link.wav", "zero.wav"}) {
    SCOPED_TRACE(name);
    std::string const in_tree = make_file(std::string("T/B/") + name);
    EXPECT_EQ(recursive_file_search(std::string("/X/") + name, at("T"), 99, false), in_tree);
    std::string const on_volume = make_file(std::string("mnt/New/IRs/") + name);
    EXPECT_EQ(check_other_volumes("/Volumes/Gone/IRs/" + std::string(name), {media, mnt}), on_volume);
  }
  EXPECT_FALSE(tree_specials.blocked());
  EXPECT_FALSE(volume_specials.blocked());
}

class LostLocations : public LostFiles {
 protected:
  void SetUp() override { CreateDirectory(settings_folder_path()); }
  static std::string slot(int n) {
    return extract_data_from_registry_string("UserSpecifiedLostLocation" + std::to_string(n));
  }
  testing_support::temp_preferences prefs;
};

TEST_F(LostLocations, NewestFirstWithoutRepeats) {
  std::string const f1 = make_folder("F1"), f2 = make_folder("F2"), f3 = make_folder("F3");
  for (auto const& f : {f1, f2, f3}) ASSERT_TRUE(add_user_specified_lost_locations(f));
  EXPECT_EQ(extract_all_user_specified_lost_locations(), (std::vector<std::string>{f3, f2, f1}));
  ASSERT_TRUE(add_user_specified_lost_locations(f2));
  EXPECT_EQ(extract_all_user_specified_lost_locations(), (std::vector<std::string>{f3, f2, f1}));

  // A vanished folder is skipped, an empty slot ends the list.
  set_data_in_registry_string("UserSpecifiedLostLocation1", at("gone"));
  EXPECT_EQ(extract_all_user_specified_lost_locations(), (std::vector<std::string>{f3, f1}));
  set_data_in_registry_string("UserSpecifiedLostLocation1", "");
  EXPECT_EQ(extract_all_user_specified_lost_locations(), (std::vector<std::string>{f3}));
}

TEST_F(LostLocations, FullListDropsTheOldest) {
  for (int n = 0; n < 50; ++n) {
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "literal" + std::to_string at -O3.
    std::string key = "UserSpecifiedLostLocation", folder = "D";
    key += std::to_string(n);
    folder += std::to_string(n);
    ASSERT_TRUE(set_data_in_registry_string(key, make_folder(folder)));
  }
  std::string const fresh = make_folder("Fresh");
  ASSERT_TRUE(add_user_specified_lost_locations(fresh));
  auto const list = extract_all_user_specified_lost_locations();
  ASSERT_EQ(list.size(), 50u);
  EXPECT_EQ(list.front(), fresh);
  EXPECT_EQ(list[1], at("D0"));
  EXPECT_EQ(list.back(), at("D48"));
  EXPECT_EQ(slot(49), at("D48"));
}

}  // namespace
