// Bounds of a tube configuration, its summary, and the warnings about shared channels and places.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "records/tube_records.hpp"

namespace tembrin {

inline constexpr std::uint32_t kMaxLedsPerTube = 2000;
inline constexpr std::uint32_t kMaxTubeUniverse = 32767;
inline constexpr std::size_t kMaxChannelWarnings = 5;

struct TubesSummary {
  std::size_t tubes = 0;
  std::uint32_t leds = 0;
  std::optional<std::array<std::uint32_t, 2>> universes;  // lowest and highest
  std::vector<std::string> warnings;
};

template <>
struct RecordFields<TubesSummary> {
  static constexpr std::string_view name = "TubesSummary";
  static constexpr auto fields = std::tuple{
      req("tubes", &TubesSummary::tubes), req("leds", &TubesSummary::leds),
      req("universes", &TubesSummary::universes), req("warnings", &TubesSummary::warnings)};
};

// The summary, or the first bound the configuration breaks (French text). Changes nothing.
Result<TubesSummary> validate_tubes_config(const TubesConfig& config);

}  // namespace tembrin
