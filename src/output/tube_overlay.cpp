// Colour order, gamma and placement of the tube pixels in a node's universes.
#include "output/tube_overlay.hpp"

#include <array>
#include <cmath>

#include "tubes/tube_pixels.hpp"

namespace tembrin {
namespace {

// For each channel of a LED, first channel first: which of red (0), green (1), blue (2).
constexpr std::array<std::array<std::uint8_t, 3>, 6> kChannelColour = {{
    {0, 1, 2},  // RGB
    {0, 2, 1},  // RBG
    {1, 0, 2},  // GRB
    {1, 2, 0},  // GBR
    {2, 0, 1},  // BRG
    {2, 1, 0},  // BGR
}};

// Computed once per overlay, so that each channel costs a lookup instead of a pow. With gamma 2,
// level 128 becomes 255 · (128/255)², about 64.25, stored as 64.
std::array<std::uint8_t, 256> gamma_table(float gamma) {
  std::array<std::uint8_t, 256> table{};
  const bool identity = std::fabs(gamma - 1.0f) < 0.001f;
  for (int b = 0; b < 256; ++b) {
    if (identity) {
      table[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(b);
      continue;
    }
    const float v = std::round(255.0f * std::pow(static_cast<float>(b) / 255.0f, gamma));
    // The negated test also turns NaN into 0, and fmin brings an infinite result, such as 0 raised
    // to a negative gamma, down to 255 before the cast.
    table[static_cast<std::size_t>(b)] =
        !(v > 0) ? 0 : static_cast<std::uint8_t>(std::fmin(v, 255.0f));
  }
  return table;
}

}  // namespace

void overlay_tube_pixels(std::span<const std::uint8_t> pixels,
                         const std::vector<std::vector<LedAddress>>& addresses, ColorOrder order,
                         float gamma, std::uint32_t artnet_start, std::span<Universe> buffers) {
  const auto table = gamma_table(gamma);
  // The modulo keeps the index inside the six rows whatever value `order` holds.
  const auto& channel_colour = kChannelColour[static_cast<std::size_t>(order) % 6];
  const std::uint64_t first = artnet_start;
  const std::uint64_t end = first + buffers.size();
  std::size_t next = 0;
  for (const auto& tube : addresses) {
    for (const auto& led : tube) {
      // Stops at the first LED without three whole bytes left; the LEDs after it keep what the
      // buffers already hold.
      if (next + 3 > pixels.size()) return;
      const std::uint8_t* rgb = pixels.data() + next;
      // Advances before the universe test: an LED that belongs to another node still uses up its
      // three bytes, otherwise every later LED would take the colour of an earlier one.
      next += 3;
      if (led.universe < first || led.universe >= end) continue;
      Universe& u = buffers[led.universe - first];
      for (std::size_t c = 0; c < 3; ++c) {
        // Added in 64 bits so the offset cannot wrap. An LED at offset 510 writes bytes 510 and
        // 511, and its third channel is dropped instead of spilling into the next universe.
        const std::uint64_t at = std::uint64_t{led.offset} + c;
        // With GRB, the first channel reads rgb[1], the green byte, then passes it through the
        // gamma table.
        if (at < kUniverseSize) u[at] = table[rgb[channel_colour[c]]];
      }
    }
  }
}

void overlay_tube_pixels(const EngineState& state, Instant now, std::uint32_t artnet_start,
                         std::span<Universe> buffers, std::vector<std::uint8_t>& pixels) {
  // The frame and the addresses must come from the same state, since pixels are matched to LEDs by
  // position alone; hence one lock over both steps.
  render_tube_pixels_into(state, now, pixels);
  overlay_tube_pixels(pixels, state.tube_addresses, state.tube_config.color_order,
                      state.tube_config.gamma, artnet_start, buffers);
}

}  // namespace tembrin
