// The sixteen effect kinds: per-effect quantities, per-fixture outputs, value modulations.
#include "playback/effects.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace tembrin {
namespace {

// Turns a beat position into pan/tilt offsets, intensity waves and colour indices. prepare_effect
// does the work shared by the whole fixture list once, and effect_point then reads that frame for
// each list position. Movement kinds fill x and y, which are scaled at the end; the others set a
// wave or a colour index. The small functions after them apply the results to channel values. No
// state is kept between calls, so equal inputs give equal output.
constexpr float kTwoPi = 6.2831855f;
// 2π × 60: a unit of pan output swings 60°, so its peak speed is 376.99 °/s per cycle-per-second.
constexpr float kPeakPerUnit = 376.99112f;
constexpr float kMaxPanSpeed = 300.0f;  // degrees per second

// Reduces a whole step count modulo span into [0, span); non-finite steps count as 0, so no
// conversion to an integer is ever out of range.
std::int64_t wrap_step(double step, std::int64_t span) noexcept {
  if (!std::isfinite(step) || span <= 0) return 0;
  const double s = static_cast<double>(span);
  double r = std::fmod(step, s);
  if (r < 0) r += s;
  // Adding the span to a tiny negative remainder can round up to the span itself, which would be
  // out of range.
  if (!(r >= 0 && r < s)) return 0;
  return static_cast<std::int64_t>(r);
}

// Fractional part in [0, 1); a non-finite position counts as 0.
double cycle_phase(double x) noexcept {
  if (!std::isfinite(x)) return 0;
  double r = std::fmod(x, 1.0);
  if (r < 0) r += 1.0;
  return r;
}

}  // namespace

bool effect_runs(float level, std::size_t fixture_count) noexcept {
  return level > 0 && fixture_count > 0;
}

// The order matters: the size is limited to 0..2 first, then movement is slowed, and only then is
// depth taken from the result.
EffectFrame prepare_effect(EffectKind kind, float beats, float size, std::size_t fixture_count,
                           std::size_t color_count, double beat_position, float bpm,
                           const Masters& masters) noexcept {
  EffectFrame fr;
  fr.kind = kind;
  fr.count = fixture_count;
  fr.color_count = color_count;

  const float cycle_beats = beats > 0.25f ? beats : 0.25f;  // NaN also gives 0.25

  float s = size * masters.size;
  if (!(s > 0)) s = 0;  // negative or NaN
  if (s > 2) s = 2;
  if (effect_family(kind) == EffectFamily::Movement) {
    const float tempo = bpm > 1 ? bpm : 1.0f;
    const float speed = masters.speed > 0.05f ? masters.speed : 0.05f;
    const float beats_per_minute = tempo * speed;
    // Two beats at 120 bpm with speed 1 last 2 × 60 / 120 = 1 second.
    const double seconds = static_cast<double>(cycle_beats) * 60.0 / beats_per_minute;
    // Narrowed only within float range: an over-long period holds no speed to cap.
    const float period = seconds < static_cast<double>(std::numeric_limits<float>::max())
                             ? static_cast<float>(seconds)
                             : std::numeric_limits<float>::infinity();
    if (period > 0) {
      const float peak = s * kPeakPerUnit / period;
      // Size 1 over a 1 second period peaks at 376.99 °/s, so it shrinks to 300 / 376.99, about
      // 0.796.
      if (peak > kMaxPanSpeed) s = s * kMaxPanSpeed / peak;
    } else {
      s = 0;  // an endless speed master: the capped size tends to 0
    }
  }
  fr.size = s;
  fr.depth = s < 1 ? s : 1.0f;

  double t = beat_position / static_cast<double>(cycle_beats);
  if (!std::isfinite(t)) t = 0;
  fr.cycles = t;
  fr.spread = static_cast<double>(masters.phase) / 360.0;

  const auto n = static_cast<std::int64_t>(fixture_count);
  // With 4 fixtures and t = 1.3, floor(5.2) = 5 wraps to step 1, the second fixture.
  if (n > 0) fr.chase_step = wrap_step(std::floor(t * static_cast<double>(n)), n);
  // There and back without repeating either end: 4 fixtures give 6 steps, at positions 0, 1, 2, 3,
  // 2, 1.
  fr.bounce_span = n > 1 ? 2 * n - 2 : 1;
  fr.bounce_step = wrap_step(std::floor(t * static_cast<double>(fr.bounce_span)), fr.bounce_span);
  // Half the list rounded up, since fixtures light in mirrored pairs: 5 fixtures give 3 steps, 4
  // give 2.
  fr.center_span = n - n / 2;
  if (fr.center_span < 1) fr.center_span = 1;
  fr.center_step = wrap_step(std::floor(t * static_cast<double>(fr.center_span)), fr.center_span);

  const double quarter = 4.0 * t;
  // The draw's step wraps like the unsigned 32-bit arithmetic it feeds.
  fr.sparkle_step =
      static_cast<std::uint32_t>(wrap_step(std::floor(quarter), std::int64_t{1} << 32));
  // Restarts at 1 with each sparkle step; halfway through a step it is exp(-2), about 0.135.
  fr.sparkle_decay = static_cast<float>(std::exp(-4.0 * (quarter - std::trunc(quarter))));
  return fr;
}

EffectPoint effect_point(const EffectFrame& fr, std::size_t index, std::uint32_t fixture,
                         float level) noexcept {
  EffectPoint p;
  // A phase master of 360 spreads 4 fixtures over one cycle at offsets 0, 0.25, 0.5 and 0.75.
  const double offset =
      fr.count > 1 ? (static_cast<double>(index) / static_cast<double>(fr.count)) * fr.spread : 0.0;
  const auto ph = static_cast<float>(cycle_phase(fr.cycles + offset));
  const float theta = kTwoPi * ph;
  const auto i = static_cast<std::int64_t>(index);
  const auto n = static_cast<std::int64_t>(fr.count);

  float x = 0;
  float y = 0;
  switch (fr.kind) {
    case EffectKind::Circle:
      x = std::cos(theta);
      y = std::sin(theta);
      break;
    case EffectKind::Eight:
      x = std::sin(theta);
      y = 0.5f * std::sin(2.0f * theta);
      break;
    case EffectKind::Wave:
      y = std::sin(theta);
      break;
    case EffectKind::Sweep:
      x = std::sin(theta);
      break;
    case EffectKind::Ballet:
      // Odd list positions pan as the mirror image of even ones, while all share the same tilt
      // formula.
      x = index % 2 == 0 ? std::sin(theta) : -std::sin(theta);
      y = 0.6f * std::cos(theta);
      break;
    case EffectKind::Stab:
      y = ph < 0.5f ? 1.0f : -1.0f;
      break;
    case EffectKind::Pulse:
      p.wave = 0.5f + 0.5f * std::cos(theta);
      break;
    case EffectKind::Chase:
      p.wave = fr.chase_step == i ? 1.0f : 0.0f;
      break;
    case EffectKind::Sparkle:
      // The draw is fixed for a whole step, so a chosen fixture fades out smoothly instead of
      // flickering between ticks.
      p.wave = sparkle_draw(fixture, fr.sparkle_step) < 0.3f ? fr.sparkle_decay : 0.0f;
      break;
    case EffectKind::Hit:
      p.wave = std::exp(-5.0f * ph);
      break;
    case EffectKind::Bounce: {
      const std::int64_t k = fr.bounce_step;
      // Past the last fixture the step is folded back: with n = 4, step 4 lands on position 6 - 4
      // = 2.
      const std::int64_t position = k < n ? k : fr.bounce_span - k;
      p.wave = position == i ? 1.0f : 0.0f;
      break;
    }
    case EffectKind::Center:
      // Distance from the middle of the list: for n = 5 the positions give 2, 1, 0, 1, 2, for n =
      // 4 they give 1, 0, 0, 1.
      p.wave = fr.center_step == std::abs(2 * i + 1 - n) / 2 ? 1.0f : 0.0f;
      break;
    case EffectKind::Roll: {
      const float share =
          fr.count > 0 ? static_cast<float>(index) / static_cast<float>(fr.count) : 0.0f;
      // The list position shifts the wave even when the phase master is 0; squaring narrows the
      // crest, turning 0.5 into 0.25.
      const float c = 0.5f + 0.5f * std::cos(kTwoPi * (ph - share));
      p.wave = c * c;
      break;
    }
    case EffectKind::OddEven:
      p.wave = ((index % 2 == 0) != (ph >= 0.5f)) ? 1.0f : 0.0f;
      break;
    case EffectKind::Halves:
      // With an odd count the middle fixture belongs to the first half: for n = 5, positions 0 to
      // 2.
      p.wave = ((2 * i < n) != (ph >= 0.5f)) ? 1.0f : 0.0f;
      break;
    case EffectKind::Colors: {
      if (fr.color_count == 0) break;
      const auto m = static_cast<float>(fr.color_count);
      const float step = std::trunc(ph * m);  // ph is in [0, 1], so 0 <= step <= m
      // Narrowing the phase to float can round it up to 1, making step equal m; that case takes
      // the last colour.
      std::size_t k = step < m ? static_cast<std::size_t>(step) : fr.color_count - 1;
      if (k >= fr.color_count) k = fr.color_count - 1;
      p.color_index = k > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(k);
      break;
    }
  }
  if (effect_family(fr.kind) == EffectFamily::Movement) {
    // At level 0.5, size 1 and x = 1 the pan moves by 3641 steps.
    p.pan_offset = level * (fr.size * (x * kPanUnit));
    p.tilt_offset = level * (fr.size * (y * kTiltUnit));
  }
  return p;
}

float offset_position(float value, float offset) noexcept {
  const float v = value + offset;
  if (v < 0) return 0;
  if (v > 65535.0f) return 65535.0f;
  return v;
}

float modulate_dimmer(float value, float wave, float depth, float level) noexcept {
  // Level only matters for a dimmer that is down; one already up keeps its own value as the peak.
  const float base = value > 0.5f ? value : level * 65535.0f;
  // Base 40000 with depth 0.5 swings between 20000 at wave 0 and 40000 at wave 1.
  const float low = (1.0f - depth) * base;
  return low + wave * (base - low);
}

float intensity_factor(float wave, float depth) noexcept {
  // Depth 0 gives a factor of 1 whatever the wave is; depth 1 gives the wave itself.
  return 1.0f - depth * (1.0f - wave);
}

float sparkle_draw(std::uint32_t fixture, std::uint32_t step) noexcept {
  // Unsigned products wrap modulo 2^32, so large ids and steps stay well defined.
  std::uint32_t h = (fixture * 104729u) ^ (step * 7919u);
  h *= 0x9E3779B9u;
  h ^= 0x85EBCA6Bu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return static_cast<float>(h & 0xFFFFu) / 65535.0f;
}

}  // namespace tembrin
