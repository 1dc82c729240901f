// Installing a compiled show: the patch check, channel tables, executors kept by id.
#include <gtest/gtest.h>

#include "playback/executors.hpp"
#include "playback/programmer.hpp"
#include "playback/show_install.hpp"
#include "playback_rig.hpp"

namespace tembrin {
namespace {

using testkit::channel;
using testkit::cue;
using testkit::executor;
using testkit::fixture;
using testkit::par;
using testkit::Rig;

// Address 0 is accepted with any universe, even 99, because such a fixture is unpatched. Otherwise
// universes run from 1 to 64 and addresses from 1 to 512. One bad fixture refuses the whole show,
// and the message names its id and patch.
TEST(ShowInstall, RefusesFixturesThatCannotBeOutput) {
  struct Case {
    std::uint32_t universe, address;
    bool ok;
  };
  for (const Case c : {Case{0, 0, true}, Case{99, 0, true}, Case{1, 1, true}, Case{64, 512, true},
                       Case{0, 1, false}, Case{65, 1, false}, Case{1, 513, false}}) {
    auto r = prepare_show({par(1), fixture(7, {}, c.universe, c.address)}, {}, {});
    EXPECT_EQ(r.ok(), c.ok) << c.universe << " " << c.address;
    if (!r.ok()) {
      EXPECT_EQ(r.error(), "Adresse impossible pour l'appareil 7 : univers " +
                               std::to_string(c.universe) + ", adresse " +
                               std::to_string(c.address));
    }
  }
}

// The first channel of an attribute decides its default and flags, so pan keeps 5 over the fine
// channel's 9. A fixture with both pan and tilt gets an aim key that replaces any channel of that
// name: default 0 and no intensity.
TEST(ShowInstall, FlagsDefaultsAndTheAimKey) {
  Rig rig;
  const auto head =
      fixture(1, {channel("pan", false, false, 5), channel("pan", false, false, 9, true),
                  channel("tilt"), channel("dimmer", true, false, 0),
                  channel("dimmer", false, false, 255), channel("aim", true, true, 3)});
  const auto half = fixture(2, {channel("pan")});
  rig.install({head, half});
  auto& p = rig.playback();
  EXPECT_EQ(p.channel_defaults.at(ValueKey{1, "aim"}), 0);
  EXPECT_FALSE(p.channel_flags.at(ValueKey{1, "aim"}).intensity);
  EXPECT_EQ(p.channel_defaults.at(ValueKey{1, "pan"}), 5);
  EXPECT_EQ(p.channel_defaults.at(ValueKey{1, "dimmer"}), 0);
  EXPECT_TRUE(p.channel_flags.at(ValueKey{1, "dimmer"}).intensity);
  EXPECT_FALSE(p.channel_defaults.contains(ValueKey{2, "aim"}));
  // Four keys for fixture 1, namely pan, tilt, dimmer and aim, and one for the pan of fixture 2.
  EXPECT_EQ(p.channel_defaults.size(), 5u);
  EXPECT_EQ(p.channel_flags.size(), 5u);

  AimSetup aim;
  AimFixture a;
  a.id = 1;
  a.calibrated = true;
  a.home = 4;
  aim.fixtures = {a};
  rig.install({head, half}, {}, aim);
  EXPECT_EQ(p.channel_defaults.at(ValueKey{1, "aim"}), 4);
}

TEST(ShowInstall, ExecutorsAreMatchedByIdAndKeepPlaying) {
  Rig rig;
  // Six cues despite the name, so the index 5 chosen below is a valid next cue.
  auto five = std::vector<CueOut>(6, cue({CueValue{1, "dimmer", 100}}));
  rig.install({par(1)}, {executor(3, five), executor(4, five)});
  auto& p = rig.playback();
  exec_goto(p, 3, 4);
  exec_cue(p, 3, 5);
  exec_flash(p, 3, true);
  exec_level(p, 3, 0.5f);
  exec_go(p, 4);

  rig.install({par(1)}, {executor(12, {}), executor(3, std::vector<CueOut>(3, cue({}))),
                         executor(11, {}), executor(3, five)});
  const Executor& e3 = rig.exec(3);
  EXPECT_EQ(e3.cues.size(), 3u);  // the first record of an id counts
  // The new list has three cues: current 4 is pulled back to the last one, 2, and next 5 falls to
  // 0. Flash and level are kept, so reloading a show does not drop a running executor.
  EXPECT_EQ(e3.current, 2u);
  EXPECT_EQ(e3.next, 0u);
  EXPECT_TRUE(e3.flash);
  EXPECT_FLOAT_EQ(e3.level, 0.5f);
  const Executor& e4 = rig.exec(4);
  // Executor 4 has no record in the new show. It loses its cues and its current cue but keeps its
  // level.
  EXPECT_TRUE(e4.cues.empty());
  EXPECT_FALSE(e4.current);
  EXPECT_EQ(e4.next, 0u);
  EXPECT_FLOAT_EQ(e4.level, 1.0f);
  // The ten initial executors stay, and unknown ids are appended in the order of their records, 12
  // before 11.
  ASSERT_EQ(p.executors.size(), 12u);
  EXPECT_EQ(p.executors[10].id, 12);
  EXPECT_EQ(p.executors[11].id, 11);
  EXPECT_EQ(p.executor_levels.size(), 12u);
}

TEST(ShowInstall, VanishedFixturesLoseTheirProgrammerValuesForGood) {
  Rig rig;
  rig.install({par(1), par(7)});
  auto& p = rig.playback();
  set_programmer_values(p, {ValueChange{7, "dimmer", 100}, ValueChange{1, "dimmer", 200}});
  p.pulses.push_back(Pulse{"dimmer", 10, 7, 1});
  // Removing the fixture also removes its programmer values and pulses. Were they only hidden, the
  // old dimmer of 100 would come back when fixture 7 returns below.
  rig.install({par(1)});
  EXPECT_FALSE(p.programmer_values.contains(ValueKey{7, "dimmer"}));
  EXPECT_TRUE(p.pulses.empty());
  rig.install({par(1), par(7)});
  rig.tick();
  EXPECT_FLOAT_EQ(rig.value(7, "dimmer"), 0.0f);
  EXPECT_FLOAT_EQ(rig.value(1, "dimmer"), 200.0f);
}

TEST(ShowInstall, AnUnchangedPatchKeepsItsSlotsUnlessTheEngineMovedOn) {
  Rig rig;
  rig.install({par(1)});
  auto& p = rig.playback();
  const auto installed = p.dense.show;
  rig.install({par(1)}, {executor(1, {cue({CueValue{1, "dimmer", 7}})})});
  // Only the cues changed, so the prepared show shares the slot layout the engine already runs.
  EXPECT_EQ(p.dense.show, installed);
  // Prepared against a show the engine no longer runs: built anew.
  auto stale =
      prepare_show({par(1)}, {executor(1, {cue({CueValue{1, "dimmer", 9}})})}, {}, installed);
  // Replaces the layout between preparing and installing, so the slots the stale show counted on
  // no longer match the engine.
  rig.install({par(2)});
  install_show(p, *stale);
  EXPECT_NE(p.dense.show, installed);
  EXPECT_EQ(p.patch.size(), 1u);
  EXPECT_EQ(p.patch[0].id, 1u);
  exec_go(p, 1);
  rig.tick();
  // Reading 9 through a tick shows that the rebuilt slots and the cue's own keys agree, which
  // comparing the pointers alone would not.
  EXPECT_FLOAT_EQ(rig.value(1, "dimmer"), 9.0f);
  EXPECT_FALSE(rig.has(2, "dimmer"));
}

// Installing leaves the values as the last tick computed them. Code that reads them before the
// next tick still finds the old fixtures and must cope with missing new ones.
TEST(ShowInstall, ValuesKeepTheOldKeysUntilTheNextTick) {
  Rig rig;
  rig.install({par(1)});
  rig.tick();
  rig.install({par(2)});
  EXPECT_TRUE(rig.has(1, "dimmer"));
  EXPECT_FALSE(rig.has(2, "dimmer"));
  rig.tick();
  EXPECT_FALSE(rig.has(1, "dimmer"));
  EXPECT_TRUE(rig.has(2, "dimmer"));
}

}  // namespace
}  // namespace tembrin
