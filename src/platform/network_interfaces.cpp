// getifaddrs and the rules that turn its entries into the interface list.
#include "platform/network_interfaces.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

#include "platform/ipv4.hpp"
#include "platform/unicode_text.hpp"

namespace tembrin {
namespace {

// Builds the list of IPv4 interfaces in two steps. The system's entries are first copied into
// plain records, so the C list can be freed at once; the filtering, formatting and sorting then
// work on those records alone, with no system call. The result has one element per address, so an
// interface with two addresses appears twice.
std::uint32_t ipv4_of(const sockaddr* a) {
  // The cast holds only for AF_INET, so callers test sa_family first.
  return ntohl(reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr);
}

}  // namespace

std::vector<NetworkInterface> build_network_interfaces(const std::vector<SystemAddress>& entries) {
  std::vector<NetworkInterface> out;
  for (const auto& e : entries) {
    if (!e.has_address || !e.ipv4) continue;
    if ((e.address >> 24) == 127) continue;
    const std::uint32_t mask = e.netmask.value_or(0);
    NetworkInterface n;
    n.name = utf8_lossy(e.name);
    n.ip = format_dotted_quad(e.address);
    n.netmask = format_dotted_quad(mask);
    n.broadcast = format_dotted_quad(e.address | ~mask);
    // if_nametoindex returns 0 on failure, which becomes an empty index here.
    if (e.index != 0) n.index = e.index;
    out.push_back(std::move(n));
  }
  std::stable_sort(
      out.begin(), out.end(),
      [](const NetworkInterface& a, const NetworkInterface& b) { return a.name < b.name; });
  return out;
}

std::vector<SystemAddress> read_system_addresses() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return {};
  std::vector<SystemAddress> out;
  for (const ifaddrs* i = list; i; i = i->ifa_next) {
    SystemAddress e;
    e.name = i->ifa_name ? i->ifa_name : "";
    e.has_address = i->ifa_addr != nullptr;
    e.ipv4 = e.has_address && i->ifa_addr->sa_family == AF_INET;
    if (e.ipv4) {
      e.address = ipv4_of(i->ifa_addr);
      if (i->ifa_netmask && i->ifa_netmask->sa_family == AF_INET) {
        e.netmask = ipv4_of(i->ifa_netmask);
      }
      e.index = i->ifa_name ? ::if_nametoindex(i->ifa_name) : 0;
    }
    out.push_back(std::move(e));
  }
  ::freeifaddrs(list);
  return out;
}

std::vector<NetworkInterface> list_network_interfaces() {
  return build_network_interfaces(read_system_addresses());
}

}  // namespace tembrin
