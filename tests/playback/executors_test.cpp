// The executor commands through their state table, and where a cue's crossfade starts from.
#include <gtest/gtest.h>

#include "playback/executors.hpp"
#include "playback/value_computation.hpp"
#include "playback_rig.hpp"

namespace tembrin {
namespace {

using testkit::cue;
using testkit::executor;
using testkit::par;
using testkit::Rig;

CueValue v(std::uint32_t fixture, std::string attr, std::uint16_t value) {
  return CueValue{fixture, std::move(attr), value};
}

// Executor 1 with three cues, each lighting its own fixture.
struct ThreeCues : ::testing::Test {
  Rig rig;
  // Must stay below rig: members are initialised in declaration order, and this reference is bound
  // to the rig's engine.
  PlaybackState& p = rig.playback();
  void SetUp() override {
    rig.install({par(1), par(2), par(3)},
                {executor(1, {cue({v(1, "dimmer", 65535)}), cue({v(2, "dimmer", 65535)}, 4),
                              cue({v(3, "dimmer", 65535)})})});
  }
  // Looks the executor up on every call instead of keeping a reference, because a command can
  // lengthen the executor list and move its elements.
  Executor& e() { return rig.exec(1); }
};

// The return value tells whether this go raised the level from 0 to 1, so only the first call
// gives true. Each go also takes a new stamp, which is 3 after three of them, and next wraps to 0
// behind the last cue.
TEST_F(ThreeCues, GoWalksTheListAndRaisesOnlyAStoppedExecutor) {
  EXPECT_TRUE(exec_go(p, 1));
  EXPECT_EQ(e().current, 0u);
  EXPECT_EQ(e().next, 1u);
  EXPECT_FLOAT_EQ(e().level, 1.0f);
  EXPECT_FALSE(exec_go(p, 1));
  EXPECT_EQ(e().current, 1u);
  EXPECT_FALSE(exec_go(p, 1));
  EXPECT_EQ(e().current, 2u);
  EXPECT_EQ(e().next, 0u);
  EXPECT_EQ(e().stamp, 3u);
}

// The flash shows cue 0 without using it up, so this go still lands on cue 0. The level stays 0,
// and letting go of the flash can therefore take the light away.
TEST_F(ThreeCues, GoWithTheFlashHeldLeavesTheLevel) {
  exec_flash(p, 1, true);
  EXPECT_FALSE(exec_go(p, 1));
  EXPECT_FLOAT_EQ(e().level, 0.0f);
  EXPECT_EQ(e().current, 0u);
}

TEST_F(ThreeCues, UnknownIdsAndIdZero) {
  const auto count = p.executors.size();
  EXPECT_FALSE(exec_go(p, 42));
  exec_back(p, 42);
  EXPECT_EQ(p.executors.size(), count);
  // Unlike go and back, this command creates a missing executor. It must add a level entry as
  // well, since both lists are read by the same index.
  exec_cue(p, 42, 0);
  ASSERT_EQ(p.executors.size(), count + 1);
  EXPECT_EQ(p.executors.back().id, 42);
  EXPECT_EQ(p.executor_levels.size(), count + 1);

  // An executor 0 from the show is left alone by every command.
  rig.install({par(1)}, {executor(0, {cue({v(1, "dimmer", 9)})})});
  const auto counter = p.activation_counter;
  EXPECT_FALSE(exec_go(p, 0));
  exec_back(p, 0);
  exec_goto(p, 0, 0);
  exec_cue(p, 0, 0);
  exec_level(p, 0, 1);
  exec_flash(p, 0, true);
  exec_swap(p, 0, 1);
  exec_release(p, 0);
  const Executor& zero = rig.exec(0);
  EXPECT_FALSE(zero.current);
  EXPECT_FLOAT_EQ(zero.level, 0.0f);
  EXPECT_FALSE(zero.flash);
  EXPECT_EQ(p.activation_counter, counter);
  EXPECT_EQ(p.executors[0].id, 1);
}

// On a stopped executor back has no cue to step from and does nothing. From cue 0 it goes to the
// last cue, and next always follows the cue it landed on.
TEST_F(ThreeCues, BackWrapsToTheLastCue) {
  exec_back(p, 1);
  EXPECT_FALSE(e().current);
  exec_go(p, 1);
  exec_back(p, 1);
  EXPECT_EQ(e().current, 2u);
  EXPECT_EQ(e().next, 0u);
  exec_back(p, 1);
  EXPECT_EQ(e().current, 1u);
  EXPECT_EQ(e().next, 2u);
}

TEST_F(ThreeCues, FaderFromZeroSnapsTheNextCueIn) {
  exec_level(p, 1, 0.5f);
  EXPECT_EQ(e().current, 0u);
  EXPECT_EQ(e().next, 1u);
  const auto first = e().stamp;
  EXPECT_GT(first, 0u);
  rig.tick();
  EXPECT_FLOAT_EQ(rig.value(1, "dimmer"), 32767.5f);
  // Only the move away from 0 starts a cue. Moving an already raised fader keeps the stamp, so the
  // cue is neither restarted nor given a newer rank.
  exec_level(p, 1, 0.8f);
  EXPECT_EQ(e().stamp, first);
  EXPECT_EQ(e().next, 1u);
  exec_level(p, 1, 0.0f);
  EXPECT_EQ(e().current, 0u);
  rig.tick(0.25);
  EXPECT_FLOAT_EQ(rig.value(1, "dimmer"), 0.0f);
  // Pulling the fader to 0 kept cue 0 as current, so raising it again brings the same cue back
  // with a new stamp instead of stepping to cue 1.
  exec_level(p, 1, 0.3f);
  EXPECT_EQ(e().current, 0u);
  EXPECT_EQ(e().next, 1u);
  EXPECT_GT(e().stamp, first);
  exec_level(p, 1, -0.5f);
  EXPECT_FLOAT_EQ(e().level, 0.0f);
  exec_level(p, 1, 7.0f);
  EXPECT_FLOAT_EQ(e().level, 1.0f);
}

TEST_F(ThreeCues, FlashGivesTheNextCueWhileHeld) {
  exec_flash(p, 1, true);
  EXPECT_EQ(e().current, 0u);
  // Next is not advanced by a flash, which is why the go at the end of this test still plays cue
  // 0.
  EXPECT_EQ(e().next, 0u);
  rig.tick();
  EXPECT_FLOAT_EQ(rig.value(1, "dimmer"), 65535.0f);
  exec_flash(p, 1, false);
  EXPECT_FALSE(e().current);
  rig.tick(0.25);
  EXPECT_FLOAT_EQ(rig.value(1, "dimmer"), 0.0f);
  exec_go(p, 1);
  EXPECT_EQ(e().current, 0u);
}

// Goto 2 leaves next at 0, so the go would start the list over if release did not put the released
// cue back in line. It returns true because release also took the level to 0.
TEST_F(ThreeCues, ReleaseMakesTheNextGoReplayTheCue) {
  exec_goto(p, 1, 2);
  exec_level(p, 1, 1);
  exec_release(p, 1);
  EXPECT_FALSE(e().current);
  EXPECT_FLOAT_EQ(e().level, 0.0f);
  EXPECT_TRUE(e().fade_from.empty());
  EXPECT_TRUE(exec_go(p, 1));
  EXPECT_EQ(e().current, 2u);
}

TEST_F(ThreeCues, GotoAndCue) {
  exec_goto(p, 1, 9);
  EXPECT_FALSE(e().current);
  // An index past the end loads no cue, yet the command still takes a stamp.
  EXPECT_EQ(e().stamp, 1u);
  exec_goto(p, 1, 1);
  EXPECT_EQ(e().current, 1u);
  EXPECT_EQ(e().next, 2u);
  EXPECT_FLOAT_EQ(e().level, 0.0f);  // loaded, not active
  exec_goto(p, 1, 2);
  EXPECT_EQ(e().next, 0u);
  exec_cue(p, 1, 1);
  EXPECT_EQ(e().next, 1u);
  // Three cues have the indices 0 to 2, so 3 is refused and the earlier choice of 1 stands.
  exec_cue(p, 1, 3);
  EXPECT_EQ(e().next, 1u);
  EXPECT_EQ(e().current, 2u);
}

TEST(Executors, SwapExchangesEverythingButTheIds) {
  Rig rig;
  rig.install({par(1)}, {executor(3, {cue({v(1, "dimmer", 100)})}, 7),
                         executor(5, {cue({v(1, "pan", 200)}), cue({v(1, "pan", 300)})})});
  auto& p = rig.playback();
  exec_go(p, 3);
  rig.tick();
  exec_swap(p, 3, 5);
  EXPECT_EQ(p.executors[2].id, 3);
  EXPECT_EQ(p.executors[4].id, 5);
  EXPECT_EQ(rig.exec(3).cues.size(), 2u);
  EXPECT_EQ(rig.exec(3).priority, 0);
  EXPECT_FALSE(rig.exec(3).current);
  EXPECT_EQ(rig.exec(5).priority, 7);
  EXPECT_EQ(rig.exec(5).current, 0u);
  // The computed level, 100 of 65535, moves to slot 4 along with the playback. It is read before
  // the next tick, so the swap itself has to carry it over.
  EXPECT_FLOAT_EQ(p.executor_levels[4], 100.0f / 65535.0f);
  rig.tick(0.25);
  EXPECT_FLOAT_EQ(rig.value(1, "dimmer"), 100.0f);
  exec_swap(p, 5, 5);
  EXPECT_EQ(rig.exec(5).priority, 7);
}

TEST(Executors, CrossfadeStartsFromOwnIntensitiesAndTheStageForTheRest) {
  Rig rig;
  rig.install({par(1), par(2)},
              {executor(1, {cue({v(1, "dimmer", 40000), v(1, "color", 1000)})}),
               executor(2, {cue({v(1, "dimmer", 60000), v(2, "dimmer", 60000)}, 4),
                            cue({v(1, "dimmer", 10000), v(1, "color", 5000)}, 4),
                            cue({v(2, "red", 100)}, 4)})});
  auto& p = rig.playback();
  exec_go(p, 1);
  rig.tick();
  // Executor 2 at level 0: its intensity fades in from 0, its colour from the stage.
  exec_goto(p, 2, 1);
  // The stage shows 40000 here from executor 1. Starting from that value would make executor 2
  // claim light it never gave.
  EXPECT_FLOAT_EQ(rig.exec(2).fade_from.at(ValueKey{1, "dimmer"}), 0.0f);
  EXPECT_FLOAT_EQ(rig.exec(2).fade_from.at(ValueKey{1, "color"}), 1000.0f);

  exec_goto(p, 2, 0);
  exec_level(p, 2, 1);
  rig.run(2);  // half-way through the 4 s fade: 30000 on both dimmers
  exec_goto(p, 2, 1);
  EXPECT_FLOAT_EQ(rig.exec(2).fade_from.at(ValueKey{1, "dimmer"}), 30000.0f);
  // Cue 1 does not hold fixture 2's dimmer, so fade_to keeps the value from which that dimmer
  // fades out.
  EXPECT_FLOAT_EQ(rig.exec(2).fade_to.at(ValueKey{2, "dimmer"}), 30000.0f);
  rig.run(2);
  exec_goto(p, 2, 2);
  // Fixture 2's earlier fade-out stops contributing at once; fixture 1's dimmer fades out.
  EXPECT_FALSE(rig.exec(2).fade_to.count(ValueKey{2, "dimmer"}));
  // Two seconds into the fade from 30000 to 10000 the dimmer stands at 20000, and its fade-out
  // starts there.
  EXPECT_FLOAT_EQ(rig.exec(2).fade_to.at(ValueKey{1, "dimmer"}), 20000.0f);
  rig.tick(0);
  EXPECT_FLOAT_EQ(rig.value(2, "dimmer"), 0.0f);
  EXPECT_FLOAT_EQ(rig.value(1, "dimmer"), 40000.0f);  // executor 1's value wins the maximum
}

}  // namespace
}  // namespace tembrin
