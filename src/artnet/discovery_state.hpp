// The Art-Net socket and what discovery has heard.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/locked.hpp"
#include "platform/udp_socket.hpp"

namespace tembrin {

struct DiscoveredNode {
  std::string ip;
  std::string short_name;
  std::string long_name;
  std::vector<std::uint16_t> outputs;
  Instant last_seen{};
};

struct DiscoveryState {
  DiscoveryState(UdpSocket s, bool on_default_port)
      : socket(std::move(s)), bound_default_port(on_default_port) {}

  UdpSocket socket;
  bool bound_default_port;
  Locked<std::map<std::string, DiscoveredNode>> nodes;
  Locked<std::vector<std::string>> ignore;
};

}  // namespace tembrin
