// Initial engine values and the pulse list.
#include <gtest/gtest.h>

#include "playback/engine_state.hpp"

namespace tembrin {
namespace {

TEST(EngineState, StartsAtItsInitialValues) {
  EngineState s(Instant{});
  ASSERT_EQ(s.universes.size(), 64u);
  for (const auto& u : s.universes) {
    for (auto b : u) ASSERT_EQ(b, 0);
  }
  ASSERT_EQ(s.playback.executors.size(), 10u);
  // Ids start at 1, so executor i sits in slot i - 1, and executor_levels runs parallel to this
  // list.
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(s.playback.executors[i].id, i + 1);
  EXPECT_EQ(s.playback.executor_levels, std::vector<float>(10, 0.0f));
  EXPECT_EQ(s.playback.bpm, 120.0f);
  EXPECT_EQ(s.grand_master, 1.0f);
  EXPECT_EQ(s.playback.masters.speed, 1.0f);
  EXPECT_EQ(s.playback.masters.size, 1.0f);
  EXPECT_EQ(s.playback.masters.phase, 0.0f);
  EXPECT_EQ(s.playback.masters.fade, 0.0f);
  EXPECT_FALSE(s.blackout);
  EXPECT_FALSE(s.playback.frozen);
}

// The third call drops fixture 1's dimmer pulse and appends the new ones, so the strobe pulse
// moves to the front: strobe, dimmer of 1, dimmer of 2. Lengths are in milliseconds and stop at 30
// s, so 60000 from clock 10 ends at 40 instead of 70.
TEST(AddPulses, ReplacesOnlyTheSameAttributeAndCapsTheLength) {
  Engine engine(Instant{});
  engine.lock()->playback.clock = 10.0;
  add_pulses(engine, {1}, "dimmer", 100, 1000);
  add_pulses(engine, {1}, "strobe", 200, 1000);
  add_pulses(engine, {1, 2}, "dimmer", 300, 60000);
  auto s = engine.lock();
  const auto& p = s->playback.pulses;
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].attr, "strobe");
  EXPECT_EQ(p[1].fixture, 1u);
  EXPECT_EQ(p[1].value, 300);
  EXPECT_DOUBLE_EQ(p[1].end, 40.0);
  EXPECT_EQ(p[2].fixture, 2u);
}

}  // namespace
}  // namespace tembrin
