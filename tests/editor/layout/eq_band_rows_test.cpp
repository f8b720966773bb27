// Which band each EQ row reads its display biquad from.
#include <gtest/gtest.h>

#include <string_view>

#include "editor/layout/page_layout.h"
#include "editor/layout/pages/eq_overview_pages.h"

namespace halvane_layout {
namespace {

bool reads_a_biquad(value_source s) {
  switch (s) {
    case value_source::biquad_freq:
    case value_source::biquad_freq_to:
    case value_source::biquad_freq_mod:
    case value_source::biquad_freq_mod_phase:
    case value_source::biquad_gain:
    case value_source::biquad_gain_to:
    case value_source::biquad_gain_mod:
    case value_source::biquad_gain_mod_phase:
    case value_source::biquad_q:
    case value_source::biquad_type_text: return true;
    default: return false;
  }
}

// Every box and label of a band page reads its own band's biquad, the sweep targets included; an overview's
// boxes read their row's band.
TEST(EqBandRows, BiquadRowsReadTheirOwnBand) {
  int checked = 0;
  for (int band = 0; band < eq_bands; ++band) {
    struct page_eq {
      page p;
      int eq;
    };
    page_eq const band_pages[] = {
        {post_eq_band_page(band), 0}, {ir_eq_band_page(0, band), 1}, {ir_eq_band_page(1, band), 2}};
    for (page_eq const& pe : band_pages)
      for (control_row const& r : page_controls(pe.p)) {
        if (!reads_a_biquad(r.source)) continue;
        EXPECT_EQ(eq_band_of(r.shows), (eq_band_ref{pe.eq, band})) << r.role << " of " << static_cast<int>(pe.p);
        ++checked;
      }
  }
  for (page p : {page::post_eq_overview, page::ir1_eq_overview, page::ir2_eq_overview})
    for (control_row const& r : page_controls(p)) {
      if (!reads_a_biquad(r.source)) continue;
      int const eq = p == page::post_eq_overview ? 0 : p == page::ir1_eq_overview ? 1 : 2;
      EXPECT_EQ(eq_band_of(r.shows), (eq_band_ref{eq, r.row % 10})) << r.role;
      ++checked;
    }
  EXPECT_EQ(checked, 5 * (8 + 6 + 6) + 3 * 15);  // post page 7 boxes and a label, IR pages 5 and a label
}

TEST(EqBandRows, MastersAndRatesBelongToNoBand) {
  for (int index : {79, 105, 211, 212, 213, 214, 260, 343, 344})
    EXPECT_FALSE(eq_band_of(index).has_value()) << index;
  EXPECT_EQ(eq_band_of(160), (eq_band_ref{1, 4}));
  EXPECT_EQ(eq_band_of(161), (eq_band_ref{2, 0}));
  EXPECT_EQ(eq_band_of(210), (eq_band_ref{2, 4}));
  EXPECT_EQ(eq_band_of(259), (eq_band_ref{0, 4}));
}

}  // namespace
}  // namespace halvane_layout
