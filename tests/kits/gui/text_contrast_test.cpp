// Texts measured as drawn: the contrast of the strongest glyph pixel against what lay behind it, which thin
// anti-aliased strokes and translucent ink keep below their colour's own contrast, and the characters a font
// lacks.
#include <gtest/gtest.h>

#include <pango/pangocairo.h>

#include <optional>
#include <string>

#include "kits/gui/draw_context.h"
#include "kits/gui/text_contrast.h"

using namespace VSTGUI;

namespace {

TEST(TextContrast, ColoursMatchTheGuidelinesFigures) {
  EXPECT_NEAR(contrast_ratio({0, 0, 0, 255}, {255, 255, 255, 255}), 21.0, 1e-9);
  EXPECT_NEAR(contrast_ratio({255, 255, 255, 255}, {255, 255, 255, 255}), 1.0, 1e-9);
  EXPECT_NEAR(contrast_ratio({118, 118, 118, 255}, {255, 255, 255, 255}), 4.54, 0.01);  // the lightest grey on white
}

// One text drawn through the kit over a picture, as its observer saw it.
struct measured {
  double ratio = 0;
  int foreign_glyphs = 0;
};

std::optional<measured> draw_and_measure(char const* text, CColor ink, CColor left_back, CColor right_back,
                                         CCoord size = 8, bool bold = false) {
  COffscreenContext image(120, 20, left_back);
  image.setFillColor(right_back);
  image.fillRect(CRect(60, 0, 120, 20));
  image.setFont(kNormalFont, int(size), bold);
  image.setFontColor(ink);
  std::optional<measured> seen;
  CDrawContext::setTextObserver([&](drawn_text const& t) {
    seen = measured{drawn_contrast(t.behind, t.drawn), t.foreign_glyphs};
  });
  image.drawString(text, CRect(2, 2, 118, 18), kLeftText);
  CDrawContext::setTextObserver(nullptr);
  return seen;
}

TEST(TextContrast, TextsAreMeasuredOnTheirGlyphsAsDrawn) {
  constexpr CColor panel{228, 230, 234, 255}, grey{85, 88, 94, 255}, black{0, 0, 0, 255}, white{255, 255, 255, 255};
  struct text_case {
    char const* what;
    char const* text;
    CColor ink, left, right;
    bool bold;
    bool readable;
  };
  text_case const cases[] = {
      // The grey's own contrast with the panel is over 5.5, but 8-pixel strokes never cover a pixel whole.
      {"thin grey", "Chorus", grey, panel, panel, false, false},
      {"bold grey", "Chorus", grey, panel, panel, true, true},
      {"thin black", "Chorus", black, panel, panel, false, true},
      // Black at half strength is a mid grey on the panel, not black.
      {"translucent black", "Chorus", {0, 0, 0, 110}, panel, panel, true, false},
      {"ink of the panel", "Chorus", panel, panel, panel, true, false},
      // White on white where the second half of the text lies: the first half, on black, is what shows.
      {"half on its own colour", "Chorus Chorus Chorus", white, black, white, false, true},
  };
  for (text_case const& c : cases) {
    std::optional<measured> const m = draw_and_measure(c.text, c.ink, c.left, c.right, 8, c.bold);
    ASSERT_TRUE(m.has_value()) << c.what;
    EXPECT_EQ(m->ratio >= 4.5, c.readable) << c.what << ": " << m->ratio;
    EXPECT_EQ(m->foreign_glyphs, 0) << c.what;
  }
  EXPECT_GE(contrast_ratio(grey, panel), 5.5);
}

TEST(TextContrast, BlanksAreNotReportedAndCharactersTheFontLacksAreCounted) {
  constexpr CColor ink{0, 0, 0, 255}, back{255, 255, 255, 255};
  EXPECT_FALSE(draw_and_measure("   ", ink, back, back).has_value());
  // A Han character: DejaVu has none, so it shows as a box or from some other font.
  std::optional<measured> const m = draw_and_measure("Hall \xE6\xBC\xA2", ink, back, back);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->foreign_glyphs, 1);
  EXPECT_EQ(draw_and_measure("Hall -oo dB \xE2\x80\xA6", ink, back, back)->foreign_glyphs, 0);
}

// The kit names DejaVu Sans and its condensed face: each must be installed, or every text is drawn, fitted and
// measured in a stand-in that differs from one system to the next.
TEST(TextContrast, TheKitsFontsAreInstalled) {
  PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  auto loaded = [context](CFontRef font) {
    PangoFontDescription* wanted = pango_font_description_new();
    pango_font_description_set_family(wanted, font->family);
    pango_font_description_set_absolute_size(wanted, font->size * PANGO_SCALE);
    PangoFont* f = pango_context_load_font(context, wanted);
    pango_font_description_free(wanted);
    PangoFontDescription* got = pango_font_describe(f);
    std::pair<std::string, PangoStretch> const face{pango_font_description_get_family(got),
                                                    pango_font_description_get_stretch(got)};
    pango_font_description_free(got);
    g_object_unref(f);
    return face;
  };
  for (CFontRef font : {kSystemFont, kNormalFontVeryBig, kNormalFontBig, kNormalFont}) {
    EXPECT_EQ(loaded(font).first, "DejaVu Sans") << font->family;
    EXPECT_EQ(loaded(font).second, PANGO_STRETCH_NORMAL) << font->family;
  }
  for (CFontRef font : {kNormalFontSmall, kNormalFontSmaller, kNormalFontVerySmall}) {
    EXPECT_EQ(loaded(font).first, "DejaVu Sans") << font->family;
    EXPECT_LT(loaded(font).second, PANGO_STRETCH_NORMAL) << font->family << " is not installed (fonts-dejavu-extra)";
  }
  g_object_unref(context);
}

}  // namespace
