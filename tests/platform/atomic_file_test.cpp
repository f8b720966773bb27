// Whole-file replacement: the new bytes or the old file, never a part; written through links, never over anything
// that is not a regular file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "platform/atomic_file.h"
#include "tests/support/posix_acl.h"
#include "tests/support/special_files.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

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

// A link in a folder anyone may write to with the sticky bit (/tmp) that another user owns may have been planted
// to have the saver overwrite a file of their choosing: refused, naming the link, at any step of a chain, as the
// kernel refuses it (fs.protected_symlinks). A link the folder's owner made, or any link in a folder without the
// sticky bit, is followed. The rule compares owners with the saver's id, so it holds when the test runs as root.
TEST(AtomicFile, RefusesALinkAnotherUserMayHavePlanted) {
  testing_support::temp_folder folder;
  std::string const shared = folder.path() + "/shared", mine = folder.path() + "/mine";
  std::string const victim = mine + "/notes.txt";
  {
    std::string const probe = folder.path() + "/probe";
    ASSERT_EQ(symlink("x", probe.c_str()), 0);
    if (!testing_support::give_to_another_user(probe)) GTEST_SKIP() << "cannot give a link to another user here";
  }
  struct row {
    char const* name;
    mode_t shared_mode;
    bool folder_is_theirs;  // the shared folder belongs to the link's owner
    bool link_is_theirs;
    bool through_my_link;  // reached through a link of the user's own in a private folder
    bool followed;
  } const rows[] = {
      {"their link in a sticky folder open to all", 01777, false, true, false, false},
      {"the same, reached through a link of mine", 01777, false, true, true, false},
      {"my own link there", 01777, false, false, false, true},
      {"their link in their own sticky folder", 01777, true, true, false, true},
      {"their link in a folder open to all without the sticky bit", 0777, false, true, false, true},
      {"their link in a sticky folder only I can write", 01755, false, true, false, true},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove_all(shared);
    fs::remove_all(mine);
    fs::create_directories(shared);
    fs::create_directories(mine);
    std::ofstream(victim) << "precious";
    std::string const link = shared + "/session.fxb";
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    if (r.link_is_theirs) {
      ASSERT_TRUE(testing_support::give_to_another_user(link));
    }
    if (r.folder_is_theirs) {
      ASSERT_TRUE(testing_support::give_to_another_user(shared));
    }
    ASSERT_EQ(chmod(shared.c_str(), r.shared_mode), 0);
    std::string saved_at = link;
    if (r.through_my_link) {
      saved_at = mine + "/bank.fxb";
      ASSERT_EQ(symlink(link.c_str(), saved_at.c_str()), 0);
    }
    std::string why;
    errno = 0;
    EXPECT_EQ(write_file_replacing(saved_at, "bank", 4, &why), r.followed) << why;
    EXPECT_TRUE(fs::is_symlink(link));
    if (r.followed) {
      EXPECT_EQ(read_all(victim), "bank");
    } else {
      EXPECT_EQ(errno, EACCES);
      EXPECT_EQ(why, "the link " + link + " belongs to another user, in a folder anyone can write to");
      EXPECT_EQ(read_all(victim), "precious");
      EXPECT_EQ(replacement_target(saved_at), "");
    }
    EXPECT_EQ(entries_in(shared), 1) << "no temporary file left behind";
    EXPECT_EQ(entries_in(mine), r.through_my_link ? 2 : 1);
  }
}

// A replaced file keeps its permission bits exactly, whatever the umask; a new one gets what the umask leaves of
// 0666, as files other programs make do.
TEST(AtomicFile, ModesAreKeptOrFollowTheUmask) {
  testing_support::temp_folder folder;
  struct row {
    int old_mode;  // -1: no file yet
    unsigned mask;
    unsigned expected;
  } const rows[] = {
      {0444, 022, 0444}, {0400, 022, 0400}, {0640, 077, 0640}, {0666, 077, 0666},
      {02755, 022, 02755}, {-1, 022, 0644}, {-1, 077, 0600}, {-1, 002, 0664}, {-1, 0, 0666},
  };
  for (row const& r : rows) {
    char trace[64];
    if (r.old_mode < 0)
      std::snprintf(trace, sizeof trace, "a new file, umask %03o", r.mask);
    else
      std::snprintf(trace, sizeof trace, "old mode %04o, umask %03o", static_cast<unsigned>(r.old_mode), r.mask);
    SCOPED_TRACE(trace);
    std::string const path = folder.path() + "/bank.fxb";
    fs::remove(path);
    if (r.old_mode >= 0) {
      std::ofstream(path) << "old";
      ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(r.old_mode)), 0);
    }
    {
      testing_support::scoped_umask mask(r.mask);
      ASSERT_TRUE(write_file_replacing(path, "new", 3));
    }
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, r.expected);
    EXPECT_EQ(read_all(path), "new");
  }
}

// With an access ACL the group bits of the mode are only its mask. A bank shared with a named user keeps every
// entry through a save, so the user keeps access and the owning group gains nothing; a file without an ACL gets
// none, even in a folder whose default ACL would let another user write it. A new file there takes that default
// ACL, as any program's new file does, and the umask does not apply.
TEST(AtomicFile, AReplacedFileKeepsItsAccessAcl) {
  std::vector<acl_entry> const shared = {{acl_user_obj, 6, acl_no_id},
                                         {acl_user, 6, 65534},
                                         {acl_group_obj, 4, acl_no_id},
                                         {acl_mask, 6, acl_no_id},
                                         {acl_other, 0, acl_no_id}};
  std::vector<acl_entry> const folder_default = {{acl_user_obj, 7, acl_no_id},
                                                 {acl_user, 7, 65534},
                                                 {acl_group_obj, 5, acl_no_id},
                                                 {acl_mask, 7, acl_no_id},
                                                 {acl_other, 0, acl_no_id}};
  std::vector<acl_entry> const inherited = {{acl_user_obj, 6, acl_no_id},
                                            {acl_user, 7, 65534},
                                            {acl_group_obj, 5, acl_no_id},
                                            {acl_mask, 6, acl_no_id},
                                            {acl_other, 0, acl_no_id}};
  testing_support::temp_folder temporary;
  acl_folder beside_build;
  std::string folder;
  for (std::string const& candidate : {temporary.path(), beside_build.path()}) {
    std::string const probe = candidate + "/probe";
    if (candidate.empty()) continue;
    std::ofstream(probe) << "";
    if (set_acl(probe, shared)) {
      folder = candidate;
      break;
    }
  }
  if (folder.empty())
    GTEST_SKIP() << "neither the file system of " << temporary.path() << " nor the build folder's holds ACLs";

  struct row {
    char const* what;
    bool old_file;
    std::vector<acl_entry> acl;  // the old file's
    unsigned mode;               // set before the ACL, which replaces its group bits by the mask
    bool default_acl;            // the folder's default ACL names a user with every right
    std::vector<acl_entry> expected_acl;
    unsigned expected_mode;
  } const rows[] = {
      {"shared with a named user", true, shared, 0640, false, shared, 0660},
      {"no ACL", true, {}, 0640, false, {}, 0640},
      {"no ACL, in a folder with a default ACL", true, {}, 0664, true, {}, 0664},
      {"shared, in a folder with a default ACL", true, shared, 0640, true, shared, 0660},
      {"a new file in a folder with a default ACL", false, {}, 0, true, inherited, 0660},
  };
  testing_support::scoped_umask mask(077);
  int n = 0;
  for (row const& r : rows) {
    SCOPED_TRACE(r.what);
    std::string const in = folder + "/" + std::to_string(++n);
    ASSERT_TRUE(fs::create_directory(in));
    std::string const path = in + "/bank.fxb";
    if (r.old_file) {
      std::ofstream(path) << "old";
      ASSERT_EQ(chmod(path.c_str(), r.mode), 0);
      if (!r.acl.empty()) {
        ASSERT_TRUE(set_acl(path, r.acl));
      }
    }
    if (r.default_acl) {  // after the old file, which would otherwise have taken it
      ASSERT_TRUE(set_acl(in, folder_default, default_acl));
    }
    ASSERT_TRUE(write_file_replacing(path, "new", 3));
    EXPECT_EQ(read_all(path), "new");
    EXPECT_EQ(acl_of(path), r.expected_acl);
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, r.expected_mode) << "the group bits stay the mask";
  }
}

}  // namespace
