// Packing LEDs into universes (never split across two) and laying them out on the picture.
#include "tubes/tube_map.hpp"

#include <algorithm>

namespace tembrin {

// Turns a tube's start universe and 1-based address into zero-based channel offsets, three per
// LED, and separately gives each LED a position in the picture. The walk in map_tube_leds and the
// direct division in tube_led_address keep one rule: an LED that does not fit whole in the rest of
// a universe starts at offset 0 of the next. Both take their capacity from here, so a change to
// the packing must be made in both. Addresses and layout keep the order of the tubes, so index i
// names the same tube in either result.
std::uint32_t universe_capacity(std::uint32_t px_per_universe) {
  return 3 * std::clamp<std::uint32_t>(px_per_universe, 1, kMaxPxPerUniverse);
}

LedAddress tube_led_address(std::uint32_t universe, std::uint32_t address, std::uint64_t k,
                            std::uint32_t px_per_universe) {
  const std::uint64_t capacity = universe_capacity(px_per_universe);
  std::uint64_t u = universe;
  std::uint64_t offset = std::max<std::uint32_t>(address, 1) - 1;
  // At capacity 510, address 509 gives offset 508, and 508 + 3 > 510 sends the first LED to the
  // next universe. Without this step address 512 (offset 511) would make the unsigned capacity -
  // offset below wrap.
  if (offset + 3 > capacity) {
    ++u;
    offset = 0;
  }
  // Address 500 at capacity 510: (510 - 499) / 3 = 3 LEDs fit, so k = 3 has rest 0 and lands at
  // offset 0 of the next universe.
  const std::uint64_t fit_first = (capacity - offset) / 3;
  if (k >= fit_first) {
    const std::uint64_t rest = k - fit_first;
    const std::uint64_t per_universe = capacity / 3;
    u += 1 + rest / per_universe;
    offset = 3 * (rest % per_universe);
  } else {
    offset += 3 * k;
  }
  // The universe wraps as the LED-by-LED count would in 32 bits.
  return {static_cast<std::uint32_t>(u), static_cast<std::uint32_t>(offset)};
}

std::vector<LedAddress> map_tube_leds(std::uint32_t universe, std::uint32_t address,
                                      std::uint32_t led_count, std::uint32_t px_per_universe) {
  const std::uint32_t capacity = universe_capacity(px_per_universe);
  std::vector<LedAddress> leds;
  leds.reserve(led_count);
  std::uint32_t u = universe;
  std::uint32_t offset = std::max<std::uint32_t>(address, 1) - 1;
  for (std::uint32_t i = 0; i < led_count; ++i) {
    if (offset + 3 > capacity) {
      ++u;
      offset = 0;
    }
    leds.push_back({u, offset});
    offset += 3;
  }
  return leds;
}

TubeAddressMap map_tube_addresses(const TubesConfig& config) {
  TubeAddressMap map;
  map.reserve(config.tubes.size());
  for (const auto& tube : config.tubes) {
    map.push_back(map_tube_leds(tube.universe, tube.address, tube.led, config.px_per_universe));
  }
  return map;
}

namespace {

// Highest place number of each zone. Starting at 1 keeps the layout's divisions off zero when a
// zone is empty.
struct Slots {
  std::uint32_t matrix = 1;
  std::uint32_t apart = 1;
};

Slots slot_counts(const std::vector<Tube>& tubes) {
  Slots s;
  for (const auto& tube : tubes) {
    auto& slot = tube.zone == TubeZone::Matrix ? s.matrix : s.apart;
    slot = std::max(slot, tube.pos);
  }
  return s;
}

}  // namespace

TubeLayout layout_tube_pixels(const std::vector<Tube>& tubes) {
  const Slots slots = slot_counts(tubes);
  const float max_matrix = static_cast<float>(slots.matrix);
  const float max_apart = static_cast<float>(slots.apart);
  TubeLayout layout;
  layout.reserve(tubes.size());
  for (const auto& tube : tubes) {
    // A tube with 0 LEDs still gets one point here, though its address list is empty.
    const std::uint32_t n = std::max<std::uint32_t>(tube.led, 1);
    const float nf = static_cast<float>(n);
    const float pos = static_cast<float>(tube.pos);
    // Places count from 1; place 0 shares column 0, as the unsigned subtraction would wrap.
    const std::size_t column = tube.pos == 0 ? 0 : tube.pos - 1;
    std::vector<LedPoint> points;
    points.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      // The centre of the LED, so 4 LEDs give 0.125, 0.375, 0.625 and 0.875, not the ends 0 and 1.
      const float along = (static_cast<float>(i) + 0.5f) / nf;
      LedPoint p;
      p.column = column;
      p.index = i;
      if (tube.zone == TubeZone::Matrix) {
        // One x for the whole tube: place 2 of 4 gives 1.5 / 4 = 0.375.
        p.x = (pos - 0.5f) / max_matrix;
        p.y = tube.dir == TubeDirection::Up ? along : 1.0f - along;
      } else {
        // Here the tube lies along x inside its own slot: at place 2 of 2 with 4 LEDs, the first
        // LED gets 1.125 / 2 for Up, else 1.875 / 2.
        p.x = (tube.dir == TubeDirection::Up ? pos - 1.0f + along : pos - 1.0f + 1.0f - along) /
              max_apart;
        p.y = 0;
      }
      points.push_back(p);
    }
    layout.push_back(std::move(points));
  }
  return layout;
}

}  // namespace tembrin
