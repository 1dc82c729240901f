// Matrix looks on the LED layout: per-frame values, then a colour per LED, all stateless.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "records/show_records.hpp"
#include "records/tube_records.hpp"

namespace tembrin {

// Red, green, blue on the scale 0..255.
using Colour = std::array<float, 3>;

// 0..1 from three integers, in wrapping 32-bit arithmetic.
float look_hash(std::uint32_t a, std::uint32_t b, std::uint32_t c);

// q^2 (3 - 2q) with q = (v - e0) / (e1 - e0) limited to 0..1; e1 < e0 gives a falling edge.
float smoothstep(float e0, float e1, float v);

// An integer-valued double (a floor) taken modulo 2^32; non-finite gives 0.
std::uint32_t wrap_u32(double floored);

// Everything of a look that does not depend on the LED, computed once per frame.
struct LookValues {
  MatrixPattern pattern = MatrixPattern::Solid;
  MatrixMotion motion = MatrixMotion::Still;
  MatrixDirection dir = MatrixDirection::Right;
  double c = 0;  // cycles run
  float t = 0;   // phase in the cycle, 0 <= t < 1
  bool n_odd = false;
  bool half_odd = false;
  std::uint32_t half = 0;
  float s = 0;
  float gain = 0;  // level x level factor

  // Motion factors.
  float wave_count = 1;
  float chase_width = 0;
  float pulse = 0;
  float strobe = 0;
  std::uint32_t sparkle_seed = 0;
  float sparkle_threshold = 0;

  float center_band = 0;
  float checker_rows = 2;

  // stars
  double two_c = 0;
  float star_cells = 0;
  float star_density = 0;
  // sparks and rain
  float trail = 0;
  float spark_density = 0;
  // candles
  std::uint32_t slow_g = 0;
  float slow_r = 0;
  std::uint32_t fast_g = 0;
  float fast_r = 0;
  // waveLine
  float wave_k = 1;
  float wave_width = 0;
  // scanner
  std::array<float, 4> heads{};
  float scanner_width = 0;
  // curtain
  float curtain_rise = 0;
  float curtain_fade = 0;
  // chevrons and ripples
  int fronts = 0;
  std::array<float, 3> front_radius{};
  std::array<float, 3> front_strength{};
  std::array<bool, 3> front_is_a{};
  float front_width = 0;
  // equalizer
  float eq_sink = 0;
  std::uint32_t eq_seed = 0;
  // chaseGroups
  int group_first = -1;
  int group_second = -1;
  float group_level = 0;
  bool step_even = true;
  // flipTubes and flipSides
  bool flip_group_lit = true;
  float flip_level = 0;
};

LookValues look_values(const MatrixLook& look, float level_factor, double beat_position);

// A cell of the stars: its glow and whether it shows colour A (else B). Level 0 with colour A
// when no star shines.
struct StarCell {
  float level = 0;
  bool is_a = true;
};

// What a frame's look gives every LED of one column alike (a tube's LEDs share their column).
struct ColumnValues {
  std::size_t column = 0;
  std::array<StarCell, 25> stars{};  // at most 24 cells, and the cell of y = 1
  std::array<bool, 2> spark_runs{};
  std::array<float, 2> spark_head{};
  float flame_height = 0;
  float flicker = 0;
  float bar = 0;
  // The values that depend on x only, for the x they were computed at (a row tube's LEDs share
  // it; a tube apart's LEDs each have their own).
  float x = 0;
  float wave_y1 = 0;
  float wave_y2 = 0;
  float scan_level = 0;
  int scan_head = 0;
};

bool uses_x_values(MatrixPattern pattern);
ColumnValues column_values(const LookValues& values, std::size_t column, float x);
void refresh_x_values(const LookValues& values, ColumnValues& column, float x);

// Colour A and B: entries 0 and 1 of the look's working colour list (white, black when absent).
Colour look_colour(const LookValues& values, const Colour& a, const Colour& b,
                   const LedPoint& point);
// The same with the point's column values already computed.
Colour look_colour(const LookValues& values, const ColumnValues& column, const Colour& a,
                   const Colour& b, const LedPoint& point);

}  // namespace tembrin
