// Validation in its fixed order: settings, each tube, the size limits, then the warnings.
#include "tubes/tube_validation.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "tubes/tube_generator.hpp"
#include "tubes/tube_map.hpp"

namespace tembrin {
namespace {

// A NaN fails every range: the comparisons are written so that it does.
bool within(float v, float lo, float hi) {
  return v >= lo && v <= hi;
}

std::string quoted(const std::string& name) {
  return "« " + name + " »";
}

// Returns at the first setting out of range, so the order here decides which text is shown.
// universe_capacity would silently clamp a bad LED count; refusing it keeps the address map in
// line with the number in the configuration.
Status check_settings(const TubesConfig& config) {
  if (!within(config.gamma, 0.5f, 3.0f)) return make_error("Le gamma doit être entre 0,5 et 3");
  if (!within(config.brightness, 0.0f, 1.0f)) {
    return make_error("La luminosité doit être entre 0 et 100 %");
  }
  if (config.px_per_universe < 1 || config.px_per_universe > kMaxPxPerUniverse) {
    return make_error("Entre 1 et 170 LED par univers");
  }
  return {};
}

Status check_tube(const Tube& tube) {
  if (tube.led < 1 || tube.led > kMaxLedsPerTube) {
    return make_error(quoted(tube.name) + " : entre 1 et " + std::to_string(kMaxLedsPerTube) +
                      " LED");
  }
  // An address within 512 can still lie past the last whole LED of a universe; the map then starts
  // the tube in the next one.
  if (tube.address < 1 || tube.address > 512) {
    return make_error(quoted(tube.name) + " : l'adresse doit être entre 1 et 512");
  }
  if (tube.universe > kMaxTubeUniverse)
    return make_error(quoted(tube.name) + " : univers trop grand");
  return {};
}

// Universe in the high half and offset in the low, so two different pairs cannot give the same
// key. The widening must come before the shift, as shifting a 32-bit value by 32 is undefined.
std::uint64_t channel_key(const LedAddress& led) {
  return (std::uint64_t{led.universe} << 32) | led.offset;
}

// `shared` holds pairs of tube indexes, the earlier tube first, and each pair once however many
// LEDs coincide. `universes` stays empty when there is no LED.
struct ChannelScan {
  std::set<std::pair<std::size_t, std::size_t>> shared;
  std::optional<std::array<std::uint32_t, 2>> universes;
};

ChannelScan scan_channels(const TubeAddressMap& map, std::size_t led_total) {
  ChannelScan scan;
  std::unordered_map<std::uint64_t, std::size_t> first_tube;
  first_tube.reserve(led_total);
  for (std::size_t i = 0; i < map.size(); ++i) {
    for (const auto& led : map[i]) {
      auto& range = scan.universes;
      if (!range) {
        range = std::array<std::uint32_t, 2>{led.universe, led.universe};
      } else {
        (*range)[0] = std::min((*range)[0], led.universe);
        (*range)[1] = std::max((*range)[1], led.universe);
      }
      // The first tube to take a key keeps it, and later ones are paired with it: three identical
      // tubes give (0, 1) and (0, 2), not (1, 2).
      const auto [it, inserted] = first_tube.try_emplace(channel_key(led), i);
      if (!inserted && it->second != i) scan.shared.emplace(it->second, i);
    }
  }
  return scan;
}

std::vector<std::string> channel_warnings(const TubesConfig& config, const ChannelScan& scan) {
  std::vector<std::string> out;
  // The set is sorted by index, so the same configuration gives the same warnings when the limit
  // cuts the list.
  for (const auto& [a, b] : scan.shared) {
    if (out.size() == kMaxChannelWarnings) break;
    out.push_back(quoted(config.tubes[a].name) + " et " + quoted(config.tubes[b].name) +
                  " utilisent les mêmes canaux");
  }
  return out;
}

void add_place_warnings(const TubesConfig& config, std::vector<std::string>& out) {
  std::map<std::pair<TubeZone, std::uint32_t>, std::size_t> seen;
  for (std::size_t i = 0; i < config.tubes.size(); ++i) {
    const Tube& tube = config.tubes[i];
    // Zone and place form the key together, so place 1 of the matrix does not clash with place 1
    // apart.
    const auto [it, inserted] = seen.try_emplace({tube.zone, tube.pos}, i);
    if (!inserted) {
      out.push_back(quoted(config.tubes[it->second].name) + " et " + quoted(tube.name) +
                    " sont à la même place (" + std::to_string(tube.pos) + ")");
      // The place passes to the latest tube, so three tubes on it are reported as a chain, first
      // with second and second with third.
      it->second = i;
    }
  }
}

}  // namespace

Result<TubesSummary> validate_tubes_config(const TubesConfig& config) {
  if (auto settings = check_settings(config); !settings) return std::move(settings).take_error();
  // Checked before the loop, which bounds the work done on an oversized list.
  if (config.tubes.size() > kMaxTubes) return make_error(std::string(kTooManyTubesText));
  std::uint64_t led_total = 0;
  for (const auto& tube : config.tubes) {
    if (auto valid = check_tube(tube); !valid) return std::move(valid).take_error();
    // Added only once check_tube has accepted the tube, so each term is at most kMaxLedsPerTube.
    led_total += tube.led;
  }
  if (led_total > kMaxTotalLeds) return make_error(std::string(kTooManyLedsText));

  // The map holds an entry for every LED, so it is built only after the total has passed its
  // limit.
  const TubeAddressMap map = map_tube_addresses(config);
  const ChannelScan scan = scan_channels(map, static_cast<std::size_t>(led_total));
  TubesSummary summary;
  summary.tubes = config.tubes.size();
  summary.leds = static_cast<std::uint32_t>(led_total);
  summary.universes = scan.universes;
  summary.warnings = channel_warnings(config, scan);
  // Appended after the channel warnings and outside their limit of kMaxChannelWarnings.
  add_place_warnings(config, summary.warnings);
  return summary;
}

}  // namespace tembrin
