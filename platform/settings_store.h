// Machine-wide preferences in one XML file, behind a registry-style interface.
// File: <Preferences>/Quellwave/Halvane/Halvane.xml, a "Registry" root with one child per value named
// <root key>:<subkey>:<value name> (every backslash turned into ":"), its text the value.
// A read parses the file again only when it is another file or has changed since the last parse, so an instance's
// start parses it once however many values it reads (a file changed less than 2 s before is parsed for every read,
// as a change so close may not show in its times). Writes hold an exclusive lock on a lock file beside the
// settings file for the whole read-modify-write and replace the file by renaming a complete temporary copy over
// it, so instances in other processes never see a half-written file and concurrent writers lose nothing. A
// settings file that is a symbolic link stays one: the file it leads to is the one replaced (write_file_replacing,
// which also refuses a link another user may have planted and keeps the replaced file's permissions).
#pragma once

#include <memory>
#include <string>

class TiXmlDocument;

// Root key names (the "handles" of the two registry roots are their names).
inline constexpr char HKEY_CURRENT_USER[] = "HKEY_CURRENT_USER";
inline constexpr char HKEY_LOCAL_MACHINE[] = "HKEY_LOCAL_MACHINE";
using HKEY = void*;

constexpr int ERROR_SUCCESS = 0;
constexpr int ERROR_FILE_NOT_FOUND = 1;  // what a query for a missing value answers
constexpr int ERROR_WRITE_FAULT = 29;
constexpr int ERROR_INVALID_PARAMETER = 87;
constexpr int ERROR_MORE_DATA = 234;  // the value does not fit the caller's buffer; nothing was copied
constexpr int REG_SZ = 1;
constexpr int KEY_ALL_ACCESS = 0xf003f;
constexpr int KEY_READ = 0x20019;

constexpr int registry_key_capacity = 1023;    // characters of a key handle's text
constexpr int registry_value_capacity = 1023;  // characters of a stored value

// The XML side: one parsed copy of the settings file.
class CXmlIO {
 public:
  // Loads the settings file. Where it holds no settings (missing, empty, unreadable or damaged), the shipped
  // defaults stand in for it, or their built-in copy where those do not read as settings.
  CXmlIO();
  virtual ~CXmlIO();
  CXmlIO(CXmlIO const&) = delete;
  CXmlIO& operator=(CXmlIO const&) = delete;

  // Stores the value and saves the file; false when the value is too long, the name cannot be an XML element
  // name, the file is there but cannot be read (it is never written over), or the file could not be saved.
  bool SetValue(char const* key, char const* name, char const* value);
  // The value's text ("" for an element without text); false when the store does not hold it.
  bool GetValue(char const* key, char const* name, std::string& value);

 private:
  std::shared_ptr<TiXmlDocument const> document_;  // may be shared with other readers while the file is unchanged
};

// Opens (or creates: the same) a key: the handle holds "<root>\<subkey>". Free it with RegCloseKey.
// Fails (ERROR_INVALID_PARAMETER, null handle) only for a missing argument or a key over 1023 characters.
int RegOpenKeyEx(void const* root, char const* subkey, int options, int access, HKEY* result);
int RegCreateKeyEx(void const* root, char const* subkey, int reserved, void* class_name, int options, int access,
                   void* security, HKEY* result, void* disposition);
// Stores data as zero-terminated text; type and size are ignored. ERROR_WRITE_FAULT when the file was not saved.
int RegSetValueEx(HKEY key, char const* name, void* reserved, int type, void const* data, int size);
// Without data: sets *size to the text length + 1. With data: *size is the buffer's capacity on entry; the text
// and its zero are copied only when they fit (else ERROR_MORE_DATA and *size = the size needed).
// A missing value answers ERROR_FILE_NOT_FOUND and writes nothing.
int RegQueryValueEx(HKEY key, char const* name, void* reserved, int* type, void* data, int* size);
void RegCloseKey(HKEY key);

// The user's Preferences folder ending in "/": $HALVANE_PREFERENCES_DIR, else $XDG_CONFIG_HOME, else ~/.config;
// "" when none can be found.
std::string GetPreferencePathRaw();
// The folder of shared factory content ending in "/" (the Library folder of the system):
// $HALVANE_LIBRARY_DIR, else $XDG_DATA_HOME, else ~/.local/share; "" when none can be found.
std::string GetLibraryPathRaw();
// What keeps a file from serving as a settings file (the shipped defaults, say): "" when it reads as one (an empty
// file reads as an empty store), else the reason: the system's text (a missing file among them), "not a regular
// file", or "not a settings file (...)" with the parser's complaint and where it stopped.
std::string settings_file_fault(std::string const& path);
// The text of the value named `element` (the whole name, "HKEY_LOCAL_MACHINE:SOFTWARE:...:Latency") in the
// settings file at `path`, found as a read finds it; false when the file does not read as a settings file or
// holds no such value.
bool settings_file_value(std::string const& path, std::string const& element, std::string& value);
// The name of the root element of the settings file at `path`: "" for an empty file or one that does not read as
// a settings file.
std::string settings_file_root(std::string const& path);

// The settings folder and file.
std::string settings_folder_path();
std::string settings_file_path();
// The shipped defaults that CheckPrefs installs: the bundle's Resources/Halvane.xml.
std::string shipped_settings_file_path();
// Copies the shipped defaults' bytes (not their permissions, often read-only) to `file`, whatever they hold;
// false with the reason.
bool install_shipped_defaults(std::string const& file, std::string& why);

// HFS-style paths ("Disk:Users:ann") to POSIX: prefix, every ":" as "/", and a final "/".
std::string ToUnix_additional_slashes(std::string const& hfs_path);         // prefix "/Volumes/"
std::string ToUnixVolumes_additional_slashes(std::string const& hfs_path);  // prefix "/Volumes/"
std::string ToUnixUsers_additional_slashes(std::string const& hfs_path);    // prefix "/Users/"

// The plug-in bundle's Contents folder ending in "/": two levels above the binary holding this code (found with
// dladdr), or $HALVANE_BUNDLE_DIR/Contents/ when that names the bundle; "" when neither is known.
std::string GetCurrentBundlePathName();

// Creates the folder and its missing parents (0777 before the umask); failures are ignored. Always 0.
int CreateDirectory(std::string path);

// Makes sure the settings folder exists and holds a usable settings file, never destroying one that could not be
// read: a missing (or empty) file, or a link whose file is missing, gets the bundle's Resources/Halvane.xml
// (data only: permissions as the umask gives a new file); a damaged one is first renamed to
// Halvane.damaged-<date>-<time>.xml beside it (beside the file a link leads to, which then gets the defaults) and
// the user is told where it went; defaults that could not be installed (a full disk) are said, the program runs on
// them, the first value saved starts the settings file from them, and they are tried again at the next call;
// one that is there but cannot be opened (no permission, not a regular file, a link another user may have
// planted) is left alone and the user is told that the program runs on the defaults. While the file cannot be
// read, every read answers from the shipped defaults and every write fails. A folder where no change could be
// saved (one that cannot be written, a lock file that cannot be used) is said once per process, with the reason.
// Shipped defaults that do not read as settings (shipped_defaults_fault) are never installed: the user is told
// once what is wrong with them, the program runs on their built-in copy, and the first value saved starts the
// settings file from it.
void CheckPrefs();
