// Discovery without a network: poll destinations, the reply parse, the node table and snapshots.
#include "artnet/discovery.hpp"

#include <gtest/gtest.h>

#include "artnet/packets.hpp"
#include "output/output_config.hpp"

namespace tembrin {
namespace {

using namespace std::chrono_literals;

// Drives discovery with hand-built data: node and interface lists for the poll destinations, and
// packets from build_art_poll_reply passed straight to parse_art_poll_reply. Accepted replies land
// in state.nodes, a table behind a lock, and snapshot_nodes turns it into the sorted list that a
// client sees. A ManualClock sets the age of the entries, so expiry and eviction are reached
// exactly, without sleeping.
constexpr std::uint32_t ip(int a, int b, int c, int d) {
  return static_cast<std::uint32_t>(a << 24 | b << 16 | c << 8 | d);
}

NodeConfig node(std::string ip_text, NodeMode mode = NodeMode::Unicast, std::uint16_t port = 6454,
                bool enabled = true) {
  NodeConfig n;
  // Copied before ip_text is moved from below; in the other order the id would take whatever the
  // move left behind.
  n.id = ip_text;
  n.name = "n";
  n.mode = mode;
  n.ip = std::move(ip_text);
  n.port = port;
  n.enabled = enabled;
  return n;
}

NetworkInterface iface(std::string name, std::string ip_text, std::string broadcast) {
  return NetworkInterface{std::move(name), std::move(ip_text), "255.255.255.0",
                          std::move(broadcast), 2};
}

// Order counts, so the tests using this also check the sequence. The size comparison comes first
// because the loop indexes b with a's length.
bool same(const std::vector<Ipv4Endpoint>& a, const std::vector<Ipv4Endpoint>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].address != b[i].address || a[i].port != b[i].port) return false;
  }
  return true;
}

TEST(Discovery, UnicastTargets) {
  const std::vector<NodeConfig> nodes = {
      node(" 10.0.0.5 ", NodeMode::Unicast, 6454, false),  // disabled still polled
      node("10.0.0.6", NodeMode::Broadcast),
      node("0.0.0.0"),  // kept here, dropped from polls
      node("10.0.0.05"),
      node("10.1"),
      node("10.0.0.7", NodeMode::Unicast, 7000),
      node("   010.000.000.007  "),
  };
  EXPECT_TRUE(same(collect_unicast_targets(nodes),
                   {{ip(10, 0, 0, 5), 6454}, {0, 6454}, {ip(10, 0, 0, 7), 7000}}));
}

TEST(Discovery, PollDestinationsSortedWithoutRepeats) {
  // The broadcast text of eth2 is not an address, so that interface adds no destination.
  const std::vector<NetworkInterface> interfaces = {
      iface("eth0", "192.168.1.20", "192.168.1.255"),
      iface("eth1", "10.1.2.3", "10.255.255.255"),  // same as a fixed broadcast
      iface("eth2", "1.2.3.4", "1.2.3.4.5.6.7.8.9"),
  };
  const std::vector<Ipv4Endpoint> unicast = {
      {ip(192, 168, 1, 255), 6454},  // equal to an interface broadcast: polled once
      {ip(10, 0, 0, 9), 6454},      {ip(10, 0, 0, 9), 6454}, {ip(10, 0, 0, 9), 7000}, {0, 6454},
  };
  EXPECT_TRUE(same(poll_destinations(interfaces, unicast), {
                                                               {ip(2, 255, 255, 255), 6454},
                                                               {ip(10, 0, 0, 9), 6454},
                                                               {ip(10, 0, 0, 9), 7000},
                                                               {ip(10, 255, 255, 255), 6454},
                                                               {ip(192, 168, 1, 255), 6454},
                                                               {ip(255, 255, 255, 255), 6454},
                                                           }));
  EXPECT_TRUE(same(poll_destinations({}, {}), {{ip(2, 255, 255, 255), 6454},
                                               {ip(10, 255, 255, 255), 6454},
                                               {ip(255, 255, 255, 255), 6454}}));
}

class DiscoveryTable : public ::testing::Test {
 protected:
  // Declared before state, which is constructed with it; members are built in declaration order.
  ManualClock clock{Instant(std::chrono::hours(1))};
  DiscoveryState state{UdpSocket(), true, clock};

  // Goes through the real builder and parser, so an entry gets into the table the way a received
  // packet would. One port of type 0x80 gives the node a single output.
  void reply(std::uint32_t address, std::string short_name, std::string long_name = "") {
    ArtPollReplyFields f;
    f.ip = address;
    f.short_name = std::move(short_name);
    f.long_name = std::move(long_name);
    f.num_ports = 1;
    f.port_types = {0x80, 0, 0, 0};
    const auto p = build_art_poll_reply(f);
    parse_art_poll_reply(state, p.data(), p.size());
  }

  std::vector<std::string> listed() {
    std::vector<std::string> ips;
    for (const auto& n : snapshot_nodes(state)) ips.push_back(n.ip);
    return ips;
  }
};

TEST_F(DiscoveryTable, SnapshotSortsIpTextByteForByte) {
  reply(ip(10, 0, 0, 9), "nine");
  reply(ip(10, 0, 0, 10), "ten");
  reply(ip(2, 0, 0, 1), "two");
  EXPECT_EQ(listed(), (std::vector<std::string>{"10.0.0.10", "10.0.0.9", "2.0.0.1"}));
  const auto nodes = snapshot_nodes(state);
  EXPECT_EQ(nodes[1].short_name, "nine");
  // The switches were left at their defaults, so the one output is universe 0.
  EXPECT_EQ(nodes[1].outputs, (std::vector<std::uint16_t>{0}));
}

TEST_F(DiscoveryTable, OwnAddressesAreIgnoredWhoeverSendsThem) {
  *state.ignore.lock() = {"192.0.2.1"};
  // The parser is given only the packet, so the match is on the address written inside it, not on
  // who sent it.
  reply(ip(192, 0, 2, 1), "me");
  reply(ip(192, 0, 2, 2), "peer");
  EXPECT_EQ(listed(), (std::vector<std::string>{"192.0.2.2"}));
}

TEST(DiscoveryStart, ReplacesTheIgnoreListWithOurAddresses) {
  ManualClock clock{Instant(std::chrono::hours(1))};
  // No socket: the polls fail quietly; the broadcast texts keep per-interface sockets shut.
  auto state = std::make_shared<DiscoveryState>(UdpSocket(), true, clock);
  *state->ignore.lock() = {"old"};
  start_artnet_discovery(*state, {{ip(10, 0, 0, 1), 6454}}, [] {
    return std::vector<NetworkInterface>{{"eth0", "192.0.2.1", "255.255.255.0", "none", 2},
                                         {"eth1", "198.51.100.1", "255.255.255.0", "", 3}};
  });
  // Replaced, not extended: "old" is gone. The list is already in place when the call returns.
  EXPECT_EQ(*state->ignore.lock(), (std::vector<std::string>{"192.0.2.1", "198.51.100.1"}));
  start_artnet_discovery(*state, {}, [] { return std::vector<NetworkInterface>{}; });
  EXPECT_TRUE(state->ignore.lock()->empty()) << "an unreadable list empties it";
}

TEST_F(DiscoveryTable, NonRepliesAreDropped) {
  const auto poll = build_art_poll();
  parse_art_poll_reply(state, poll.data(), poll.size());
  // The ID and the reply opcode are right, but at 13 bytes the last byte of the address is
  // missing.
  const std::uint8_t junk[] = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x21, 10, 0, 0};
  parse_art_poll_reply(state, junk, sizeof junk);
  EXPECT_TRUE(listed().empty());
}

// The snapshot is taken 20 s after the first reply and 10 s after the second, so the node is
// listed only if the second one renewed its age. The empty short name must overwrite "old" and not
// be merged with it.
TEST_F(DiscoveryTable, SecondReplyReplacesAndRefreshes) {
  reply(ip(10, 0, 0, 1), "old");
  clock.advance(10s);
  reply(ip(10, 0, 0, 1), "", "long");
  clock.advance(10s);
  const auto nodes = snapshot_nodes(state);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0].short_name, "");
  EXPECT_EQ(nodes[0].long_name, "long");
}

TEST_F(DiscoveryTable, NodesLeaveTheSnapshotAfterFifteenSeconds) {
  reply(ip(10, 0, 0, 1), "a");
  clock.advance(14900ms);
  EXPECT_EQ(listed().size(), 1u);
  // 14.9 s + 0.1 s makes exactly 15 s, and at that age the node is already out.
  clock.advance(100ms);
  EXPECT_TRUE(listed().empty());
}

TEST_F(DiscoveryTable, OldEntriesAreRemovedWhenRepliesArrive) {
  reply(ip(10, 0, 0, 1), "a");
  reply(ip(10, 0, 0, 2), "b");
  clock.advance(15s);
  reply(ip(10, 0, 0, 3), "c");
  // Counts the table itself. A snapshot leaves out old entries anyway, so it would show one node
  // even if nothing had been removed.
  EXPECT_EQ(state.nodes.lock()->size(), 1u);
}

TEST_F(DiscoveryTable, AtMostFourThousandNinetySixNodesOldestFirst) {
  for (std::uint32_t i = 0; i < kMaxDiscoveredNodes + 10; ++i) {
    reply(ip(10, 0, 0, 0) + i, "n");
    clock.advance(1ms);
  }
  EXPECT_EQ(state.nodes.lock()->size(), kMaxDiscoveredNodes);
  const auto ips = listed();
  EXPECT_EQ(std::count(ips.begin(), ips.end(), "10.0.0.9"), 0);  // among the ten oldest
  EXPECT_EQ(std::count(ips.begin(), ips.end(), "10.0.0.10"), 1);
}

TEST(Discovery, RepliesListNodesInTheirOrder) {
  DiscoveredNode n{"10.0.0.9", "A \"quoted\"", "", {1, 290}, {}};
  // Quotes in a name are escaped, and the node's last member does not appear in the reply.
  EXPECT_EQ(respond_discovered_nodes({n}),
            R"([{"ip":"10.0.0.9","shortName":"A \"quoted\"","longName":"","outputs":[1,290]}])");
  EXPECT_EQ(respond_discovered_nodes({}), "[]");
}

}  // namespace
}  // namespace tembrin
