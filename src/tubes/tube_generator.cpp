// Names, zones, positions and directions of a generated table, and its address allocation.
#include "tubes/tube_generator.hpp"

#include <algorithm>
#include <string>

#include "tubes/tube_map.hpp"

namespace tembrin {
namespace {

// Builds the wiring table in three steps: the limits, then the matrix tubes followed by the tubes
// apart, then the addresses. Rows are pushed with universe and address 0, which allocate_addresses
// overwrites by walking the finished list with one running position, so the order of the vector is
// the order of the wiring.
constexpr std::uint32_t kMaxAddress = 512;

Status check_limits(const Generator& g) {
  // The sum is made in 64 bits, so two huge counts cannot wrap round to a small total and pass the
  // limit.
  const std::uint64_t tubes = std::uint64_t{g.count} + g.extra_count;
  if (tubes > kMaxTubes) return make_error(std::string(kTooManyTubesText));
  // Both counts are at most 10,000 here, so the products cannot overflow.
  const std::uint64_t leds =
      std::uint64_t{g.count} * g.led + std::uint64_t{g.extra_count} * g.extra_led;
  if (leds > kMaxTotalLeds) return make_error(std::string(kTooManyLedsText));
  return {};
}

TubeDirection row_direction(RunDirection dir, std::uint32_t i) {
  switch (dir) {
    case RunDirection::Up:
      return TubeDirection::Up;
    case RunDirection::Down:
      return TubeDirection::Down;
    case RunDirection::Serpentine:
      break;
  }
  // Serpentine alternates by place in the wiring, not by tube number: numbered from the right, the
  // first tube still runs up.
  return i % 2 == 0 ? TubeDirection::Up : TubeDirection::Down;
}

void allocate_addresses(std::vector<Tube>& tubes, const Generator& g,
                        std::uint32_t px_per_universe) {
  std::uint32_t u = g.universe;
  const std::uint32_t start_address = std::clamp<std::uint32_t>(g.address, 1, kMaxAddress);
  std::uint32_t a = start_address;
  for (auto& tube : tubes) {
    // A tube without LEDs takes the current position and uses no channels; led - 1 would wrap
    // round below.
    if (tube.led == 0) {
      tube.universe = u;
      tube.address = a;
      if (g.addressing == TubeAddressing::OnePerUniverse) ++u;
      continue;
    }
    const LedAddress first = tube_led_address(u, a, 0, px_per_universe);
    const LedAddress last = tube_led_address(u, a, tube.led - 1, px_per_universe);
    if (g.addressing == TubeAddressing::OnePerUniverse) {
      tube.universe = u;
      tube.address = a;
      // The address stays at the start address; a tube that spills into a second universe pushes
      // the next tube past both.
      u = last.universe + 1;
    } else {
      tube.universe = first.universe;
      tube.address = first.offset + 1;
      u = last.universe;
      // The offset counts from 0 and an LED takes three channels, so a last LED at offset 357 puts
      // the next address at 361.
      a = last.offset + 4;
    }
  }
}

}  // namespace

Result<std::vector<Tube>> generate_tube_list(const Generator& g, std::uint32_t px_per_universe) {
  if (auto limits = check_limits(g); !limits) return std::move(limits).take_error();
  std::vector<Tube> tubes;
  tubes.reserve(std::size_t{g.count} + g.extra_count);
  for (std::uint32_t i = 0; i < g.count; ++i) {
    // With 26 tubes numbered from the right, i = 0 gives 26 and i = 25 gives 1.
    const std::uint32_t n = g.order == TubeOrder::LeftToRight ? i + 1 : g.count - i;
    tubes.push_back(
        {"Tube " + std::to_string(n), TubeZone::Matrix, n, g.led, row_direction(g.dir, i), 0, 0});
  }
  for (std::uint32_t k = 1; k <= g.extra_count; ++k) {
    tubes.push_back(
        {"À part " + std::to_string(k), TubeZone::Apart, k, g.extra_led, g.extra_dir, 0, 0});
  }
  allocate_addresses(tubes, g, px_per_universe);
  return tubes;
}

}  // namespace tembrin
