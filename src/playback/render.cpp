// Windows and the patch renderer.
#include "playback/render.hpp"

#include <cmath>
#include <cstring>

#include "playback/aiming.hpp"

namespace tembrin {

void whole_levels(const float* x, std::size_t n, float scale, std::uint16_t* out) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // In [0, 65535] the whole part t is exact and so is x - t; rounding half up is then t + 1
  // when x - t >= 0.5, the same as truncating x + 0.5 in double.
  const __m128 zero = _mm_setzero_ps();
  const __m128 full = _mm_set1_ps(65535.0f);
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 by = _mm_set1_ps(scale);
  auto four = [&](const float* p) {
    __m128 v = _mm_max_ps(_mm_mul_ps(_mm_loadu_ps(p), by), zero);  // not a number gives 0
    v = _mm_min_ps(v, full);
    const __m128i t = _mm_cvttps_epi32(v);
    const __m128 up = _mm_cmpge_ps(_mm_sub_ps(v, _mm_cvtepi32_ps(t)), half);
    return _mm_sub_epi32(t, _mm_castps_si128(up));  // the mask is -1
  };
  // 0..65535 to 16 bits: shifted into the signed range, packed, shifted back.
  const __m128i bias = _mm_set1_epi32(32768);
  const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
  for (; i + 8 <= n; i += 8) {
    const __m128i packed =
        _mm_packs_epi32(_mm_sub_epi32(four(x + i), bias), _mm_sub_epi32(four(x + i + 4), bias));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_xor_si128(packed, flip));
  }
#endif
  for (; i < n; ++i) out[i] = whole_level(x[i] * scale);
}

void render_universes(const ShowSlots& show, const std::vector<float>& frame, float master,
                      std::vector<std::uint16_t>& levels, std::vector<Universe>& universes) {
  const RenderMap& map = show.render;
  const std::size_t n = show.size();
  if (map.empty() || frame.size() < n) {
    for (auto& u : universes) std::memset(u.data(), 0, u.size());
    return;
  }
  // x * 1 is x exactly, so the first half is the values as they are.
  levels.resize(2 * n + 1);
  whole_levels(frame.data(), n, 1.0f, levels.data());
  if (master == 1.0f) {
    std::memcpy(levels.data() + n, levels.data(), n * sizeof levels[0]);
  } else {
    whole_levels(frame.data(), n, master, levels.data() + n);
  }
  levels[2 * n] = 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(levels.data());
  for (std::size_t u = 0; u < universes.size(); ++u) {
    std::uint8_t* out = universes[u].data();
    if (u >= RenderMap::kUniverses) {
      std::memset(out, 0, kUniverseSize);
      continue;
    }
    const auto [first, end] = map.range[u];
    if (first >= end) {
      std::memset(out, 0, kUniverseSize);
      continue;
    }
    std::memset(out, 0, first);
    const std::uint32_t* source = map.source.data() + u * RenderMap::kBytes;
    for (std::size_t c = first; c < end; ++c) out[c] = bytes[source[c]];
    std::memset(out + end, 0, kUniverseSize - end);
  }
}

void apply_windows(const ShowSlots& show, std::vector<float>& frame) {
  if (frame.size() < show.size()) return;
  for (const WindowLimit& w : show.windows) {
    frame[w.slot] = limit_to_window(frame[w.slot], w.lo, w.hi);
  }
}

}  // namespace tembrin
