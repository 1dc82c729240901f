// Moving-head aiming geometry: from a calibrated head and a plan point to pan/tilt, and windows.
#pragma once

#include <cstdint>
#include <optional>

#include "records/show_records.hpp"

// How the value computation applies these (compute_aim for fixture f on a target map):
//
//   if the map has no (f,"aim") value, stop;  id = aim_point_id(value);  if id == 0, stop;
//   look up aim_fixtures[f] and aim_points[id]; stop when either is missing;
//   if (auto pt = aim_at(fixture, point.x, point.y))
//     write pt->pan into (f,"pan"), then pt->tilt into (f,"tilt"), each only where the map already
//     holds that key (aiming never adds keys);
//   otherwise pan and tilt keep what the earlier layers gave.
//
// After the whole computation, for every AimFixture w of aim_fixtures, where the frame holds them:
//   (id,"pan")  = limit_to_window(v, w.window[0], w.window[1]);
//   (id,"tilt") = limit_to_window(v, w.window[2], w.window[3]);
// then the universes are rendered from the limited values.

namespace tembrin {

// Pan and tilt on the 0..65535 scale, not made whole.
struct PanTilt {
  float pan = 0;
  float tilt = 0;
};

// The aim point an "aim" value names: nearest whole number, halves away from zero, negative or
// NaN gives 0, at most 65535. 0 names no point.
std::uint16_t aim_point_id(float value) noexcept;

// Whether a head may be aimed at all: calibrated, both travels above 0, every number finite.
bool can_aim(const AimFixture& fixture) noexcept;

// The pan/tilt pointing the head at plan point (x, y), choosing between the direct and the
// flipped solution the one nearest panRef within the tilt range; none when the head cannot be
// aimed.
std::optional<PanTilt> aim_at(const AimFixture& fixture, float x, float y) noexcept;

// The candidate of raw + k·360 (k = -2..2) within ±half_range (+0.01) nearest pan_ref, the first on
// a tie; raw limited to ±half_range when none is reachable. Degrees.
float reachable_pan(float raw, float half_range, float pan_ref) noexcept;

// A window [lo, hi] limits the value only when lo < hi.
float limit_to_window(float value, std::uint16_t lo, std::uint16_t hi) noexcept;

}  // namespace tembrin
