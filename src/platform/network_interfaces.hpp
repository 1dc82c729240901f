// The machine's IPv4 addresses with their interface names, netmasks and broadcast addresses.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tembrin {

struct NetworkInterface {
  std::string name;  // UTF-8, invalid sequences replaced
  std::string ip;
  std::string netmask;    // 0.0.0.0 when the entry has none
  std::string broadcast;  // address OR NOT netmask; the system's own broadcast is not used
  std::optional<std::uint32_t> index;
};

// One entry of the system's address list, as read, before any rule is applied.
struct SystemAddress {
  std::string name;  // raw bytes of the interface name
  bool has_address = false;
  bool ipv4 = false;                     // the address is AF_INET
  std::uint32_t address = 0;             // host byte order, when ipv4
  std::optional<std::uint32_t> netmask;  // when it is an IPv4 address
  std::uint32_t index = 0;               // if_nametoindex; 0 for none
};

// The rules over the system's list: IPv4 only, 127.0.0.0/8 left out, sorted by name byte for
// byte (stable, so one interface's addresses keep the system's order).
std::vector<NetworkInterface> build_network_interfaces(const std::vector<SystemAddress>& entries);

// getifaddrs as SystemAddress entries; empty when the list cannot be read.
std::vector<SystemAddress> read_system_addresses();

// Computed afresh on every call; never fails (empty on failure).
std::vector<NetworkInterface> list_network_interfaces();

// How discovery gets its list, so tests hand it one.
using InterfaceLister = std::function<std::vector<NetworkInterface>()>;

}  // namespace tembrin
