// The kit gallery as a user runs it: a scheme it has bitmaps for is drawn, anything else is refused before a
// file is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/test_support.h"
#include "tests/tools/tool_runs.h"

namespace {

TEST(KitGallery, DrawsTheSchemeNamedOrRefusesIt) {
  struct row {
    char const* scheme;  // the third argument, quoted as given
    int exit_code;
    std::size_t pictures;
    char const* message;
  } const rows[] = {
      {"8", 0, 3, ""},
      {"9", 2, 0, "[scheme 0..8]"},
      {"12", 2, 0, "[scheme 0..8]"},
      {"-1", 2, 0, "[scheme 0..8]"},
      {"x", 2, 0, "[scheme 0..8]"},
      {"3x", 2, 0, "[scheme 0..8]"},
      {"", 2, 0, "[scheme 0..8]"},
      {"4' 'extra", 2, 0, "[scheme 0..8]"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.scheme);
    testing_support::temp_folder out;
    tool_runs::outcome const o = tool_runs::run(std::string("'") + HALVANE_KIT_GALLERY_PATH + "' '" +
                                                HALVANE_TEST_RESOURCES_DIR + "' '" + out.path() + "' '" +
                                                r.scheme + "' 2>&1");
    EXPECT_EQ(o.exit_code, r.exit_code) << o.output;
    EXPECT_NE(o.output.find(r.message), std::string::npos) << o.output;
    std::size_t files = 0, drawn = 0;  // a refused scheme leaves no file, not even an empty one
    for (auto const& entry : std::filesystem::directory_iterator(out.path())) {
      ++files;
      drawn += entry.path().extension() == ".png" && std::filesystem::file_size(entry.path()) > 0;
    }
    EXPECT_EQ(files, r.pictures);
    EXPECT_EQ(drawn, r.pictures);
  }
}

}  // namespace
