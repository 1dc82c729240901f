// Windows and the patch renderer.
#include "playback/render.hpp"

#include <cmath>
#include <cstring>

#include "playback/aiming.hpp"

namespace tembrin {

std::uint16_t whole_level(float x) {
  if (!(x > 0.0f)) return 0;  // negative, zero and not a number
  if (x >= 65535.0f) return 65535;
  // In double, x + 0.5 is exact, so truncating rounds halves up (away from zero here).
  return static_cast<std::uint16_t>(static_cast<double>(x) + 0.5);
}

void render_universes(const ShowSlots& show, const std::vector<float>& frame, float master,
                      std::vector<Universe>& universes) {
  for (auto& u : universes) std::memset(u.data(), 0, u.size());
  if (frame.size() < show.size()) return;
  const float* values = frame.data();
  for (const RenderChannel& c : show.render) {
    if (c.universe >= universes.size()) continue;
    float x = values[c.slot];
    if (c.intensity) x *= master;
    const std::uint16_t n = whole_level(x);
    universes[c.universe][c.channel] = static_cast<std::uint8_t>(c.fine ? (n & 0xFF) : (n >> 8));
  }
}

void apply_windows(const ShowSlots& show, std::vector<float>& frame) {
  if (frame.size() < show.size()) return;
  for (const WindowLimit& w : show.windows) {
    frame[w.slot] = limit_to_window(frame[w.slot], w.lo, w.hi);
  }
}

}  // namespace tembrin
