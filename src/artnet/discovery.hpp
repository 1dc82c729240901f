// Art-Net discovery: polls, replies into the node table, snapshots, "artnet-rx", "artnet-poll".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "artnet/discovery_state.hpp"
#include "json/record.hpp"
#include "platform/network_interfaces.hpp"
#include "platform/udp_socket.hpp"

namespace tembrin {

inline constexpr std::size_t kReceiveBufferSize = 1500;
inline constexpr std::chrono::seconds kPollWindow{3};
inline constexpr std::chrono::milliseconds kReceivePause{50};

// Every interface broadcast, the three fixed broadcasts and the unicast targets other than
// 0.0.0.0 on port 6454 or their own port, ascending by address then port, without repeats.
std::vector<Ipv4Endpoint> poll_destinations(const std::vector<NetworkInterface>& interfaces,
                                            const std::vector<Ipv4Endpoint>& unicast);

// One datagram into the table: not an ArtPollReply, or carrying one of our own addresses,
// and it is dropped. `now` is the reply time.
void parse_art_poll_reply(DiscoveryState& state, const std::uint8_t* data, std::size_t size,
                          Instant now);
inline void parse_art_poll_reply(DiscoveryState& state, const std::uint8_t* data,
                                 std::size_t size) {
  parse_art_poll_reply(state, data, size, state.clock.now());
}

// The nodes heard in the last 15 s, sorted by ip text byte for byte (stable).
std::vector<DiscoveredNode> snapshot_nodes(DiscoveryState& state);

// One round of ArtPoll and one "artnet-poll" listener, kept in the state; reports nothing.
// Callers hold no lock; the ignore list's lock is taken alone inside it.
void start_artnet_discovery(DiscoveryState& state, const std::vector<Ipv4Endpoint>& unicast,
                            const InterfaceLister& interfaces = list_network_interfaces);

// Body of "artnet-rx": receives on its own duplicate of the shared socket until stopped.
void run_artnet_receiver(DiscoveryState& state, const UdpSocket& socket, StopSignal& stop);
// Starts "artnet-rx" as the state's receiver; false when the thread cannot be started.
bool start_artnet_receiver(DiscoveryState& state, UdpSocket socket);

// Body of "artnet-poll": 3 s of non-blocking rounds over the per-interface sockets.
void run_poll_window(const std::vector<UdpSocket>& sockets, DiscoveryState& state,
                     StopSignal& stop);

// The reply of "artnet_discover" and "artnet_nodes": ip, shortName, longName, outputs.
template <>
struct RecordFields<DiscoveredNode> {
  static constexpr std::string_view name = "DiscoveredNode";
  static constexpr auto fields = std::tuple{
      req("ip", &DiscoveredNode::ip), req("shortName", &DiscoveredNode::short_name),
      req("longName", &DiscoveredNode::long_name), req("outputs", &DiscoveredNode::outputs)};
};

std::string respond_discovered_nodes(const std::vector<DiscoveredNode>& nodes);

}  // namespace tembrin
