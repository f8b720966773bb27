// The Settings page: machine-wide preferences of the settings store, one option menu each, and the page's busy
// lamp. Most choices apply to instances or editors made afterwards, and the messages say so.
//
// The IR dialogs' home folder stays with the editor (the view's dialog start folder): the parameters object
// reads the data block once meant to carry it as a bank file to load.
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "editor/shell/settings/settings_menus.h"
#include "editor/shell/view/rodazavo_view.h"
#include "platform/file_dialogs.h"
#include "platform/message_box.h"
#include "platform/message_title.h"
#include "platform/typed_settings.h"

using namespace VSTGUI;

namespace {

using namespace settings_page;

// Shows a message with one OK button under the shared title. Page building passes a null owner;
// the reactions to a choice pass system_window.
void tell(void* owner, std::string const& text) { MessageBoxA(owner, text.c_str(), halvane_message_title, MB_OK); }

// A setting that could not be stored is said rather than passed over; seen_during names the reaction.
bool saved(bool ok, char const* name, void* owner, char const* seen_during = "") {
  // The result comes back unchanged so that callers can chain on it: two saves joined by && stop
  // at the first failure and show one message.
  if (!ok)
    tell(owner, std::string("Preferences file error: the setting \"") + name + "\" could not be saved" + seen_during);
  return ok;
}

CColor kit_colour(uint32_t word) {
  halvane_layout::rgba const c = halvane_layout::colour_of(word);
  return CColor{c.r, c.g, c.b, c.a};
}

// A menu's value is a float holding the entry index. Rounding keeps 2.9999 at entry 3, where a
// plain cast would cut it to 2.
int item_of(CControl const& control) { return static_cast<int>(std::lround(control.getValue())); }

// The latency entry of a stored latency; 0 ("Zero delay") for any value the menu does not offer.
int latency_item(int samples) {
  // The index found here is also the index into latency_entries, whose equal length
  // settings_menus.h asserts: 512 is found at index 3, the "512 samples" entry.
  for (size_t i = 0; i < latency_samples.size(); ++i)
    if (latency_samples[i] == samples) return static_cast<int>(i);
  return 0;
}

// Indexed by the entry number of sample_rate_entries, so both lists must keep the same order, and
// the bound of 3 in valueChanged_settings must follow any new entry. Adjacent literals join into
// one text; only the commas separate the messages.
constexpr char const* sample_rate_messages[] = {
    "The sample rate setting of the host will not affect the gain or filter behaviour of Halvane. IRs will be "
    "scaled relative to the host sample rate to ensure that the output convolution amplitude is equal regardless "
    "of the host or soundcard sample rate setting, and filters are always limited to a maximum frequency of 22 "
    "kHz. \n\nThis is a system-wide setting and you should re-load your project files before resuming work if "
    "more than one instance of Halvane is loaded.\n\nRequires session reload.",
    "The sample rate of the host can affect the gain and filter settings of Halvane. IRs will be normalised with "
    "respect to their amplitude only. Running at different host or soundcard sample rates will cause the "
    "convolution of IRs to result in differing amplitudes. Filters are limited to the Nyquist of the host sample "
    "rate instead of being fixed to 22 kHz.\n\nFor example, running Halvane in a host set to 88.2 kHz will "
    "result in the convolved audio output being twice as loud as if set to 44.1 khz using the same IR. This "
    "mode of operation is included for compatibility with Halvane versions 1.240 and below.\n\nThis is a "
    "system-wide setting and you should re-load your project files before resuming work if more than one "
    "instance of Halvane is loaded.\n\nRequires session reload.",
    "Halvane will run at half the host sample rate when the host is running at sample rates greater than 48 kHz. "
    "Audio is downsampled to half rate, processed, and then upsampled to reduce CPU consumption. For example, "
    "48 kHz runs at 48 kHz, 88.2 kHz runs at 44.1 kHz, 96 kHz runs at 48 kHz, 192 kHz runs at 96 kHz.\n\nThis "
    "is a system-wide setting and you should re-load your project files before resuming work if more than one "
    "instance of Halvane is loaded.\n\nRequires session reload.",
};

// In the order of dial_mode_entries, since the chosen entry number picks the message.
constexpr char const* dial_mode_messages[] = {
    "Circular dials mode selected. ",
    "Relative circular dials mode selected. ",
    "Linear (slider) mode selected. Holding the Apple key while dragging in this mode allows for finer control. ",
};

constexpr char const* auto_pairing_message =
    "When in true stereo mode and auto pairing is selected,\n"
    "loading a true impulse response of the format\n"
    "<name>Left.<extension> or <name>L.<extension>\n"
    "will result in auto pairing seeking an appropriate file named\n"
    "<name>Right.<extension> or <name>R.<extension>\n"
    "for paired loading. This is only active when loading files into\n"
    "the IR1-A and IR2-A containers when using the eject\n"
    "or left/right spinner buttons.\n\n"
    "The IR1-B/IR2-B controls do not automatically pair files\n"
    "to enable rapid auditioning of alternative pairings for true stereo\n"
    "impulse responses.";

// These endings follow the failure text built in saved; seen_home_folder also follows the text of
// exceptions caught in home_folder_switch.
constexpr char const* seen_latency = ": Seen during latency switch";
constexpr char const* seen_sample_rate = ": Seen during default SR Normalisation switch";
constexpr char const* seen_home_folder = ": Seen during default directory switch";
constexpr char const* seen_auto_pairing = ": Seen during default auto true selection stereo switch";
constexpr char const* seen_wet_lock = ": Seen during default wet lock switch";
constexpr char const* seen_dial_mode = ": Seen during default dials mode switch";
constexpr char const* seen_display_selection = ": Seen during IR display selection switch";

}  // namespace

// Slot 3 gives parameter 11, slot 9 gives -1 because it carries none, and slot 48 gives -2 because
// the last slot is 47.
int RodaZavo_View::get_cc_assignment_vst_param_num(int slot) { return cc_parameter_of_slot(slot); }
// Parameter 11 gives slot 3 again, but the round trip holds only for slots with a parameter: slots
// 9, 20, 27 and 37 carry -1, and -1 leads back to slot 0.
int RodaZavo_View::get_cc_assignment_vst_param_num_reverse(int index) { return cc_slot_of_parameter(index); }

// Works in two steps: it first collects the starting entry of each menu in initial, indexed by the
// menu enumerators, then builds all menus in one loop over the table. On the way it also sets
// auto_pair and, for a stored user folder, ir_dialog_start_folder. A null page leaves all of this
// untouched.
void RodaZavo_View::set_up_tab_settings(CViewContainer* page) {
  if (!page) return;
  // Each reader's fall-back when its setting cannot be read; only these four are said.
  auto read = [](auto reader, int fallback, char const* seen_during) {
    // Both returns must have the same type for the lambda to compile, so a reader passed here has
    // to return int like the fall-back.
    try {
      return reader();
    } catch (std::exception const& e) {
      tell(nullptr, std::string(e.what()) + seen_during);
      return fallback;
    }
  };

  int initial[menu_count] = {};
  try {
    initial[presets_visibility] = extract_data_from_registry_int("HidePresets");
  } catch (std::exception const&) {
    // When the setting cannot be read, 1 ("Hide Menu") is written as its value and shown, even if
    // that write fails too. The read error itself is not shown.
    saved(set_data_in_registry_int("HidePresets", 1), "HidePresets", nullptr);
    initial[presets_visibility] = 1;
  }
  initial[sample_rate_normalisation] =
      read(extract_data_from_registry_sr_gain, 0, ": Seen during SR Normalisation loading switch");
  // The store holds a number of samples, not an entry index, so it is translated: 1024 becomes
  // entry 4.
  initial[latency] = latency_item(read(extract_data_from_registry_latency, 0, ": Seen during latency switch"));
  // If reading fails the editor keeps its present auto_pair. Any nonzero value is brought to 1, so
  // that it names one of the menu's two entries.
  auto_pair = static_cast<uint8_t>(
      read(extract_data_from_registry_auto_pair_ts, auto_pair, ": Seen during auto-pair switch") != 0 ? 1 : 0);
  initial[auto_pairing] = auto_pair;
  initial[home_folder] = read(extract_data_from_registry_home_pref, 0, ": Seen during home-pref switch");
  // Only preference 2 ("User Default") has a stored folder to fetch. If that fails, the start
  // folder stays as it was and the menu still shows entry 2.
  if (initial[home_folder] == 2) {
    try {
      ir_dialog_start_folder = extract_data_from_registry_home_pref_dir();
    } catch (std::exception const& e) {
      tell(nullptr, std::string(e.what()) + ": Seen during home-pref switch");
    }
  }
  initial[dial_mode] = static_cast<int>(getKnobMode());
  // Taken from the state snapshot, not from the store like the settings above. A value outside
  // 0..2 is shown as entry 0.
  int const lock = plugin_snapshot->wet_lock;
  initial[wet_lock] = lock >= 0 && lock <= 2 ? lock : 0;
  // The entry number is the reverse of the flag: entry 0 is "Multiple", entry 1 "IRx-All Only".
  // The display_selection case turns it back the same way.
  initial[display_selection] = multi_channel_view ? 0 : 1;
  // The qualified name is the menu's enumerator. Inside a member function plain colour_scheme
  // finds the view's own member, which is the value being range-checked here.
  initial[settings_page::colour_scheme] = colour_scheme >= 0 && colour_scheme < static_cast<int>(colour_scheme_entries.size())
                               ? colour_scheme
                               : 0;

  CColor const text = kit_colour(scheme().words[halvane_layout::text_colour]);
  for (menu_row const& row : menus) {
    auto* background = new CBitmap(bitmap_id(row.background));
    CCoord const w = background->getWidth();
    CCoord const h = background->getHeight();
    // The table fixes one edge and the bitmap's width gives the other: with x 504 as the right
    // edge, a bitmap 100 wide would start at 404.
    CCoord const left = row.left_edge ? row.x : row.x - w;
    auto* m = new COptionMenu(CRect(left, row.y, left + w, row.y + h), this, row.tag, background, nullptr, 0x4400);
    // The kit counts references and the menu holds its own to the bitmap, so the one from new is
    // given up; otherwise the bitmap would never be freed.
    background->forget();
    m->setTransparency(true);
    m->setFont(kNormalFontSmall);
    m->setFontColor(text);
    m->setBackColor(kWhiteCColor);
    m->setFrameColor(kWhiteCColor);
    m->setHoriAlign(kRightText);
    // Entries go in before the value is set, because the value is an index into them.
    for (char const* entry : row.entries) m->addEntry(entry);
    m->setValue(static_cast<float>(initial[row.which]));  // a value naming no entry leaves entry 0
    page->addView(m);
  }

  auto* lamp_picture = new CBitmap(bitmap_id(lamp_bitmap));
  CCoord const lw = lamp_picture->getWidth();
  CCoord const lh = lamp_picture->getHeight();
  // The picture holds two frames one above the other, so the lamp is half as high as the bitmap: a
  // picture 40 high gives a lamp from y 4 to y 24.
  auto* lamp = new CMovieBitmap(CRect(lamp_left, lamp_top, lamp_left + lw, lamp_top + lh / 2), this,
                                halvane_layout::tag::busy_lamp, 2, lh / 2, lamp_picture, CPoint());
  lamp_picture->forget();
  lamp->setMin(0.0f);
  lamp->setMax(1.0f);
  lamp->setValue(0.0f);
  page->addView(lamp);
  // Registered here, the lamp is switched together with those of the other pages by
  // set_egg_timer_status.
  busy_lamps[page_settings] = lamp;
}

// Finds the menu by its tag and returns false for a foreign tag, so the caller can tell that
// nothing was done. True means only that the tag belongs to this page; it is also returned when
// the choice was out of range or could not be stored.
bool RodaZavo_View::valueChanged_settings(CControl* control) {
  if (!control) return false;
  long const tag = control->getTag();
  // menu_count stands for "no row matched" until the loop finds the tag.
  menu which = menu_count;
  for (menu_row const& row : menus)
    if (row.tag == tag) which = row.which;
  if (which == menu_count) return false;

  int const item = item_of(*control);
  void* const owner = system_window;
  switch (which) {
    case presets_visibility:
      if (item == 1) {
        if (saved(set_data_in_registry_int("HidePresets", 1), "HidePresets", owner))
          tell(owner, "The next time the editor is opened the presets tab will be hidden.");
      } else if (item == 0) {
        // Showing the presets tab also clears HideLowerPane. The second write is tried only after
        // the first succeeded, and the message needs both.
        bool const ok = saved(set_data_in_registry_int("HidePresets", 0), "HidePresets", owner) &&
                        saved(set_data_in_registry_int("HideLowerPane", 0), "HideLowerPane", owner);
        if (ok) tell(owner, "The next time the editor is opened the presets tab will be visible.");
      }
      break;

    case sample_rate_normalisation:
      // The range test comes first because item is later used as an index into the messages; the
      // message appears only once the write has succeeded.
      if (item >= 0 && item < 3 && saved(set_sr_gain_in_registry(item), "SRNorm", owner, seen_sample_rate))
        tell(owner, sample_rate_messages[item]);
      break;

    case latency: {
      if (item < 0 || item >= static_cast<int>(latency_samples.size())) break;
      int const samples = latency_samples[static_cast<size_t>(item)];
      // The snapshot is renewed first so that the choice is compared with the engine's present
      // state.
      update_plugin_snapshot();
      EngineStateBlock const& s = *plugin_snapshot;
      // The running latency is twice the partition size: a partition of 256 matches the 512 entry,
      // unless zero latency is on. Choice 0 matches either with zero latency on or with a
      // partition size of 0.
      bool const matches = (samples == 2 * s.partition_size && (samples == 0 || !s.zero_latency)) ||
                           (samples == 0 && s.zero_latency);
      // Stored even when the engine already runs at this latency, since the store may hold another
      // value from an earlier choice.
      if (!saved(set_latency_in_registry(samples), "Latency", owner, seen_latency)) break;
      auto* m = dynamic_cast<CParamDisplay*>(control);
      if (matches) {
        // Black marks a choice that is already in force, red one that waits for a reload. Going
        // back to the running latency turns the text black again without a message.
        if (m) m->setFontColor(kBlackCColor);
        break;
      }
      if (m) m->setFontColor(kRedCColor);
      if (!owner) break;
      if (samples == 0) {
        tell(owner, "Zero latency mode will be set next time the plugin is loaded (please reload the project for "
                    "consistency as all instances use the same setting).");
      } else {
        // 1024 samples at 48000 Hz give 1024 * 1000 / 48000 = 21.33 ms. Without a known rate the
        // delay is given as 0 instead of dividing by zero.
        double const delay_ms = s.internal_rate > 0 ? samples * 1000.0 / s.internal_rate : 0.0;
        char text[400];
        std::snprintf(text, sizeof text,
                      "A latency of %i samples (%.2fms delay at the current samping rate of %iHz) will be used the "
                      "next time the plugin is started  (please reload the project for consistency as all "
                      "instances use the same setting).",
                      samples, delay_ms, static_cast<int>(s.internal_rate));
        tell(owner, text);
      }
      break;
    }

    case auto_pairing:
      if (item != 0 && item != 1) break;
      // The running editor pairs as the store says: nothing changes when the write fails.
      if (!saved(set_auto_pair_ts_in_registry(item), "AutoPairTS", owner, seen_auto_pairing)) break;
      auto_pair = static_cast<uint8_t>(item);
      // Only switching on is explained; switching off is silent.
      if (item == 1) tell(owner, auto_pairing_message);
      break;

    case home_folder:
      home_folder_switch(*control, item);
      break;

    case dial_mode:
      if (!saved(set_dials_mode_in_registry(item), "DialsMode", owner, seen_dial_mode)) break;
      knob_mode = item;  // the next drag uses it
      tell(owner, item >= 0 && item <= 2 ? dial_mode_messages[item] : "");
      break;

    case wet_lock:
      if (item < 0 || item > 2) break;
      if (!saved(set_wet_lock_in_registry(item), "WetLock", owner, seen_wet_lock)) break;
      set_parameter(1, get_parameter(1));
      tell(owner, "New default wet-lock mode will be used the next time Halvane starts up");
      break;

    case display_selection:
      if (item != 0 && item != 1) break;
      if (!saved(set_data_in_registry_int("IRVisSelectionMode", item), "IRVisSelectionMode", owner,
                 seen_display_selection))
        break;
      // Applied to the running editor only after the write succeeded, so view and store agree.
      multi_channel_view = item == 0 ? 1 : 0;
      break;

    // The label needs the qualified name, because plain colour_scheme is the view's member here
    // and not a constant.
    case settings_page::colour_scheme:
      // A scheme that could not be stored is not announced either; the running editor keeps its colours.
      if (item >= 0 && item < static_cast<int>(colour_scheme_entries.size()) &&
          set_data_in_registry_int("ColourScheme", item))
        tell(owner, "Close and re-open the GUI to view the new colour scheme");
      break;

    // Never reached, as the function has already returned for menu_count; listed so that the
    // switch names each enumerator.
    case menu_count: break;
  }
  // Runs after any of the cases, so a changed font colour or a value put back by
  // home_folder_switch becomes visible.
  control->invalid();
  return true;
}

// The IR dialogs' home folder. The view takes a folder only once its choice is stored, so a failed write leaves
// the editor, the store and the menu as they were; every change of the folder refreshes the whole editor.
void RodaZavo_View::home_folder_switch(CControl& menu, int item) {
  void* const owner = system_window;
  auto store = [&](int pref) { return saved(set_home_pref_in_registry(pref), "HomePref", owner, seen_home_folder); };
  // Reads the preference again and may throw, which matters to the callers below.
  auto show_stored = [&] { menu.setValue(static_cast<float>(extract_data_from_registry_home_pref())); };
  try {
    if (item == 0) {
      if (!store(0)) return;
      ir_dialog_start_folder.clear();
      update_all_elements();
    } else if (item == 1) {
      // Only the preference is stored; the view's start folder stays as it is and nothing is
      // refreshed.
      store(1);
    } else if (item == 2) {
      // Read before the preference is written: if the folder cannot be read, the exception skips
      // the write and the old preference stands.
      std::string const folder = extract_data_from_registry_home_pref_dir();
      if (!store(2)) return;
      ir_dialog_start_folder = folder;
      update_all_elements();
      tell(owner, "The home IR directory is currently set to:\n" + folder);
    } else if (item == 3) {
      std::string const folder = get_directory_name(owner);
      if (folder.empty()) {
        // "Set Default" is an action and is never stored as a preference, so without a chosen
        // folder the menu returns to the stored entry.
        show_stored();
        return;
      }
      // The folder is written before the preference, so preference 2 is not stored for a folder
      // whose write failed.
      if (!saved(set_home_pref_dir_in_registry(folder), "HomePrefDir", owner, seen_home_folder) || !store(2)) {
        try {
          // Caught here so that the outer handler does not add a second message to the one already
          // shown.
          show_stored();
        } catch (std::exception const&) {
          // already said: the store could not be written
        }
        return;
      }
      // With a folder set, the menu moves from "Set Default" to "User Default", the entry that
      // matches the stored preference.
      menu.setValue(2.0f);
      ir_dialog_start_folder = extract_data_from_registry_home_pref_dir();
      update_all_elements();
    }
  } catch (std::exception const& e) {
    tell(owner, std::string(e.what()) + seen_home_folder);
  }
}
