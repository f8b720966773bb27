// Whole-file replacement: the new bytes or the old file, never a part; written through links, never over anything
// that is not a regular file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/atomic_file.h"
#include "tests/support/special_files.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

std::string read_all(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

int entries_in(std::string const& folder) {
  int entries = 0;
  for ([[maybe_unused]] auto const& e : fs::directory_iterator(folder)) ++entries;
  return entries;
}

TEST(AtomicFile, ReplacesWholeOrLeavesTheOldFile) {
  testing_support::temp_folder folder;
  std::string const path = folder.path() + "/bank.fxb";
  ASSERT_TRUE(write_file_replacing(path, "first", 5));
  ASSERT_TRUE(write_file_replacing(path, "second", 6));
  EXPECT_EQ(read_all(path), "second");
  // A name that fits while its temporary sibling's does not: the write fails before touching the old file.
  std::string const longest = folder.path() + "/" + std::string(250, 'n') + ".fxb";
  std::ofstream(longest) << "good";
  std::string why;
  EXPECT_FALSE(write_file_replacing(longest, "partial", 7, &why));
  EXPECT_EQ(why, "File name too long");
  EXPECT_EQ(read_all(longest), "good");
  EXPECT_FALSE(write_file_replacing(folder.path() + "/missing/x.fxb", "x", 1));
  EXPECT_FALSE(write_file_replacing(folder.path() + "/", "x", 1));
  EXPECT_EQ(entries_in(folder.path()), 2);  // no temporary file left behind
}

// A link stays a link and its file gets the bytes, wherever the chain of links ends; the file keeps its mode.
TEST(AtomicFile, WritesThroughLinksToTheirFile) {
  testing_support::temp_folder folder;
  std::string const banks = folder.path() + "/banks", links = folder.path() + "/links";
  fs::create_directories(banks);
  fs::create_directories(links);
  struct row {
    char const* name;
    std::function<void(std::string const& link, std::string const& file)> make;
  } const rows[] = {
      {"absolute link", [](auto& link, auto& file) { fs::create_symlink(file, link); }},
      {"relative link into another folder", [](auto& link, auto&) { fs::create_symlink("../banks/b.fxb", link); }},
      {"chain of two links",
       [&](auto& link, auto& file) {
         fs::create_symlink(file, links + "/middle");
         fs::create_symlink("middle", link);
       }},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    std::string const file = banks + "/b.fxb", link = links + "/Bank.fxb";
    std::ofstream(file) << "old bank";
    chmod(file.c_str(), 0640);
    r.make(link, file);
    EXPECT_TRUE(fs::equivalent(replacement_target(link), file));
    ASSERT_TRUE(write_file_replacing(link, "new bank", 8));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_all(file), "new bank");
    struct stat st{};
    stat(file.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries_in(banks), 1) << "no temporary file left behind";
    fs::remove_all(links);
    fs::create_directories(links);
  }
}

// Anything else at the name is refused with the reason; nothing is deleted, replaced or written into.
TEST(AtomicFile, RefusesWhatIsNotARegularFile) {
  testing_support::temp_folder folder;
  testing_support::special_files special(folder.path(), ".fxb");
  ASSERT_TRUE(special.made());
  std::string const at = folder.path() + "/";
  ASSERT_EQ(symlink("nothing-here.fxb", (at + "dangling.fxb").c_str()), 0);
  ASSERT_EQ(symlink("loop.fxb", (at + "loop.fxb").c_str()), 0);
  ASSERT_EQ(symlink((at + "folder.fxb").c_str(), (at + "to-folder.fxb").c_str()), 0);
  struct row {
    std::string name;
    int error;
    std::string why;
  } const rows[] = {
      {"pipe.fxb", EINVAL, "not a regular file"},
      {"link.fxb", EINVAL, "not a regular file"},  // a link to the FIFO
      {"zero.fxb", EINVAL, "not a regular file"},  // a link to a device
      {"folder.fxb", EISDIR, "Is a directory"},
      {"to-folder.fxb", EISDIR, "Is a directory"},
      {"dangling.fxb", ENOENT, "the link leads to no file"},
      {"loop.fxb", ELOOP, "Too many levels of symbolic links"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    std::string why;
    errno = 0;
    EXPECT_FALSE(write_file_replacing(at + r.name, "bank", 4, &why));
    EXPECT_EQ(errno, r.error);
    EXPECT_EQ(why, r.why);
  }
  EXPECT_EQ(fs::status(at + "pipe.fxb").type(), fs::file_type::fifo);
  EXPECT_TRUE(fs::is_symlink(at + "link.fxb"));
  EXPECT_TRUE(fs::is_symlink(at + "zero.fxb"));
  EXPECT_TRUE(fs::is_symlink(at + "dangling.fxb"));
  EXPECT_FALSE(fs::exists(at + "nothing-here.fxb"));
  EXPECT_EQ(entries_in(folder.path()), 7) << "nothing made, nothing removed";
  EXPECT_FALSE(special.blocked());
}

}  // namespace
