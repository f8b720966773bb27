// Files the user names are opened only when they are regular files, and never block on the way.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>

#include "platform/regular_file.h"
#include "tests/support/test_support.h"

namespace {

TEST(RegularFile, OpensOnlyRegularFilesWithoutBlocking) {
  testing_support::temp_folder folder;
  std::string const wav = folder.path() + "/hall.wav";
  std::ofstream(wav) << "RIFF";
  std::string const fifo = folder.path() + "/pipe.wav";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string const link = folder.path() + "/link.wav";
  ASSERT_EQ(symlink(fifo.c_str(), link.c_str()), 0);
  std::string const file_link = folder.path() + "/file-link.wav";
  ASSERT_EQ(symlink(wav.c_str(), file_link.c_str()), 0);

  struct row {
    std::string path;
    bool opens;
  };
  for (row const& r : {row{wav, true}, row{file_link, true}, row{fifo, false}, row{link, false},
                       row{folder.path(), false}, row{"/dev/zero", false}, row{folder.path() + "/missing.wav", false}}) {
    SCOPED_TRACE(r.path);
    std::string why;
    int const fd = open_regular_file(r.path, &why);  // a FIFO without a writer would block a plain open for ever
    EXPECT_EQ(fd >= 0, r.opens);
    EXPECT_EQ(why.empty(), r.opens);
    if (fd >= 0) {
      char buf[4];
      EXPECT_EQ(read(fd, buf, 4), 4);  // blocking again, reads as usual
      close(fd);
    }
    std::FILE* f = fopen_regular_file(r.path);
    EXPECT_EQ(f != nullptr, r.opens);
    if (f) std::fclose(f);
    EXPECT_EQ(is_regular_file(r.path), r.opens);
  }
}

}  // namespace
