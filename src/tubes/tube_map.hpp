// Where each LED's three channels lie (the address map) and where it sits in the picture (layout).
#pragma once

#include <cstdint>
#include <vector>

#include "records/tube_records.hpp"

namespace tembrin {

inline constexpr std::uint32_t kMaxPxPerUniverse = 170;

using TubeAddressMap = std::vector<std::vector<LedAddress>>;
using TubeLayout = std::vector<std::vector<LedPoint>>;

// Usable channels of one universe: three per LED, 1 to 170 LEDs (0 counts as 1).
std::uint32_t universe_capacity(std::uint32_t px_per_universe);

// LED `k` (0-based) of a tube, computed without placing the LEDs before it.
LedAddress tube_led_address(std::uint32_t universe, std::uint32_t address, std::uint64_t k,
                            std::uint32_t px_per_universe);

std::vector<LedAddress> map_tube_leds(std::uint32_t universe, std::uint32_t address,
                                      std::uint32_t led_count, std::uint32_t px_per_universe);
TubeAddressMap map_tube_addresses(const TubesConfig& config);
TubeLayout layout_tube_pixels(const std::vector<Tube>& tubes);

}  // namespace tembrin
