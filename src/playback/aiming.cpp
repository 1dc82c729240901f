// Moving-head aiming: plan geometry, direct and flipped solutions, the choice near panRef, windows.
#include "playback/aiming.hpp"

#include <algorithm>
#include <cmath>

namespace tembrin {
namespace {

constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kMinHeight = 0.1f;          // metres: a head on the plane still looks down at it
constexpr float kPanSlack = 0.01f;          // degrees a candidate may pass the half range
constexpr float kTiltExcessCost = 1000.0f;  // per degree: any pan distance is cheaper

// Limits without std::clamp, whose reversed-range and NaN cases are undefined or surprising.
float limit(float v, float lo, float hi) noexcept {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

float solution_cost(float tilt, float half_tilt, float pan, float pan_ref) noexcept {
  return std::max(std::abs(tilt) - half_tilt, 0.0f) * kTiltExcessCost + std::abs(pan - pan_ref);
}

}  // namespace

std::uint16_t aim_point_id(float value) noexcept {
  if (!(value > 0)) return 0;  // negative or NaN
  if (value >= 65535.0f) return 65535;
  return static_cast<std::uint16_t>(std::round(value));
}

bool can_aim(const AimFixture& f) noexcept {
  if (!f.calibrated) return false;
  for (float v : {f.x, f.y, f.h, f.pan_deg, f.tilt_deg, f.pan_off, f.tilt_off, f.pan_sign,
                  f.tilt_sign, f.pan_ref}) {
    if (!std::isfinite(v)) return false;
  }
  return f.pan_deg > 0 && f.tilt_deg > 0;
}

float reachable_pan(float raw, float half_range, float pan_ref) noexcept {
  const float reach = half_range + kPanSlack;
  bool found = false;
  float best = 0;
  float best_distance = 0;
  for (float turn : {-720.0f, -360.0f, 0.0f, 360.0f, 720.0f}) {
    const float c = raw + turn;
    if (!(std::abs(c) <= reach)) continue;
    const float d = std::abs(c - pan_ref);
    if (!found || d < best_distance) {
      found = true;
      best = c;
      best_distance = d;
    }
  }
  return found ? best : limit(raw, -half_range, half_range);
}

std::optional<PanTilt> aim_at(const AimFixture& f, float x, float y) noexcept {
  if (!can_aim(f)) return std::nullopt;
  const float dx = x - f.x;
  const float dy = y - f.y;
  // Plan directions run from +y towards +x; tilt 0 is straight down.
  const float direction = std::atan2(dx, dy) * kDegreesPerRadian;
  const float ground = std::hypot(dx, dy);
  const float elevation = std::atan2(ground, std::max(f.h, kMinHeight)) * kDegreesPerRadian;

  const float half_pan = f.pan_deg * 0.5f;
  const float half_tilt = f.tilt_deg * 0.5f;

  const float direct_raw = f.pan_sign * (direction - f.pan_off);
  const float direct_tilt = f.tilt_sign * elevation + f.tilt_off;
  const float flipped_raw = f.pan_sign * ((direction + 180.0f) - f.pan_off);
  const float flipped_tilt = f.tilt_off - f.tilt_sign * elevation;

  const float direct_pan = reachable_pan(direct_raw, half_pan, f.pan_ref);
  const float flipped_pan = reachable_pan(flipped_raw, half_pan, f.pan_ref);

  const bool flip = solution_cost(flipped_tilt, half_tilt, flipped_pan, f.pan_ref) <
                    solution_cost(direct_tilt, half_tilt, direct_pan, f.pan_ref);
  const float pan = flip ? flipped_pan : direct_pan;
  const float tilt = limit(flip ? flipped_tilt : direct_tilt, -half_tilt, half_tilt);

  PanTilt out;
  out.pan = limit((pan / f.pan_deg + 0.5f) * 65535.0f, 0.0f, 65535.0f);
  out.tilt = limit((tilt / f.tilt_deg + 0.5f) * 65535.0f, 0.0f, 65535.0f);
  // Only a point that is not a number can get here; it aims nowhere rather than at NaN.
  if (std::isnan(out.pan) || std::isnan(out.tilt)) return std::nullopt;
  return out;
}

float limit_to_window(float value, std::uint16_t lo, std::uint16_t hi) noexcept {
  if (lo >= hi) return value;
  return limit(value, static_cast<float>(lo), static_cast<float>(hi));
}

}  // namespace tembrin
