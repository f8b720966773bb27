// Early reflections from a two-dimensional room design: two sources and two listeners placed by 0..1
// controls, paths found by a recursive image-source search over the walls, each path a short low-passed
// impulse delayed at 340 m/s and attenuated by 0.37 / metres and a gain per reflection order. The generator
// restarts its own random sequence at every computation, so the same settings give the same IR bit for bit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/critical_section_lock.h"

struct point2d {
  float x, y;
};

// One wall.
struct line2d {
  float start_x, start_y, end_x, end_y;
  float dx, dy;  // end - start
  float length;
  float unit_dx, unit_dy;  // direction; zero for a wall of no length
};

struct room_design {
  std::string name;
  std::vector<point2d> outline;  // corners in order, used exactly as listed
  float size_x;                  // metres
  float size_y;
  float source_x;        // normalised x of the centre of the source pair
  float base_y;          // normalised y of the sources and the listeners' starting line
  float position_min;    // listeners' centre x at position control 0
  float position_max;    // ... and at 1
  float distance_range;  // normalised y between sources and listeners at distance control 1
  float lowpass_f0;      // Hz, shapes the filtered deltas
  float lowpass_q;
  bool filter_deltas;
  float wall_gain;  // gain per reflection order
};

class reflection {
 public:
  static constexpr int max_channels = 4;
  static constexpr int delta_length = 256;
  static constexpr int levels = 5;

  // Throws std::runtime_error for 5 or more channels or when memory cannot be had.
  reflection(int channels, int sample_rate);
  ~reflection();
  reflection(reflection const&) = delete;
  reflection& operator=(reflection const&) = delete;

  void populate_room_designs();
  void init_memory();
  void free_memory();
  // Reallocates for the new rate; on failure the generator stays silent until a later rate change succeeds.
  void set_sample_rate(float rate);

  void set_room_number(int index);
  void set_scale_x(float control);
  void set_scale_y(float control);
  void set_diffusion(float value);
  void set_distance_unity(float control);
  void set_position_unity(float control);
  void set_separation_unity(float control);
  void set_recusion_depth_unity(float control);

  float get_scale_x() const { return scale_x; }
  float get_scale_y() const { return scale_y; }
  float get_diffusion() const { return diffusion; }
  int get_recusion_depth() const { return recursion_depth; }
  float get_distance_m() const;
  float get_position_m() const;
  float get_separation_m() const { return separation * 5.0f; }

  void calculate_deltas();
  // Computes into the delay lines: four source/listener pairs with direct paths, or a mid source and two
  // listeners.
  void compute_reflections(bool four_channel);
  void compute_reflections_from_recursive_point(point2d point, point2d listener, int skip_wall, int level, int channel);
  void insert_impulse(point2d point, point2d listener, float* buffer, float gain, int level);
  // Adds the last computation onto out[0 .. count) over frames.
  void overlay_computed_reflections(float** out, int frames, int count);

  int max_impulse_delay = 0;     // largest start frame of any impulse of the last computation
  int reflection_budget = 1000;  // followed reflections per channel and level, shared among the levels

 private:
  room_design const& design() const { return room_designs[room_number]; }
  void place_sources();
  void place_listeners();
  uint32_t draw();
  void release_buffers();

  room_design room_designs[10];
  int room_design_count = 0;
  std::vector<point2d> outline;  // current design's, empty until the first set_room_number
  std::vector<line2d> walls;
  point2d source_left{0, 0}, source_right{0, 0};
  point2d listener_left{0, 0}, listener_right{0, 0};
  int delay_line_length = 0;  // frames per output buffer: 5 s
  int channels;
  int sample_rate;
  int recursion_depth = 4;  // 1..5
  int reflection_counts[10][6] = {};
  float scale_x = 100.0f, scale_y = 100.0f;  // metres
  float diffusion = 0.0f;                    // jitter of the path ends, normalised units
  int room_number = 0;
  float wall_gain = 0.8f;
  float distance = 1.0f, position = 1.0f, separation = 1.0f;
  float lowpass_f0 = 10000.0f, lowpass_q = 0.7f;
  bool filter_deltas = true;
  float** delay_lines = nullptr;        // channels x delay_line_length, 32-byte aligned
  float* filtered_deltas[levels] = {};  // kernel per recursion level
  float* delta_scratch = nullptr;       // one scaled kernel
  float* delta_ramp = nullptr;          // fade applied to kernels 1..4
  critical_section lock;
  uint32_t seed = 1;
};

// Value-to-text for the editor; each writes at most value_text_size bytes and returns the characters written.
int reflection_square_dimensions(float value, char* out);  // value = x + 10000 y, whole metres
int reflection_diffusion(float value, char* out);
int reflection_depth(float value, char* out);
int reflection_distance(float value, char* out);
int reflection_separation(float value, char* out);
int reflection_position(float value, char* out);
