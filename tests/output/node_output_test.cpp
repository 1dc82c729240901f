// One node's output: destinations, statuses, universe numbering, sequences, rates and overlays.
#include "output/node_output.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "base/system_error.hpp"
#include "output/fake_sender.hpp"

namespace tembrin {
namespace {

using namespace std::chrono_literals;
using testkit::FakeSender;

// Every node made here has the id `n1`. Sequence numbers, rates and test patterns are kept by id,
// so a test that needs a second node must change it. The address is passed as typed, spaces
// included.
NodeConfig unicast_node(std::string ip, std::uint32_t start = 1, std::uint32_t count = 1,
                        std::uint32_t artnet = 0) {
  NodeConfig n;
  n.id = "n1";
  n.name = "Node";
  n.mode = NodeMode::Unicast;
  n.ip = std::move(ip);
  n.universe_start = start;
  n.universe_count = count;
  n.artnet_start = artnet;
  return n;
}

// One engine, sender, clock and set of tables last for a whole test, so successive `run` calls act
// as successive ticks of the output. What carries over from one tick to the next does so through
// `tables`.
class NodeOutput : public ::testing::Test {
 protected:
  // Time stands still unless a test advances it, which makes the measured rates exact.
  ManualClock clock{Instant(std::chrono::hours(2))};
  Engine engine{clock.now()};
  FakeSender sender;
  NodeOutputTables tables;

  // Starts from a new status on each call, so nothing in the result can be left over from an
  // earlier tick.
  NodeStatus run(const NodeConfig& n, const std::vector<DiscoveredNode>& snapshot = {}) {
    NodeStatus status;
    output_node(n, snapshot, engine, sender, tables, clock, status);
    return status;
  }
};

TEST_F(NodeOutput, StatusesOfNodesThatSendNothing) {
  struct Case {
    const char* what;
    NodeConfig node;
    OutputState state;
    std::string message;
  };
  NodeConfig off = unicast_node("192.168.1.20");
  off.enabled = false;
  NodeConfig broadcast = unicast_node("");
  broadcast.mode = NodeMode::Broadcast;
  // Blank text counts as no address, just like an empty one.
  broadcast.broadcast = "  ";
  // Five numbers in 17 characters, while the longest dotted IPv4 address has 15.
  NodeConfig long_text = unicast_node("192.168.100.100.1");
  // The messages quote the address without its surrounding spaces, as the leading-zero case shows.
  // That case is refused although 020 would fit in a byte.
  const std::vector<Case> cases = {
      {"disabled", off, OutputState::Off, "Désactivé"},
      {"no unicast ip", unicast_node(""), OutputState::Unconfigured,
       "Renseigner l'adresse IP du boîtier"},
      {"no broadcast", broadcast, OutputState::Unconfigured, "Renseigner la carte réseau"},
      {"leading zero", unicast_node(" 192.168.1.020 "), OutputState::Unconfigured,
       "Adresse IP invalide : « 192.168.1.020 »"},
      {"three numbers", unicast_node("192.168.1"), OutputState::Unconfigured,
       "Adresse IP invalide : « 192.168.1 »"},
      {"too long", long_text, OutputState::Unconfigured,
       "Adresse IP invalide : « 192.168.100.100.1 »"},
  };
  for (const auto& c : cases) {
    const NodeStatus s = run(c.node);
    EXPECT_EQ(s.state, c.state) << c.what;
    EXPECT_EQ(s.message, c.message) << c.what;
    EXPECT_EQ(s.fps, 0.0f) << c.what;
    EXPECT_EQ(s.id, "n1");
  }
  EXPECT_TRUE(sender.sent.empty());
  // A node that sends nothing takes no sequence number.
  EXPECT_TRUE(tables.sequence_numbers.empty());
}

TEST_F(NodeOutput, SendsEachUniverseWithItsArtNetNumber) {
  // Universes are numbered from 1 and stored from 0, so a node that starts at 3 with a count of 2
  // reads indexes 2 and 3.
  engine.lock()->universes[2][0] = 33;
  engine.lock()->universes[3][511] = 44;
  // Art-Net number 300 is 1 * 256 + 44, so the packets carry Net 1 with SubUni 44, then 45.
  const NodeStatus s = run(unicast_node(" 192.168.1.20 ", 3, 2, 300));
  EXPECT_EQ(s.state, OutputState::Sending);
  EXPECT_EQ(s.message, "Envoi vers 192.168.1.20:6454");
  ASSERT_EQ(sender.sent.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& p = sender.sent[i];
    // The address as one number, highest byte first: C0 A8 01 14 is 192.168.1.20.
    EXPECT_EQ(p.to.address, 0xC0A80114u);
    EXPECT_EQ(p.to.port, 6454);
    // An 18-byte header and 512 slots, so slot n is at byte 18 + n.
    ASSERT_EQ(p.bytes.size(), 530u);
    EXPECT_EQ(p.bytes[12], 1) << "sequence";
    EXPECT_EQ(p.bytes[14], 44 + i) << "SubUni";
    EXPECT_EQ(p.bytes[15], 1) << "Net";
  }
  EXPECT_EQ(sender.sent[0].bytes[18], 33);
  EXPECT_EQ(sender.sent[1].bytes[18 + 511], 44);
}

TEST_F(NodeOutput, UniversesOutsideTheEngineSendZeros) {
  engine.lock()->universes[63].fill(9);
  // Universe 64 is index 63 and holds the nines. Universe 65 is past the engine's last, yet its
  // packet is still sent, filled with zeros.
  run(unicast_node("10.0.0.1", 64, 2));
  ASSERT_EQ(sender.sent.size(), 2u);
  EXPECT_EQ(sender.sent[0].bytes[18], 9);
  EXPECT_EQ(sender.sent[1].bytes[18], 0);
}

TEST_F(NodeOutput, SequenceRunsOneToTwoFiftyFiveNeverZero) {
  const NodeConfig n = unicast_node("10.0.0.1", 1, 3);
  std::vector<int> seen;
  // One tick more than there are numbers: tick 254 sends 255 and tick 255 wraps to 1. Art-Net
  // reserves 0 for senders that do not use sequences, so the wrap must skip it.
  for (int tick = 0; tick < 256; ++tick) {
    sender.sent.clear();
    run(n);
    ASSERT_EQ(sender.sent.size(), 3u);
    const int s = sender.sent[0].bytes[12];
    for (const auto& p : sender.sent) EXPECT_EQ(p.bytes[12], s) << "one number per tick";
    seen.push_back(s);
  }
  EXPECT_EQ(seen[0], 1);
  EXPECT_EQ(seen[254], 255);
  EXPECT_EQ(seen[255], 1);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 0), 0);
}

TEST_F(NodeOutput, SequenceSurvivesDisabledPeriodsAndAdvancesOnFailures) {
  NodeConfig n = unicast_node("10.0.0.1");
  run(n);
  // The first run takes number 1 and this failing one takes 2. The disabled run takes none, so the
  // last run sends 3.
  sender.fail_with = ENETUNREACH;
  run(n);
  sender.fail_with = 0;
  n.enabled = false;
  run(n);
  n.enabled = true;
  // Drops the earlier packets, so that `sent[0]` below belongs to the last run.
  sender.sent.clear();
  run(n);
  EXPECT_EQ(sender.sent[0].bytes[12], 3);
}

TEST_F(NodeOutput, SendFailureReportsTheLastErrorAndRestartsTheRate) {
  const NodeConfig n = unicast_node("10.0.0.1", 1, 2);
  // The runs fall at 0 to 1000 ms, enough to close one rate window, so there is a rate above zero
  // for the failure to reset.
  for (int i = 0; i < 11; ++i) {
    run(n);
    clock.advance(100ms);
  }
  EXPECT_GT(run(n).fps, 0.0f);

  int calls = 0;
  // The sender calls this hook before it returns `fail_with`, so each packet can fail with its own
  // error: the first with EACCES, the second with ENETUNREACH. The message must carry the second.
  sender.on_send = [&] { sender.fail_with = ++calls == 1 ? EACCES : ENETUNREACH; };
  const NodeStatus failed = run(n);
  EXPECT_EQ(failed.state, OutputState::Error);
  EXPECT_EQ(failed.message,
            "Envoi impossible vers 10.0.0.1:6454 : " + system_error_text(ENETUNREACH));
  EXPECT_EQ(failed.fps, 0.0f);
  EXPECT_EQ(calls, 2) << "every packet is attempted";
  EXPECT_FALSE(tables.rate_windows.contains("n1"));

  // The hook has to go as well, or it would set an error again on the next packet.
  sender.on_send = nullptr;
  sender.fail_with = 0;
  EXPECT_EQ(run(n).fps, 0.0f) << "the first second of sending reads 0";
}

TEST_F(NodeOutput, RateIsMeasuredOverWindowsOfAtLeastOneSecond) {
  const NodeConfig n = unicast_node("10.0.0.1");
  NodeStatus s;
  for (int i = 0; i < 40; ++i) {
    s = run(n);
    if (i < 39) {
      EXPECT_EQ(s.fps, 0.0f) << i;
    }
    clock.advance(25ms);
  }
  // 40 ticks counted, the window closing at 0.975 s is not done; one more closes it.
  s = run(n);
  // The runs fall at 0, 25, ... 1000 ms. Both ends are counted, which makes 41 ticks in 1.0 s, so
  // the rate reads 41 and not 40.
  EXPECT_NEAR(s.fps, 41.0f, 0.01f);
  clock.advance(25ms);
  // At 1.025 s the next window has only begun, so the last finished rate is shown again.
  EXPECT_NEAR(run(n).fps, 41.0f, 0.01f) << "repeats between windows";
}

TEST_F(NodeOutput, DetectedNames) {
  // Each entry starts with the address, the short name and the long name. The long name is used
  // only when the short one is empty.
  const std::vector<DiscoveredNode> snapshot = {
      {"10.0.0.1", "", "Long only", {}, {}},
      {"10.0.0.2", "", "", {}, {}},
      {"10.0.0.3", "Short", "Long", {}, {}},
  };
  NodeConfig n = unicast_node(" 10.0.0.1 ");
  EXPECT_EQ(run(n, snapshot).detected, "Long only");
  n.ip = "10.0.0.2";
  // An empty name means the node was found but gave no name; nullopt means no node was found at
  // that address.
  EXPECT_EQ(run(n, snapshot).detected, "");
  n.ip = "10.0.0.3";
  n.enabled = false;
  EXPECT_EQ(run(n, snapshot).detected, "Short") << "a disabled node gets one too";
  n.ip = "10.0.0.4";
  EXPECT_EQ(run(n, snapshot).detected, std::nullopt);
  n.ip = "10.0.0.3";
  EXPECT_EQ(run(n, {}).detected, std::nullopt);
  // The `ip` still matches an entry in the snapshot, but a broadcast node has no single device to
  // name.
  n.mode = NodeMode::Broadcast;
  n.broadcast = "10.0.0.255";
  EXPECT_EQ(run(n, snapshot).detected, std::nullopt);
}

TEST_F(NodeOutput, AStatusWrittenOverAnotherKeepsNothingOfIt) {
  // The output thread refills last tick's statuses; each must read as one made afresh.
  const std::vector<DiscoveredNode> named = {
      {"10.0.0.1", "Un nom assez long pour le tas", "", {}, {}}};
  const std::vector<DiscoveredNode> none;
  NodeConfig off = unicast_node("10.0.0.1");
  off.enabled = false;
  NodeConfig other = unicast_node("192.168.100.200", 1, 1);
  other.id = "un identifiant de nœud assez long";
  struct Step {
    const char* what;
    NodeConfig node;
    // Held by reference, so `named` and `none` must outlive the steps.
    const std::vector<DiscoveredNode>& snapshot;
    int fail_with;
  };
  const std::vector<Step> steps = {
      {"sending, named", unicast_node("10.0.0.1"), named, 0},
      {"still sending", unicast_node("10.0.0.1"), named, 0},
      {"another node, unnamed", other, none, 0},
      {"failing", unicast_node("10.0.0.1"), named, ENETUNREACH},
      {"invalid", unicast_node("10.0.0"), none, 0},
      {"off", off, named, 0},
      {"sending again", unicast_node("10.0.0.1"), none, 0},
  };
  // A second set of tables sees the same steps at the same times, so sequence numbers and rates
  // stay alike and a difference can only come from the reused status.
  NodeOutputTables fresh_tables;
  NodeStatus reused;
  // The second round starts on the status left by the last step, which also covers the change from
  // that step to the first.
  for (int round = 0; round < 2; ++round) {
    for (const auto& step : steps) {
      clock.advance(600ms);  // windows close, so the rate is not always zero
      sender.fail_with = step.fail_with;
      output_node(step.node, step.snapshot, engine, sender, tables, clock, reused);
      NodeStatus fresh;
      output_node(step.node, step.snapshot, engine, sender, fresh_tables, clock, fresh);
      EXPECT_EQ(to_json_text(reused), to_json_text(fresh)) << step.what << ", round " << round;
    }
  }
}

TEST_F(NodeOutput, TestPatternReplacesTheShowOnThatNodeOnly) {
  {
    // The block releases the engine's lock before `run` is given the same engine.
    auto s = engine.lock();
    s->universes[0].fill(7);
    s->output_tests["n1"] = TestPattern::White;
  }
  NodeConfig tested = unicast_node("10.0.0.1");
  NodeConfig other = unicast_node("10.0.0.2");
  // Patterns are looked up by node id, so under another id this node keeps sending the show,
  // although both read universe 1.
  other.id = "n2";
  run(tested);
  run(other);
  ASSERT_EQ(sender.sent.size(), 2u);
  // The pattern puts 128 in slot 0 and leaves slot 510 at 0. The show has 7 in both, so none of it
  // shows through there.
  EXPECT_EQ(sender.sent[0].bytes[18], 128);
  EXPECT_EQ(sender.sent[0].bytes[18 + 510], 0);
  EXPECT_EQ(sender.sent[1].bytes[18], 7);
  EXPECT_EQ(engine.lock()->universes[0][0], 7) << "the engine's universes are never changed";
}

TEST_F(NodeOutput, BroadcastNodeSendsToItsBroadcastAddress) {
  NodeConfig n = unicast_node("");
  n.mode = NodeMode::Broadcast;
  n.broadcast = "192.0.2.255";
  n.port = 6455;
  const NodeStatus s = run(n);
  EXPECT_EQ(s.message, "Envoi vers 192.0.2.255:6455");
  // C0 00 02 FF is 192.0.2.255.
  EXPECT_EQ(sender.sent.at(0).to.address, 0xC00002FFu);
}

}  // namespace
}  // namespace tembrin
