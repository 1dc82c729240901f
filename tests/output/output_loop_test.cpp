// The frame loop on a hand-driven clock: period, tick order, snapshot refresh, pacing, and
// a tick that throws.
#include "output/output_loop.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "artnet/discovery.hpp"
#include "artnet/packets.hpp"
#include "output/fake_sender.hpp"

namespace tembrin {
namespace {

using namespace std::chrono_literals;
using testkit::FakeSender;

TEST(FramePeriod, LimitsTheRateToOneToFifty) {
  struct Case {
    std::uint32_t fps;
    Duration period;
  };
  const Case cases[] = {{0, 1s}, {1, 1s}, {40, 25ms}, {50, 20ms}, {100, 20ms}, {3, 333333333ns}};
  for (const auto& c : cases) EXPECT_EQ(frame_period(c.fps), c.period) << c.fps;
}

class OutputLoop : public ::testing::Test {
 protected:
  ManualClock clock{Instant(std::chrono::hours(3))};
  OutputHandles handles{std::make_shared<Locked<ArtNetConfig>>(),
                        std::make_shared<DiscoveryState>(UdpSocket(), true, clock),
                        std::make_shared<Engine>(clock.now()),
                        std::make_shared<Locked<std::vector<NodeStatus>>>()};
  OutputLoopState loop{clock.now()};
  FakeSender sender;

  void SetUp() override {
    ArtNetConfig config;
    config.fps = 40;
    NodeConfig a;
    a.id = "a";
    a.name = "A";
    a.ip = "10.0.0.1";
    a.universe_start = 1;
    a.universe_count = 2;
    NodeConfig off = a;
    off.id = "off";
    off.enabled = false;
    config.nodes = {a, off};
    *handles.output_config->lock() = config;
  }

  void hear(const char* name) {
    ArtPollReplyFields f;
    f.ip = 0x0A000001;
    f.short_name = name;
    const auto p = build_art_poll_reply(f);
    parse_art_poll_reply(*handles.discovery, p.data(), p.size());
  }
};

TEST_F(OutputLoop, TickComputesSendsAndPublishesInConfigurationOrder) {
  const TickReport r = run_output_tick(handles, loop, clock, sender);
  EXPECT_EQ(r.fps, 40u);
  EXPECT_EQ(handles.engine->lock()->playback.last_tick, clock.now());
  ASSERT_EQ(sender.sent.size(), 2u);
  const auto statuses = *handles.node_statuses->lock();
  ASSERT_EQ(statuses.size(), 2u);
  EXPECT_EQ(statuses[0].id, "a");
  EXPECT_EQ(statuses[0].state, OutputState::Sending);
  EXPECT_EQ(statuses[1].state, OutputState::Off);
}

TEST_F(OutputLoop, ConfigurationChangesTakeEffectNextTick) {
  run_output_tick(handles, loop, clock, sender);
  handles.output_config->lock()->nodes.pop_back();
  run_output_tick(handles, loop, clock, sender);
  EXPECT_EQ(handles.node_statuses->lock()->size(), 1u);
}

TEST_F(OutputLoop, SnapshotRefreshesAfterMoreThanHalfASecond) {
  hear("first");
  run_output_tick(handles, loop, clock, sender);  // the first tick always refreshes
  EXPECT_EQ(handles.node_statuses->lock()->at(0).detected, "first");
  hear("second");
  clock.advance(500ms);
  run_output_tick(handles, loop, clock, sender);
  EXPECT_EQ(handles.node_statuses->lock()->at(0).detected, "first") << "exactly 0.5 s is not more";
  clock.advance(1ns);
  run_output_tick(handles, loop, clock, sender);
  EXPECT_EQ(handles.node_statuses->lock()->at(0).detected, "second");
}

TEST_F(OutputLoop, PacingNeverCatchesUp) {
  const Instant start = clock.now();
  // On time: the deadline is one period after the reference, and becomes the new reference.
  EXPECT_EQ(pace_output(loop, clock, 25ms), start + 25ms);
  EXPECT_EQ(loop.frame_reference, start + 25ms);
  // A tick that ends 2 s late: the next one follows a full period after it ended.
  clock.advance(2s);
  pace_output(loop, clock, 25ms);
  EXPECT_EQ(loop.frame_reference, clock.now());
  EXPECT_EQ(pace_output(loop, clock, 25ms), clock.now() + 25ms);
}

TEST_F(OutputLoop, ATickThatThrowsDoesNotEndTheLoop) {
  StopSignal stop;
  int sends = 0;
  sender.on_send = [&] {
    // Each packet moves the clock a whole frame on, so each wait for the next frame returns.
    clock.advance(25ms);
    ++sends;
    if (sends == 1) throw std::runtime_error("boom");
    if (sends == 6) stop.request();
  };
  run_output_engine(stop, handles, clock, &sender);
  EXPECT_EQ(sends, 7) << "the stopping tick still sends its second packet";
  // The tick after the failing one published its statuses again.
  EXPECT_EQ(handles.node_statuses->lock()->size(), 2u);
}

TEST_F(OutputLoop, StopBeforeTheFirstTickTicksNothing) {
  StopSignal stop;
  stop.request();
  run_output_engine(stop, handles, clock, &sender);
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_FALSE(handles.engine->lock()->playback.last_tick);
}

TEST_F(OutputLoop, WithoutDiscoveryTheFrameStillTicks) {
  handles.discovery.reset();
  run_output_tick(handles, loop, clock);
  EXPECT_TRUE(handles.engine->lock()->playback.last_tick);
  EXPECT_TRUE(handles.node_statuses->lock()->empty());
}

}  // namespace
}  // namespace tembrin
