// The Art-Net socket and what discovery has heard.
#pragma once

#include <chrono>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/clock.hpp"
#include "base/locked.hpp"
#include "base/worker.hpp"
#include "platform/udp_socket.hpp"

namespace tembrin {

struct DiscoveredNode {
  std::string ip;
  std::string short_name;
  std::string long_name;
  std::vector<std::uint16_t> outputs;
  Instant last_seen{};
};

// A node is listed while its last reply is younger than this.
inline constexpr std::chrono::seconds kNodeWindow{15};
// Replies come from anyone on the network: the table keeps at most this many nodes.
inline constexpr std::size_t kMaxDiscoveredNodes = 4096;

// The discovered nodes by IP text, oldest reply first, so ageing and the size bound cost
// nothing per reply beyond the entries they remove.
class NodeTable {
 public:
  // Replaces any entry for node.ip whole. First drops the entries that left the window by
  // node.last_seen, then, when the table is full, the oldest one.
  void store(DiscoveredNode node);
  // Copies of the entries younger than the window at `now` (a reply time after `now` counts as
  // age 0), in no particular order.
  std::vector<DiscoveredNode> fresh(Instant now) const;
  std::size_t size() const { return by_ip_.size(); }

 private:
  std::list<DiscoveredNode> by_age_;
  std::unordered_map<std::string, std::list<DiscoveredNode>::iterator> by_ip_;
};

struct DiscoveryState {
  // `ageing` ages the nodes: the application's clock, so a hand-driven one moves it too.
  // `real_time` paces the listeners' pauses and times the poll windows.
  DiscoveryState(UdpSocket s, bool on_default_port, Clock& ageing = system_clock(),
                 Clock& real_time = system_clock())
      : socket(std::move(s)),
        bound_default_port(on_default_port),
        clock(ageing),
        pacing(real_time) {}
  DiscoveryState(const DiscoveryState&) = delete;
  DiscoveryState& operator=(const DiscoveryState&) = delete;

  UdpSocket socket;
  bool bound_default_port;
  Locked<NodeTable> nodes;
  Locked<std::vector<std::string>> ignore;
  Clock& clock;
  Clock& pacing;
  // Last, so that they are stopped and joined before anything they read goes.
  WorkerGroup poll_windows;  // "artnet-poll"
  WorkerHandle receiver;     // "artnet-rx"
};

}  // namespace tembrin
