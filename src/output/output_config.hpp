// The output configuration: its records, validation, built-in default and the file "artnet.json".
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "artnet/packets.hpp"
#include "base/result.hpp"
#include "json/record.hpp"
#include "platform/udp_socket.hpp"

namespace tembrin {

inline constexpr std::uint32_t kMinFps = 1;
inline constexpr std::uint32_t kMaxFps = 50;
// Software universes are 1..kSoftwareUniverses; Art-Net universes are 15-bit Port-Addresses.
inline constexpr std::uint32_t kSoftwareUniverses = 64;
inline constexpr std::uint32_t kMaxArtNetUniverse = 32767;

enum class NodeMode : std::uint8_t { Unicast, Broadcast };
enum class UsbKind : std::uint8_t { Auto, OpenDmx, Pro };

template <>
struct EnumNames<NodeMode> {
  static constexpr std::array<std::string_view, 2> names = {"unicast", "broadcast"};
};
template <>
struct EnumNames<UsbKind> {
  static constexpr std::array<std::string_view, 3> names = {"auto", "openDmx", "pro"};
};

// Member initialisers are the defaults of the keys that may be left out.
struct NodeConfig {
  std::string id;
  std::string name;
  bool enabled = true;
  NodeMode mode = NodeMode::Unicast;
  std::string ip;
  std::string broadcast;
  std::uint32_t universe_start = 0;
  std::uint32_t universe_count = 0;
  std::uint32_t artnet_start = 0;
  std::uint16_t port = kArtNetPort;

  bool operator==(const NodeConfig&) const = default;
};

struct UsbConfig {
  bool enabled = true;
  std::string port;  // empty: the first connected port that looks like a DMX interface
  UsbKind kind = UsbKind::Auto;
  std::uint32_t universe = 1;  // 0 or above 64: the interface sends zero levels

  bool operator==(const UsbConfig&) const = default;
};

struct ArtNetConfig {
  std::uint32_t fps = 40;
  std::vector<NodeConfig> nodes;
  UsbConfig usb;

  bool operator==(const ArtNetConfig&) const = default;
};

// The declared order is the positional order and the written order.
template <>
struct RecordFields<NodeConfig> {
  static constexpr std::string_view name = "NodeConfig";
  static constexpr auto fields = std::tuple{req("id", &NodeConfig::id),
                                            req("name", &NodeConfig::name),
                                            opt("enabled", &NodeConfig::enabled),
                                            req("mode", &NodeConfig::mode),
                                            opt("ip", &NodeConfig::ip),
                                            opt("broadcast", &NodeConfig::broadcast),
                                            req("universeStart", &NodeConfig::universe_start),
                                            req("universeCount", &NodeConfig::universe_count),
                                            req("artnetStart", &NodeConfig::artnet_start),
                                            opt("port", &NodeConfig::port)};
};

template <>
struct RecordFields<UsbConfig> {
  static constexpr std::string_view name = "UsbConfig";
  static constexpr auto fields =
      std::tuple{opt("enabled", &UsbConfig::enabled), opt("port", &UsbConfig::port),
                 opt("kind", &UsbConfig::kind), opt("universe", &UsbConfig::universe)};
};

template <>
struct RecordFields<ArtNetConfig> {
  static constexpr std::string_view name = "ArtNetConfig";
  static constexpr auto fields =
      std::tuple{opt("fps", &ArtNetConfig::fps), req("nodes", &ArtNetConfig::nodes),
                 opt("usb", &ArtNetConfig::usb)};
};

// Writing: to_json_text(config) for replies, to_json_text(config, true) for the file.

// Object or positional form, with the reader's messages.
Result<ArtNetConfig> artnet_config_from_json(const Json& value);
// The text must hold one JSON value; a repeated key is refused.
Result<ArtNetConfig> artnet_config_from_text(std::string_view text);

// The warnings (possibly none), or the French text of the first failing test.
Result<std::vector<std::string>> validate_artnet_config(const ArtNetConfig& config);

ArtNetConfig default_artnet_config();

// Any failure (unreadable, not JSON, unreadable record, refused by validation) gives the
// default, silently; the file is never touched.
ArtNetConfig read_artnet_file(const std::filesystem::path& path);
// Without a path (no data folder) the default.
ArtNetConfig load_artnet_config(const std::optional<std::filesystem::path>& path);

// Pretty-printed through a temporary file beside the target; on failure the system's text.
std::optional<std::string> write_artnet_file(const std::filesystem::path& path,
                                             const ArtNetConfig& config);

// Unicast nodes (enabled or not) in list order whose trimmed ip is a dotted quad, with their port.
std::vector<Ipv4Endpoint> collect_unicast_targets(const std::vector<NodeConfig>& nodes);

}  // namespace tembrin
