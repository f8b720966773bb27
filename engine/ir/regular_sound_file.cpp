#include "engine/ir/regular_sound_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/regular_file.h"

namespace {

struct descriptor {
  int fd;
  ~descriptor() {
    if (fd >= 0) close(fd);
  }
};

// libsndfile's virtual I/O over a sound_file_descriptor: the reads and seeks its own descriptor I/O makes, with
// each failed read's errno kept.
sf_count_t descriptor_length(void* user_data) {
  auto* source = static_cast<sound_file_descriptor*>(user_data);
  struct stat st {};
  if (fstat(source->fd, &st) == 0) return st.st_size;
  if (source->read_error == 0) source->read_error = errno;
  return -1;
}

sf_count_t descriptor_seek(sf_count_t offset, int whence, void* user_data) {
  return lseek(static_cast<sound_file_descriptor*>(user_data)->fd, offset, whence);
}

sf_count_t descriptor_read(void* destination, sf_count_t count, void* user_data) {
  auto* source = static_cast<sound_file_descriptor*>(user_data);
  sf_count_t total = 0;
  while (total < count) {
    ssize_t const got = ::read(source->fd, static_cast<char*>(destination) + total, static_cast<size_t>(count - total));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && source->read_error == 0) source->read_error = errno;
    if (got <= 0) break;
    total += got;
  }
  return total;
}

sf_count_t descriptor_write(void const*, sf_count_t, void*) { return 0; }

sf_count_t descriptor_tell(void* user_data) {
  return lseek(static_cast<sound_file_descriptor*>(user_data)->fd, 0, SEEK_CUR);
}

SF_VIRTUAL_IO descriptor_io = {descriptor_length, descriptor_seek, descriptor_read, descriptor_write,
                               descriptor_tell};

std::string proc_link(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// libsndfile recognises a few formats by name rather than by their bytes: Sound Designer II keeps its rate and
// layout in a resource fork, which other systems store beside the file as "._name", and headerless formats go
// by their extension. For those, the descriptors already checked are offered to libsndfile once more under their
// own names, as links in a private folder to /proc/self/fd, so it never opens the user's path itself.
SNDFILE* open_under_own_name(int fd, std::string const& path, SF_INFO& info) {
  std::size_t const slash = path.rfind('/');
  std::string const name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string const folder = path.substr(0, path.size() - name.size());
  char const* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/halvane-XXXXXX";
  std::vector<char> links_folder(pattern.begin(), pattern.end());
  links_folder.push_back('\0');
  if (name.empty() || !mkdtemp(links_folder.data())) return nullptr;
  std::string const own = std::string(links_folder.data()) + "/" + name;
  std::string const fork = std::string(links_folder.data()) + "/._" + name;
  descriptor fork_file{open_regular_file(folder + "._" + name)};
  SNDFILE* handle = nullptr;
  if (symlink(proc_link(fd).c_str(), own.c_str()) == 0) {
    bool const fork_linked = fork_file.fd >= 0 && symlink(proc_link(fork_file.fd).c_str(), fork.c_str()) == 0;
    info = SF_INFO{};
    handle = sf_open(own.c_str(), SFM_READ, &info);  // it opens descriptors of its own through the links
    if (fork_linked) unlink(fork.c_str());
    unlink(own.c_str());
  }
  rmdir(links_folder.data());
  return handle;
}

}  // namespace

sound_file_descriptor::~sound_file_descriptor() {
  if (fd >= 0) close(fd);
}

SNDFILE* open_regular_sound_file(char const* path, SF_INFO& info, int& error, sound_file_descriptor& source) {
  info = SF_INFO{};
  error = SF_ERR_NO_ERROR;
  if (source.fd >= 0) close(source.fd);
  source.fd = path ? open_regular_file(path) : -1;
  source.read_error = 0;
  if (source.fd < 0) {
    struct stat st;
    error = path && stat(path, &st) == 0 && !S_ISREG(st.st_mode) ? sound_file_not_regular : SF_ERR_SYSTEM;
    return nullptr;
  }
  SNDFILE* handle = sf_open_virtual(&descriptor_io, SFM_READ, &info, &source);
  // A header that read in part may have been taken for another one: only a header read whole is judged.
  if (handle && source.read_error != 0) {
    sf_close(handle);
    handle = nullptr;
  }
  if (handle) return handle;
  error = source.read_error != 0 ? SF_ERR_SYSTEM : sf_error(nullptr);
  if (error == SF_ERR_UNRECOGNISED_FORMAT)
    if (SNDFILE* named = open_under_own_name(source.fd, path, info)) {
      error = SF_ERR_NO_ERROR;
      return named;
    }
  return nullptr;
}
