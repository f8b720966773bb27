/*
 * Reads and writes named preferences as text through the settings store's registry-style calls,
 * converting integers to and from decimal. The readers end in read_setting, which picks the root,
 * makes the buffer and throws through registry_throw_exception when a query fails; the writers end
 * in write_setting, which reports failure in its result instead. Apart from these,
 * shipped_defaults_problem examines a defaults file directly: shipped_defaults_fault looks up the
 * engine's integers with setting_in_file, which tries the same two roots in the same order as
 * read_setting.
 */
#include "platform/typed_settings.h"

#include <cctype>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/settings_store.h"

namespace {

char const settings_key[] = "SOFTWARE\\Quellwave\\Halvane";
constexpr int setting_limit = 15999;
constexpr int indexed_buffer_bytes = 1000;
// The integer settings the engine cannot start without.
constexpr char const* engine_integer_settings[] = {"Latency",       "SRNorm",        "ProgramChangeBlocksAudio",
                                                   "IRGainMin",     "IRGainMax",     "MasterGainMin",
                                                   "MasterGainMax", "WetLock"};

// Closes the key on every way out of its scope, including when registry_throw_exception unwinds
// through read_setting. Copying is deleted because two owners would close one handle twice.
class open_key {
 public:
  explicit open_key(char const* root) { RegOpenKeyEx(root, settings_key, 0, KEY_READ, &key_); }
  ~open_key() { RegCloseKey(key_); }
  open_key(open_key const&) = delete;
  open_key& operator=(open_key const&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

struct failure_texts {
  std::string size, data;
};

failure_texts named_failures(std::string const& name) {
  return {"Could not query key for size (" + name + ").\n", "Could not query key for data (" + name + ").\n"};
}

// For settings whose messages carry a fixed code instead of the setting's name. The indexed
// settings pass one code for both texts, so only the words "size" and "data" tell which query
// failed.
failure_texts coded_failures(char const* size_code, char const* data_code) {
  return {std::string("Could not query key for size (") + size_code + ").\n",
          std::string("Could not query key for data (") + data_code + ").\n"};
}

// buffer_bytes 0: a buffer of the size the store reports; otherwise a fixed buffer of that many bytes.
std::string read_setting(std::string const& name, failure_texts const& failures, int buffer_bytes = 0) {
  // The root is chosen for each value on its own, so one saved setting can override its default
  // while the others still come from HKEY_LOCAL_MACHINE. The first query only probes the user's
  // key; a value missing there is looked up under this root, and if it is missing here too, the
  // size failure is thrown.
  char const* root = HKEY_LOCAL_MACHINE;
  {
    open_key user(HKEY_CURRENT_USER);
    int size = 0;
    if (RegQueryValueEx(user.get(), name.c_str(), nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS)
      root = HKEY_CURRENT_USER;
  }
  open_key key(root);
  int size = 0;
  if (RegQueryValueEx(key.get(), name.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
    registry_throw_exception(failures.size, 0);
  // The value may have grown since the size query (another instance saved): the copy is bounded by the buffer,
  // and a value that no longer fits fails like one that vanished.
  std::vector<char> buffer(static_cast<std::size_t>(buffer_bytes > 0 ? buffer_bytes : size), '\0');
  // Starts as the room in the buffer, not the size reported above: with a fixed buffer that
  // earlier query only proves that the value exists.
  int capacity = static_cast<int>(buffer.size());
  if (RegQueryValueEx(key.get(), name.c_str(), nullptr, nullptr, buffer.data(), &capacity) != ERROR_SUCCESS)
    registry_throw_exception(failures.data, 0);
  // Built from a plain char pointer, so the text ends at the first zero byte and the unused zeros
  // of a fixed buffer stay out of the result.
  return std::string(buffer.data());
}

// Saves under the root that read_setting probes first, so a saved value takes precedence over the
// shipped default from the next read on.
bool write_setting(std::string const& name, std::string const& value) {
  HKEY key = nullptr;
  RegCreateKeyEx(HKEY_CURRENT_USER, settings_key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  int const result = RegSetValueEx(key, name.c_str(), nullptr, REG_SZ, value.c_str(), static_cast<int>(value.size()));
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

// The number follows the prefix without padding: "SearchDir" and 3 give "SearchDir3". Reader and
// writer both build their names here, so they agree.
std::string indexed(char const* prefix, int n) { return prefix + std::to_string(n); }

}  // namespace

int parse_setting_integer(char const* text) {
  if (!text) return 0;
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool const negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  long value = 0;
  // The cast matters for bytes above 127: where char is signed they would be negative, and isdigit
  // and isspace are undefined for such values.
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
    value = value * 10 + (*text - '0');
    // Tested after each digit: "16000" passes 1600, reaches 16000 and returns -1. The value thus
    // never exceeds 15999 * 10 + 9 = 159999. The sign is applied after the loop, so "-16000"
    // returns -1 as well.
    if (value > setting_limit) return -1;  // out of range however it continues; never overflows
  }
  return static_cast<int>(negative ? -value : value);
}

// Must skip the same blanks and sign as parse_setting_integer, since it tells a real 0 from text
// that merely reads as 0: "0" passes, "abc" and "" do not. Only the first digit is looked at, so
// "12ab" passes, and so does "16000", which the parser turns into -1.
bool is_setting_integer(char const* text) {
  if (!text) return false;
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  if (*text == '-' || *text == '+') ++text;
  return std::isdigit(static_cast<unsigned char>(*text));
}

bool setting_in_file(std::string const& path, std::string const& name, std::string& element, std::string& value) {
  for (char const* root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    // The file joins root, key path and name with colons, so the backslashes inside the key path
    // are replaced too: a key A\B with the setting X becomes root:A:B:X. When neither root has the
    // entry, the element keeps the last name tried, the one under HKEY_LOCAL_MACHINE.
    element = std::string(root) + ":" + settings_key + ":" + name;
    for (char& c : element)
      if (c == '\\') c = ':';
    if (settings_file_value(path, element, value)) return true;
  }
  return false;
}

// The engine itself takes a word that is not a number as 0 unsaid, and names only the key it missed: a file that
// would start it so is refused here.
std::string shipped_defaults_fault(std::string const& path, bool latency_given) {
  // The checks go from the whole file down to single entries, and the first fault found is the one
  // returned; later ones show up only once it is mended.
  if (std::string const fault = settings_file_fault(path); !fault.empty()) return fault;
  std::string const root = settings_file_root(path);
  if (root.empty()) return "empty";
  if (root != "Registry") return "not a settings file (its root element is <" + root + ">, not <Registry>)";
  for (char const* name : engine_integer_settings) {
    if (latency_given && std::string_view(name) == "Latency") continue;
    std::string element, value;
    // A missing entry is named by its short name, as it could have stood under either root; a bad
    // value is named by the full element where it was found.
    if (!setting_in_file(path, name, element, value)) return "no \"" + std::string(name) + "\" entry";
    if (!is_setting_integer(value.c_str())) return element + " is not a number (\"" + value + "\")";
  }
  return "";
}

std::string shipped_defaults_problem(bool latency_given) {
  std::string const path = shipped_settings_file_path();
  std::string const fault = shipped_defaults_fault(path, latency_given);
  return fault.empty() ? "" : "Cannot read the shipped settings defaults " + path + ": " + fault;
}

// The detail has to bring its own line end, as the closing text follows directly; both failure
// builders end theirs with one. The code argument is ignored.
void registry_throw_exception(std::string const& detail, int) {
  throw std::runtime_error("Preferences file error: " + detail +
                           "Processing will be disabled and plugin locked.\nPlease contact technical support");
}

// A missing setting throws, but one that is present without digits reads as 0.
int extract_data_from_registry_int(std::string const& name) {
  return parse_setting_integer(read_setting(name, named_failures(name)).c_str());
}

// The decimal text is in the form parse_setting_integer takes, so values from -15999 to 15999 read
// back unchanged.
bool set_data_in_registry_int(std::string const& name, int value) { return write_setting(name, std::to_string(value)); }

std::string extract_data_from_registry_string(std::string const& name) {
  return read_setting(name, named_failures(name));
}

bool set_data_in_registry_string(std::string const& name, std::string const& value) {
  return write_setting(name, value);
}

// In each pair below the reader and the writer must use the same name, or a saved value would
// never be read back.
int extract_data_from_registry_latency() { return extract_data_from_registry_int("Latency"); }
bool set_latency_in_registry(int value) { return set_data_in_registry_int("Latency", value); }
int extract_data_from_registry_sr_gain() { return extract_data_from_registry_int("SRNorm"); }
bool set_sr_gain_in_registry(int value) { return set_data_in_registry_int("SRNorm", value); }
int extract_data_from_registry_wet_lock() { return extract_data_from_registry_int("WetLock"); }
bool set_wet_lock_in_registry(int value) { return set_data_in_registry_int("WetLock", value); }
int extract_data_from_registry_auto_pair_ts() { return extract_data_from_registry_int("AutoPairTS"); }
bool set_auto_pair_ts_in_registry(int value) { return set_data_in_registry_int("AutoPairTS", value); }
int extract_data_from_registry_dials_mode() { return extract_data_from_registry_int("DialsMode"); }
bool set_dials_mode_in_registry(int value) { return set_data_in_registry_int("DialsMode", value); }
int extract_data_from_registry_home_pref() { return extract_data_from_registry_int("HomePref"); }
bool set_home_pref_in_registry(int value) { return set_data_in_registry_int("HomePref", value); }

// The buffer takes the size the store reports, so the 999-character limit of the indexed settings
// does not apply here.
std::string extract_data_from_registry_home_pref_dir() {
  return read_setting("HomePrefDir", coded_failures("Code #87: home pref dir", "Code #88: home pref dir"));
}
bool set_home_pref_dir_in_registry(std::string const& value) { return write_setting("HomePrefDir", value); }

std::string extract_data_from_registry_initial_presets() {
  return read_setting("InitialPresets", coded_failures("Code #42: initial presets", "Code #43: initial presets"));
}
bool set_initial_presets_in_registry(std::string const& value) { return write_setting("InitialPresets", value); }

std::string extract_data_from_registry_home_browser_dir(int n) {
  // The message does not include the index, so a failure reads the same for every n.
  char const code[] = "Code #60: home browser dir";
  return read_setting(indexed("BrowserDir", n), coded_failures(code, code), indexed_buffer_bytes);
}
bool set_browser_dir_in_registry(std::string const& value, int n) {
  return write_setting(indexed("BrowserDir", n), value);
}

std::string extract_data_from_registry_search_dir(int n) {
  char const code[] = "Code #60b: home browser dir";
  return read_setting(indexed("SearchDir", n), coded_failures(code, code), indexed_buffer_bytes);
}
bool set_search_dir_in_registry(std::string const& value, int n) { return write_setting(indexed("SearchDir", n), value); }

std::string extract_data_from_registry_preset_recent_file(int n) {
  char const code[] = "Code #63: Preset recent";
  return read_setting(indexed("PresetRecent", n), coded_failures(code, code), indexed_buffer_bytes);
}
bool set_browser_preset_recent_in_registry(std::string const& value, int n) {
  return write_setting(indexed("PresetRecent", n), value);
}
