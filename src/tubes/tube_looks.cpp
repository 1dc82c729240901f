// The 21 patterns, 8 motions and 4 directions of the matrix looks, phased on the beat position.
#include "tubes/tube_looks.hpp"

#include <algorithm>
#include <cmath>

namespace tembrin {
namespace {

// Computes the colour of one matrix LED for a look at a given beat position. look_values prepares
// what the whole look shares, column_values what one column shares, and look_colour finishes the
// LED through flat_pattern or animated_pattern, then scales the colour by level, motion factor and
// gain. No state is kept between calls: everything that seems random comes from look_hash on
// column, cell and step numbers, so the same inputs give the same picture.
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;
constexpr double kTwoTo32 = 4294967296.0;
constexpr double kMinBeats = 0.0625;

// NaN reads as 0, so a broken value never lights anything.
float clamp01(float v) {
  return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f;
}

float sq(float v) {
  return v * v;
}

// e^-x for x >= 0. Beyond 80 it is below 2e-35, which no byte shows, and the library's
// underflow path would cost more than the rest of the LED.
float falloff(float x) {
  return x < 80.0f ? std::exp(-x) : 0.0f;
}

// v minus its floor, as a 32-bit float strictly below 1.
float fraction(double v) {
  const double f = v - std::floor(v);
  // An infinite or NaN v leaves no usable fraction and reads as phase 0.
  if (!std::isfinite(f)) return 0.0f;
  const float out = static_cast<float>(f);
  // For v = -1e-12 the fraction is so close to 1 that the float conversion rounds it to 1; the
  // step down keeps the phase inside its cycle.
  return out < 1.0f ? out : std::nextafter(1.0f, 0.0f);
}

float mod1(float v) {
  const float f = v - std::floor(v);
  // A tiny negative v can round to exactly 1 here; it reads as 0, the same place on the circle, as
  // does NaN.
  return f >= 0.0f && f < 1.0f ? f : 0.0f;
}

// A floor taken modulo m into 0..m-1.
int floor_mod(double floored, int m) {
  if (!std::isfinite(floored)) return 0;
  double r = std::fmod(floored, static_cast<double>(m));
  // fmod keeps the sign of its first argument: -1 modulo 6 comes out as -1 and becomes 5.
  if (r < 0) r += m;
  return static_cast<int>(r);
}

bool odd(std::uint32_t v) {
  return (v & 1u) != 0;
}

Colour mix(const Colour& a, const Colour& b, float m) {
  return {a[0] + (b[0] - a[0]) * m, a[1] + (b[1] - a[1]) * m, a[2] + (b[2] - a[2]) * m};
}

float directed(MatrixDirection dir, float x, float y) {
  switch (dir) {
    case MatrixDirection::Right:
      return x;
    case MatrixDirection::Left:
      return 1.0f - x;
    case MatrixDirection::Up:
      return y;
    case MatrixDirection::Down:
      return 1.0f - y;
  }
  return x;
}

// Full-strength hue circle on the 0 to 255 scale; v may be any number of turns. For v = 0.25, hh
// is 1.5, the sector is 1 and x is 0.5, which gives (127.5, 255, 0).
Colour rainbow(float v) {
  const float h = mod1(v);
  const float hh = 6.0f * h;
  // hh lies in [0, 6): taking 2 or 4 off is exact, as fmod would be, and much cheaper.
  const float within_two = hh >= 4.0f ? hh - 4.0f : (hh >= 2.0f ? hh - 2.0f : hh);
  const float x = 1.0f - std::fabs(within_two - 1.0f);
  const int sector = std::clamp(static_cast<int>(hh), 0, 5);
  Colour c;
  switch (sector) {
    case 0:
      c = {1, x, 0};
      break;
    case 1:
      c = {x, 1, 0};
      break;
    case 2:
      c = {0, 1, x};
      break;
    case 3:
      c = {0, x, 1};
      break;
    case 4:
      c = {x, 0, 1};
      break;
    default:
      c = {1, 0, x};
      break;
  }
  return {c[0] * 255.0f, c[1] * 255.0f, c[2] * 255.0f};
}

// The best candidate of the patterns that compare several: starts at 0 with colour A.
struct Best {
  float a = 0;
  Colour c;
  void offer(float candidate, const Colour& colour) {
    // The strict test lets the earlier of two equal candidates win and never accepts NaN.
    if (candidate > a) {
      a = candidate;
      c = colour;
    }
  }
};

// A pattern's colour and its own level. The level starts at 1 because the flat patterns light
// every LED and leave dimming to the motion factor.
struct Shade {
  Colour c;
  float a = 1;
};

// Patterns 0 to 7 with the motion factor they use.
Shade flat_pattern(const LookValues& lv, const Colour& a, const Colour& b, const LedPoint& pt,
                   float& factor) {
  const float base_v = directed(lv.dir, pt.x, pt.y);
  float v = base_v;
  std::uint32_t k = static_cast<std::uint32_t>(pt.column);
  if (lv.motion == MatrixMotion::Scroll) {
    // Subtracting t moves the picture towards growing v. Patterns that count columns move through
    // k instead, by one column each half cycle.
    v = mod1(v - lv.t);
    k += lv.half;
  }
  Shade out;
  if (lv.pattern == MatrixPattern::Rainbow) {
    out.c = rainbow(v);
  } else {
    // m is the share of colour b: 0 gives pure a, 1 pure b.
    float m = 0;
    switch (lv.pattern) {
      case MatrixPattern::Alternate:
        m = static_cast<float>(k % 2);
        break;
      case MatrixPattern::Halves:
        m = v >= 0.5f ? 1.0f : 0.0f;
        break;
      case MatrixPattern::Center:
        m = std::fabs(v - 0.5f) >= lv.center_band ? 1.0f : 0.0f;
        break;
      case MatrixPattern::TopBottom:
        // Reads y itself, so neither the direction nor Scroll changes this pattern.
        m = pt.y < 0.5f ? 1.0f : 0.0f;
        break;
      case MatrixPattern::Gradient:
        m = v;
        break;
      case MatrixPattern::Checker:
        // Only the parity counts, and wrapping modulo 2^32 keeps it.
        m = static_cast<float>((k + wrap_u32(std::floor(pt.y * lv.checker_rows))) % 2);
        break;
      default:
        break;
    }
    // Exchanges a and b on every second half cycle; a gradient is reversed by it. Rainbow took the
    // other branch and is not affected.
    if (lv.motion == MatrixMotion::Swap && lv.half_odd) m = 1.0f - m;
    out.c = mix(a, b, clamp01(m));
  }
  switch (lv.motion) {
    case MatrixMotion::Wave:
      // wave_count is a whole number and t covers one full turn, so the wave does not jump when
      // the cycle restarts.
      factor = 0.5f + 0.5f * std::cos(kTwoPi * (base_v * lv.wave_count - lv.t));
      break;
    case MatrixMotion::Chase: {
      const float w = lv.chase_width;
      // The head travels w + 1, so the tail has left the far edge before the next run starts. With
      // w = 0.33 and t = 0.5 the head is at 0.665; an LED at 0.5 has d = 0.165, half the tail, and
      // a factor of 0.65.
      const float d = (w + 1.0f) * lv.t - base_v;
      factor = d >= 0.0f && d < w ? 1.0f - 0.7f * d / w : 0.0f;
      break;
    }
    case MatrixMotion::Pulse:
      factor = lv.pulse;
      break;
    case MatrixMotion::Sparkle:
      // The seed changes eight times a cycle and draws a new set of lit LEDs each time.
      factor =
          look_hash(static_cast<std::uint32_t>(pt.column), static_cast<std::uint32_t>(pt.index),
                    lv.sparkle_seed) < lv.sparkle_threshold
              ? 1.0f
              : 0.0f;
      break;
    case MatrixMotion::Strobe:
      factor = lv.strobe;
      break;
    default:
      factor = 1.0f;
      break;
  }
  return out;
}

// One cell of the stars: every LED of a column whose y falls in the cell looks the same.
StarCell star_cell(const LookValues& lv, std::uint32_t col, std::uint32_t cell) {
  StarCell out;
  for (std::uint32_t layer = 0; layer < 2; ++layer) {
    // Two layers run half a life apart, each cell with its own hashed offset. u grows by 2 per
    // cycle, so a star lives half a cycle; its whole part k numbers the life.
    const double u = lv.two_c + look_hash(col, cell, 11 + layer) + 0.5 * layer;
    const std::uint32_t k = wrap_u32(std::floor(u));
    // Each life draws again whether the cell holds a star, so stars seem to move about.
    if (!(look_hash(col, 131u * k + cell, 21 + layer) < lv.star_density)) continue;
    // The glow is 0 at both ends of a life, so a star comes and goes without a jump.
    const float glow = std::sin(kPi * fraction(u));
    if (glow > out.level) {
      out.level = glow;
      out.is_a = look_hash(col, cell, k + 77u) < 0.5f;
    }
  }
  return out;
}

std::uint32_t star_cell_of(const LookValues& lv, float y) {
  const float product = y * lv.star_cells;
  // A negative or NaN y falls into cell 0.
  return product > 0.0f ? wrap_u32(std::floor(product)) : 0;
}

Shade stars(const LookValues& lv, const ColumnValues& cv, const Colour& a, const Colour& b,
            const LedPoint& pt) {
  const std::uint32_t cell = star_cell_of(lv, pt.y);
  // The column's table is only a shortcut: a cell beyond its end is computed on the spot by the
  // same function.
  const StarCell star = cell < cv.stars.size()
                            ? cv.stars[cell]
                            : star_cell(lv, static_cast<std::uint32_t>(pt.column), cell);
  return {star.is_a ? a : b, star.level};
}

// Value noise: hashes at whole steps g and g + 1, blended smoothly by r.
float smooth_noise(std::uint32_t seed, std::uint32_t g, float r) {
  const float h0 = look_hash(seed, g, 7);
  const float h1 = look_hash(seed, g + 1u, 7);
  // The weight r * r * (3 - 2r) is flat at r = 0 and r = 1, so the noise passes from one step to
  // the next without a kink.
  return h0 + (h1 - h0) * r * r * (3.0f - 2.0f * r);
}

Shade sparks(const LookValues& lv, const ColumnValues& cv, const Colour& a, const Colour& b,
             const LedPoint& pt, bool falling) {
  const float trail = lv.trail;
  Best best{0, a};
  for (std::size_t q = 0; q < 2; ++q) {
    if (!cv.spark_runs[q]) continue;
    const float head = cv.spark_head[q];
    // d is the distance behind the head: positive in the trail, negative ahead of it, for either
    // direction of travel.
    const float d = falling ? pt.y - head : head - pt.y;
    // Three trail lengths behind, the level is down to about 5%; the rest is cut off.
    if (d > 3.0f * trail) continue;
    // Only a rising spark reaches a head above 1.05: it has left through the top and its trail is
    // dropped. A falling head starts at 1 and goes down.
    if (head > 1.05f && d > 0.0f) continue;
    // The trail fades slowly; ahead of the head a narrow soft edge of 0.02 avoids a hard step.
    const float e = d >= 0.0f ? std::exp(-d / trail) : falloff(sq(d / 0.02f));
    best.offer(e, mix(a, b, clamp01(d / trail)));
  }
  return {best.c, best.a};
}

Shade candles(const ColumnValues& cv, const Colour& a, const Colour& b, const LedPoint& pt) {
  const float height = cv.flame_height;
  const float y = pt.y;
  // The first smoothstep has its edges reversed, so it falls from 1 to 0 across the flame's tip.
  // The second factor raises the body from 55% to full towards the tip.
  const float level = cv.flicker * smoothstep(height + 0.02f, height - 0.06f, y) *
                      (0.55f + 0.45f * smoothstep(height - 0.25f, height, y));
  // Colour b is at the foot and a at the tip; column_values keeps the height at 0.05 or more, so
  // the division holds.
  return {mix(b, a, clamp01(y / height)), level};
}

Shade wave_line(const LookValues& lv, const ColumnValues& cv, const Colour& a, const Colour& b,
                const LedPoint& pt) {
  const float e1 = falloff(sq((pt.y - cv.wave_y1) / lv.wave_width));
  const float e2 = falloff(sq((pt.y - cv.wave_y2) / lv.wave_width));
  if (e1 < e2) return {b, e2};
  return {a, e1};
}

Shade scanner(const ColumnValues& cv, const Colour& a, const Colour& b, const LedPoint& pt) {
  const float level = cv.scan_level * (0.55f + 0.45f * (1.0f - pt.y));
  // The four heads run from pure a for head 0 to pure b for head 3.
  return {mix(a, b, static_cast<float>(cv.scan_head) / 3.0f), level};
}

Shade curtain(const LookValues& lv, const Colour& a, const Colour& b, const LedPoint& pt) {
  // The lit height depends on the distance from the middle, so the middle rises first: x = 0.5 is
  // full at t = 0.57, while the sides start only at t = 0.36.
  const float opening = clamp01((lv.curtain_rise - std::fabs(pt.x - 0.5f)) / 0.8f);
  // Without the test for zero, the soft edge would already light the lowest LEDs before the
  // curtain starts there.
  const float body = opening > 0.0f ? smoothstep(opening + 0.06f, opening - 0.06f, pt.y) : 0.0f;
  return {lv.n_odd ? b : a, body * lv.curtain_fade};
}

Shade fronts(const LookValues& lv, const Colour& a, const Colour& b, const LedPoint& pt,
             bool rings) {
  Best best{0, a};
  const float dx = pt.x - 0.5f;
  for (int j = 0; j < lv.fronts; ++j) {
    const float r = lv.front_radius[j];
    // Rings measure from the point (0.5, 0.35) with x stretched by 2.2. Chevrons measure from a
    // line that peaks at x = 0.5 and drops towards both sides.
    const float d =
        rings ? std::sqrt(sq(2.2f * dx) + sq(pt.y - 0.35f)) - r : pt.y - (r - std::fabs(dx));
    best.offer(lv.front_strength[j] * falloff(sq(d / lv.front_width)), lv.front_is_a[j] ? a : b);
  }
  return {best.c, best.a};
}

Shade equalizer(const ColumnValues& cv, const Colour& a, const Colour& b, const LedPoint& pt) {
  const float bar = cv.bar;
  const float y = pt.y;
  const float body =
      smoothstep(bar + 0.02f, bar - 0.03f, y) * (0.35f + 0.65f * y / std::max(bar, 0.05f));
  const float cap = falloff(sq((y - bar) / 0.02f));
  return {mix(a, b, clamp01(y)), std::max(body, cap)};
}

Shade chase_groups(const LookValues& lv, const Colour& a, const Colour& b, const LedPoint& pt) {
  const float cut = std::floor(6.0f * pt.x);
  // x = 1 would give a seventh group, so it is held in group 5; a negative or NaN x goes to group
  // 0.
  const int group = cut >= 5.0f ? 5 : (cut >= 0.0f ? static_cast<int>(cut) : 0);
  const bool lit = group == lv.group_first || group == lv.group_second;
  return {lv.step_even ? a : b, lit ? lv.group_level : 0.0f};
}

Shade flip(const LookValues& lv, const Colour& a, const Colour& b, const LedPoint& pt,
           bool by_tube) {
  const bool in_group = by_tube ? pt.column % 2 == 0 : pt.x < 0.5f;
  // The equality lights the group while flip_group_lit is true and the other LEDs while it is
  // false, so one side is lit at a time.
  const bool lit = in_group == lv.flip_group_lit;
  return {in_group ? a : b, lit ? lv.flip_level : 0.0f};
}

Shade animated_pattern(const LookValues& lv, const ColumnValues& cv, const Colour& a,
                       const Colour& b, const LedPoint& pt) {
  switch (lv.pattern) {
    case MatrixPattern::Stars:
      return stars(lv, cv, a, b, pt);
    case MatrixPattern::Sparks:
      return sparks(lv, cv, a, b, pt, false);
    case MatrixPattern::Rain:
      return sparks(lv, cv, a, b, pt, true);
    case MatrixPattern::Candles:
      return candles(cv, a, b, pt);
    case MatrixPattern::WaveLine:
      return wave_line(lv, cv, a, b, pt);
    case MatrixPattern::Scanner:
      return scanner(cv, a, b, pt);
    case MatrixPattern::Curtain:
      return curtain(lv, a, b, pt);
    case MatrixPattern::Chevrons:
      return fronts(lv, a, b, pt, false);
    case MatrixPattern::Ripples:
      return fronts(lv, a, b, pt, true);
    case MatrixPattern::Equalizer:
      return equalizer(cv, a, b, pt);
    case MatrixPattern::ChaseGroups:
      return chase_groups(lv, a, b, pt);
    case MatrixPattern::FlipTubes:
      return flip(lv, a, b, pt, true);
    case MatrixPattern::FlipSides:
      return flip(lv, a, b, pt, false);
    default:
      return {a, 0.0f};
  }
}

}  // namespace

// Stateless scatter of three numbers into 0 to 1, both ends included, in 65,536 levels. The
// unsigned products are meant to wrap. The callers' constant arguments keep their draws apart;
// changing one changes the picture.
float look_hash(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  std::uint32_t h = (a * 0x9E3779B1u) ^ (b * 0x85EBCA77u) ^ (c * 0xC2B2AE3Du);
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return static_cast<float>(h & 0xFFFFu) / 65535.0f;
}

float smoothstep(float e0, float e1, float v) {
  // e0 may be the larger edge, which turns the rise into a fall; several patterns rely on this.
  const float q = clamp01((v - e0) / (e1 - e0));
  return q * q * (3.0f - 2.0f * q);
}

std::uint32_t wrap_u32(double floored) {
  // Inside the 64-bit range the conversion is defined and keeps the value modulo 2^32.
  if (floored > -9.2e18 && floored < 9.2e18) {
    // -1 becomes 4294967295, which is still odd, so alternations hold at negative beat positions.
    return static_cast<std::uint32_t>(
        static_cast<std::uint64_t>(static_cast<std::int64_t>(floored)));
  }
  if (!std::isfinite(floored)) return 0;
  double r = std::fmod(floored, kTwoTo32);
  if (r < 0) r += kTwoTo32;
  // r is a whole number in [0, 2^32) here, so the conversion is defined.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(r));
}

LookValues look_values(const MatrixLook& look, float level_factor, double beat_position) {
  LookValues lv;
  lv.pattern = look.pattern;
  lv.motion = look.motion;
  lv.dir = look.dir;

  // Zero, negative and NaN beats fail this test and take the shortest cycle, so the division below
  // is never by zero.
  const double cycle = look.beats >= kMinBeats ? static_cast<double>(look.beats) : kMinBeats;
  const double c = beat_position / cycle;
  const double n = std::floor(c);
  const float t = fraction(c);
  lv.c = c;
  lv.t = t;
  lv.n_odd = odd(wrap_u32(n));
  lv.half = wrap_u32(std::floor(beat_position / (0.5 * cycle)));
  lv.half_odd = odd(lv.half);
  const float s = clamp01(look.size);
  lv.s = s;
  lv.gain = clamp01(look.level) * clamp01(level_factor);

  // Rounded to whole waves: size 0 gives 1, size 0.5 gives 3, size 1 gives 4.
  lv.wave_count = std::round(3.0f * s) + 1.0f;
  lv.chase_width = 0.08f + 0.5f * s;
  lv.pulse = 0.5f - 0.5f * std::cos(kTwoPi * t);
  lv.strobe = t < 0.25f ? 1.0f : 0.0f;
  lv.sparkle_seed = wrap_u32(std::floor(8.0 * c));
  lv.sparkle_threshold = 0.02f + 0.3f * s;
  lv.center_band = 0.05f + 0.45f * s;
  lv.checker_rows = std::round(8.0f * s) + 2.0f;

  lv.two_c = 2.0 * c;
  lv.star_cells = 10.0f + 14.0f * s;
  lv.star_density = 0.06f + 0.3f * s;
  lv.trail = 0.12f + 0.2f * s;
  lv.spark_density = 0.35f + 0.5f * s;

  // Step and remainder must come from the same product, since smooth_noise blends step g into g +
  // 1 by r.
  lv.slow_g = wrap_u32(std::floor(0.8 * c));
  lv.slow_r = fraction(0.8 * c);
  lv.fast_g = wrap_u32(std::floor(6.0 * c));
  lv.fast_r = fraction(6.0 * c);

  lv.wave_k = 1.0f + 2.0f * s;
  lv.wave_width = 0.06f + 0.08f * s;

  for (int j = 0; j < 4; ++j) {
    // Each head follows the one before by 0.035 of a cycle; all swing between 0.02 and 0.98.
    lv.heads[j] = 0.5f + 0.48f * std::sin(kTwoPi * (t - 0.035f * static_cast<float>(j)));
  }
  lv.scanner_width = 0.05f + 0.15f * s;

  lv.curtain_rise = 1.4f * t;
  // The fade takes the last 15% of the cycle to reach 0, so the curtain's restart from the bottom
  // is not seen as a jump.
  lv.curtain_fade = 1.0f - smoothstep(0.85f, 1.0f, t);

  lv.front_width = 0.04f + 0.05f * s;
  lv.fronts = 0;
  for (int j = 0; j < 3; ++j) {
    const float run = t + static_cast<float>(j);
    // A front lives two cycles, and j is the number of cycles since its start. The third one
    // passes only at t = 0, where its strength is 0.
    if (run > 2.0f) continue;
    lv.front_radius[lv.fronts] = 0.9f * run;
    lv.front_strength[lv.fronts] = 1.0f - run / 2.0f;
    // The colour follows the parity of the cycle the front started in, n - j, so it keeps its
    // colour when t restarts. For n = 3 and j = 1 it started in cycle 2, which is even, and takes
    // a.
    lv.front_is_a[lv.fronts] = lv.n_odd == odd(static_cast<std::uint32_t>(j));
    ++lv.fronts;
  }

  const double four_c = 4.0 * c;
  // Four times a cycle the bars take new heights, then sink by up to 35% until the next draw.
  lv.eq_sink = 1.0f - 0.35f * fraction(four_c);
  lv.eq_seed = wrap_u32(std::floor(four_c));

  const double six_c = 6.0 * c;
  const double step = std::floor(six_c);
  const int e6 = floor_mod(step, 6);
  const int e3 = floor_mod(step, 3);
  switch (look.dir) {
    case MatrixDirection::Right:
      lv.group_first = e6;
      break;
    case MatrixDirection::Left:
      lv.group_first = 5 - e6;
      break;
    case MatrixDirection::Up:
    case MatrixDirection::Down:
      // The pair moves outwards from the middle: groups 2 and 3, then 1 and 4, then 0 and 5.
      lv.group_first = 2 - e3;
      lv.group_second = 3 + e3;
      break;
  }
  // Each step starts at full level and decays to about 20% before the next.
  lv.group_level = std::exp(-1.6f * fraction(six_c));
  lv.step_even = !odd(wrap_u32(step));

  const double two_c = 2.0 * c;
  lv.flip_group_lit = !odd(wrap_u32(std::floor(two_c)));
  lv.flip_level = 1.0f - 0.3f * fraction(two_c);
  return lv;
}

// Only these two patterns keep values derived from x in ColumnValues. The others read x from the
// LED itself, so a change of x within a column leaves their column values valid.
bool uses_x_values(MatrixPattern pattern) {
  return pattern == MatrixPattern::WaveLine || pattern == MatrixPattern::Scanner;
}

void refresh_x_values(const LookValues& lv, ColumnValues& cv, float x) {
  cv.x = x;
  if (lv.pattern == MatrixPattern::WaveLine) {
    cv.wave_y1 = 0.5f + 0.35f * std::sin(kTwoPi * (lv.wave_k * x - lv.t));
    // The second line is the first one mirrored in x, so the two run in opposite directions.
    cv.wave_y2 = 0.5f + 0.35f * std::sin(kTwoPi * (lv.wave_k * (1.0f - x) - lv.t));
  } else if (lv.pattern == MatrixPattern::Scanner) {
    // The best head, head 0 first, a later one only when strictly brighter.
    cv.scan_level = 0;
    cv.scan_head = 0;
    for (int j = 0; j < 4; ++j) {
      const float weight = 1.0f - 0.3f * static_cast<float>(j);
      const float e = weight * falloff(sq((x - lv.heads[j]) / lv.scanner_width));
      if (e > cv.scan_level) {
        cv.scan_level = e;
        cv.scan_head = j;
      }
    }
  }
}

ColumnValues column_values(const LookValues& lv, std::size_t column, float x) {
  ColumnValues cv;
  cv.column = column;
  refresh_x_values(lv, cv, x);
  const auto col = static_cast<std::uint32_t>(column);
  switch (lv.pattern) {
    case MatrixPattern::Stars: {
      // Cells up to the one of y = 1; the cells are the same for every LED of the column.
      const std::uint32_t last =
          std::min<std::uint32_t>(star_cell_of(lv, 1.0f), cv.stars.size() - 1);
      for (std::uint32_t cell = 0; cell <= last; ++cell) cv.stars[cell] = star_cell(lv, col, cell);
      break;
    }
    case MatrixPattern::Sparks:
    case MatrixPattern::Rain:
      for (std::uint32_t q = 0; q < 2; ++q) {
        // c is divided by speed, so it is the length of a run in cycles, 0.7 to 1.3: a larger
        // value is slower.
        const float speed = 0.7f + 0.6f * look_hash(col, q, 1);
        const double u = lv.c / speed + look_hash(col, q, 2);
        const std::uint32_t k = wrap_u32(std::floor(u));
        // Each run k draws again whether a spark flies; the two values of q are independent
        // sparks.
        cv.spark_runs[q] = look_hash(col, 31u * k + q, 3) <= lv.spark_density;
        // The path is longer than the column by the trail and 0.1, so a falling trail can drain
        // out at the bottom before the next run.
        const float travel = (lv.trail + 1.1f) * fraction(u);
        cv.spark_head[q] = lv.pattern == MatrixPattern::Rain ? 1.0f - travel : travel;
      }
      break;
    case MatrixPattern::Candles: {
      const float slow = smooth_noise(13u * col + 1u, lv.slow_g, lv.slow_r);
      // Slow noise moves the height by up to 0.3 either way: size 0.5 gives 0.225 to 0.825.
      cv.flame_height = std::clamp(0.4f + 0.25f * lv.s + 0.6f * (slow - 0.5f), 0.05f, 1.0f);
      cv.flicker = 0.7f + 0.3f * smooth_noise(7u * col + 3u, lv.fast_g, lv.fast_r);
      break;
    }
    case MatrixPattern::Equalizer:
      cv.bar = lv.eq_sink * (0.25f + 0.75f * look_hash(col, lv.eq_seed, 5));
      break;
    default:
      break;
  }
  return cv;
}

Colour look_colour(const LookValues& lv, const ColumnValues& cv, const Colour& a, const Colour& b,
                   const LedPoint& pt) {
  // Values made for another column, or for another x where the pattern depends on it, are rebuilt
  // here instead of used; passing matching ones saves that work for each LED.
  if (pt.column != cv.column || (uses_x_values(lv.pattern) && pt.x != cv.x)) {
    return look_colour(lv, column_values(lv, pt.column, pt.x), a, b, pt);
  }
  float factor = 1.0f;
  Shade shade;
  // Relies on the order of the enumeration: the flat patterns come first and Rainbow is the last
  // of them.
  if (lv.pattern <= MatrixPattern::Rainbow) {
    shade = flat_pattern(lv, a, b, pt, factor);
  } else {
    shade = animated_pattern(lv, cv, a, b, pt);
    // Animated patterns take only Pulse and Strobe; the other motions leave their factor at 1.
    if (lv.motion == MatrixMotion::Pulse) factor = lv.pulse;
    if (lv.motion == MatrixMotion::Strobe) factor = lv.strobe;
  }
  const float scale = clamp01(shade.a) * factor * lv.gain;
  return {shade.c[0] * scale, shade.c[1] * scale, shade.c[2] * scale};
}

Colour look_colour(const LookValues& lv, const Colour& a, const Colour& b, const LedPoint& pt) {
  return look_colour(lv, column_values(lv, pt.column, pt.x), a, b, pt);
}

}  // namespace tembrin
