// Rectangles of the editor's controls as rules: sums of constants and of the sizes
// of scheme bitmaps (w(n), h(n)), the page's width and the right edge of a control placed earlier on the
// page. Halves and other divisions drop the remainder of the one size they divide, so W/2 - w(157)/2 may
// be one more than (W - w(157))/2. A rule is data; evaluate() turns it into pixels for the bitmap sizes of
// one colour scheme.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace halvane_layout {

// What a term of a coordinate measures.
enum class measure : uint8_t {
  none,
  width,         // w(ref): width of scheme bitmap ref
  height,        // h(ref): height of scheme bitmap ref
  page_width,    // width of the container the control is added to
  right_of_row,  // right edge of row ref of the same page, as placed
  knob_inset,    // d = (w(136) - w(139)) / 2: sets a small knob into a large knob's square
};

struct term {
  measure of = measure::none;
  int16_t ref = 0;      // bitmap offset or row number
  int16_t times = 1;    // applied after the division
  int16_t divisor = 1;  // whole-number division of the measured size
};

// One coordinate: constant + the sum of up to three terms.
struct extent {
  static constexpr int max_terms = 3;

  int16_t constant = 0;
  std::array<term, max_terms> terms{};

  constexpr extent() = default;
  constexpr extent(int c) : constant(static_cast<int16_t>(c)) {}  // NOLINT: plain numbers are extents
  constexpr explicit extent(term t) : terms{t} {}

  constexpr int term_count() const {
    int n = 0;
    for (term const& t : terms) n += t.of != measure::none;
    return n;
  }
};

constexpr extent operator+(extent a, extent const& b) {
  a.constant = static_cast<int16_t>(a.constant + b.constant);
  int n = a.term_count();
  for (term const& t : b.terms) {
    if (t.of == measure::none) continue;
    if (n == extent::max_terms) throw std::logic_error("extent: too many terms");
    a.terms[n++] = t;
  }
  return a;
}

constexpr extent operator*(int k, extent a) {
  a.constant = static_cast<int16_t>(a.constant * k);
  for (term& t : a.terms) t.times = static_cast<int16_t>(t.times * k);
  return a;
}

constexpr extent operator-(extent const& a) { return -1 * a; }
constexpr extent operator-(extent const& a, extent const& b) { return a + -b; }

// Divides one measured size; the layout never divides a sum.
constexpr extent operator/(extent a, int divisor) {
  if (a.constant != 0 || a.term_count() != 1 || a.terms[0].times != 1)
    throw std::logic_error("extent: only a single size is divided");
  a.terms[0].divisor = static_cast<int16_t>(a.terms[0].divisor * divisor);
  return a;
}

constexpr extent w(int offset) { return extent(term{measure::width, static_cast<int16_t>(offset), 1, 1}); }
constexpr extent h(int offset) { return extent(term{measure::height, static_cast<int16_t>(offset), 1, 1}); }
constexpr extent right_of(int row) { return extent(term{measure::right_of_row, static_cast<int16_t>(row), 1, 1}); }

inline constexpr int knob_size_bitmap = 136;   // its width is K, the side of a large knob
inline constexpr int small_knob_bitmap = 139;  // its width is the side of a small knob

inline constexpr extent K = w(knob_size_bitmap);
inline constexpr extent PW = extent(term{measure::page_width, 0, 1, 1});
inline constexpr extent d = extent(term{measure::knob_inset, 0, 1, 1});

struct rect_rule {
  extent left, top, right, bottom;
};

// Rectangle of a bitmap-sized control at a top-left corner: frames stacked vertically, so the height is
// h / frames.
constexpr rect_rule bitmap_at(extent left, extent top, int bitmap, int frames = 1) {
  extent height = frames == 1 ? h(bitmap) : h(bitmap) / frames;
  return {left, top, left + w(bitmap), top + height};
}

struct rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  constexpr int width() const { return right - left; }
  constexpr int height() const { return bottom - top; }
  constexpr bool operator==(rect const&) const = default;
};

struct bitmap_size {
  int w = 0, h = 0;
};

// Sizes of the scheme bitmaps by offset, as loaded for one colour scheme.
class bitmap_sizes {
 public:
  static constexpr int offsets = 256;

  constexpr void set(int offset, int w, int h) { sizes_.at(static_cast<size_t>(offset)) = {w, h}; }
  constexpr bitmap_size get(int offset) const { return sizes_.at(static_cast<size_t>(offset)); }

 private:
  std::array<bitmap_size, offsets> sizes_{};
};

// What a rule needs besides the bitmaps: the container's width and the right edges of the rows placed
// so far, indexed by row number (a row not placed yet is a data error and throws).
struct placement {
  int page_width = 0;
  std::span<int const> right_edges{};
};

constexpr int evaluate(term const& t, bitmap_sizes const& sizes, placement const& where) {
  int v = 0;
  switch (t.of) {
    case measure::none: return 0;
    case measure::width: v = sizes.get(t.ref).w; break;
    case measure::height: v = sizes.get(t.ref).h; break;
    case measure::page_width: v = where.page_width; break;
    case measure::right_of_row:
      if (t.ref < 0 || static_cast<size_t>(t.ref) >= where.right_edges.size())
        throw std::out_of_range("rect rule: row not placed yet");
      v = where.right_edges[static_cast<size_t>(t.ref)];
      break;
    case measure::knob_inset: v = sizes.get(knob_size_bitmap).w - sizes.get(small_knob_bitmap).w; break;
  }
  int divisor = t.divisor * (t.of == measure::knob_inset ? 2 : 1);
  return t.times * (v / divisor);
}

constexpr int evaluate(extent const& e, bitmap_sizes const& sizes, placement const& where = {}) {
  int v = e.constant;
  for (term const& t : e.terms) v += evaluate(t, sizes, where);
  return v;
}

constexpr rect evaluate(rect_rule const& r, bitmap_sizes const& sizes, placement const& where = {}) {
  return {evaluate(r.left, sizes, where), evaluate(r.top, sizes, where), evaluate(r.right, sizes, where),
          evaluate(r.bottom, sizes, where)};
}

}  // namespace halvane_layout
