// Draws a sample window of every kind of kit control from the bundle's bitmaps into PNG files, one set per
// colour scheme, so the bitmaps and the kit's drawing can be judged by eye.
// Usage: halvane_kit_gallery <resources folder> <output folder> [scheme 0..8]
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "editor/layout/colour_schemes.h"
#include "kits/gui/vstgui.h"

using namespace VSTGUI;

namespace {


// Takes a value of 0..1 and spreads it linearly over -24 to +24 dB, so 0.5 gives "0.0 dB". As
// snprintf is told it may write 256 bytes, the caller's buffer must have that much room; the same
// holds for the two functions below.
void db_text(float value, char* text) { std::snprintf(text, 256, "%.1f dB", double(value * 48.f - 24.f)); }
void ms_text(float value, char* text) { std::snprintf(text, 256, "%.0f ms", double(value * 500.f)); }
// The added 0.5 makes the cast to int round to the nearest whole percent instead of cutting off:
// 0.428 becomes 43.3 and prints "43%", where the bare cast would give 42.
void percent_text(float value, char* text) { std::snprintf(text, 256, "%d%%", int(value * 100.f + 0.5f)); }

// The controls are only drawn, so a change of value needs no answer.
struct listener : CControlListener {
  void valueChanged(CControl*) override {}
};

// Holds one colour scheme's window. build() makes the frame and hands the Chorus page to
// fillPage(), which in turn hands its "Post" sub-page to fillSubPage(). Many controls are given
// the address of listener_, so a gallery must live longer than the frame it built. Each local
// bitmap is forgotten once the controls that show it exist; from then on the controls' own
// references keep it alive.
class gallery {
 public:
  // Each scheme has its own run of bitmap numbers, scheme_bitmap_stride apart, so one offset finds
  // the same picture in each scheme. Schemes 2, 3, 6 and 8 are the light ones; dark_ selects only
  // text and box colours, never a bitmap.
  explicit gallery(int scheme) : base_(scheme * halvane_layout::scheme_bitmap_stride), dark_(scheme != 2 && scheme != 3 && scheme != 6 && scheme != 8) {}

  // Makes a new bitmap object at each call, even for an offset used before. The caller holds the
  // reference and has to forget() it.
  CBitmap* bmp(int offset) { return new CBitmap(long(base_ + offset)); }

  CFrame* build() {
    CBitmap* background = bmp(130);
    auto* frame = new CFrame(CRect(0, 0, background->getWidth(), 421), nullptr);
    frame->setBackground(background);

    CBitmap* tabs = bmp(148);
    CBitmap* page_bg = bmp(152);
    // The tab bitmap stacks two states, so half its height is one row of tabs. The tab view needs
    // that row plus the height of a page.
    CCoord const top_h = tabs->getHeight() / 2 + page_bg->getHeight();
    auto* top = new CTabView(CRect(12, 7, 12 + page_bg->getWidth(), 7 + top_h), frame, tabs, nullptr);
    top->setTransparency(true);
    frame->addView(top);
    CRect page_rect;
    // The pages take their rectangle from the tab view, which knows what its row of tabs leaves
    // free, so the view must have its final size first.
    top->getTabViewSize(page_rect);
    char const* titles[] = {"IR1 Edit", "IR1 EQ", "IR2 Edit", "IR2 EQ", "SplitMod", "Chorus", "Delay", "Post EQ",
                            "Mixer", "Settings"};
    // All ten pages share one background, but only page 5, "Chorus", gets controls. It is also the
    // page selected below, so the two indexes have to change together.
    for (int i = 0; i < 10; ++i) {
      auto* page = new CViewContainer(page_rect, frame, page_bg);
      if (i == 5) fillPage(page);
      top->addTab(page, titles[i]);
    }
    CColor const title = dark_ ? CColor{206, 227, 253, 255} : kBlackCColor;
    CColor const other = dark_ ? CColor{206, 227, 253, 255} : CColor{193, 190, 195, 255};
    top->setTabFontStyle(kNormalFont, 10, title, other);
    top->alignTabs(kCenterText);
    top->selectTab(5);
    tabs->forget();
    page_bg->forget();

    CBitmap* glow = bmp(209);
    // Nine lamps in a row, 17 pixels apart whatever the bitmap's width. Lamps 1 and 5 are lit so
    // that both halves of the bitmap show up in the picture.
    for (int k = 0; k < 9; ++k) {
      CCoord const x = 18 + k * (glow->getWidth() + 17);
      auto* lamp = new CMovieBitmap(CRect(x, 4, x + glow->getWidth(), 4 + glow->getHeight() / 2), nullptr, 1192 + k, glow);
      lamp->setValue(k == 5 || k == 1 ? 1.f : 0.f);
      frame->addView(lamp);
    }
    glow->forget();

    CBitmap* splash_picture = bmp(131);
    CCoord const sl = (background->getWidth() - splash_picture->getWidth()) / 2;
    CCoord const st = (background->getHeight() - splash_picture->getHeight()) / 2 - 100;
    // The first rectangle is the small area that answers a click, the second is where the picture
    // opens: centred on the background, then moved up by 100. main() clicks at (540, 185), which
    // must stay inside the first one.
    splash_ = new CSplashScreen(CRect(533, 179, 605, 190), &listener_, 367, splash_picture,
                                CRect(sl, st, sl + splash_picture->getWidth(), st + splash_picture->getHeight()));
    frame->addView(splash_);
    splash_picture->forget();

    CBitmap* pane = bmp(210);
    // Centres the pane on x = 311, whatever the width of its bitmap.
    CCoord const px = 311 - pane->getWidth() / 2;
    frame->addView(new CMovieBitmap(CRect(px, 401, px + pane->getWidth(), 401 + pane->getHeight()), nullptr, 847, pane));
    pane->forget();
    background->forget();
    return frame;
  }

 private:
  // Fills the page from top to bottom at fixed positions measured from the page's own corner.
  // Sizes mostly come from the bitmaps, so a bitmap of another size changes its control and may
  // run into a neighbour.
  void fillPage(CViewContainer* page) {
    CColor const text = dark_ ? CColor{206, 227, 253, 255} : kBlackCColor;
    CColor const box = dark_ ? kBlackCColor : CColor{244, 243, 244, 255};
    CBitmap* menu_button = bmp(168);
    auto* page_menu = new COptionMenu(CRect(2, 5, 2 + menu_button->getWidth(), 5 + menu_button->getHeight()), &listener_,
                                      396, menu_button, nullptr, kCheckStyle | kNoTextStyle | kPopupStyle);
    page_menu->addEntry("Copy Post Chorus to clipboard");
    page_menu->addEntry("-");
    page_menu->addEntry("Reset All Choruses");
    page->addView(page_menu);
    menu_button->forget();

    CBitmap* lamp = bmp(142);
    // The bitmap holds two frames one above the other; the value 1 shows the lower one.
    auto* busy = new CMovieBitmap(CRect(586, 4, 586 + lamp->getWidth(), 4 + lamp->getHeight() / 2), nullptr, 386, 2,
                                  lamp->getHeight() / 2, lamp);
    busy->setValue(1.f);
    page->addView(busy);
    lamp->forget();

    CBitmap* sub_tabs = bmp(150);
    CBitmap* sub_bg = bmp(157);
    CCoord const l = page->getWidth() / 2 - sub_bg->getWidth() / 2;
    // The tabs sit at the bottom here, but the height is still half the tab bitmap plus one
    // sub-page.
    auto* chorus = new CTabView(CRect(l, 25, l + sub_bg->getWidth(), 25 + sub_tabs->getHeight() / 2 + sub_bg->getHeight()),
                                nullptr, sub_tabs, nullptr, CTabView::kPositionBottom);
    page->addView(chorus);
    CRect sub_rect;
    chorus->getTabViewSize(sub_rect);
    // Only "Post" is filled; the two other sub-pages are bare containers that give the tab row its
    // further titles.
    auto* sub = new CViewContainer(sub_rect, nullptr, sub_bg);
    fillSubPage(sub, text, box);
    chorus->addTab(sub, "Post");
    chorus->addTab(new CViewContainer(sub_rect, nullptr, sub_bg), "IR1");
    chorus->addTab(new CViewContainer(sub_rect, nullptr, sub_bg), "IR2");
    chorus->setTabFontStyle(kNormalFont, 9, text, dark_ ? CColor{100, 146, 200, 255} : CColor{172, 169, 174, 255});
    chorus->alignTabs(kLeftText);
    sub_tabs->forget();
    sub_bg->forget();

    // Below the sub-tab view: sliders, a band switch, meters, a value menu.
    CBitmap* track = bmp(194);
    CBitmap* handle = bmp(193);
    // Three rows 22 pixels apart, at y = 200, 222 and 244, with the values 0.2, 0.5 and 0.8, so
    // the handle is seen near both ends and in the middle.
    for (int i = 0; i < 3; ++i) {
      CCoord const y = 200 + 22 * i;
      auto* label = new CTextLabel(CRect(20, y - 1, 90, y + 15), i == 0 ? "Gain" : i == 1 ? "Frequency" : "Width");
      label->setTransparency(true);
      label->setFont(kNormalFontSmall);
      label->setFontColor(text);
      label->setHoriAlign(kLeftText);
      page->addView(label);
      CRect const r(96, y, 96 + track->getWidth(), y + track->getHeight());
      // The handle's travel ends 9 pixels before the track's right edge, because the position is
      // that of the handle's left side.
      auto* slider = new CHorizontalSlider(r, &listener_, 437 + i, r.left, r.right - 9, handle, track, CPoint(), kLeft);
      slider->setValue(0.2f + 0.3f * float(i));
      page->addView(slider);
    }
    track->forget();
    handle->forget();

    CBitmap* band = bmp(133);
    // Three frames of 32 pixels each, which is why the rectangle is 32 high (200 to 232). With
    // three positions, 0.5 * 2 = 1 selects the middle one.
    auto* type = new CVerticalSwitch(CRect(240, 200, 240 + band->getWidth(), 232), &listener_, 300, 3, 32, 3, band);
    type->setValue(0.5f);
    page->addView(type);
    band->forget();

    CBitmap* on = bmp(161);
    CBitmap* off = bmp(163);
    for (int i = 0; i < 2; ++i) {
      CCoord const x = 290 + 9 * i;
      auto* meter = new CVuMeter(CRect(x, 200, x + on->getWidth(), 200 + on->getHeight()), on, off, 2000, kVertical);
      meter->setValue(i == 0 ? 0.72f : 0.9f);
      page->addView(meter);
    }
    on->forget();
    off->forget();

    CBitmap* menu_bg = bmp(147);
    auto* menu = new COptionMenu(CRect(330, 204, 330 + menu_bg->getWidth(), 204 + menu_bg->getHeight()), &listener_, 401,
                                 menu_bg, nullptr, kCheckStyle | kNoFrame);
    menu->setTransparency(true);
    menu->setFont(kNormalFontSmall);
    menu->setFontColor(text);
    menu->setHoriAlign(kRightText);
    for (char const* item : {"Zero latency     ", "512 samples     ", "1024 samples     ", "-", "2048 samples     "})
      menu->addEntry(item);
    // The submenu has an empty rectangle since it is never placed on the page; it is reached only
    // through the "More" entry. Once that entry holds it, the local reference can go.
    auto* more = new COptionMenu(CRect(), &listener_, 402);
    more->addEntry("Octave 3");
    more->addEntry("Octave 4");
    menu->addEntry(more, "More");
    more->forget();
    // Counted from zero, 2 is "1024 samples". The separator comes after it and so doesn't shift
    // the count.
    menu->setValue(2.f);
    page->addView(menu);
    menu_ = menu;
    menu_bg->forget();

    CBitmap* radio = bmp(172);
    CBitmap* led = bmp(141);
    // Two rows of three buttons, 13 pixels wide at a pitch of 18. One button in each row is on,
    // the second above and the first below.
    for (int i = 0; i < 3; ++i) {
      auto* r = new COnOffButton(CRect(470 + 18 * i, 205, 483 + 18 * i, 218), &listener_, 886 + i, radio);
      r->setValue(i == 1 ? 1.f : 0.f);
      page->addView(r);
      auto* l = new COnOffButton(CRect(470 + 18 * i, 225, 483 + 18 * i, 238), &listener_, 416 + i, led);
      l->setValue(i == 0 ? 1.f : 0.f);
      page->addView(l);
    }
    radio->forget();
    led->forget();

    // File buttons, a topology picture, browser line icons and the lock switch.
    CCoord x = 20;
    // The offset serves as both bitmap number and control tag. x moves on by each bitmap's own
    // width plus 6, so buttons of different widths keep equal gaps; the width has to be read
    // before the bitmap is forgotten.
    for (int offset : {170, 132, 165, 166, 191, 186}) {
      CBitmap* b = bmp(offset);
      auto* button = new COnOffButton(CRect(x, 300, x + b->getWidth(), 300 + b->getHeight() / 2), &listener_, offset, b);
      button->setValue(offset == 191 ? 1.f : 0.f);
      page->addView(button);
      x += b->getWidth() + 6;
      b->forget();
    }
    CBitmap* topology = bmp(171);
    auto* picture = new CMovieBitmap(CRect(190, 290, 190 + topology->getWidth(), 290 + topology->getHeight() / 4), nullptr,
                                     0, 4, topology->getHeight() / 4, topology);
    // Four frames lie at values 0, 1/3, 2/3 and 1, so this shows the third.
    picture->setValue(2.f / 3.f);
    page->addView(picture);
    topology->forget();
    CBitmap* icons = bmp(178);
    for (int i = 0; i < 3; ++i) {
      CCoord const y = 290 + 16 * i;
      auto* icon = new CMovieBitmap(CRect(330, y, 330 + icons->getWidth(), y + icons->getHeight() / 3), nullptr, 871 + i, 3,
                                    icons->getHeight() / 3, icons);
      // Gives 0, 0.5 and 1, which are the first, second and third of the three icon frames.
      icon->setValue(float(i) / 2.f);
      page->addView(icon);
      auto* line = new CTextLabel(CRect(348, y, 470, y + 16), i == 0 ? "Halls" : i == 1 ? "Plate 2.4s.wav" : "..");
      line->setTransparency(true);
      line->setFont(kNormalFontSmall);
      line->setFontColor(text);
      line->setHoriAlign(kLeftText);
      page->addView(line);
    }
    icons->forget();

    CBitmap* reverse = bmp(197);
    CBitmap* normalise = bmp(202);
    auto* b1 = new COnOffButton(CRect(330, 240, 330 + reverse->getWidth(), 240 + reverse->getHeight() / 2), &listener_, 17, reverse);
    b1->setValue(1.f);
    page->addView(b1);
    page->addView(new COnOffButton(CRect(400, 240, 400 + normalise->getWidth(), 240 + normalise->getHeight() / 2), &listener_, 18, normalise));
    reverse->forget();
    normalise->forget();
  }

  // Lays out eight columns 46 pixels apart, each with a name, a control and a value field. Column
  // 2 gets the small knob, 4 the on/off pill, 6 the second large bitmap, and the rest the first;
  // column 5, for instance, starts at x = 16 + 230 = 246.
  void fillSubPage(CViewContainer* sub, CColor text, CColor box) {
    CBitmap* large = bmp(138);
    CBitmap* large2 = bmp(137);
    CBitmap* small = bmp(139);
    CBitmap* pill = bmp(144);
    CStringConvert const converters[] = {ms_text, percent_text, db_text};
    char const* names[] = {"Delay", "Depth", "Rate", "Mix", "Gain", "Width", "Tone", "Level"};
    for (int n = 0; n < 8; ++n) {
      CCoord const x = 16 + 46 * n, y = 22;
      CControl* knob;
      if (n == 2) {
        // Centres the small knob in the 38-pixel cell of the large ones: a bitmap 32 wide gives d
        // = 3. The width is used for the height too, as the bitmap's full height is a strip of 65
        // frames.
        CCoord const d = (38 - small->getWidth()) / 2;
        knob = new CAnimKnob(CRect(x + d, y + d, x + d + small->getWidth(), y + d + small->getWidth()), &listener_, n, 65,
                             32, small);
      } else if (n == 4) {
        CCoord const bx = x + (38 - pill->getWidth()) / 2;
        knob = new COnOffButton(CRect(bx, y + 10, bx + pill->getWidth(), y + 10 + pill->getHeight() / 2), &listener_, n, pill);
        knob->setValue(1.f);
      } else {
        knob = new CAnimKnob(CRect(x, y, x + 38, y + 38), &listener_, n, 65, 38, n == 6 ? large2 : large);
      }
      // Spreads the knobs from 0 in the first column to 1 in the last. The pill is left out
      // because it has to keep the 1 set above.
      if (n != 4) knob->setValue(float(n) / 7.f);
      sub->addView(knob);
      auto* label = new CTextLabel(CRect(x - 6, 4, x + 44, 20), names[n]);
      label->setTransparency(true);
      label->setFont(kNormalFontSmall);
      label->setFontColor(text);
      sub->addView(label);
      // The field is 45 pixels wide, one less than the column pitch, so neighbouring frames don't
      // touch.
      auto* value = new CTextEdit(CRect(x - 3, y + 42, x + 38 + 4, y + 58), &listener_, 572 + n, nullptr, nullptr, kBoxFrame);
      value->setTransparency(true);
      value->setFont(kNormalFontSmall);
      value->setFontColor(text);
      value->setBackColor(box);
      value->setFrameColor(kWhiteCColor);
      // The converters rotate by column number, not by the column's name: column 2 shows 2/7 as
      // "-10.3 dB" and column 7 shows 1 as "100%".
      value->setStringConvert(converters[n % 3]);
      value->setValue(float(n) / 7.f);
      sub->addView(value);
    }
    large->forget();
    large2->forget();
    small->forget();
    pill->forget();
  }

 public:
  // Set during build() and null before it. The view tree owns the menu, so the pointer is good
  // only until the frame is forgotten.
  COptionMenu* menu_ = nullptr;
  CSplashScreen* splash_ = nullptr;

 private:
  int base_;
  bool dark_;
  listener listener_;
};

// Draws the frame as it stands at the moment of the call, with whatever menu or splash is open.
// The image is released whether or not the write succeeds.
bool save(CFrame* frame, std::string const& path) {
  COffscreenContext* image = frame->renderOffscreen();
  bool const ok = image->writePNG(path);
  image->forget();
  if (!ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return ok;
}

// The scheme named on the command line: a whole number 0..8 written as such, else -1.
int scheme_argument(char const* text) {
  int scheme = -1;
  char const* const end = text + std::strlen(text);
  // from_chars takes neither leading blanks nor a plus sign, and comparing stop with end refuses
  // trailing text: "3" gives 3, while "3x", "+3", "" and "12" all end as -1.
  auto const [stop, error] = std::from_chars(text, end, scheme);
  return error == std::errc() && stop == end && scheme >= 0 && scheme < halvane_layout::scheme_count ? scheme : -1;
}

}  // namespace

int main(int argc, char** argv) {
  // Without a third argument the 0 merely passes the check below; the loop then runs over all
  // schemes instead of one.
  int const chosen = argc == 4 ? scheme_argument(argv[3]) : 0;
  if (argc < 3 || argc > 4 || chosen < 0) {
    std::fprintf(stderr, "usage: %s <resources folder> <output folder> [scheme 0..%d]\n", argv[0],
                 halvane_layout::scheme_count - 1);
    return 2;
  }
  // Must come before the first gallery, whose bitmaps are looked up in this folder.
  setBitmapResourceFolder(argv[1]);
  std::string const out = argv[2];
  int const first = chosen, last = argc == 4 ? chosen : halvane_layout::scheme_count - 1;
  for (int scheme = first; scheme <= last; ++scheme) {
    gallery g(scheme);
    CFrame* frame = g.build();
    std::string const stem = out + "/gallery_scheme" + std::to_string(scheme);
    bool ok = save(frame, stem + ".png");
    // The same window with the value menu open.
    if (g.menu_ != nullptr && g.menu_->popup()) ok = save(frame, stem + "_menu.png") && ok;
    // Ends the open menu's hold on the frame; while a modal view is set, the click below would go
    // to it and not to the splash control.
    frame->setModalView(nullptr);
    // And with the about box open.
    CPoint hot(540, 185);
    // The point lies inside the splash control's rectangle (533..605 by 179..190), so this press
    // opens the picture.
    frame->onMouseDown(hot, kLButton);
    // save() stands before "&& ok" so that the picture is still written when an earlier one
    // failed.
    ok = save(frame, stem + "_splash.png") && ok;
    // The frame goes first, while g and the listener its controls point to still exist.
    frame->forget();
    if (!ok) return 1;
  }
  return 0;
}
