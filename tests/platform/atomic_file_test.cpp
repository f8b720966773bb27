// Whole-file replacement: the new bytes or the old file, never a part.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/atomic_file.h"
#include "tests/support/test_support.h"

namespace {

std::string read_all(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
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
  EXPECT_FALSE(write_file_replacing(longest, "partial", 7));
  EXPECT_EQ(read_all(longest), "good");
  EXPECT_FALSE(write_file_replacing(folder.path() + "/missing/x.fxb", "x", 1));
  EXPECT_FALSE(write_file_replacing(folder.path() + "/", "x", 1));
  int entries = 0;
  for ([[maybe_unused]] auto const& e : std::filesystem::directory_iterator(folder.path())) ++entries;
  EXPECT_EQ(entries, 2);  // no temporary file left behind
}

}  // namespace
