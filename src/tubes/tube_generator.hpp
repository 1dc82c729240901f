// The wiring table generator: row tubes, then tubes apart, then their start addresses.
#pragma once

#include <cstdint>
#include <vector>

#include "base/result.hpp"
#include "records/tube_records.hpp"

namespace tembrin {

// Limits that keep an absurd table from freezing the console; checked before allocating.
inline constexpr std::uint64_t kMaxTubes = 10'000;
inline constexpr std::uint64_t kMaxTotalLeds = 1'000'000;
inline constexpr std::string_view kTooManyTubesText = "Trop de tubes : au plus 10 000";
inline constexpr std::string_view kTooManyLedsText = "Trop de LED : au plus 1 000 000";

// The table, or the limit text when it would hold more tubes or LEDs than the limits.
Result<std::vector<Tube>> generate_tube_list(const Generator& generator,
                                             std::uint32_t px_per_universe);

}  // namespace tembrin
