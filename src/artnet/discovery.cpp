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

// Sends ArtPoll to the broadcast and unicast destinations and turns the replies into entries of
// the node table. Two kinds of listener feed parse_art_poll_reply: the receiver thread reads the
// socket it was given until stopped, and a discovery round starts a thread that reads its
// per-interface sockets for one poll window. The node table and the ignore list have a lock each,
// and neither is held here while the other is taken. A round fills the ignore list before its
// first poll goes out, so our own addresses are known when replies arrive.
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
  // Without this option the system refuses sends to broadcast addresses.
  if (!socket.set_option(SOL_SOCKET, SO_BROADCAST, 1)) return std::nullopt;
  // An interface with no index, or index 0, is tied by its address alone.
  if (entry.index && *entry.index != 0 && !socket.bind_to_device(entry.name)) return std::nullopt;
  // Port 0 lets the system pick a free port instead of claiming kArtNetPort.
  if (!socket.bind(Ipv4Endpoint{ip, 0})) return std::nullopt;
  // run_poll_window reads each socket until a receive fails; a blocking one would hold it on a
  // quiet interface past its deadline.
  if (!set_non_blocking(socket)) return std::nullopt;
  return socket;
}

// Orders by the same two fields endpoint_equal compares, so equal endpoints end up side by side.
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
    // This lock ends with the block, before the node table's is taken.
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
  // The lock lasts for this statement only, so the sort works on copies without holding up the
  // listeners.
  auto copies = state.nodes.lock()->fresh(now);
  std::stable_sort(copies.begin(), copies.end(),
                   [](const DiscoveredNode& a, const DiscoveredNode& b) { return a.ip < b.ip; });
  return copies;
}

void start_artnet_discovery(DiscoveryState& state, const std::vector<Ipv4Endpoint>& unicast,
                            const InterfaceLister& interfaces) {
  const ArtPollPacket poll = build_art_poll();
  const std::vector<NetworkInterface> listed = interfaces();
  {
    // Built before the lock is taken, then replaces the previous round's list whole.
    std::vector<std::string> own;
    own.reserve(listed.size());
    for (const auto& entry : listed) own.push_back(entry.ip);
    *state.ignore.lock() = std::move(own);
  }
  for (const auto& to : poll_destinations(listed, unicast)) send_poll(state.socket, to, poll);

  // Shared with the thread's closure, which keeps the sockets alive after this function returns.
  auto sockets = std::make_shared<std::vector<UdpSocket>>();
  for (const auto& entry : listed) {
    const auto ip = parse_dotted_quad(entry.ip);
    const auto broadcast = parse_dotted_quad(entry.broadcast);
    if (!ip || !broadcast) continue;
    auto socket = open_interface_socket(entry, *ip);
    if (!socket) continue;
    // Repeats the limited broadcast from this interface's own address; the loop above sent it
    // through the shared socket only.
    send_poll(*socket, {kLimitedBroadcast, kArtNetPort}, poll);
    send_poll(*socket, {*broadcast, kArtNetPort}, poll);
    sockets->push_back(std::move(*socket));
  }
  if (sockets->empty()) return;
  // A thread that cannot be started takes its sockets with it.
  (void)state.poll_windows.start("artnet-poll", [sockets, &state](StopSignal& stop) {
    run_poll_window(*sockets, state, stop);
  });
}

void run_artnet_receiver(DiscoveryState& state, const UdpSocket& socket, StopSignal& stop) {
  std::array<std::uint8_t, kReceiveBufferSize> buffer{};
  // Waiting on this descriptor as well lets a stop request end a wait on a silent network.
  const int wake = stop.event_fd();
  while (!stop.requested()) {
    switch (wait_readable(socket, wake)) {
      case Readiness::Woken:
        return;
      case Readiness::Readable: {
        // A longer datagram is cut to the buffer's size.
        const long n = socket.receive_from(buffer.data(), buffer.size(), nullptr);
        // An empty datagram gives 0 and is dropped by the parser's size check. Continuing skips
        // the pause, so a burst of replies is read back to back.
        if (n >= 0) {
          parse_art_poll_reply(state, buffer.data(), static_cast<std::size_t>(n));
          continue;
        }
        break;
      }
      case Readiness::Nothing:
        break;
    }
    // Reached when nothing was readable or the receive failed; the pause keeps a lasting error
    // from spinning the thread.
    if (state.pacing.wait_for(kReceivePause, stop)) return;
  }
}

bool start_artnet_receiver(DiscoveryState& state, UdpSocket socket) {
  auto owned = std::make_shared<UdpSocket>(std::move(socket));
  state.receiver = start_worker(
      "artnet-rx", [owned, &state](StopSignal& stop) { run_artnet_receiver(state, *owned, stop); });
  return state.receiver.running();
}

void run_poll_window(const std::vector<UdpSocket>& sockets, DiscoveryState& state,
                     StopSignal& stop) {
  Clock& clock = state.pacing;
  const Instant deadline = clock.now() + kPollWindow;
  std::array<std::uint8_t, kReceiveBufferSize> buffer{};
  // The deadline is checked between rounds only. With 50 ms pauses, 3 s allows about 60 rounds.
  while (clock.now() < deadline) {
    for (const auto& socket : sockets) {
      for (;;) {
        const long n = socket.receive_from(buffer.data(), buffer.size(), nullptr);
        if (n < 0) break;  // "would block" and every other error end this socket's turn
        parse_art_poll_reply(state, buffer.data(), static_cast<std::size_t>(n));
      }
    }
    if (clock.wait_for(kReceivePause, stop)) return;
  }
}

std::string respond_discovered_nodes(const std::vector<DiscoveredNode>& nodes) {
  return to_json_text(nodes);
}

}  // namespace tembrin
