// Reading, validating and the built-in default of the output configuration.
#include "output/output_config.hpp"

#include "platform/ipv4.hpp"
#include "platform/unicode_text.hpp"

#include <algorithm>
#include <iterator>
#include <unordered_set>

namespace tembrin {
namespace {

bool blank(std::string_view s) {
  return trim_white_space(s).empty();
}

std::string in_guillemets(std::string_view name) {
  return "« " + std::string(name) + " »";
}

// Half-open ranges [a, a + n) in 64 bits, so no sum of 32-bit fields wraps.
bool overlap(std::uint64_t a, std::uint64_t a_count, std::uint64_t b, std::uint64_t b_count) {
  // Ranges that only touch do not overlap: universes [1, 3) and [3, 22) fail the first test, as 3
  // < 3 is false. An empty range inside another would count as overlapping, so zero counts must be
  // refused beforehand, as node_error does.
  return b < a + a_count && a < b + b_count;
}

std::optional<std::string> node_error(const NodeConfig& node) {
  // Widened to 64 bits so that the sums below cannot wrap: a 32-bit start near its maximum plus a
  // count would otherwise come out small and pass the limits.
  const std::uint64_t count = node.universe_count;
  if (blank(node.name)) return "Chaque boîtier doit avoir un nom";
  // Has to come before the range tests: with an Art-Net start of 0 and a count of 0, the `count -
  // 1` sum further down would wrap to a huge number and give the wrong message.
  if (node.universe_start == 0 || count == 0) {
    return in_guillemets(node.name) + " : au moins un univers, à partir de 1";
  }
  // The last universe is inclusive, hence the - 1: start 63 with count 2 ends at 64 and passes,
  // start 64 with count 2 ends at 65 and is refused.
  if (node.universe_start + count - 1 > kSoftwareUniverses) {
    return in_guillemets(node.name) + " : le logiciel gère les univers 1 à " +
           std::to_string(kSoftwareUniverses);
  }
  // Art-Net numbering starts at 0, unlike the software's, so a start of 0 is valid here and only
  // the upper end is tested.
  if (node.artnet_start + count - 1 > kMaxArtNetUniverse) {
    return in_guillemets(node.name) + " : l'univers Art-Net dépasse " +
           std::to_string(kMaxArtNetUniverse);
  }
  return std::nullopt;
}

// Compares each pair of enabled nodes once, in list order; one pair can give both warnings.
// Disabled nodes are left out here, although node_error still applies to them. The pointers borrow
// from `nodes` and are gone before the function returns.
std::vector<std::string> overlap_warnings(const std::vector<NodeConfig>& nodes) {
  std::vector<const NodeConfig*> enabled;
  for (const auto& n : nodes) {
    if (n.enabled) enabled.push_back(&n);
  }
  std::vector<std::string> warnings;
  for (std::size_t i = 0; i < enabled.size(); ++i) {
    for (std::size_t j = i + 1; j < enabled.size(); ++j) {
      const NodeConfig& a = *enabled[i];
      const NodeConfig& b = *enabled[j];
      const auto pair = in_guillemets(a.name) + " et " + in_guillemets(b.name);
      if (overlap(a.universe_start, a.universe_count, b.universe_start, b.universe_count)) {
        warnings.push_back(pair + " reçoivent les mêmes univers du logiciel");
      }
      // Two unicast nodes may use the same Art-Net numbers, since each has its own destination;
      // the built-in default does so, with both nodes starting at 0. A single broadcasting node in
      // the pair is enough for the frames to mix.
      const bool broadcast = a.mode == NodeMode::Broadcast || b.mode == NodeMode::Broadcast;
      if (broadcast &&
          overlap(a.artnet_start, a.universe_count, b.artnet_start, b.universe_count)) {
        warnings.push_back(pair +
                           " utilisent les mêmes univers Art-Net en diffusion : chaque boîtier "
                           "recevra aussi les trames de l'autre");
      }
    }
  }
  return warnings;
}

}  // namespace

Result<ArtNetConfig> artnet_config_from_json(const Json& value) {
  return read_as<ArtNetConfig>(value);
}

Result<ArtNetConfig> artnet_config_from_text(std::string_view text) {
  auto doc = parse_json(text, kFileParse);
  if (!doc) return std::move(doc).take_error();
  return artnet_config_from_json(*doc);
}

Result<std::vector<std::string>> validate_artnet_config(const ArtNetConfig& config) {
  if (config.fps < kMinFps || config.fps > kMaxFps) {
    return make_error("La fréquence d'envoi doit être entre 1 et 50 trames par seconde");
  }
  // The views point into the ids of `config`, which outlives the set, so no id is copied.
  std::unordered_set<std::string_view> ids;
  for (const auto& node : config.nodes) {
    // A node's own fields are tested before its id is compared with those of earlier nodes, and
    // the first failure ends the validation. Overlaps are looked at only once every node has
    // passed, and they never refuse a configuration.
    if (auto err = node_error(node)) return make_error(std::move(*err));
    if (!ids.insert(node.id).second) {
      return make_error("Identifiant de boîtier en double : " + node.id);
    }
  }
  return overlap_warnings(config.nodes);
}

// The lights take software universes 1 to 2 and the tubes 3 to 21 (3 + 19 - 1), so the ranges meet
// without overlapping. Both keep the unicast mode of NodeConfig's initialiser, so their shared
// Art-Net start of 0 gives no warning.
ArtNetConfig default_artnet_config() {
  ArtNetConfig config;
  config.fps = 40;
  config.usb = UsbConfig{};
  NodeConfig lights;
  lights.id = "lumieres";
  lights.name = "Lumières";
  lights.universe_start = 1;
  lights.universe_count = 2;
  lights.artnet_start = 0;
  NodeConfig tubes;
  tubes.id = "tubes";
  tubes.name = "Tubes LED";
  tubes.universe_start = 3;
  tubes.universe_count = 19;
  tubes.artnet_start = 0;
  config.nodes = {std::move(lights), std::move(tubes)};
  return config;
}

std::vector<Ipv4Endpoint> collect_unicast_targets(const std::vector<NodeConfig>& nodes) {
  std::vector<Ipv4Endpoint> out;
  for (const auto& node : nodes) {
    if (node.mode != NodeMode::Unicast) continue;
    // An ip that does not parse drops the node from the list without an error;
    // validate_artnet_config does not test addresses. Nodes sharing an address and port each add
    // an entry.
    if (auto address = parse_dotted_quad(trim_white_space(node.ip))) {
      out.push_back(Ipv4Endpoint{*address, node.port});
    }
  }
  return out;
}

}  // namespace tembrin
