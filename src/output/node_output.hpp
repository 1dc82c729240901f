// One Art-Net node's share of a tick: its ArtDmx packets, sequence number, rate and status.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "artnet/discovery_state.hpp"
#include "artnet/packets.hpp"
#include "base/clock.hpp"
#include "base/rate_window.hpp"
#include "output/node_status.hpp"
#include "output/output_config.hpp"
#include "platform/udp_socket.hpp"
#include "playback/engine_state.hpp"

namespace tembrin {

// Where ArtDmx packets go: the shared Art-Net socket, or a fake in tests.
class DatagramSender {
 public:
  virtual ~DatagramSender() = default;
  // 0 on success, else the system's error number.
  virtual int send(Ipv4Endpoint to, const std::uint8_t* data, std::size_t size) = 0;
  // Every datagram to `to` in order, each attempted even after a failure; the last failure's
  // error number, or 0. By default one `send` each.
  virtual int send_all(Ipv4Endpoint to, std::span<const std::span<const std::uint8_t>> datagrams) {
    int last_error = 0;
    for (const auto d : datagrams) {
      if (int err = send(to, d.data(), d.size())) last_error = err;
    }
    return last_error;
  }
};

class SocketSender final : public DatagramSender {
 public:
  explicit SocketSender(const UdpSocket& socket) : socket_(socket) {}
  int send(Ipv4Endpoint to, const std::uint8_t* data, std::size_t size) override {
    return socket_.send_to(to, data, size);
  }
  int send_all(Ipv4Endpoint to, std::span<const std::span<const std::uint8_t>> datagrams) override {
    return socket_.send_all_to(to, datagrams);
  }

 private:
  const UdpSocket& socket_;
};

// The output thread's own tables and buffers, reused from tick to tick.
struct NodeOutputTables {
  std::unordered_map<std::string, std::uint8_t> sequence_numbers;
  std::unordered_map<std::string, RateWindow> rate_windows;
  std::vector<Universe> buffers;
  std::vector<ArtDmxPacket> packets;  // the node's whole tick, sent in one batch
  std::vector<std::span<const std::uint8_t>> datagrams;
  std::vector<std::uint8_t> tube_pixels;  // the tube frame, when this tick's node drives them
  Duration engine_lock_held{};            // summed over the nodes, for measurement
};

// The next sequence number: 255 wraps to 1, so 0 is never sent.
inline std::uint8_t next_sequence(std::uint8_t s) {
  return s == 255 ? 1 : static_cast<std::uint8_t>(s + 1);
}

// Runs with no lock held; takes the engine lock once when the node has a valid destination,
// and sends with no lock held. Every field of `status` is set, reusing the storage of whatever
// it held (the same node's status from an earlier tick, usually).
void output_node(const NodeConfig& node, const std::vector<DiscoveredNode>& node_snapshot,
                 Engine& engine, DatagramSender& sender, NodeOutputTables& tables, Clock& clock,
                 NodeStatus& status);

}  // namespace tembrin
