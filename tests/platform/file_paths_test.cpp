/*
 * Pins down the path and name helpers with tables of inputs and expected results, including the
 * less obvious ones that callers have to expect. The splitting, filtering and cropping tables use
 * paths and names that need not exist. The last test creates a real file and a bound socket in a
 * temporary folder to see what the existence checks report. The loops use EXPECT, so a failing row
 * is reported with its input and the remaining rows still run.
 */
#include "platform/file_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include "tests/support/test_support.h"

namespace {

using text_function = std::string (*)(std::string const&);

// get_file_path and get_filename_from_path split at either kind of slash, while the no_slash and
// mac variants know only the forward one and return "" for "C:\\IRs\\x.wav". A bare "x.wav" has no
// separator, so even get_filename_from_path returns "". directory_above falls back to "/" when
// nothing is left.
TEST(FilePaths, SplittingRules) {
  // The tidy variant drops a final capital L or R but keeps a space before it, and leaves "Bigl"
  // and the short "ABR" alone. The extension is whatever follows the last dot of the whole path,
  // so "/a.b/c" yields "b/c".
  struct case_ {
    char const* what;
    text_function function;
    std::string path, expected;
  } const cases[] = {
      {"get_file_path", get_file_path, "/a/b/c.wav", "/a/b/"},
      {"get_file_path", get_file_path, "C:\\IRs\\x.wav", "C:\\IRs\\"},
      {"get_file_path", get_file_path, "x.wav", ""},
      {"get_file_path", get_file_path, "", ""},
      {"get_file_path_no_slash", get_file_path_no_slash, "/a/b/c.wav", "/a/b"},
      {"get_file_path_no_slash", get_file_path_no_slash, "C:\\IRs\\x.wav", ""},
      {"get_filename_from_path_mac", get_filename_from_path_mac, "/a/b/c.wav", "c.wav"},
      {"get_filename_from_path_mac", get_filename_from_path_mac, "C:\\IRs\\x.wav", ""},
      {"get_filename_from_path", get_filename_from_path, "/a/b/c.wav", "c.wav"},
      {"get_filename_from_path", get_filename_from_path, "C:\\IRs\\x.wav", "x.wav"},
      {"get_filename_from_path", get_filename_from_path, "x.wav", ""},
      {"get_filename_from_path", get_filename_from_path, "/a/b/", ""},
      {"get_filename_from_path_no_ext", get_filename_from_path_no_ext, "/a/b/c.wav", "c"},
      {"get_filename_from_path_no_ext", get_filename_from_path_no_ext, "/a/.hidden", ""},
      {"get_filename_from_path_no_ext", get_filename_from_path_no_ext, "/a/b.c.d", "b.c"},
      {"get_filename_from_path_no_ext", get_filename_from_path_no_ext, "/a/noext", ""},
      {"lr_tidy", get_filename_from_path_no_ext_lr_tidy, "/a/HallL.wav", "Hall"},
      {"lr_tidy", get_filename_from_path_no_ext_lr_tidy, "/a/Hall L.wav", "Hall "},
      {"lr_tidy", get_filename_from_path_no_ext_lr_tidy, "/a/HallR.wav", "Hall"},
      {"lr_tidy", get_filename_from_path_no_ext_lr_tidy, "/a/Bigl.wav", "Bigl"},
      {"lr_tidy", get_filename_from_path_no_ext_lr_tidy, "/a/ABR.wav", "ABR"},
      {"get_filename_extension", get_filename_extension, "/a/b/c.wav", "wav"},
      {"get_filename_extension", get_filename_extension, "/a.b/c", "b/c"},
      {"get_filename_extension", get_filename_extension, "/a/b", ""},
      {"directory_above", directory_above, "/a/b/c.wav", "/a/b"},
      {"directory_above", directory_above, "/a/b/", "/a/b"},
      {"directory_above", directory_above, "/a", "/"},
      {"directory_above", directory_above, "/ab/c", "/ab"},
      {"directory_above", directory_above, "x", "/"},
      {"directory_above", directory_above, "", "/"},
  };
  for (auto const& c : cases) EXPECT_EQ(c.function(c.path), c.expected) << c.what << "(" << c.path << ")";
  EXPECT_EQ(swap_backslash_for_forwardslash("C:\\IRs\\x.wav"), "C:/IRs/x.wav");
}

// Each separator adds a part, so "a**b" gives three and "*" gives two empty ones. Empty text is
// the exception and gives none.
TEST(FilePaths, TokenizeKeepsEmptyParts) {
  using parts = std::vector<std::string>;
  struct case_ {
    std::string text;
    parts expected;
  } const cases[] = {
      {"a*b", {"a", "b"}}, {"*a", {"", "a"}}, {"a*", {"a", ""}}, {"a**b", {"a", "", "b"}}, {"*", {"", ""}}, {"", {}},
  };
  for (auto const& c : cases) EXPECT_EQ(Tokenize(c.text, "*"), c.expected) << c.text;
}

// The parts between stars are looked for independently, so "hall*LARGE" matches although Large
// comes first in the name. A space is ordinary text: "E H" matches across the two words.
TEST(FilePaths, TextFilterNeedsEveryPartInAnyCase) {
  struct case_ {
    char const* filter;
    bool matches;
  } const cases[] = {{"hall*LARGE", true}, {"hall*room", false}, {"", true}, {"*", true}, {"E H", true}};
  for (auto const& c : cases) EXPECT_EQ(check_text_filter("Large Hall.wav", c.filter), c.matches) << c.filter;
}

// The maximum counts kept characters, not the dots: at 8, three from the head and 8 - 3 = 5 from
// the tail give "abc...fghij". At 3 or below no tail remains, but the head stays whole even for
// -5. The five-character name gives "" at both limits tried.
TEST(FilePaths, CropKeepsHeadAndTail) {
  struct case_ {
    std::string name;
    int maximum;
    std::string expected;
  } const cases[] = {
      {"abcde", 72, ""},          {"abcde", 2, ""},       {"abcdef", 6, "abcdef"},     {"abcdefghij", 8, "abc...fghij"},
      {"abcdefghij", 3, "abc..."}, {"abcdefghij", 2, "abc..."}, {"abcdefghij", 0, "abc..."}, {"abcdefghij", -5, "abc..."},
  };
  for (auto const& c : cases) EXPECT_EQ(crop_file_name(c.name, c.maximum), c.expected) << c.name << " " << c.maximum;
}

TEST(FilePaths, Existence) {
  testing_support::temp_folder folder;
  std::string const dir = folder.path();
  std::string const file = dir + "/hall.wav", sock = dir + "/s";
  std::ofstream(file) << "12345";
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // copy adds no terminator; the zeroed structure and the byte held back supply it. The temporary
  // path must fit in sun_path, or the name would be cut short.
  sock.copy(addr.sun_path, sizeof(addr.sun_path) - 1);
  // Binding is what creates the socket's entry in the folder, which the last row below needs.
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);

  // On Linux a socket's type bits are 0140000 and the directory bit is 0040000, so the socket's
  // mode contains that bit.
  struct case_ {
    std::string path;
    bool dir, file;
  } const cases[] = {
      {dir, true, false},
      {dir + "/missing", false, false},
      {file, false, true},
      {sock, true, false},  // only the directory bit is tested: a socket reads as a folder
  };
  for (auto const& c : cases) {
    EXPECT_EQ(check_dir_path(c.path.c_str()), c.dir) << c.path;
    EXPECT_EQ(check_file_path(c.path.c_str()), c.file) << c.path;
  }
  close(fd);
}

}  // namespace
