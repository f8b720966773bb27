// Bitmaps and drawing: numbered PNGs, reference counts, one pixel check per kind of control, and the cases
// that must draw nothing rather than divide by zero or read past a buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "tests/kits/gui/gui_fixtures.h"

using namespace VSTGUI;
using gui_test::picture_colour;
using gui_test::rendered;
using gui_test::test_frame;

namespace {

constexpr CColor backdrop{10, 10, 10, 255};

// A resource folder with numbered strips: 1000 a 65-picture knob strip of 20 x 20, 1001 a two-picture
// button of 16 x 8, 1002 a 3-picture switch of 10 x 10, 1003 a slider handle, 1004 an unreadable file.
struct drawing_fixture : ::testing::Test {
  drawing_fixture() {
    gui_test::write_strip(folder.path() + "/bmp01000.png", 20, 20, 65);
    gui_test::write_strip(folder.path() + "/bmp01001.png", 16, 8, 2);
    gui_test::write_strip(folder.path() + "/bmp01002.png", 10, 10, 3);
    gui_test::write_strip(folder.path() + "/bmp01003.png", 4, 10, 1);
    std::ofstream(folder.path() + "/bmp01004.png") << "not a png";
    setBitmapResourceFolder(folder.path());
    frame.setBackgroundColor(backdrop);
  }
  ~drawing_fixture() override { setBitmapResourceFolder(""); }
  CColor pixel(CCoord x, CCoord y) {
    rendered r(&frame);
    return r.at(x, y);
  }
  testing_support::temp_folder folder;
  test_frame frame{200, 100};
};

TEST_F(drawing_fixture, NumberedBitmapsLoadFromTheResourceFolder) {
  EXPECT_EQ(bitmapResourceName(1600 + 130), "bmp01730.png");
  CBitmap knob(1000L);
  EXPECT_TRUE(knob.isLoaded());
  EXPECT_EQ(knob.getWidth(), 20);
  EXPECT_EQ(knob.getHeight(), 20 * 65);
  for (long missing : {999L, 1004L, -1L}) {
    CBitmap none(missing);
    EXPECT_FALSE(none.isLoaded()) << missing;
    EXPECT_EQ(none.getWidth(), 0);
    EXPECT_EQ(none.getHeight(), 0);
  }
}

TEST_F(drawing_fixture, ReferenceCountedBitmapsAreFreedOnceByTheirLastHolder) {
  struct counted : CBitmap {
    counted(int* deaths) : CBitmap(1001L), deaths_(deaths) {}
    ~counted() override { ++*deaths_; }
    int* deaths_;
  };
  int deaths = 0;
  auto* strip = new counted(&deaths);
  auto* a = new COnOffButton(CRect(0, 0, 16, 4), nullptr, 1, strip);
  auto* b = new COnOffButton(CRect(20, 0, 36, 4), nullptr, 2, strip);
  frame.addView(a);
  frame.addView(b);
  strip->forget();  // the loader's reference, as the editor's forget_bitmaps drops it
  EXPECT_EQ(deaths, 0);
  EXPECT_EQ(strip->getNbReference(), 2);
  frame.removeView(a);
  EXPECT_EQ(deaths, 0);
  frame.removeView(b);
  EXPECT_EQ(deaths, 1);
}

TEST_F(drawing_fixture, KnobShowsThePictureOfItsValue) {
  CBitmap* strip = new CBitmap(1000L);
  auto* knob = new CAnimKnob(CRect(10, 10, 30, 30), nullptr, 1, 65, 20, strip);
  strip->forget();
  frame.addView(knob);
  struct {
    float value;
    int picture;
  } const cases[] = {{0.f, 0}, {1.f, 64}, {0.5f, 32}, {-3.f, 0}, {7.f, 64}};
  for (auto const& c : cases) {
    knob->setValue(c.value);
    EXPECT_EQ(pixel(20, 20), picture_colour(c.picture)) << c.value;
  }
}

TEST_F(drawing_fixture, ButtonSwitchPictureAndSliderDrawTheirState) {
  CBitmap* button_strip = new CBitmap(1001L);
  CBitmap* switch_strip = new CBitmap(1002L);
  CBitmap* handle = new CBitmap(1003L);
  auto* button = new COnOffButton(CRect(0, 0, 16, 8), nullptr, 1, button_strip);
  auto* sw = new CVerticalSwitch(CRect(20, 0, 30, 10), nullptr, 2, 3, 10, 3, switch_strip);
  auto* lamp = new CMovieBitmap(CRect(40, 0, 56, 8), nullptr, 3, button_strip);  // two pictures from the height
  auto* slider = new CHorizontalSlider(CRect(60, 0, 164, 10), nullptr, 4, 60, 160, handle, nullptr);
  for (CView* v : std::initializer_list<CView*>{button, sw, lamp, slider}) frame.addView(v);
  for (CBitmap* b : {button_strip, switch_strip, handle}) b->forget();
  EXPECT_EQ(lamp->getNumSubPixmaps(), 2);

  EXPECT_EQ(pixel(5, 4), picture_colour(0));
  button->setValue(1.f);
  EXPECT_EQ(pixel(5, 4), picture_colour(1));

  sw->setValue(0.5f);
  EXPECT_EQ(pixel(25, 5), picture_colour(1));
  sw->setValue(1.f);
  EXPECT_EQ(pixel(25, 5), picture_colour(2));

  lamp->setValue(1.f);
  EXPECT_EQ(pixel(45, 4), picture_colour(1));

  slider->setValue(0.f);
  EXPECT_EQ(pixel(61, 5), picture_colour(0));
  EXPECT_EQ(pixel(161, 5), backdrop);
  slider->setValue(1.f);
  EXPECT_EQ(pixel(161, 5), picture_colour(0));
  EXPECT_EQ(pixel(61, 5), backdrop);
}

TEST_F(drawing_fixture, MeterLightsFromTheBottom) {
  CBitmap on(4, 40), off(4, 40);
  {
    CDrawContext c(on.getSurface());
    c.setFillColor(picture_colour(1));
    c.drawRect(CRect(0, 0, 4, 40), kDrawFilled);
    CDrawContext d(off.getSurface());
    d.setFillColor(picture_colour(2));
    d.drawRect(CRect(0, 0, 4, 40), kDrawFilled);
  }
  auto* meter = new CVuMeter(CRect(0, 0, 4, 40), &on, &off, 2000, kVertical);
  frame.addView(meter);
  meter->setValue(0.25f);
  EXPECT_EQ(meter->litLength(), 10);
  EXPECT_EQ(pixel(1, 35), picture_colour(1));
  EXPECT_EQ(pixel(1, 25), picture_colour(2));
  frame.removeView(meter);
  EXPECT_EQ(on.getNbReference(), 1);
}

TEST_F(drawing_fixture, StripsWithoutPicturesAndEmptyBitmapsDrawNothing) {
  CBitmap* strip = new CBitmap(1000L);
  CBitmap* missing = new CBitmap(999L);
  CBitmap* empty = new CBitmap(0, 0);
  CView* views[] = {
      new CAnimKnob(CRect(0, 0, 20, 20), nullptr, 1, 0, 20, strip),         // no pictures
      new CAnimKnob(CRect(20, 0, 40, 20), nullptr, 2, 65, 0, strip),        // pictures of no height
      new CAnimKnob(CRect(40, 0, 60, 20), nullptr, 3, 65, 20, missing),     // unreadable strip
      new CMovieBitmap(CRect(60, 0, 80, 0), nullptr, 4, strip),             // zero-height control
      new CMovieBitmap(CRect(80, 0, 100, 20), nullptr, 5, empty),           // zero-size bitmap
      new CVerticalSwitch(CRect(100, 0, 120, 20), nullptr, 6, 3, 20, 0, missing),
      new COnOffButton(CRect(120, 0, 140, 20), nullptr, 7, empty),
  };
  for (CView* v : views) {
    static_cast<CControl*>(v)->setValue(1.f);
    frame.addView(v);
  }
  for (CBitmap* b : {strip, missing, empty}) b->forget();
  EXPECT_EQ(static_cast<CMovieBitmap*>(views[3])->getNumSubPixmaps(), 0);
  rendered r(&frame);
  for (CCoord x = 5; x < 140; x += 20) EXPECT_EQ(r.at(x, 10), backdrop) << x;
  // A strip shorter than the value's picture draws nothing past its end.
  CBitmap* short_strip = new CBitmap(1001L);
  auto* knob = new CAnimKnob(CRect(150, 0, 166, 8), nullptr, 8, 65, 8, short_strip);
  short_strip->forget();
  knob->setValue(1.f);
  frame.addView(knob);
  EXPECT_EQ(pixel(155, 4), backdrop);
}

TEST_F(drawing_fixture, DisplaysDrawTheirTextAndTextChangesThePicture) {
  auto* display = new CParamDisplay(CRect(0, 0, 100, 20));
  display->setFontColor(kWhiteCColor);
  display->setBackColor(backdrop);
  frame.addView(display);
  auto lit_pixels = [&] {
    rendered r(&frame);
    int n = 0;
    for (CCoord y = 0; y < 20; ++y)
      for (CCoord x = 0; x < 100; ++x) n += r.at(x, y).red > 128;
    return n;
  };
  display->setValue(0.25f);
  int const short_text = lit_pixels();
  EXPECT_GT(short_text, 0);
  display->setStringConvert([](float, char* text) { std::strcpy(text, "-12.75 dB wide"); });
  EXPECT_GT(lit_pixels(), short_text);
  display->setStyle(kNoTextStyle);
  EXPECT_EQ(lit_pixels(), 0);
}

TEST(TextViews, ConvertersGetABoundedBufferAndTextsAreCut) {
  CParamDisplay display(CRect(0, 0, 50, 16));
  // A converter that fills the whole buffer without a terminator.
  display.setStringConvert([](float, char* text) { std::memset(text, 'x', CParamDisplay::convert_buffer_size); });
  EXPECT_EQ(display.valueText().size(), CParamDisplay::max_text_bytes);
  display.setStringConvert([](float v, char* text, void* data) {
    std::snprintf(text, 256, "%s %.1f", static_cast<char const*>(data), double(v));
  }, const_cast<char*>("gain"));
  display.setValue(0.5f);
  EXPECT_EQ(display.valueText(), "gain 0.5");

  std::string long_text(1000, 'a');
  long_text.replace(254, 2, "\xC3\xA9");  // a two-byte character across the limit
  CTextLabel label(CRect(0, 0, 50, 16), long_text.c_str());
  EXPECT_EQ(std::strlen(label.getText()), 254u);  // cut before the character, never inside it
  label.setText(nullptr);
  EXPECT_STREQ(label.getText(), "");
}

// A text wider than its box loses its padding blanks first, then shrinks, never below the floor; a text that
// fits keeps its blanks and its size.
TEST(TextViews, TextsTooWideForTheirBoxGiveUpBlanksThenSize) {
  COffscreenContext image(200, 20);
  auto width_at = [&](char const* text, int size) {
    image.setFont(kNormalFontSmall, size);
    return image.getStringWidth(text);
  };
  int const normal = kNormalFontSmall->size;
  CCoord const letters = width_at("Parallel Stereo", normal);
  CCoord const padded = width_at("Parallel Stereo     ", normal);
  struct fit_case {
    char const* text;
    CCoord width;
    char const* drawn;
    bool smaller;
  };
  fit_case const cases[] = {
      {"Parallel Stereo     ", padded, "Parallel Stereo     ", false},
      {"Parallel Stereo     ", letters + 1, "Parallel Stereo", false},
      {"Parallel Stereo     ", letters - 6, "Parallel Stereo", true},
      {"+11.9 dB", letters / 3, "+11.9 dB", true},
  };
  for (fit_case const& c : cases) {
    image.setFont(kNormalFontSmall);
    std::string const drawn = image.fitString(c.text, c.width);
    EXPECT_EQ(drawn, c.drawn) << c.text << " in " << c.width;
    EXPECT_EQ(image.getFontSize() < normal, c.smaller) << c.text << " in " << c.width;
    EXPECT_GE(image.getFontSize(), 8);
    if (image.getFontSize() > 8) {
      EXPECT_LE(image.getStringWidth(drawn.c_str()), c.width);
    }
  }
  image.setFont(kNormalFontSmall);
  EXPECT_EQ(image.fitString("Parallel Stereo     ", letters, 8, 2), "Parallel Stereo  ");  // kept, smaller
  EXPECT_LT(image.getFontSize(), normal);
}

// A text that fits its rectangle is drawn whole: glyphs that overhang its side (a "T" at the start) or rise
// above a box lower than a line move in, and the observer sees the text, its colour and what it covers.
TEST(TextViews, TextsThatFitTheirRectangleAreDrawnWhole) {
  COffscreenContext image(200, 40);
  image.setFont(kNormalFontSmaller);
  image.setFontColor(CColor{10, 20, 30, 255});
  struct seen {
    std::string text;
    CColor colour;
    CRect ink, shown;
  };
  std::vector<seen> texts;
  CDrawContext::setTextObserver([&](drawn_text const& t) { texts.push_back({t.text, t.colour, t.ink, t.shown}); });
  struct fit_case {
    char const* text;
    CRect rect;
    CHoriTxtAlign align;
  };
  for (fit_case const& c : {fit_case{"Tail", CRect(20, 4, 120, 20), kLeftText},
                            fit_case{"-16 dB", CRect(0, 10, 34, 18), kRightText},  // 8 high, less than a line
                            fit_case{"0 dB", CRect(0, 2, 34, 10), kRightText}}) {
    texts.clear();
    image.drawString(c.text, c.rect, c.align);
    ASSERT_EQ(texts.size(), 1u) << c.text;
    EXPECT_EQ(texts[0].text, c.text);
    EXPECT_EQ(texts[0].colour, (CColor{10, 20, 30, 255}));
    EXPECT_EQ(texts[0].shown, texts[0].ink) << c.text << " is cut";
    EXPECT_EQ(CRect(texts[0].ink).bound(c.rect), texts[0].ink) << c.text;
  }
  // A text wider than its rectangle is cut by it, as before; the observer says how much shows.
  texts.clear();
  image.drawString("a text far wider than its box", CRect(0, 20, 30, 36), kLeftText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_LT(texts[0].shown.width(), texts[0].ink.width());
  CDrawContext::setTextObserver(nullptr);
}

// A name too wide for its box is cut with an ellipsis at its end (or a path at its start) and keeps the font's
// size; blanks next to the ellipsis go, characters are never split, and a text that fits stays as it is.
TEST(TextViews, NamesTooWideForTheirBoxAreCutWithAnEllipsisAtTheirSize) {
  COffscreenContext image(400, 20);
  image.setFont(kNormalFontSmall);
  int const size = image.getFontSize();
  char const* name = "Large Hall \xC3\xA9t\xC3\xA9 Stereo 48k.wav";
  CCoord const whole = image.getStringWidth(name);
  EXPECT_EQ(image.truncateString(name, whole), name);
  struct cut_case {
    CCoord width;
    bool at_start;
    char const* drawn;
  };
  CCoord const to_hall = image.getStringWidth("Large Hall\u2026");
  CCoord const from_wav = image.getStringWidth("\u202648k.wav");
  for (cut_case c : {cut_case{to_hall, false, "Large Hall\u2026"}, {to_hall + 2, false, "Large Hall\u2026"},
                     {from_wav, true, "\u202648k.wav"}, {from_wav + 2, true, "\u202648k.wav"}, {1, false, "\u2026"}}) {
    std::string const drawn = image.truncateString(name, c.width, c.at_start);
    EXPECT_EQ(drawn, c.drawn) << c.width;
    EXPECT_EQ(image.getFontSize(), size);
  }
  // Every cut of the accented name is whole characters that fit.
  for (CCoord width = 1; width < whole; width += 3)
    for (bool at_start : {false, true}) {
      std::string const drawn = image.truncateString(name, width, at_start);
      EXPECT_EQ(sanitize_utf8(drawn.c_str()), drawn) << width;
      if (drawn != "\u2026") {
        EXPECT_LE(image.getStringWidth(drawn.c_str()), width) << drawn;
      }
    }

  // A label that cuts draws the cut text at its own size, all of it inside the box.
  CTextLabel label(CRect(10, 2, 110, 18), name);
  label.setFont(kNormalFontSmall);
  label.setHoriAlign(kLeftText);
  label.setTextTruncateMode(CParamDisplay::kTruncateTail);
  std::vector<std::string> texts;
  bool whole_drawn = true;
  CDrawContext::setTextObserver([&](drawn_text const& t) {
    texts.push_back(t.text);
    whole_drawn = whole_drawn && t.ink == t.shown && t.context.getFontSize() == size;
  });
  label.draw(&image);
  CDrawContext::setTextObserver(nullptr);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_TRUE(texts[0].ends_with("\u2026")) << texts[0];
  EXPECT_TRUE(texts[0].starts_with("Large Hall")) << texts[0];
  EXPECT_TRUE(whole_drawn);
}

TEST(TextViews, InvalidUtf8IsReplacedBeforeDrawing) {
  EXPECT_EQ(sanitize_utf8("ok \xFF\xFE end"), "ok \xEF\xBF\xBD\xEF\xBF\xBD end");
  EXPECT_EQ(sanitize_utf8("\xC3"), "\xEF\xBF\xBD");  // a cut sequence
  EXPECT_EQ(sanitize_utf8("\xC2\xB1 3 dB"), "\xC2\xB1 3 dB");
  EXPECT_EQ(sanitize_utf8(nullptr), "");
  COffscreenContext image(100, 20);
  image.drawString("bad \xFF\xC3", CRect(0, 0, 100, 20));  // must not crash or warn
}

TEST(TextViews, TypedTextIsCommittedOnReturnAndDroppedOnEscape) {
  test_frame frame;
  gui_test::recording_listener listener;
  auto* edit = new CTextEdit(CRect(0, 0, 60, 16), &listener, 572);
  edit->setStringConvert([](float v, char* text) { std::snprintf(text, 256, "%.0f ms", double(v)); });
  edit->setValue(40.f);
  frame.addView(edit);
  EXPECT_EQ(edit->shownText(), "40 ms");
  auto type = [&](char const* s) {
    for (; *s != '\0'; ++s) {
      CKeyCode k;
      k.character = uint32_t(static_cast<unsigned char>(*s));
      frame.onKeyDown(k);
    }
  };
  auto press = [&](int virt) {
    CKeyCode k;
    k.virt = virt;
    frame.onKeyDown(k);
  };
  gui_test::click(&frame, 5, 5);
  ASSERT_TRUE(edit->isEditing());
  for (int i = 0; i < 5; ++i) press(kKeyBack);
  CKeyCode micro;
  micro.character = 0xB5;  // two bytes in UTF-8, removed whole by one Backspace
  type("12");
  frame.onKeyDown(micro);
  press(kKeyBack);
  press(kKeyReturn);
  EXPECT_FALSE(edit->isEditing());
  EXPECT_STREQ(edit->getText(), "12");
  ASSERT_EQ(listener.count("value"), 1);
  EXPECT_EQ(listener.calls[1].tag, 572);

  gui_test::click(&frame, 5, 5);
  type("999");
  press(kKeyEscape);
  EXPECT_STREQ(edit->getText(), "12");
  EXPECT_EQ(listener.count("value"), 1);

  gui_test::click(&frame, 5, 5);  // the text opens selected: typing replaces it; a click elsewhere commits
  type("3");
  gui_test::click(&frame, 200, 150);
  EXPECT_STREQ(edit->getText(), "3");
  EXPECT_EQ(listener.count("value"), 2);

  gui_test::click(&frame, 5, 5);  // after the first key the text grows as typed
  press(kKeyBack);
  type("45");
  press(kKeyBack);
  type("6");
  press(kKeyReturn);
  EXPECT_STREQ(edit->getText(), "46");
}

}  // namespace
