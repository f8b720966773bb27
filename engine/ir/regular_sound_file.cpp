#include "engine/ir/regular_sound_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

SNDFILE* open_regular_sound_file(char const* path, SF_INFO& info, int& error) {
  info = SF_INFO{};
  error = SF_ERR_NO_ERROR;
  descriptor file{path ? open_regular_file(path) : -1};
  if (file.fd < 0) {
    struct stat st;
    error = path && stat(path, &st) == 0 && !S_ISREG(st.st_mode) ? sound_file_not_regular : SF_ERR_SYSTEM;
    return nullptr;
  }
  // libsndfile closes the copy it is given: at sf_close, or at once when it refuses the file.
  int const copy = fcntl(file.fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    error = SF_ERR_SYSTEM;
    return nullptr;
  }
  if (SNDFILE* handle = sf_open_fd(copy, SFM_READ, &info, SF_TRUE)) return handle;
  error = sf_error(nullptr);
  if (error == SF_ERR_UNRECOGNISED_FORMAT)
    if (SNDFILE* handle = open_under_own_name(file.fd, path, info)) {
      error = SF_ERR_NO_ERROR;
      return handle;
    }
  return nullptr;
}
