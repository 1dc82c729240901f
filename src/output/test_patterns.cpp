// The four output test patterns.
#include "output/test_patterns.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tembrin {
namespace {

constexpr std::size_t kPixelsPerUniverse = 170;
constexpr std::uint64_t kChaseBlock = 680;  // four universes of pixels

struct Rgb3 {
  float r = 0;
  float g = 0;
  float b = 0;
};

// Scales to 0..255, rounding to nearest: 0.5 at full master gives 127.5, hence 128. Limiting comes
// before the cast because converting an out-of-range float to an integer is undefined.
std::uint8_t component_byte(float c, float master) {
  const float v = std::round(c * master * 255.0f);
  if (!(v > 0)) return 0;  // NaN included
  return static_cast<std::uint8_t>(std::min(v, 255.0f));
}

// One turn of the colour wheel spans 48 pixels and moves by 0.35 turn per second. For p = 0 and t
// = 1, h is -0.35, brought up to f = 0.65; h6 is 3.9, so sector 3 with x = 0.1 gives {0, 0.1, 1},
// nearly pure blue.
Rgb3 rainbow(std::uint64_t p, float t) {
  const float h = static_cast<float>(p) / 48.0f - 0.35f * t;
  float f = h - std::trunc(h);
  if (f < 0) f += 1.0f;
  const float h6 = 6.0f * f;
  const int sector = static_cast<int>(h6);
  const float x = 1.0f - std::fabs(std::fmod(h6, 2.0f) - 1.0f);
  switch (sector) {
    case 0:
      return {1, x, 0};
    case 1:
      return {x, 1, 0};
    case 2:
      return {0, 1, x};
    case 3:
      return {0, x, 1};
    case 4:
      return {x, 0, 1};
    // Sector 5, and also 6: a tiny negative f plus 1 can round to exactly 1. Then x is 0 and the
    // colour is red, the same as at the start of sector 0.
    default:
      return {1, 0, x};
  }
}

// Whole seconds (or steps) of a non-negative time; beyond range counts as the largest.
std::uint64_t whole(float v) {
  if (!(v > 0)) return 0;
  // Just under 2^64, so the cast below stays within range.
  if (v >= 1.8e19f) return UINT64_MAX;
  return static_cast<std::uint64_t>(v);
}

}  // namespace

Result<TestPattern> test_pattern_from_str(std::string_view name) {
  if (auto p = enum_from_name<TestPattern>(name)) return *p;
  return make_error(enum_unknown<TestPattern>(name));
}

void fill_test_pattern(TestPattern pattern, float t, float master, std::span<Universe> buffers) {
  const std::uint64_t second = whole(t);
  // The lit pixel advances 12 places per second and wraps after 680: at t = 60, 720 % 680 gives
  // pixel 40.
  const std::uint64_t chase_pixel = whole(12.0f * t) % kChaseBlock;
  for (std::size_t j = 0; j < buffers.size(); ++j) {
    Universe& u = buffers[j];
    for (std::size_t k = 0; k < kPixelsPerUniverse; ++k) {
      const std::uint64_t p = kPixelsPerUniverse * j + k;
      Rgb3 c;
      switch (pattern) {
        case TestPattern::Rainbow:
          c = rainbow(p, t);
          break;
        case TestPattern::White:
          c = {0.5f, 0.5f, 0.5f};
          break;
        case TestPattern::RedGreenBlue: {
          // One colour per second, in turn: at t = 4.2 the second is 4, and 4 % 3 = 1 lights
          // green.
          const auto lit = second % 3;
          c = {lit == 0 ? 1.0f : 0.0f, lit == 1 ? 1.0f : 0.0f, lit == 2 ? 1.0f : 0.0f};
          break;
        }
        case TestPattern::Chase:
          // One pixel is lit in each block of four universes, the others keeping the black of
          // Rgb3's initialisers. A node with two buffers has pixels 0 to 339 only, so it stays
          // dark for the second half of each cycle.
          if (p % kChaseBlock == chase_pixel) c = {1, 1, 1};
          break;
      }
      u[3 * k] = component_byte(c.r, master);
      u[3 * k + 1] = component_byte(c.g, master);
      u[3 * k + 2] = component_byte(c.b, master);
    }
    u[510] = 0;
    u[511] = 0;
  }
}

}  // namespace tembrin
