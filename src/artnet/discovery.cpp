// ArtPoll rounds, ArtPollReply parsing into the node table, snapshots and the listener threads.
#include "artnet/discovery.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <array>

#include "artnet/packets.hpp"
#include "base/worker.hpp"
#include "platform/ipv4.hpp"
#include "platform/socket_options.hpp"
#include "platform/unicode_text.hpp"

namespace tembrin {
namespace {

constexpr std::uint32_t kLimitedBroadcast = 0xFFFFFFFF;
constexpr std::uint32_t kArtNetBroadcast2 = 0x02FFFFFF;
constexpr std::uint32_t kArtNetBroadcast10 = 0x0AFFFFFF;

void send_poll(const UdpSocket& socket, Ipv4Endpoint to, const ArtPollPacket& poll) {
  (void)socket.send_to(to, poll.data(), poll.size());  // failures are ignored
}

// A socket tied to one interface address, or none when any step fails.
std::optional<UdpSocket> open_interface_socket(const NetworkInterface& entry, std::uint32_t ip) {
  auto created = UdpSocket::create();
  if (!created) return std::nullopt;
  UdpSocket socket = std::move(created).value();
  if (!socket.set_option(SOL_SOCKET, SO_BROADCAST, 1)) return std::nullopt;
  if (entry.index && *entry.index != 0 && !socket.bind_to_device(entry.name)) return std::nullopt;
  if (!socket.bind(Ipv4Endpoint{ip, 0})) return std::nullopt;
  if (!set_non_blocking(socket)) return std::nullopt;
  return socket;
}

bool endpoint_less(const Ipv4Endpoint& a, const Ipv4Endpoint& b) {
  return a.address != b.address ? a.address < b.address : a.port < b.port;
}

bool endpoint_equal(const Ipv4Endpoint& a, const Ipv4Endpoint& b) {
  return a.address == b.address && a.port == b.port;
}

}  // namespace

std::vector<Ipv4Endpoint> poll_destinations(const std::vector<NetworkInterface>& interfaces,
                                            const std::vector<Ipv4Endpoint>& unicast) {
  std::vector<Ipv4Endpoint> out;
  for (const auto& entry : interfaces) {
    if (auto b = parse_dotted_quad(entry.broadcast)) out.push_back({*b, kArtNetPort});
  }
  for (auto fixed : {kLimitedBroadcast, kArtNetBroadcast2, kArtNetBroadcast10}) {
    out.push_back({fixed, kArtNetPort});
  }
  for (const auto& target : unicast) {
    if (target.address != 0) out.push_back(target);
  }
  std::stable_sort(out.begin(), out.end(), endpoint_less);
  out.erase(std::unique(out.begin(), out.end(), endpoint_equal), out.end());
  return out;
}

void parse_art_poll_reply(DiscoveryState& state, const std::uint8_t* data, std::size_t size,
                          Instant now) {
  auto reply = parse_art_poll_reply_packet(data, size);
  if (!reply) return;
  DiscoveredNode node;
  node.ip = format_dotted_quad(reply->ip);
  {
    auto ignore = state.ignore.lock();
    if (std::find(ignore->begin(), ignore->end(), node.ip) != ignore->end()) return;
  }
  node.short_name = std::move(reply->short_name);
  node.long_name = std::move(reply->long_name);
  node.outputs = std::move(reply->outputs);
  node.last_seen = now;
  state.nodes.lock()->store(std::move(node));
}

std::vector<DiscoveredNode> snapshot_nodes(DiscoveryState& state) {
  const Instant now = state.clock.now();
  auto copies = state.nodes.lock()->fresh(now);
  std::stable_sort(copies.begin(), copies.end(),
                   [](const DiscoveredNode& a, const DiscoveredNode& b) { return a.ip < b.ip; });
  return copies;
}

void start_artnet_discovery(const std::shared_ptr<DiscoveryState>& state,
                            const std::vector<Ipv4Endpoint>& unicast,
                            const InterfaceLister& interfaces) {
  const ArtPollPacket poll = build_art_poll();
  const std::vector<NetworkInterface> listed = interfaces();
  {
    std::vector<std::string> own;
    own.reserve(listed.size());
    for (const auto& entry : listed) own.push_back(entry.ip);
    *state->ignore.lock() = std::move(own);
  }
  for (const auto& to : poll_destinations(listed, unicast)) send_poll(state->socket, to, poll);

  auto sockets = std::make_shared<std::vector<UdpSocket>>();
  for (const auto& entry : listed) {
    const auto ip = parse_dotted_quad(entry.ip);
    const auto broadcast = parse_dotted_quad(entry.broadcast);
    if (!ip || !broadcast) continue;
    auto socket = open_interface_socket(entry, *ip);
    if (!socket) continue;
    send_poll(*socket, {kLimitedBroadcast, kArtNetPort}, poll);
    send_poll(*socket, {*broadcast, kArtNetPort}, poll);
    sockets->push_back(std::move(*socket));
  }
  if (sockets->empty()) return;
  std::weak_ptr<DiscoveryState> weak = state;
  // A thread that cannot be started takes its sockets with it.
  (void)start_detached_thread("artnet-poll",
                              [sockets, weak] { run_poll_window(std::move(*sockets), weak); });
}

void run_artnet_receiver(std::weak_ptr<DiscoveryState> state, UdpSocket socket) {
  std::array<std::uint8_t, kReceiveBufferSize> buffer{};
  for (;;) {
    // A longer datagram is cut to the buffer's size.
    const long n = socket.receive_from(buffer.data(), buffer.size(), nullptr);
    auto strong = state.lock();
    if (!strong) return;
    if (n >= 0) {
      parse_art_poll_reply(*strong, buffer.data(), static_cast<std::size_t>(n));
      continue;
    }
    Clock& clock = strong->clock;
    strong.reset();
    clock.sleep_for(kReceivePause);
  }
}

bool start_artnet_receiver(const std::shared_ptr<DiscoveryState>& state, UdpSocket socket) {
  auto owned = std::make_shared<UdpSocket>(std::move(socket));
  std::weak_ptr<DiscoveryState> weak = state;
  return start_detached_thread("artnet-rx",
                               [owned, weak] { run_artnet_receiver(weak, std::move(*owned)); });
}

void run_poll_window(std::vector<UdpSocket> sockets, std::weak_ptr<DiscoveryState> state) {
  Clock* clock = nullptr;
  {
    auto strong = state.lock();
    if (!strong) return;
    clock = &strong->clock;
  }
  const Instant deadline = clock->now() + kPollWindow;
  std::array<std::uint8_t, kReceiveBufferSize> buffer{};
  while (clock->now() < deadline) {
    for (const auto& socket : sockets) {
      for (;;) {
        const long n = socket.receive_from(buffer.data(), buffer.size(), nullptr);
        if (n < 0) break;  // "would block" and every other error end this socket's turn
        auto strong = state.lock();
        if (!strong) return;
        parse_art_poll_reply(*strong, buffer.data(), static_cast<std::size_t>(n));
      }
    }
    clock->sleep_for(kReceivePause);
  }
}

std::string respond_discovered_nodes(const std::vector<DiscoveredNode>& nodes) {
  return to_json_text(nodes);
}

}  // namespace tembrin
