/*
 * Builds the echo patterns of a simulated room by mirroring sound sources in its walls, then adds
 * the finished patterns to a caller's buffers. Outlines, sources and listeners live in fractions
 * of the room; the scales turn distances into metres only when an impulse is placed. The room and
 * control setters store values and move points, but the delay lines keep their old echoes until
 * compute_reflections runs, after which overlay_computed_reflections mixes them out. A rate change
 * leaves fresh zeroed lines, so compute_reflections is needed after that as well.
 */
#include "dsp/reflection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "dsp/biquad_filter.h"
#include "dsp/delay_line_set.h"
#include "kits/dsp/memory.h"
#include "kits/dsp/vector.h"

namespace {

constexpr float speed_of_sound = 340.0f;                // m/s
constexpr float distance_attenuation = 0.37f;  // gain at 1 m; the gain is this over the path length

// ---- the ten room designs ----

constexpr point2d grand_hall[] = {{0.10f, 0.10f}, {0.35f, 0.09f}, {0.59f, 0.65f}, {0.82f, 0.12f},
                                  {0.88f, 1.00f}, {0.59f, 0.96f}, {0.25f, 0.96f}, {0.06f, 1.00f}};
constexpr point2d roman_dome[] = {{0.00f, 0.44f}, {0.12f, 0.29f}, {0.21f, 0.18f}, {0.32f, 0.09f}, {0.41f, 0.06f},
                                  {0.56f, 0.06f}, {0.65f, 0.09f}, {0.74f, 0.18f}, {0.82f, 0.26f}, {0.91f, 0.44f},
                                  {0.91f, 0.59f}, {0.91f, 0.74f}, {0.76f, 0.91f}, {0.68f, 0.97f}, {0.59f, 1.00f},
                                  {0.47f, 1.00f}, {0.26f, 0.94f}, {0.21f, 0.85f}, {0.09f, 0.74f}, {0.06f, 0.62f}};
constexpr point2d hexagon[] = {{0.00f, 0.50f}, {0.33f, 0.00f}, {0.66f, 0.00f},
                               {1.00f, 0.50f}, {0.66f, 1.00f}, {0.33f, 1.00f}};
constexpr point2d clear_room[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
constexpr point2d drum_room[] = {{0.2f, 0.0f}, {0.0f, 0.8f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
constexpr point2d auditorium[] = {{0.12f, 0.15f}, {0.35f, 0.09f}, {0.59f, 0.65f}, {0.82f, 0.12f}, {0.91f, 1.00f},
                                  {0.91f, 0.29f}, {0.44f, 0.82f}, {0.91f, 0.68f}, {0.91f, 0.91f}, {0.91f, 1.00f},
                                  {0.59f, 1.00f}, {0.29f, 0.97f}, {0.06f, 1.00f}, {0.03f, 1.00f}, {0.08f, 1.00f},
                                  {0.17f, 1.00f}, {0.40f, 1.00f}};
constexpr point2d basilica[] = {{0.12f, 0.15f}, {0.35f, 0.09f}, {0.59f, 0.65f}, {0.82f, 0.12f},
                                {0.88f, 1.00f}, {0.59f, 0.94f}, {0.26f, 0.94f}, {0.06f, 1.00f}};
constexpr point2d atrium[] = {{0.90f, 0.90f}, {0.35f, 0.09f}, {0.62f, 0.65f}, {0.72f, 0.15f},
                              {0.98f, 1.00f}, {0.59f, 0.99f}, {0.25f, 0.96f}, {0.06f, 0.80f}};
constexpr point2d plate_casing[] = {{0.0f, 0.80f}, {0.1f, 0.85f}, {0.2f, 0.90f}, {0.3f, 0.95f},
                                    {0.4f, 1.00f}, {0.6f, 1.00f}, {0.7f, 0.95f}, {0.8f, 0.90f},
                                    {0.9f, 0.85f}, {1.0f, 0.80f}, {1.0f, 0.00f}, {0.0f, 0.00f}};

// One constant table entry. The points pointer refers to a static outline above, which
// populate_room_designs copies, so the table itself allocates nothing.
struct design_row {
  char const* name;
  point2d const* points;
  int count;
  float size_x, size_y, source_x, base_y, position_min, position_max, distance_range, lowpass_f0, lowpass_q, wall_gain;
};

// N is deduced from the array, so the stored count cannot disagree with the outline: drum_room
// gives 4, hexagon gives 6.
template <std::size_t N>
constexpr design_row row(char const* name, point2d const (&p)[N], float sx, float sy, float src, float base, float pmin,
                         float pmax, float range, float f0, float q, float gain) {
  return {name, p, static_cast<int>(N), sx, sy, src, base, pmin, pmax, range, f0, q, gain};
}

// The position in this table is the index that set_room_number takes, so reordering rows changes
// which room a stored number selects. Chamber and Canyon share one outline and differ in size,
// placement and damping.
constexpr design_row design_table[] = {
    row("Grand Hall", grand_hall, 120, 194.16408f, 0.5f, 0.12f, 0.2f, 0.8f, 0.6f, 12000, 0.6f, 0.8f),
    row("Roman Dome", roman_dome, 150, 150, 0.5f, 0.3f, 0.2f, 0.8f, 0.4f, 14000, 0.8f, 0.7f),
    row("Chamber", hexagon, 100, 100, 0.5f, 0.2f, 0.2f, 0.8f, 0.6f, 11000, 0.8f, 0.8f),
    row("Clear Room", clear_room, 100, 100, 0.5f, 0.1f, 0.1f, 0.9f, 0.8f, 12000, 0.7f, 0.8f),
    row("Drum Room", drum_room, 30, 25, 0.5f, 0.2f, 0.2f, 0.8f, 0.6f, 8000, 0.7f, 0.8f),
    row("Auditorium", auditorium, 250, 50, 0.5f, 0.18f, 0.1f, 0.9f, 0.68f, 11000, 0.8f, 0.8f),
    row("Basilica", basilica, 180, 100, 0.5f, 0.18f, 0.24f, 0.74f, 0.68f, 11000, 0.7f, 0.8f),
    row("Atrium", atrium, 150, 80, 0.4f, 0.3f, 0.4f, 0.6f, 0.5f, 14000, 1.0f, 0.6f),
    row("Plate Casing", plate_casing, 10, 16.18034f, 0.5f, 0.0f, 0.1f, 0.9f, 0.7f, 12000, 1.0f, 0.6f),
    row("Canyon", hexagon, 500, 300, 0.5f, 0.2f, 0.2f, 0.8f, 0.6f, 8000, 0.6f, 0.6f),
};

using halvane_dsp::value_text_size;

// snprintf returns the length the full text would need, or a negative number on error. The clamp
// turns that into the number of characters really stored, leaving out the terminator.
int write_text(int written) { return std::clamp(written, 0, value_text_size - 1); }

// trunc(x) for display values of any size.
long long whole(double x) { return std::isfinite(x) ? static_cast<long long>(std::clamp(x, -1e15, 1e15)) : 0; }

}  // namespace

// The line length must be set before init_memory, which refuses a length below 1. Five seconds at
// 48000 Hz make 240000 samples per channel.
reflection::reflection(int channel_count, int rate) : channels(channel_count), sample_rate(rate) {
  if (channel_count >= 5) throw std::runtime_error("Reflection too many channels requested");
  populate_room_designs();
  delay_line_length = static_cast<int>(static_cast<float>(sample_rate) * 5.0f);
  init_memory();
}

// free_memory throws when nothing is allocated, and an exception leaving a destructor would end
// the program, so it is caught here.
reflection::~reflection() {
  try {
    free_memory();
  } catch (std::exception const&) {
    // nothing was allocated (a failed rate change): nothing to free
  }
  critical_section_lock hold(lock);
}

// The counter serves as write index and ends as the number of rooms, the bound that
// set_room_number checks against.
void reflection::populate_room_designs() {
  room_design_count = 0;
  for (design_row const& r : design_table) {
    room_design& d = room_designs[room_design_count++];
    d.name = r.name;
    d.outline.assign(r.points, r.points + r.count);
    d.size_x = r.size_x, d.size_y = r.size_y, d.source_x = r.source_x, d.base_y = r.base_y;
    d.position_min = r.position_min, d.position_max = r.position_max, d.distance_range = r.distance_range;
    d.lowpass_f0 = r.lowpass_f0, d.lowpass_q = r.lowpass_q, d.filter_deltas = true, d.wall_gain = r.wall_gain;
  }
}

// Allocates everything or nothing. set_sample_rate calls this and free_memory while already
// holding the lock, so the lock must allow the same thread to enter again.
void reflection::init_memory() {
  critical_section_lock hold(lock);
  if (delay_line_length < 1) throw std::runtime_error("Reflection memory allocation error (delay line length invalid)");
  // Both refusals stand before the try block, so a call made while buffers exist throws without
  // releasing the ones in use.
  if (delay_lines)
    throw std::runtime_error("Reflection memory allocation error (delay line memory was already allocated)");
  try {
    delay_lines = static_cast<float**>(dspkit::aligned_malloc(max_channels * sizeof(float*)));
    if (!delay_lines) throw std::runtime_error("Reflection memory allocation error");
    // All slots are cleared before the first buffer is made, because release_buffers walks every
    // slot if a later allocation fails.
    for (int c = 0; c < max_channels; ++c) delay_lines[c] = nullptr;
    for (int c = 0; c < channels; ++c) {
      delay_lines[c] = dspkit::aligned_zeroed_floats(static_cast<std::size_t>(delay_line_length));
      if (!delay_lines[c]) throw std::runtime_error("Reflection aligned memory allocation error");
    }
    for (auto& kernel : filtered_deltas) kernel = dspkit::aligned_zeroed_floats(delta_length);
    delta_scratch = dspkit::aligned_zeroed_floats(delta_length);
    delta_ramp = dspkit::aligned_zeroed_floats(delta_length);
    if (!delta_scratch || !delta_ramp || std::count(filtered_deltas, filtered_deltas + levels, nullptr) > 0)
      throw std::runtime_error("Reflection filtered deltas aligned memory allocation error");
  } catch (...) {
    release_buffers();  // nothing half made: the next allocation starts from scratch
    throw;
  }
}

// Takes no lock itself; both callers hold it. Each pointer is nulled after its release, so a
// half-built state can be cleaned up and a second call frees nothing twice. Unused channel slots
// are passed to aligned_free as null.
void reflection::release_buffers() {
  if (delay_lines)
    for (int c = 0; c < max_channels; ++c) dspkit::aligned_free(delay_lines[c]);
  dspkit::aligned_free(delay_lines);
  delay_lines = nullptr;
  for (auto& kernel : filtered_deltas) dspkit::aligned_free(kernel), kernel = nullptr;
  dspkit::aligned_free(delta_scratch), delta_scratch = nullptr;
  dspkit::aligned_free(delta_ramp), delta_ramp = nullptr;
}

void reflection::free_memory() {
  critical_section_lock hold(lock);
  if (!delay_lines) throw std::runtime_error("Reflection tried to free unallocated delay line memory holder");
  bool missing = false;
  // Gaps are looked for before the release, which clears the array, and reported after it, so the
  // remaining memory is freed even when this throws.
  for (int c = 0; c < channels; ++c) missing |= delay_lines[c] == nullptr;
  release_buffers();
  if (missing) throw std::runtime_error("Reflection memory deallocation error");
}

// Swaps the buffers for ones sized to the new rate. The old ones go first, so a failure leaves no
// buffers and a length of 0, which compute_reflections and overlay_computed_reflections both
// check.
void reflection::set_sample_rate(float rate) {
  critical_section_lock hold(lock);
  try {
    sample_rate = static_cast<int>(rate);
    // After an earlier failure there is nothing to free, and free_memory would throw and block the
    // recovery.
    if (delay_lines) free_memory();
    delay_line_length = static_cast<int>(rate * 5.0f);
    init_memory();
    // The new kernels are zeroed, and their low-pass depends on the sample rate, so they are
    // computed again.
    calculate_deltas();
  } catch (std::exception const&) {
    delay_line_length = 0;  // silent until a later rate change succeeds
  }
}

// ---- placement ----

void reflection::place_sources() {
  room_design const& d = design();
  // An offset of (separation + 1) * 5 metres, divided by the width to give a room fraction. With
  // separation 0.5 and a 100 m width it is 0.075, so sources centred on 0.5 stand at 0.425 and
  // 0.575.
  float const w = static_cast<float>((static_cast<double>(separation) + 1.0) * 5.0 / scale_x);
  source_left = {d.source_x - w, d.base_y};
  source_right = {d.source_x + w, d.base_y};
}

void reflection::place_listeners() {
  room_design const& d = design();
  float const y = d.base_y + distance * d.distance_range;
  float const c = d.position_min + (d.position_max - d.position_min) * position;
  float const s = separation * 5.0f / scale_x;
  listener_left = {c - s, y};
  listener_right = {c + s, y};
}

// An index out of range is ignored and the current room stays. The scales are not recomputed here:
// they take up the new design's size at the next set_scale_x and set_scale_y calls.
void reflection::set_room_number(int index) {
  critical_section_lock hold(lock);
  if (index < 0 || index >= room_design_count) return;
  room_number = index;
  room_design const& d = design();
  outline = d.outline;
  place_listeners();
  place_sources();
  lowpass_f0 = d.lowpass_f0;
  lowpass_q = d.lowpass_q;
  filter_deltas = d.filter_deltas;
  wall_gain = d.wall_gain;
}

void reflection::set_scale_x(float control) {
  critical_section_lock hold(lock);
  // With a design width of 120, a control of 0.5 gives 0.5 * 119 = 59.5 m. The lower clamp of 1
  // also keeps the divisions by scale_x in the placement methods away from zero.
  double const v = std::max(control, 0.05f) * (static_cast<double>(design().size_x) - 1.0);
  scale_x = static_cast<float>(std::clamp(v, 1.0, 10000.0));
  place_sources();
}

void reflection::set_scale_y(float control) {
  critical_section_lock hold(lock);
  // With Grand Hall's 194.16 this gives about 98.6 m at a control of 0.5.
  double const v = std::max(control, 0.05f) * (static_cast<double>(design().size_y) + 1.0) + 1.0;
  scale_y = static_cast<float>(std::clamp(v, 1.0, 10000.0));
  place_sources();
}

void reflection::set_diffusion(float value) {
  critical_section_lock hold(lock);
  diffusion = value;
}

void reflection::set_distance_unity(float control) {
  critical_section_lock hold(lock);
  distance = std::max(control, 0.01f);
  place_listeners();
}

void reflection::set_position_unity(float control) {
  critical_section_lock hold(lock);
  position = control;
  place_listeners();
}

void reflection::set_separation_unity(float control) {
  critical_section_lock hold(lock);
  separation = control;
  place_listeners();
}

void reflection::set_recusion_depth_unity(float control) {
  critical_section_lock hold(lock);
  // Maps 0..1 to whole depths 1..5 by truncation: 0.5 gives 3.5, so 3, and anything from 0.8 up
  // gives 5. Comparing before the cast keeps huge or NaN controls out of the integer conversion;
  // NaN ends as 1.
  float const depth = 5.0f * control + 1.0f;
  recursion_depth = depth >= 5.0f ? 5 : depth >= 1.0f ? static_cast<int>(depth) : 1;
}

float reflection::get_distance_m() const { return design().distance_range * distance * scale_y; }

// Signed offset from the middle of the listener range, negative to the left, as
// reflection_position expects. With a 100 m width, a range of 0.6 and position 0.75 it is 100 *
// 0.6 * 0.25 = 15 m.
float reflection::get_position_m() const {
  room_design const& d = design();
  return static_cast<float>(static_cast<double>(scale_x) * (d.position_max - d.position_min) *
                            (static_cast<double>(position) - 0.5));
}

// ---- computation ----

uint32_t reflection::draw() {
  seed = seed * 1103515245u + 12345u;
  return seed;
}

// Builds one short impulse response per reflection level. Level 0 is a unit impulse filtered once,
// and each later level starts from the one before. With filtering off, every kernel stays a plain
// unit impulse.
void reflection::calculate_deltas() {
  halvane_dsp::biquad_filter filter;
  filter.set_toggle(1.0f);
  filter.set_freq_fs(static_cast<float>(sample_rate));
  filter.set_freq_max_f0(static_cast<float>(sample_rate / 2));
  filter.set_toggle(1.0f);
  filter.set_freq_f0(lowpass_f0);
  filter.set_mode(halvane_dsp::biquad_filter::mode_low_pass);
  filter.set_q(lowpass_q);
  filter.compute_coeffs();
  if (!delta_ramp || !filtered_deltas[0]) return;
  // Falls in a straight line from 1 to 1 / delta_length, so a kernel's tail fades instead of
  // stopping abruptly.
  for (int i = 0; i < delta_length; ++i) delta_ramp[i] = static_cast<float>(delta_length - i) / delta_length;
  for (int k = 0; k < levels; ++k) {
    if (!filtered_deltas[k]) return;
    if (k == 0 || !filter_deltas) {
      dspkit::vec_zero(filtered_deltas[k], delta_length);
      filtered_deltas[k][0] = 1.0f;
    } else {
      dspkit::vec_copy(filtered_deltas[k - 1], filtered_deltas[k], delta_length);
    }
    // Each deeper level is filtered once more, the filter's memory running on, so later echoes are duller.
    if (filter_deltas) filter.compute_filter_inplace(filtered_deltas[k], delta_length);
  }
  // The ramp waits until all levels are filtered, since each level is copied from its predecessor
  // and would otherwise collect the fade several times. Level 0 is left unramped.
  if (filter_deltas)
    for (int k = 1; k < levels; ++k) dspkit::vec_mul(delta_ramp, filtered_deltas[k], delta_length);
}

// Redraws all delay lines from the current settings. An outline of fewer than four points yields
// no walls and leaves the lines silent.
void reflection::compute_reflections(bool four_channel) {
  critical_section_lock hold(lock);
  calculate_deltas();
  seed = 1;
  max_impulse_delay = 0;
  if (!delay_lines || delay_line_length < 1) return;  // after a failed rate change: silent
  for (int c = 0; c < channels; ++c) dspkit::vec_zero(delay_lines[c], delay_line_length);

  walls.clear();
  int const n = static_cast<int>(outline.size());
  if (n >= 4) {
    auto add_wall = [this](point2d a, point2d b) {
      line2d w{a.x, a.y, b.x, b.y, b.x - a.x, b.y - a.y, 0, 0, 0};
      // The unit direction stays zero for a wall of no length, which avoids a division by zero;
      // the recursion skips such walls.
      w.length = std::sqrt(w.dx * w.dx + w.dy * w.dy);
      if (w.length > 0.0f) w.unit_dx = w.dx / w.length, w.unit_dy = w.dy / w.length;
      walls.push_back(w);
    };
    for (int i = 0; i + 1 < n; ++i) add_wall(outline[i], outline[i + 1]);
    // Closes the outline by joining its first and last points.
    add_wall(outline[0], outline[n - 1]);

    auto reset_counts = [this] {
      for (auto& row : reflection_counts)
        for (int& count : row) count = 0;
    };
    int const used = std::min(channels, max_channels);
    if (four_channel) {
      // Channels run left to left, left to right, right to left, right to right, source first.
      // Even channels therefore belong to the left listener, which the final gain step relies on.
      point2d const sources[4] = {source_left, source_left, source_right, source_right};
      point2d const listeners[4] = {listener_left, listener_right, listener_left, listener_right};
      // Here the direct sound goes in separately as level 0 at full gain, so the recursion starts
      // at level 1. With a recursion depth of 1 only these direct impulses remain.
      for (int c = 0; c < used; ++c) insert_impulse(sources[c], listeners[c], delay_lines[c], 1.0f, 0);
      for (int c = 0; c < used; ++c) {
        reset_counts();
        compute_reflections_from_recursive_point(sources[c], listeners[c], -1, 1, c);
      }
    } else {
      // Both sources share the same y, so only x needs averaging. This form starts the recursion
      // at level 0, and channels beyond the second stay silent.
      point2d const mid = {(source_left.x + source_right.x) * 0.5f, source_left.y};
      point2d const listeners[2] = {listener_left, listener_right};
      for (int c = 0; c < std::min(used, 2); ++c) {
        reset_counts();
        compute_reflections_from_recursive_point(mid, listeners[c], -1, 0, c);
      }
    }
  }

  if (max_impulse_delay > 0) {
    // Pans by listener position: 0.5 gives both sides 0.6, while 0 gives left 1.0 and right 0.2.
    float const gl = static_cast<float>(1.0 - 0.8 * position);
    float const gr = static_cast<float>(1.0 - 0.8 * (1.0 - position));
    for (int c = 0; c < std::min(channels, max_channels); ++c)
      dspkit::vec_scale(c % 2 == 0 ? gl : gr, delay_lines[c], max_impulse_delay);
  }
}

// Image source method: mirrors a in each wall, keeps the image if its straight line to b crosses
// that wall, and recurses with the image as the new source. skip_wall is the wall just used, as
// mirroring in it again would only bring back the previous point.
void reflection::compute_reflections_from_recursive_point(point2d a, point2d b, int skip_wall, int level, int channel) {
  double u = 1.0;
  // From level 2 on, a random exponent below 1 varies the loss. With a wall gain of 0.8, level 2
  // lies between 0.512 and 0.64, while level 1 is fixed at 0.64. The draw comes before the depth
  // check, so calls that return at once still advance the sequence.
  if (level >= 2) u = static_cast<double>((draw() & 0x7FFFFFFFu) % 0x7FFFFFFFu) * 0x1.0p-31;
  float const g = static_cast<float>(std::pow(static_cast<double>(wall_gain), static_cast<double>(level) + u));
  if (level >= recursion_depth) return;
  // Splits the budget evenly over the levels, counted per channel, which bounds the work for
  // outlines with many walls. Once a level is full, its remaining walls are skipped in outline
  // order.
  int const quota = reflection_budget / recursion_depth;
  for (int i = 0; i < static_cast<int>(walls.size()); ++i) {
    if (i == skip_wall) continue;
    if (reflection_counts[channel][level] >= quota) continue;
    line2d const& w = walls[i];
    if (w.length <= 0.0f) continue;  // a wall of no length has no direction to mirror in
    // t is the distance along the wall to the foot of the perpendicular from a, and the image lies
    // as far behind that foot. For a wall from (0, 0) to (0, 1) and a = (0.4, 0.1), t is 0.1 and
    // the image is (-0.4, 0.1).
    float const t = (a.x - w.start_x) * w.unit_dx + (a.y - w.start_y) * w.unit_dy;
    point2d const image = {2.0f * w.start_x + 2.0f * t * w.unit_dx - a.x,
                           2.0f * w.start_y + 2.0f * t * w.unit_dy - a.y};
    float const rx = b.x - image.x, ry = b.y - image.y;
    // A denominator near zero means the sight line runs parallel to the wall, so there is no
    // usable crossing.
    float const den = ry * w.dx - rx * w.dy;
    if (std::fabs(den) < 1e-5f) continue;
    float const px = w.start_x - image.x, py = w.start_y - image.y;
    // s is the crossing's place along the wall and v its place between image and listener; both
    // must lie in 0..1. Continuing the example with b = (0.6, 0.5), s is 0.26 and v is 0.4, so the
    // wall is hit at (0, 0.26). The negated test also rejects NaN.
    float const s = (rx * py - ry * px) / den;
    float const v = (py * w.dx - px * w.dy) / den;
    if (!(s >= 0.0f && s <= 1.0f && v >= 0.0f && v <= 1.0f)) continue;
    compute_reflections_from_recursive_point(image, b, i, level + 1, channel);
    ++reflection_counts[channel][level];
    insert_impulse(a, b, delay_lines[channel], g, level);
  }
}

// Adds one delayed, attenuated kernel to a delay line. It uses the shared delta_scratch, so it has
// to run under the lock that compute_reflections holds.
void reflection::insert_impulse(point2d a, point2d b, float* buffer, float gain, int level) {
  // Both numbers are drawn before any check, so a rejected impulse uses up as many as an accepted
  // one.
  uint32_t const r1 = draw(), r2 = draw();
  if (level < 0 || level >= levels || !buffer || !filtered_deltas[level] || !delta_scratch) return;
  auto jitter = [this](uint32_t r) {
    // Gives a value from -1 up to just below 1, times diffusion. It is added in room fractions, so
    // with diffusion 0.01 and a 100 m width the x shift is at most 1 m.
    return static_cast<float>((static_cast<double>((r & 0x7FFFFFFFu) % 0x7FFFFFFFu) * 0x1.0p-30 - 1.0) * diffusion);
  };
  float const dx = (b.x - a.x + jitter(r1)) * scale_x;
  float const dy = (b.y - a.y + jitter(r2)) * scale_y;
  float const length = std::sqrt(dx * dx + dy * dy);
  // A path of 34 m takes 0.1 s, which is 4800 frames at 48000 Hz; its level before the wall gain
  // is 0.37 / 34, about 0.011.
  float const frames = static_cast<float>(sample_rate) * (length / speed_of_sound);
  // Tested as a float before the cast, since converting NaN or an oversized value to int is
  // undefined.
  if (!(frames >= 0.0f) || frames >= static_cast<float>(delay_line_length)) return;
  int const delay = static_cast<int>(frames);
  // The whole kernel must fit behind the start point, or the vec_add below would write past the
  // buffer.
  if (delay + delta_length >= delay_line_length) return;
  // Unfiltered kernels are zero after their first sample, so one sample is enough.
  int const n = filter_deltas ? delta_length : 1;
  // A path of no length (or so short that its level overflows) has no distance to fall off over: it is heard as
  // at the reference distance, where the level is the gain itself.
  float level_gain = distance_attenuation / length * gain;
  if (!(length > 0.0f) || !std::isfinite(level_gain)) level_gain = gain;
  for (int i = 0; i < n; ++i) delta_scratch[i] = filtered_deltas[level][i] * level_gain;
  dspkit::vec_add(delta_scratch, buffer + delay, n);
  max_impulse_delay = std::max(max_impulse_delay, delay);
}

// Mixes into out rather than replacing it, so the caller's existing signal stays. Null channel
// pointers are skipped, and frames beyond the delay line are left untouched.
void reflection::overlay_computed_reflections(float** out, int frames, int count) {
  int const n = std::min(frames, delay_line_length);
  int const m = std::min(count, channels);
  if (!out || n < 1 || m < 1 || !delay_lines) return;
  for (int c = 0; c < m; ++c)
    if (out[c] && delay_lines[c]) dspkit::vec_add(delay_lines[c], out[c], n);
}

// ---- value-to-text ----

int reflection_square_dimensions(float value, char* out) {
  // One number carries both sides, x in the lower four decimal digits and y above them: 1200080
  // prints "80x120m". A float holds whole numbers exactly only up to 16777216, so larger packed
  // values can lose units of x. Sides below 1 are shown as 1.
  long long x = whole(value) % 10000, y = whole(value / 10000.0);
  return write_text(std::snprintf(out, value_text_size, "%lldx%lldm", std::max(x, 1LL), std::max(y, 1LL)));
}

int reflection_diffusion(float value, char* out) {
  // Truncates rather than rounds, so 0.256 shows "25%".
  return write_text(std::snprintf(out, value_text_size, "%lld%%", whole(100.0f * value)));
}

int reflection_depth(float value, char* out) {
  return write_text(std::snprintf(out, value_text_size, "%lld", whole(value)));
}

int reflection_distance(float value, char* out) {
  return write_text(std::snprintf(out, value_text_size, "%.1fm", value));
}

int reflection_separation(float value, char* out) {
  // Only an exact zero reads "None"; 0.001 shows "0.00m".
  if (value == 0.0f) return write_text(std::snprintf(out, value_text_size, "None"));
  return write_text(std::snprintf(out, value_text_size, "%.2fm", value));
}

int reflection_position(float value, char* out) {
  if (value == 0.0f) return write_text(std::snprintf(out, value_text_size, "Centre"));
  if (value > 0.0f) return write_text(std::snprintf(out, value_text_size, "%.1fm R", value));
  // The sign becomes the letter, so -2.5 prints "2.5m L".
  return write_text(std::snprintf(out, value_text_size, "%.1fm L", -value));
}
