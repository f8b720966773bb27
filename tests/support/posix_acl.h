// POSIX ACLs of files and folders in the kernel's own form, for tests of what a replaced file keeps.
#pragma once

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace testing_support {

// One entry of the kernel's form (posix_acl_xattr): after a little-endian version word (2), per entry a 16-bit
// tag, 16-bit permissions and a 32-bit user or group id.
struct acl_entry {
  uint16_t tag, perm;
  uint32_t id;
  bool operator==(acl_entry const&) const = default;
};
inline void PrintTo(acl_entry const& e, std::ostream* out) {
  *out << "{tag " << e.tag << ", perm " << e.perm << ", id " << e.id << "}";
}
inline constexpr uint16_t acl_user_obj = 0x01, acl_user = 0x02, acl_group_obj = 0x04, acl_mask = 0x10,
                          acl_other = 0x20;
inline constexpr uint32_t acl_no_id = 0xffffffff;
inline constexpr char access_acl[] = "system.posix_acl_access";
inline constexpr char default_acl[] = "system.posix_acl_default";  // a folder's, inherited by what is made in it

inline std::string acl_bytes(std::vector<acl_entry> const& entries) {
  auto put = [](std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  std::string out;
  put(out, 2, 4);
  for (acl_entry const& e : entries) {
    put(out, e.tag, 2);
    put(out, e.perm, 2);
    put(out, e.id, 4);
  }
  return out;
}

// Sets the ACL (`access_acl` or `default_acl`); false when the file system holds none.
inline bool set_acl(std::string const& path, std::vector<acl_entry> const& entries, char const* kind = access_acl) {
  std::string const bytes = acl_bytes(entries);
  return setxattr(path.c_str(), kind, bytes.data(), bytes.size(), 0) == 0;
}

// The ACL's entries; empty when there is none.
inline std::vector<acl_entry> acl_of(std::string const& path, char const* kind = access_acl) {
  char buffer[512];
  ssize_t const size = getxattr(path.c_str(), kind, buffer, sizeof buffer);
  std::vector<acl_entry> entries;
  if (size < 0) {
    EXPECT_EQ(errno, ENODATA) << path;
    return entries;
  }
  auto get = [&](std::size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(buffer[at + i])) << (8 * i);
    return v;
  };
  EXPECT_EQ(get(0, 4), 2u);
  for (std::size_t at = 4; at + 8 <= static_cast<std::size_t>(size); at += 8)
    entries.push_back({static_cast<uint16_t>(get(at, 2)), static_cast<uint16_t>(get(at + 2, 2)), get(at + 4, 4)});
  return entries;
}

// A folder of its own beside the build's files, for when the temporary folder's file system holds no ACLs.
class acl_folder {
 public:
  acl_folder() {
    std::string pattern = (std::filesystem::current_path() / "acl-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    std::string const probe = pattern + "/probe";
    std::FILE* f = std::fopen(probe.c_str(), "w");
    if (f) std::fclose(f);
    if (f && set_acl(probe, {{acl_user_obj, 6, acl_no_id}, {acl_group_obj, 4, acl_no_id}, {acl_other, 0, acl_no_id}}))
      path_ = pattern;
    std::error_code ignored;
    if (path_.empty()) std::filesystem::remove_all(pattern, ignored);
    else std::filesystem::remove(probe, ignored);
  }
  ~acl_folder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  acl_folder(acl_folder const&) = delete;
  acl_folder& operator=(acl_folder const&) = delete;
  // "" when the file system holds no ACLs.
  std::string const& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace testing_support
