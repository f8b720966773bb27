#include "platform/settings_store.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <tinyxml.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/built_in_settings.h"
#include "platform/file_paths.h"
#include "platform/message_box.h"
#include "platform/message_title.h"
#include "platform/regular_file.h"
#include "platform/typed_settings.h"

namespace {

char const settings_subfolder[] = "Quellwave/Halvane/";
char const settings_file_name[] = "Halvane.xml";

std::string with_trailing_slash(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

std::string environment(char const* name) {
  char const* value = std::getenv(name);
  return value ? value : "";
}

std::string home_folder() {
  std::string home = environment("HOME");
  if (!home.empty()) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return "";
}

// Our override, else an absolute XDG variable, else a folder under the home folder.
std::string user_folder(char const* override_name, char const* xdg_name, char const* under_home) {
  std::string folder = environment(override_name);
  if (folder.empty()) {
    folder = environment(xdg_name);
    if (!folder.empty() && folder[0] != '/') folder.clear();  // relative XDG paths are to be ignored
  }
  if (folder.empty()) {
    std::string const home = home_folder();
    if (!home.empty()) folder = with_trailing_slash(home) + under_home;
  }
  return with_trailing_slash(folder);
}

std::string element_name(char const* key, char const* name) {
  std::string text = std::string(key) + ":" + name;
  for (char& c : text)
    if (c == '\\') c = ':';
  return text;
}

// Whether the parser reads the element name back whole. Any other name would be saved as text that no longer
// parses, and the next read would find the whole store empty.
bool storable_name(std::string const& name) {
  auto const letter = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80; };
  if (name.empty() || !(letter(name[0]) || name[0] == '_')) return false;
  for (unsigned char c : name)
    if (!(letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' || c == ':')) return false;
  return true;
}

TiXmlElement const* find_value(TiXmlDocument const& document, std::string const& element) {
  TiXmlElement const* root = document.FirstChildElement();
  if (!root) return nullptr;
  for (TiXmlNode const* child = root->IterateChildren(element.c_str(), nullptr); child;
       child = root->IterateChildren(element.c_str(), child))
    if (TiXmlElement const* e = child->ToElement()) return e;
  return nullptr;
}

TiXmlElement* find_value(TiXmlDocument& document, std::string const& element) {
  return const_cast<TiXmlElement*>(find_value(std::as_const(document), element));
}

// A value's text as the store reads it: "" for an element without text.
std::string value_text(TiXmlElement const& entry) {
  TiXmlNode const* first = entry.FirstChild();
  return first && first->Value() ? first->Value() : "";
}

std::string lock_file_path() { return settings_file_path() + ".lock"; }

// The lock file, created when missing; -1 with errno when it cannot be opened for writing.
int open_lock_file() { return open(lock_file_path().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); }

// Serialises read-modify-write cycles on the settings file between processes and threads
// (flock locks belong to the open file description, so two descriptors of one process exclude each other too).
class settings_lock {
 public:
  settings_lock() {
    fd_ = open_lock_file();
    if (fd_ < 0) {
      error_ = errno;
      return;
    }
    while (flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        error_ = errno;
        close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~settings_lock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }
  settings_lock(settings_lock const&) = delete;
  settings_lock& operator=(settings_lock const&) = delete;
  bool held() const { return fd_ >= 0; }
  int error() const { return error_; }  // why it is not held

 private:
  int fd_ = -1;
  int error_ = 0;
};

// The document as the library saves it, to be written whole (write_file_replacing): readers see the old or the
// new file, never a part.
bool saved_bytes(TiXmlDocument const& document, std::string& bytes) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* memory = open_memstream(&buffer, &size);
  if (!memory) return false;
  bool ok = document.SaveFile(memory);
  ok = std::fclose(memory) == 0 && ok;
  if (ok) bytes.assign(buffer, size);
  std::free(buffer);
  return ok;
}

constexpr off_t settings_file_limit = 16 << 20;  // far above any real settings file

// The library parses nested elements by recursion, so a file nesting some ten thousand of them overflows the
// stack. A settings file holds a root and at most a few hundred values: a file with more element openings than
// this is not one, and reads as empty like any other unparsable file.
constexpr std::size_t settings_element_limit = 1024;

bool within_element_limit(std::string const& text) {
  std::size_t openings = 0;
  for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1))
    if (at + 1 < text.size() && text[at + 1] != '/' && ++openings > settings_element_limit) return false;
  return true;
}

// What reading a settings file found.
enum class settings_read {
  loaded,      // a parsed document
  missing,     // no file (or an empty one): nothing there to keep
  unopenable,  // something is there that cannot be opened or read: a user's file to leave alone
  damaged,     // a file that is no settings document
};

enum class whole_file { read, unreadable, too_large };

// Reads all of the regular file open at `fd` when it is no larger than a settings file can be (one that shrank
// meanwhile is read as far as it goes); errno tells a failed read.
whole_file read_whole_file(int fd, std::string& text) {
  struct stat st;
  if (fstat(fd, &st) != 0) return whole_file::unreadable;
  if (st.st_size > settings_file_limit) return whole_file::too_large;
  text.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < text.size()) {
    ssize_t const n = read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return whole_file::unreadable;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return whole_file::read;
}

// The parser calls a text "empty" when no markup opens it, whatever it holds: say where the text starts and what
// stands there instead.
std::string markup_missing(std::string const& text) {
  std::size_t const bom = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  std::size_t const at = text.find_first_not_of(" \t\n\v\f\r", bom);
  if (at == std::string::npos) return "nothing but white space";
  std::size_t const line_start = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
  std::string const where = "line " + std::to_string(1 + std::count(text.begin(), text.begin() + at, '\n')) +
                            ", column " + std::to_string(at - line_start + 1) + ": ";
  return where + (text[at] == '\0' ? "a zero byte" : "no XML element starts there");
}

// Opens the settings file at `path` ourselves: the library's own loader sizes its buffer by seeking, which is
// meaningless for a folder or a device, and opening a FIFO for reading would wait for a writer. A descriptor of a
// regular file, or -1 with what that means in `failure` and the reason in `why`.
int open_settings(std::string const& path, settings_read& failure, std::string* why) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    int const error = errno;
    if (why) *why = std::strerror(error);
    // no such file: nothing to keep
    failure = error == ENOENT || error == ENOTDIR ? settings_read::missing : settings_read::unopenable;
    return -1;
  }
  failure = settings_read::unopenable;
  // A link is followed as a write would follow it, so one that another user may have planted is not read either.
  std::string const file = S_ISLNK(st.st_mode) ? replacement_target(path, why) : path;
  if (file.empty()) return -1;
  return open_regular_file(file, why);
}

// Parses the settings file open at `fd` into the empty `document` when it is of sane size; `why` tells the reason
// of any other result.
settings_read parse_settings(int fd, TiXmlDocument& document, std::string* why) {
  std::string text;
  whole_file const got = read_whole_file(fd, text);
  if (got == whole_file::unreadable && why) *why = std::strerror(errno);
  if (got == whole_file::unreadable) return settings_read::unopenable;
  if (got == whole_file::too_large) {
    if (why) *why = "not a settings file (larger than 16 MiB)";
    return settings_read::damaged;
  }
  if (text.empty()) return settings_read::missing;  // an empty store, `why` left empty
  // Line ends as the library's loader would hand them over: CR LF and lone CR become LF.
  std::string normalised;
  normalised.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      normalised += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      normalised += text[i];
    }
  }
  if (!within_element_limit(normalised)) {
    if (why) *why = "not a settings file (more than " + std::to_string(settings_element_limit) + " elements)";
    return settings_read::damaged;
  }
  document.Parse(normalised.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  if (!document.Error() && document.FirstChildElement()) return settings_read::loaded;
  if (why) {
    if (document.ErrorId() == TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY)
      *why = "not a settings file (" + markup_missing(normalised) + ")";
    else if (document.Error())
      *why = "not a settings file (line " + std::to_string(document.ErrorRow()) + ", column " +
             std::to_string(document.ErrorCol()) + ": " + document.ErrorDesc() + ")";
    else
      *why = "not a settings file (no root element)";
  }
  document.Clear();  // what did parse before the error is no store either
  return settings_read::damaged;
}

// Reads the document's file: only a regular file of sane size is parsed; `why` tells the reason of any other
// result.
settings_read load_settings(TiXmlDocument& document, std::string* why = nullptr) {
  document.Clear();
  if (why) why->clear();
  settings_read found;
  int const fd = open_settings(document.ValueStr(), found, why);
  if (fd < 0) return found;
  found = parse_settings(fd, document, why);
  close(fd);
  return found;
}

// The last parse of the settings file, kept for the reads that follow: an instance's start reads some hundred
// values, and a large file parsed for each held it up for seconds. It serves while the file at the name is the
// very file parsed, unchanged: the same device and inode, size, modification and change times. Only a file
// unchanged for a while before its parse is kept, so that no change can fall within the file system's timestamp
// granularity (2 s at the coarsest) and leave those times as they were.
struct kept_parse {
  std::string path;
  struct stat stamp {};
  std::shared_ptr<TiXmlDocument const> document;
};
std::mutex kept_parse_mutex;
kept_parse kept;  // under kept_parse_mutex
constexpr time_t settled_seconds = 2;

bool same_file_unchanged(struct stat const& a, struct stat const& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The settings file as load_settings reads it, `document` set only when loaded; parsed again only when the file
// is another one or has changed since the kept parse.
settings_read read_settings(std::shared_ptr<TiXmlDocument const>& document) {
  document.reset();
  std::string const path = settings_file_path();
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);  // before the file is looked at
  settings_read found;
  int const fd = open_settings(path, found, nullptr);
  if (fd < 0) return found;
  struct stat st {};
  bool const stamped = fstat(fd, &st) == 0;
  if (stamped) {
    std::lock_guard<std::mutex> hold(kept_parse_mutex);
    if (kept.document && kept.path == path && same_file_unchanged(kept.stamp, st)) {
      document = kept.document;
      close(fd);
      return settings_read::loaded;
    }
  }
  auto parsed = std::make_shared<TiXmlDocument>(path.c_str());
  found = parse_settings(fd, *parsed, nullptr);
  close(fd);
  if (found != settings_read::loaded) return found;
  document = parsed;
  if (stamped && st.st_ctim.tv_sec < now.tv_sec - settled_seconds) {
    std::lock_guard<std::mutex> hold(kept_parse_mutex);
    kept = {path, st, std::move(parsed)};
  }
  return found;
}

bool shipped_defaults_serve() { return shipped_defaults_fault(shipped_settings_file_path()).empty(); }

// What the program runs on while the user's file holds no settings: the shipped defaults, or their built-in copy
// when those do not read as settings. The document keeps its file name.
void load_defaults(TiXmlDocument& document) {
  std::string const name = document.ValueStr();
  TiXmlDocument shipped(shipped_settings_file_path().c_str());
  if (shipped_defaults_serve() && load_settings(shipped) == settings_read::loaded) {
    document = shipped;
    document.SetValue(name);
  } else {
    document.Clear();
    document.Parse(built_in_settings, nullptr, TIXML_DEFAULT_ENCODING);
  }
}

}  // namespace

std::string settings_file_fault(std::string const& path) {
  TiXmlDocument document(path.c_str());
  std::string why;
  settings_read const found = load_settings(document, &why);
  // An empty file reads as an empty store; a missing one has no values at all.
  return found == settings_read::loaded || (found == settings_read::missing && why.empty()) ? "" : why;
}

bool settings_file_value(std::string const& path, std::string const& element, std::string& value) {
  TiXmlDocument document(path.c_str());
  if (load_settings(document) != settings_read::loaded) return false;
  TiXmlElement const* entry = find_value(document, element);
  if (!entry) return false;
  value = value_text(*entry);
  return true;
}

std::string settings_file_root(std::string const& path) {
  TiXmlDocument document(path.c_str());
  return load_settings(document) == settings_read::loaded ? document.FirstChildElement()->ValueStr() : "";
}

std::string GetPreferencePathRaw() { return user_folder("HALVANE_PREFERENCES_DIR", "XDG_CONFIG_HOME", ".config/"); }

std::string GetLibraryPathRaw() { return user_folder("HALVANE_LIBRARY_DIR", "XDG_DATA_HOME", ".local/share/"); }

std::string settings_folder_path() { return GetPreferencePathRaw() + settings_subfolder; }

std::string settings_file_path() { return settings_folder_path() + settings_file_name; }

std::string shipped_settings_file_path() { return GetCurrentBundlePathName() + "Resources/" + settings_file_name; }

bool install_shipped_defaults(std::string const& file, std::string& why) {
  std::string const shipped = shipped_settings_file_path();
  int const fd = open_regular_file(shipped, &why);
  if (fd >= 0) {
    std::string bytes;
    whole_file const got = read_whole_file(fd, bytes);
    if (got != whole_file::read) why = got == whole_file::too_large ? "larger than 16 MiB" : std::strerror(errno);
    close(fd);
    if (got == whole_file::read) return write_file_replacing(file, bytes.data(), bytes.size(), &why);
  }
  why = "the shipped defaults " + shipped + ": " + why;
  return false;
}

CXmlIO::CXmlIO() {
  // Without settings to read (a file that cannot be read or is damaged, or a missing one: its defaults could not
  // be installed, on a full disk, or do not read as settings) the program runs on the defaults.
  if (read_settings(document_) != settings_read::loaded) {
    auto defaults = std::make_shared<TiXmlDocument>(settings_file_path().c_str());
    load_defaults(*defaults);  // still names the user's file, which SetValue never replaces while it is unreadable
    document_ = std::move(defaults);
  }
}

CXmlIO::~CXmlIO() = default;

bool CXmlIO::SetValue(char const* key, char const* name, char const* value) {
  if (!key || !name || !value || std::strlen(value) > registry_value_capacity) return false;
  std::string const element = element_name(key, name);
  if (!storable_name(element)) return false;
  settings_lock lock;
  if (!lock.held()) return false;
  // Another instance may have saved since this object loaded the file: change its latest state, in a document
  // of this object's own (the one it read may be shared with other readers). A file that is there but cannot be
  // read holds the user's values and is never written over.
  auto const document = std::make_shared<TiXmlDocument>(document_->ValueStr().c_str());
  settings_read const found = load_settings(*document);
  document_ = document;
  if (found == settings_read::unopenable || found == settings_read::damaged) return false;
  // The first value saved without installed defaults starts a whole store: a file of that one value would leave
  // the next start without the settings the engine cannot do without, and CheckPrefs keeps a file that reads.
  if (found == settings_read::missing) load_defaults(*document);

  TiXmlElement* entry = find_value(*document, element);  // the document has a root: the file's or the defaults'
  if (!entry) {
    TiXmlElement* root = document->FirstChildElement();
    entry = static_cast<TiXmlElement*>(root->LinkEndChild(new TiXmlElement(element.c_str())));
  }
  TiXmlText text(value);
  // The parser trims plain text and folds runs of blanks into one, which would change a folder name such as
  // "Hall  2" or one ending in a blank; such a value is kept verbatim in a CDATA section.
  std::string_view const v = value;
  if (!v.empty() && (v.front() == ' ' || v.back() == ' ' || v.find("  ") != v.npos) && v.find("]]>") == v.npos)
    text.SetCDATA(true);
  if (TiXmlNode* first = entry->FirstChild())
    entry->ReplaceChild(first, text);
  else
    entry->InsertEndChild(text);

  std::string bytes;
  return saved_bytes(*document, bytes) && write_file_replacing(document->ValueStr(), bytes.data(), bytes.size());
}

bool CXmlIO::GetValue(char const* key, char const* name, std::string& value) {
  if (!key || !name) return false;
  TiXmlElement const* entry = find_value(*document_, element_name(key, name));
  if (!entry) return false;
  value = value_text(*entry);
  return true;
}

namespace {

int open_key(void const* root, char const* subkey, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (!root || !subkey) return ERROR_INVALID_PARAMETER;
  std::string const text = std::string(static_cast<char const*>(root)) + "\\" + subkey;
  if (text.size() > registry_key_capacity) return ERROR_INVALID_PARAMETER;
  char* handle = new char[registry_key_capacity + 1];
  std::memcpy(handle, text.c_str(), text.size() + 1);
  *result = handle;
  return ERROR_SUCCESS;
}

}  // namespace

int RegOpenKeyEx(void const* root, char const* subkey, int, int, HKEY* result) {
  return open_key(root, subkey, result);
}

int RegCreateKeyEx(void const* root, char const* subkey, int, void*, int, int, void*, HKEY* result, void*) {
  return open_key(root, subkey, result);
}

int RegSetValueEx(HKEY key, char const* name, void*, int, void const* data, int) {
  if (!key || !name || !data) return ERROR_INVALID_PARAMETER;
  CXmlIO store;
  return store.SetValue(static_cast<char const*>(key), name, static_cast<char const*>(data)) ? ERROR_SUCCESS
                                                                                            : ERROR_WRITE_FAULT;
}

int RegQueryValueEx(HKEY key, char const* name, void*, int*, void* data, int* size) {
  if (!key || !name || (data && !size)) return ERROR_INVALID_PARAMETER;
  std::string value;
  CXmlIO store;
  if (!store.GetValue(static_cast<char const*>(key), name, value)) return ERROR_FILE_NOT_FOUND;
  // A value edited into the file by hand may exceed what the store ever writes; the size stays representable.
  if (value.size() >= 0x7fffffff) return ERROR_MORE_DATA;
  int const needed = static_cast<int>(value.size()) + 1;
  if (data) {
    if (*size < needed) {
      *size = needed;
      return ERROR_MORE_DATA;
    }
    std::memcpy(data, value.c_str(), value.size() + 1);
  }
  if (size) *size = needed;
  return ERROR_SUCCESS;
}

void RegCloseKey(HKEY key) { delete[] static_cast<char*>(key); }

namespace {

std::string hfs_to_posix(char const* prefix, std::string const& hfs_path) {
  std::string text = prefix + hfs_path + "/";
  for (std::size_t i = std::strlen(prefix); i + 1 < text.size(); ++i)
    if (text[i] == ':') text[i] = '/';
  return text;
}

}  // namespace

std::string ToUnix_additional_slashes(std::string const& hfs_path) { return hfs_to_posix("/Volumes/", hfs_path); }

std::string ToUnixVolumes_additional_slashes(std::string const& hfs_path) {
  return hfs_to_posix("/Volumes/", hfs_path);
}

std::string ToUnixUsers_additional_slashes(std::string const& hfs_path) { return hfs_to_posix("/Users/", hfs_path); }

std::string GetCurrentBundlePathName() {
  std::string const bundle = environment("HALVANE_BUNDLE_DIR");
  if (!bundle.empty()) return with_trailing_slash(bundle) + "Contents/";

  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&GetCurrentBundlePathName), &info) == 0 || !info.dli_fname) return "";
  // The main program may be named as it was started; ask the kernel for its full path then.
  char const* name = std::strchr(info.dli_fname, '/') ? info.dli_fname : "/proc/self/exe";
  char* resolved = realpath(name, nullptr);
  if (!resolved) return "";
  std::string path = resolved;
  std::free(resolved);

  std::size_t const binary = path.rfind('/');
  if (binary == std::string::npos || binary == 0) return "";
  path.resize(binary);  // the folder holding the binary
  std::size_t const platform_folder = path.rfind('/');
  if (platform_folder == std::string::npos) return "";
  path.resize(platform_folder + 1);  // its parent, keeping the "/"
  return path;
}

int CreateDirectory(std::string path) {
  if (path.find('/', 1) != std::string::npos) {
    std::string const without_last = path.substr(0, path.size() - 1);
    std::size_t const parent_end = without_last.rfind('/');
    if (parent_end != std::string::npos && parent_end >= 3) CreateDirectory(without_last.substr(0, parent_end));
  }
  if (!path.empty() && path.back() == '/') path.pop_back();
  if (!path.empty()) mkdir(path.c_str(), 0777);
  return 0;
}

namespace {

// The settings file last said to be unusable (path, device, inode, kind and change time): said once, not by
// every new instance.
std::mutex said_mutex;
std::string said_unopenable;
std::string said_unsaved;  // the last word that changed preferences cannot be saved

// True the first time it is asked about this very file.
bool first_time_said(std::string const& target) {
  struct stat st{};
  lstat(target.c_str(), &st);
  std::string const key = target + ":" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
                          std::to_string(st.st_mode) + ":" + std::to_string(st.st_ctim.tv_sec) + "." +
                          std::to_string(st.st_ctim.tv_nsec);
  std::lock_guard<std::mutex> hold(said_mutex);
  if (said_unopenable == key) return false;
  said_unopenable = key;
  return true;
}

// Once the file serves again, its next failure is news.
void forget_said() {
  std::lock_guard<std::mutex> hold(said_mutex);
  said_unopenable.clear();
}

void say(std::string const& text) { MessageBoxA(nullptr, text.c_str(), halvane_message_title, MB_OK); }

// Why no file can be made in `folder` ("" when one can), tried as a save makes its temporary copy, with an
// unnamed file that is gone when closed; where the file system makes no such files, its permissions are asked.
std::string why_unwritable(std::string const& folder) {
  int const fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    close(fd);
    return "";
  }
  if ((errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) && access(folder.c_str(), W_OK | X_OK) == 0)
    return "";
  return std::strerror(errno);
}

// What keeps changed preferences from being saved, as the user reads it; "" when nothing seen beforehand does.
// A save needs the lock file (`lock_error`: how it failed, 0 if it did not) and a folder to write its temporary
// copy to: the settings folder, or the folder of the file a link leads to. A settings folder that is not there
// is left to the plug-in's start, which names it and does not run.
std::string unsaved_preferences(std::string const& target, int lock_error) {
  auto folder_text = [](std::string const& folder, std::string const& why) {
    return "The preferences folder cannot be written (" + why + "):\n" + folder +
           "\n\nChanged preferences cannot be saved until it can be.";
  };
  if (lock_error) {
    std::string const folder = get_file_path_no_slash(target);
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
    if (std::string const why = why_unwritable(folder); !why.empty()) return folder_text(folder, why);
    return "The preferences lock file cannot be used (" + std::string(std::strerror(lock_error)) + "):\n" +
           lock_file_path() + "\n\nChanged preferences cannot be saved until it can be.";
  }
  std::string const file = replacement_target(target, nullptr, dangling_links::follow);
  if (file.empty()) return "";  // a link that is refused is said as a file that cannot be opened
  std::string const folder = get_file_path_no_slash(file);
  std::string const why = why_unwritable(folder);
  return why.empty() ? "" : folder_text(folder, why);
}

// Said once per process, not by every new instance.
void say_once_unsaved(std::string const& text) {
  {
    std::lock_guard<std::mutex> hold(said_mutex);
    if (text.empty() || said_unsaved == text) return;
    said_unsaved = text;
  }
  say(text);
}

// Renames the damaged file (a regular file, the one a link leads to) to a free name beside it that says what it
// is; the new name, or "" with the reason.
std::string move_aside(std::string const& target, std::string* why) {
  char stamp[32] = "";
  std::time_t const now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string const base = get_file_path(target) + "Halvane.damaged-" + stamp;
  for (int n = 1; n <= 100; ++n) {
    std::string aside = base;  // appended piece by piece: GCC 12 warns falsely on one expression
    if (n > 1) aside.append("-").append(std::to_string(n));
    aside.append(".xml");
    if (renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    if (errno == EEXIST) continue;
    if (errno == EINVAL || errno == ENOSYS) {  // a file system that cannot refuse to replace: look first
      struct stat st;
      if (lstat(aside.c_str(), &st) == 0) continue;
      if (std::rename(target.c_str(), aside.c_str()) == 0) return aside;
    }
    break;
  }
  if (why) *why = std::strerror(errno);
  return "";
}

// The missing file at the end of the chain of links at `target`, where the defaults can go; "" when `target` is
// no link or its chain ends anywhere else.
std::string missing_file_behind_link(std::string const& target) {
  struct stat st;
  if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return "";
  std::string const file = replacement_target(target, nullptr, dangling_links::follow);
  return !file.empty() && lstat(file.c_str(), &st) != 0 && errno == ENOENT ? file : "";
}

// Puts the shipped defaults at `file` (the settings file, or the file its link leads to) when they read as
// settings; defaults that do not are never installed, and the program runs on its built-in values. Either
// failure is said, after `before` (a message of its own, always said) or once for this state of the settings file.
bool install_or_say(std::string const& target, std::string const& file, std::string const& before) {
  std::string const problem = shipped_defaults_problem();
  std::string why;
  if (problem.empty() && install_shipped_defaults(file, why)) {
    forget_said();
    return true;
  }
  bool const first = first_time_said(target);  // noted even when said anyway: the next instance stays quiet
  if (before.empty() && !first) return false;
  if (!problem.empty())
    say(before + problem + "\n\nHalvane runs on its built-in default preferences.");
  else
    say(before + "The default preferences could not be installed (" + why + "):\n" + file +
        "\n\nHalvane tries again the next time it starts.");
  return false;
}

}  // namespace

void CheckPrefs() {
  CreateDirectory(settings_folder_path());
  std::string const target = settings_file_path();
  {
    std::shared_ptr<TiXmlDocument const> current;
    if (read_settings(current) == settings_read::loaded) {
      int const fd = open_lock_file();
      int const error = fd < 0 ? errno : 0;
      if (fd >= 0) close(fd);
      say_once_unsaved(unsaved_preferences(target, error));
      return;
    }
  }
  settings_lock lock;
  if (!lock.held()) {
    say_once_unsaved(unsaved_preferences(target, lock.error()));
    return;
  }
  TiXmlDocument current(target.c_str());  // another instance may have mended it meanwhile
  std::string why;
  switch (load_settings(current, &why)) {
    case settings_read::loaded: return;
    case settings_read::missing: install_or_say(target, target, ""); return;
    case settings_read::unopenable:
      // A link left leading nowhere (its file moved aside, say) is mended as a missing file would be.
      if (std::string const file = missing_file_behind_link(target); !file.empty()) {
        install_or_say(target, file, "");
        return;
      }
      if (first_time_said(target))
        say("The preferences file cannot be opened (" + why + "):\n" + target +
            "\n\nHalvane runs on its default preferences and leaves the file as it is; changed preferences cannot be "
            "saved until it can be opened.");
      return;
    case settings_read::damaged: {
      // Behind a link, the file it leads to is moved aside and replaced, so the link keeps leading to the settings.
      std::string const file = replacement_target(target, &why);
      std::string const aside = file.empty() ? "" : move_aside(file, &why);
      if (aside.empty()) {
        say("The preferences file is damaged and could not be moved aside (" + why + "):\n" + target +
            "\n\nHalvane runs on its default preferences and leaves the file as it is.");
        return;
      }
      std::string const moved = "The preferences file was damaged. It has been moved aside to:\n" + aside + "\n\n";
      if (install_or_say(target, file, moved)) say(moved + "Halvane starts again from its default preferences.");
      return;
    }
  }
}
