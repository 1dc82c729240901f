// Rendering a frame's values into the 64 DMX universes.
#pragma once

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>

#include "playback/engine_state.hpp"

namespace tembrin {

// A computed value as a 16-bit level: nearest whole number, halves away from zero, limited to
// 0..65535; not a number gives 0. Branch-free: while fading, levels cross 0 and full at random.
inline std::uint16_t whole_level(float x) {
#if defined(__SSE2__)
  // maxss gives its second operand when either is not a number.
  __m128 v = _mm_max_ss(_mm_set_ss(x), _mm_setzero_ps());
  v = _mm_min_ss(v, _mm_set_ss(65535.0f));
  // In double, x + 0.5 is exact, so truncating rounds halves up (away from zero here).
  const __m128d d = _mm_add_sd(_mm_cvtss_sd(_mm_setzero_pd(), v), _mm_set_sd(0.5));
  return static_cast<std::uint16_t>(_mm_cvttsd_si32(d));
#else
  if (!(x > 0.0f)) return 0;  // negative, zero and not a number
  if (x >= 65535.0f) return 65535;
  return static_cast<std::uint16_t>(static_cast<double>(x) + 0.5);
#endif
}

// whole_level(x[i] * scale) for each of the n values, four at a time where the machine can.
void whole_levels(const float* x, std::size_t n, float scale, std::uint16_t* out);

// Zeroes every universe, then writes each patched channel: the high byte of its value, or the
// low byte for a fine channel; intensity channels scaled by `master` first. Later patch entries
// win on shared bytes. `levels` is working space.
void render_universes(const ShowSlots& show, const std::vector<float>& frame, float master,
                      std::vector<std::uint16_t>& levels, std::vector<Universe>& universes);

// Limits pan and tilt to the windows of the aiming records.
void apply_windows(const ShowSlots& show, std::vector<float>& frame);

}  // namespace tembrin
