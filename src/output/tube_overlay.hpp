// LED-tube pixels laid over the universes of the node that drives the tubes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "playback/engine_state.hpp"

namespace tembrin {

// `pixels` holds three bytes (red, green, blue) per LED of `addresses`, in that list's order.
// Each LED whose Art-Net universe lies in [artnet_start, artnet_start + buffers.size()) gets its
// bytes in the colour order, through the gamma (left as they are when it is within 0.001 of 1),
// at its offset and the two after it, each only below 512. Other bytes keep what they hold.
void overlay_tube_pixels(std::span<const std::uint8_t> pixels,
                         const std::vector<std::vector<LedAddress>>& addresses, ColorOrder order,
                         float gamma, std::uint32_t artnet_start, std::span<Universe> buffers);

// The same over the engine's tube runtime and its rendered frame; engine lock held. `pixels` is
// the caller's buffer for the frame, kept so that a tick allocates nothing.
void overlay_tube_pixels(const EngineState& state, Instant now, std::uint32_t artnet_start,
                         std::span<Universe> buffers, std::vector<std::uint8_t>& pixels);

}  // namespace tembrin
