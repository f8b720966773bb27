// Every editor bitmap the tool draws: scheme bitmap offset, look, size and pictures. Each colour scheme gets
// the same set under its own numbers (scheme x 200 + offset, "bmp%05d.png"). Film strips stack their
// pictures vertically, so the height is pictures x picture height.
#pragma once

namespace halvane_bitmaps {

enum class look {
  window,        // editor background
  splash,        // about box picture, light at the bottom for its two black text lines
  knob,          // film strip of a knob, value arc in the accent colour
  knob_alt,      // second knob style: ring without the body's cap
  knob_plate,    // knob-size reference, a faint plate
  band_switch,   // low shelf, bell, high shelf
  pill,          // on/off pill switch
  led,           // small round on/off lamp switch
  radio,         // radio dot
  text_button,   // a labelled button
  icon_button,   // a button with an icon (label names it)
  lamp,          // busy lamp
  glow,          // thin glow bar over a tab
  menu_box,      // value-menu background with a chevron
  page_menu,     // command-menu button
  tab,           // main tab button
  sub_tab,       // sub-page tab button
  page,          // page background
  panel,         // inset panel background, kept inside the frame of the page it lies on
  band_panel,    // IR EQ band sub-page, drawn without alpha blending: the page around a panel as wide as the
                 // overview's (192)
  display_panel, // the display's background, drawn over white: the window around its rounded corners
  meter_on,      // lit LED column
  meter_off,     // unlit LED column
  track,         // slider background
  handle,        // slider handle
  line_icons,    // browser line icons: folder, file, parent
  topology,      // four routing diagrams
  pane_button,   // show-lower-pane button
  overview,      // the display area's section overview: panel with the signal flow around its switches
  settings,      // the Settings page: page with a caption over each menu
  browser,       // the file browser page: page with headings over the load radios and the file details
  curve_track,   // an envelope curve-shape slider's background: a ramp that bends
  curve_handle,  // its handle: a bar across the ramp
  curve_switch,  // a curve's invert switch: the curve bending one way, its inverse faint beside it
};

struct bitmap_entry {
  int offset;         // scheme bitmap offset
  look kind;
  int width;
  int height;         // of the whole image
  int pictures;       // pictures stacked vertically
  char const* label;  // text or icon name, may be empty
};

inline constexpr int knob_frames = 65;
inline constexpr int large_knob = 38;
inline constexpr int small_knob = 32;
inline constexpr int window_width = 622;
inline constexpr int window_height = 735;
inline constexpr int page_width = 598;     // the main tab view's page area
inline constexpr int page_height = 372;
// The IR type sub-pages end left of the IR type menu at x 556 of the IR Edit page.
inline constexpr int ir_type_page_width = 554;

inline constexpr bitmap_entry bitmaps[] = {
    {130, look::window, window_width, window_height, 1, ""},
    {131, look::splash, 360, 210, 1, ""},
    {132, look::icon_button, 13, 30, 2, "eject"},
    {133, look::band_switch, 32, 96, 3, ""},
    {134, look::icon_button, 20, 32, 2, "dot"},
    {135, look::icon_button, 20, 32, 2, "dot"},
    {136, look::knob_plate, large_knob, large_knob, 1, ""},
    {137, look::knob_alt, large_knob, large_knob * knob_frames, knob_frames, ""},
    {138, look::knob, large_knob, large_knob * knob_frames, knob_frames, ""},
    {139, look::knob, small_knob, small_knob * knob_frames, knob_frames, ""},
    {140, look::knob_alt, small_knob, small_knob * knob_frames, knob_frames, ""},
    {141, look::led, 13, 26, 2, ""},
    {142, look::lamp, 10, 20, 2, ""},
    {143, look::pill, 18, 32, 2, ""},  // section switches: right-aligned to x 597, clear of the busy lamp at 568..578
    {144, look::pill, 30, 32, 2, ""},
    {145, look::overview, 590, 200, 1, ""},
    {146, look::menu_box, 134, 18, 1, ""},  // the Settings page's wide menus, 138 apart
    {147, look::menu_box, 90, 16, 1, ""},
    {148, look::tab, 59, 40, 2, ""},
    {149, look::sub_tab, 36, 36, 2, ""},
    {150, look::sub_tab, 56, 36, 2, ""},
    {151, look::page, page_width, page_height, 1, ""},
    {152, look::page, page_width, page_height, 1, ""},
    {153, look::page, page_width, page_height, 1, ""},
    {154, look::page, page_width, page_height, 1, ""},
    {155, look::page, page_width, page_height, 1, ""},
    {156, look::page, page_width, page_height, 1, ""},
    {157, look::panel, 560, 125, 1, ""},
    {158, look::panel, 496, 130, 1, ""},
    {159, look::band_panel, 547, 130, 1, ""},  // to the page's frame: the IR EQ overview's noise knob fits
    {160, look::settings, page_width, page_height, 1, ""},
    {161, look::meter_on, 5, 38, 1, ""},  // 5 wide: the Mixer's meter pairs fit between their knobs
    {162, look::meter_on, 5, 38, 1, ""},
    {163, look::meter_off, 5, 38, 1, ""},
    {164, look::meter_off, 5, 38, 1, ""},
    {165, look::icon_button, 13, 30, 2, "previous"},
    {166, look::icon_button, 13, 30, 2, "next"},
    {167, look::icon_button, 20, 32, 2, "dot"},
    {168, look::page_menu, 22, 18, 1, ""},
    {169, look::page_menu, 22, 18, 1, ""},
    {170, look::icon_button, 13, 30, 2, "unload"},
    {171, look::topology, 88, 132, 4, ""},
    {172, look::radio, 13, 26, 2, ""},
    {173, look::icon_button, 12, 20, 2, "up"},
    {174, look::icon_button, 12, 20, 2, "down"},
    {175, look::track, 12, 212, 1, "vertical"},
    {176, look::handle, 12, 20, 1, "vertical"},
    {177, look::page_menu, 22, 18, 1, ""},  // the browser menu button
    {178, look::line_icons, 14, 42, 3, ""},
    {179, look::browser, page_width, 300, 1, ""},
    {180, look::page, page_width, 300, 1, ""},
    {181, look::page_menu, 22, 18, 1, ""},  // the presets menu button
    {182, look::led, 13, 26, 2, ""},
    {183, look::led, 13, 26, 2, ""},
    {184, look::text_button, 12, 20, 2, "ST"},  // the display overview stacks 184 and 206 10 apart; one stands at x 578
    // The envelope's curve controls: a slider and its switch fit the 46-pixel pitch of the knobs above them, and
    // only their lower 5 rows show under the value boxes.
    {185, look::curve_track, 32, 8, 1, ""},
    {186, look::curve_switch, 12, 16, 2, ""},
    {187, look::curve_handle, 9, 8, 1, ""},
    {188, look::page, page_width, page_height, 1, ""},
    {189, look::panel, page_width, 125, 1, ""},  // the whole page: the right channel's wet knob fits
    {190, look::menu_box, 42, 17, 1, ""},
    {191, look::icon_button, 17, 32, 2, "lock"},  // the delay pages' tempo locks end left of the depth knobs at 50
    {192, look::panel, 520, 130, 1, ""},
    {193, look::handle, 9, 14, 1, ""},
    {194, look::track, 80, 14, 1, ""},
    {195, look::track, 40, 14, 1, ""},  // the ER depth slider ends inside its 554-pixel sub-page
    {196, look::menu_box, 56, 16, 1, ""},
    {197, look::text_button, 64, 30, 2, "Reverse"},
    {198, look::panel, ir_type_page_width, 55, 1, ""},
    {199, look::panel, ir_type_page_width, 55, 1, ""},
    {200, look::display_panel, 590, 200, 1, ""},
    {201, look::pill, 30, 32, 2, ""},
    {202, look::text_button, 44, 30, 2, "Norm"},
    {203, look::icon_button, 12, 12, 1, "note"},  // a menu shown whole, five 16 apart, left of the Q sliders at 348
    {204, look::panel, ir_type_page_width, 55, 1, ""},
    {205, look::icon_button, 20, 32, 2, "invert"},
    {206, look::text_button, 12, 20, 2, "X"},
    {207, look::text_button, 40, 36, 2, "Order"},
    {208, look::panel, 496, 130, 1, ""},  // as wide as its tab view (158): the Post EQ overview's panel is whole
    {209, look::glow, 42, 6, 2, ""},
    {210, look::pane_button, 80, 12, 1, ""},
    {211, look::icon_button, 20, 32, 2, "dot"},
    {212, look::page, page_width, page_height, 1, ""},
    {213, look::panel, 560, 125, 1, ""},
    {214, look::icon_button, 20, 32, 2, "dot"},
};

inline constexpr int scheme_count = 9;
inline constexpr int scheme_stride = 200;  // resource numbers per scheme

}  // namespace halvane_bitmaps
