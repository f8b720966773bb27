/*
 * Lists a folder, reads each IR file's header for its details, and turns the result into the
 * fifteen lines seen at a scroll offset. The line lists grow together, folders before files, so
 * one entry index (offset plus line) serves the views, the radios and the line clicks alike. A
 * radio click sends its path through the editor_link, while the views take the slots' paths from a
 * program the caller passes in.
 */
#include "editor/display/browser/browser_model.h"

#include <dirent.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "editor/display/files/ir_file_names.h"
#include "editor/display/files/ir_folder_steps.h"
#include "editor/display/files/ir_slot_loading.h"
#include "engine/ir/ir_loader.h"
#include "engine/ir/regular_sound_file.h"
#include "engine/ir/sound_file_faults.h"
#include "engine/ir/tir_file.h"
#include "platform/file_paths.h"
#include "platform/lost_files.h"
#include "platform/regular_file.h"
#include "platform/typed_settings.h"

namespace {

// The result is cut at 63 characters, so it serves numbers and short labels only; paths are
// appended to it as strings instead.
template <typename... Args>
std::string format(char const* pattern, Args... args) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, args...);
  return text;
}

int bit_depth(int format_word) {
  switch (format_word & 0xFFFF) {
    case SF_FORMAT_PCM_16: return 16;
    case SF_FORMAT_PCM_24: return 24;
    case SF_FORMAT_PCM_32: return 32;
    case SF_FORMAT_FLOAT: return 32;
    default: return 0;
  }
}

// A length in at most five digits, the room its column has before the channel count: milliseconds while they fit,
// then tenths, then whole seconds; a header claiming 100,000 seconds or more (no IR plays for a day) says only
// that, and a negative one nothing.
std::string seconds_text(double seconds) {
  // The test is negated so that NaN gives dashes too.
  if (!(seconds >= 0.0)) return "---";
  // Each limit sits where rounding would add a digit: 99.9996 would print as "100.000" here, so it
  // goes to the next format and reads "100.0".
  if (seconds < 99.9995) return format("%.3f", seconds);
  if (seconds < 9999.95) return format("%.1f", seconds);
  if (seconds < 99999.5) return format("%.0f", seconds);
  return ">1e5";
}

browser_file_details details_of(SF_INFO const& info) {
  browser_file_details d;
  if (info.samplerate <= 0) return d;
  d.khz = format("%.1f", info.samplerate / 1000.0);
  // A file whose header leaves its length untold (a FLAC file written to a pipe) has no figure to show.
  if (sound_file_length_told(info))
    d.seconds =
        seconds_text(static_cast<double>(static_cast<float>(info.frames) / static_cast<float>(info.samplerate)));
  d.channels = format("%d", info.channels);
  d.bits = format("%d", bit_depth(info.format));
  return d;
}

int32_t word_at(unsigned char const* bytes, int offset) {
  int32_t v;
  std::memcpy(&v, bytes + offset, 4);
  return v;
}

browser_file_details tir_details(std::string const& path) {
  unsigned char header[tir_header_bytes] = {};
  int const fd = open_regular_file(path);  // a FIFO so named would hold the listing until a writer came
  if (fd < 0) return {};
  ssize_t const got = read(fd, header, sizeof header);  // a short file leaves zeros
  close(fd);
  // A rate of 0 or less cannot give a length; the header does not describe a usable file then.
  if (got < 32 || word_at(header, 0) != tir_magic || word_at(header, 4) != tir_version || word_at(header, 8) <= 0)
    return {};
  int32_t const rate = word_at(header, 8);
  browser_file_details d;
  d.khz = format("%.1f", static_cast<double>(static_cast<float>(rate)) / 1000.0);
  // 96000 at offset 28 with a rate of 48000 shows "2.000". The test for 32 bytes above covers this
  // word, the one furthest into the header.
  d.seconds = seconds_text(static_cast<double>(static_cast<float>(word_at(header, 28)) / static_cast<float>(rate)));
  d.channels = format("%d x4", word_at(header, 20) / 4);
  d.bits = format("%d", word_at(header, 12));
  return d;
}

}  // namespace

// Picks the reader by extension. A file is opened just long enough to fill in the header data, and
// a failure at any step gives the all-dashes default instead of an error.
browser_file_details read_ir_file_details(std::string const& path) {
  if (is_stacked_ir_file(path)) return tir_details(path);
  SF_INFO info{};
  if (check_filename_extension(path.c_str(), ".wir")) {
    virtual_file file;
    SNDFILE* handle = nullptr;
    if (populate_wir_sndfile_stats(path.c_str(), &info, handle, &file) != wir_ok || !handle) return {};
    sf_close(handle);
    return details_of(info);
  }
  int error = 0;
  sound_file_descriptor source;
  SNDFILE* handle = open_regular_sound_file(path.c_str(), info, error, source);
  if (!handle) return {};
  sf_close(handle);
  return details_of(info);
}

// Gathers folders first, then files, and builds the line lists from both in that order. The text
// filter applies to files alone, so sub-folders stay reachable whatever is typed.
browser_listing populate_filenames_vector_from_current_path(std::string const& folder, std::string const& filter) {
  browser_listing l;
  if (folder.size() < 2) return l;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return l;
  std::string const words = filter == browser_filter_placeholder ? "" : filter;
  while (dirent const* entry = readdir(dir.get())) {
    std::string const name = entry->d_name;
    std::string const path = folder + "/" + name;
    if (!is_skipped_folder_name(name) && check_dir_path(path.c_str())) l.folder_names.push_back(name);
  }
  // readdir promises no order; the files keep the order list_ir_folder returns.
  std::sort(l.folder_names.begin(), l.folder_names.end(), stringCompare);
  for (std::string& name : list_ir_folder(folder))  // the files next/previous steps through
    if (check_text_filter(name, words)) l.file_names.push_back(std::move(name));
  for (std::string const& name : l.folder_names) {
    l.line_names.push_back(name);
    l.line_paths.push_back(folder + "/" + name);
    for (auto* column : {&l.line_khz, &l.line_bits, &l.line_seconds, &l.line_channels}) column->push_back("---");
  }
  for (std::string const& name : l.file_names) {
    l.line_names.push_back(name);
    l.line_paths.push_back(folder + "/" + name);
    // Opens the file, so listing time grows with the number of files that pass the filter.
    browser_file_details const d = read_ir_file_details(l.line_paths.back());
    l.line_khz.push_back(d.khz);
    l.line_bits.push_back(d.bits);
    l.line_seconds.push_back(d.seconds);
    l.line_channels.push_back(d.channels);
  }
  return l;
}

// 20 entries give 5; 15 or fewer give 0.
int browser_max_offset(int entries) { return std::max(entries - browser_lines, 0); }

int bound_browser_offset(int offset, int entries) { return std::clamp(offset, 0, browser_max_offset(entries)); }

int browser_offset_from_slider(float value, int entries) {
  if (!(value >= 0.0f)) value = 0.0f;  // NaN included
  // The slider runs from 1 at the top of the list to 0 at the end: with 20 entries, 0.5 gives
  // floor(0.5 * 5) = 2.
  double const v = std::floor((1.0 - std::min(value, 1.0f)) * browser_max_offset(entries));
  return bound_browser_offset(static_cast<int>(v), entries);
}

float browser_slider_from_offset(int offset, int entries) {
  int const max = browser_max_offset(entries);
  if (max == 0) return 1.0f;  // no division by a span of 0 lines
  return 1.0f - static_cast<float>(bound_browser_offset(offset, entries)) / static_cast<float>(max);
}

int browser_scroll_up(int offset) { return std::max(offset - 1, 0); }

int browser_scroll_down(int offset, int entries) {
  // With a list shorter than the window, entries - browser_lines is negative and std::min would
  // return a negative offset.
  if (entries < browser_lines) return offset;
  return std::min(offset + 1, entries - browser_lines);
}

std::array<browser_line, browser_lines> browser_line_views(browser_listing const& listing, int offset,
                                                           VST_Plugin_Program const& program) {
  std::array<browser_line, browser_lines> lines;
  std::string const slot_paths[browser_slots] = {program_path_text(program.ir1a_path),
                                                 program_path_text(program.ir1b_path),
                                                 program_path_text(program.ir2a_path),
                                                 program_path_text(program.ir2b_path)};
  offset = std::max(offset, 0);
  for (int line = 0; line < browser_lines; ++line) {
    int const e = offset + line;
    if (e >= listing.entries()) continue;
    browser_line& l = lines[static_cast<std::size_t>(line)];
    auto const at = static_cast<std::size_t>(e);
    l.kind = e < listing.folders() ? browser_line::kind::folder : browser_line::kind::file;
    l.name = listing.line_names[at];
    l.khz = listing.line_khz[at];
    l.bits = listing.line_bits[at];
    l.seconds = listing.line_seconds[at];
    l.channels = listing.line_channels[at];
    l.icon = l.kind == browser_line::kind::folder ? 0.0f : 0.5f;
    // An exact text comparison, so one file loaded into two halves lights two radios. An empty
    // slot path matches nothing, because listed paths hold at least the folder.
    for (int s = 0; s < browser_slots; ++s) l.radio_on[static_cast<std::size_t>(s)] = slot_paths[s] == listing.line_paths[at];
  }
  return lines;
}

std::string browser_local_drives_folder() {
  // A copy, because trailing slashes are trimmed off it; the size test keeps a bare "/" from
  // becoming empty.
  for (std::string root : volume_roots()) {
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (check_dir_path(root.c_str())) return root;
  }
  return "/";
}

std::string browser_folder_above(std::string const& folder) {
  std::string const above = directory_above(folder);
  // The listing refuses "/" as too short, so a volume's folder takes its place where one exists.
  return above == "/" ? browser_local_drives_folder() : above;
}

std::string browser_folder_of(std::string const& path) {
  if (path.empty()) return "";
  return get_file_path_no_slash(path);
}

bool browser_radio_clicked(editor_link& link, browser_listing const& listing, int offset, int n, bool radio_on,
                           bool auto_pair) {
  if (n < 0 || n >= browser_lines * browser_slots) return false;
  int const slot_half = n % browser_slots;
  int const e = std::max(offset, 0) + n / browser_slots;
  bool const on_a_file = e >= listing.folders() && e < listing.entries();
  int const slot = slot_half < ir2_a ? 1 : 2;
  bool const a_half = slot_half == ir1_a || slot_half == ir2_a;
  bool const b_active = ir_b_active(link.get_parameter(ir_topology_index(slot)));
  if (!a_half && !b_active) return false;
  std::string const path = on_a_file ? listing.line_paths[static_cast<std::size_t>(e)] : "";
  // A file gone since the listing, or too long a path for a preset, loads nothing and leaves the slot whole.
  if (radio_on && on_a_file && (!confirm_ir_file_exists(path) || !slot_path_fits(path))) return false;
  // Set for loading and unloading alike, and only after the checks above, so a refused click
  // leaves the slot's parameter alone.
  link.set_parameter(ir_toggle_index(slot), 1.0f);
  if (!radio_on) {
    send_slot_path(link, slot_half, "");
    return false;
  }
  if (!on_a_file) return radio_on;
  send_slot_path(link, slot_half, path);
  // Only a load into an A half pairs, and only while B is active. A B half is numbered right after
  // its A half, hence slot_half + 1. A partner too long for a preset is reported and skipped,
  // leaving A as sent.
  if (a_half && auto_pair && b_active) {
    std::string const partner = check_for_file_pair_file(path);
    if (!partner.empty()) send_slot_path(link, slot_half + 1, partner);
  }
  return true;
}

int browser_line_click_radio(browser_listing const& listing, int offset, int line, int display_mode) {
  int const e = std::max(offset, 0) + line;
  if (line < 0 || line >= browser_lines || e < listing.folders() || e >= listing.entries()) return -1;
  if (display_mode == 1 || display_mode == 2) return browser_slots * line;
  if (display_mode == 3 || display_mode == 4) return browser_slots * line + 2;
  return -1;
}

// Fills ten entries per menu, numbered from 1 on screen while the settings count from 0. A
// location that is unset or whose folder is missing shows as empty.
browser_menu_texts browser_update_favouries_menus(std::array<std::string, 10> const& save_before) {
  browser_menu_texts t;
  // Kept because the save text is assigned last in the first try block: when reading the setting
  // throws, the old text stays.
  t.save = save_before;
  for (int n = 0; n < 10; ++n) {
    auto const i = static_cast<std::size_t>(n);
    int const k = n + 1;
    try {
      std::string const d = extract_data_from_registry_home_browser_dir(n);
      bool const valid = !d.empty() && check_dir_path(d.c_str());
      t.load[i] = valid ? format("%d: ", k) + d : format("%d: Empty", k);
      t.remove[i] = valid ? format("%d: Delete ", k) + d : format("%d: Empty", k);
      t.save[i] = valid ? format("Save As User %d (", k) + d + ")" : format("Save As User %d (empty)", k);
    } catch (std::exception const&) {
      t.load[i] = t.remove[i] = format("%d: Empty", k);
    }
    // A try block of its own, so an unreadable browser location does not keep the search location
    // from being shown.
    try {
      std::string const d = extract_data_from_registry_search_dir(n);
      bool const valid = !d.empty() && check_dir_path(d.c_str());
      t.search[i] = valid ? format("%d: ", k) + d : format("%d: Empty", k);
      t.search_remove[i] = valid ? format("Delete %d (", k) + d + ")" : format("%d: Empty", k);
    } catch (std::exception const&) {
      t.search[i] = t.search_remove[i] = format("%d: Empty", k);
    }
  }
  return t;
}
