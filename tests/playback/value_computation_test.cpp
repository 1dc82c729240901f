// The value computation's layers, merge rules, crossfades, fades, pulses and the plumbing of
// effects and aiming.
#include <gtest/gtest.h>

#include <cmath>

#include "playback/aiming.hpp"
#include "playback/effects.hpp"
#include "playback/executors.hpp"
#include "playback/programmer.hpp"
#include "playback/value_computation.hpp"
#include "playback_rig.hpp"

namespace tembrin {
namespace {

using testkit::cue;
using testkit::executor;
using testkit::par;
using testkit::Rig;

// Drives a whole playback through a rig: install a show, start executors or set programmer values,
// let time pass, then read the resulting value of a fixture's attribute. The expected numbers show
// how the layers stack: channel defaults, executors merged by level, priority and stamp,
// crossfades, effects, aiming, programmer values and pulses. Fades start from the output of an
// earlier tick, so the order of ticks and GOs is part of what is tested. Some tests write straight
// into the playback or an executor to reach states that the calls used elsewhere would not give
// them.
CueValue v(std::uint32_t fixture, std::string attr, std::uint16_t value) {
  return CueValue{fixture, std::move(attr), value};
}

TEST(ValueComputation, StartsFromTheDefaultsAndKeepsExactlyTheirKeys) {
  Rig rig;
  rig.install({testkit::fixture(1, {testkit::channel("dimmer", true, false, 100),
                                    testkit::channel("strobe", false, false, 7)})},
              {executor(1, {cue({v(1, "dimmer", 500), v(1, "zoom", 9), v(2, "dimmer", 9)})})});
  rig.tick();
  EXPECT_EQ(rig.playback().values.size(), 2u);
  // The executor has had no GO yet, so its 500 is not in play and both attributes show their
  // channel defaults.
  EXPECT_FLOAT_EQ(rig.value(1, "dimmer"), 100);
  EXPECT_FLOAT_EQ(rig.value(1, "strobe"), 7);
  exec_go(rig.playback(), 1);
  rig.tick();
  // Keys the map lacks (an attribute the fixture has not, an unpatched fixture) change nothing.
  EXPECT_EQ(rig.playback().values.size(), 2u);
  EXPECT_FLOAT_EQ(rig.value(1, "dimmer"), 500);
}

TEST(ValueComputation, IntensityByPriorityThenHighestOthersByLastActivated) {
  Rig rig;
  // Executors 1 and 2 are at equal priority and disagree on both attributes, so dimmer and pan
  // reveal two different merge rules in the same tick. Executor 3 carries priority 5.
  rig.install({par(1)}, {executor(1, {cue({v(1, "dimmer", 30000), v(1, "pan", 100)})}),
                         executor(2, {cue({v(1, "dimmer", 20000), v(1, "pan", 200)})}),
                         executor(3, {cue({v(1, "dimmer", 0)})}, 5)});
  auto& p = rig.playback();
  exec_go(p, 1);
  exec_go(p, 2);
  rig.tick();
  EXPECT_FLOAT_EQ(rig.value(1, "dimmer"), 30000);  // equal priority: the brighter
  EXPECT_FLOAT_EQ(rig.value(1, "pan"), 200);       // the later stamp
  // Another GO on the single-cue executor 1 renews its stamp, so its pan wins again although no
  // value of it has changed.
  exec_go(p, 1);
  rig.tick();
  EXPECT_FLOAT_EQ(rig.value(1, "pan"), 100);
  // Equal priority and equal stamp: the later one in the list.
  rig.exec(2).stamp = rig.exec(1).stamp;
  rig.tick();
  EXPECT_FLOAT_EQ(rig.value(1, "pan"), 200);

  exec_go(p, 3);  // a higher priority at 0 darkens the channel
  rig.tick();
  EXPECT_FLOAT_EQ(rig.value(1, "dimmer"), 0);
  EXPECT_FLOAT_EQ(rig.level(1), 30000.0f / 65535.0f);  // what it contributed, not what won

  // Executor 3 still holds the channel at 0 with its higher priority, so 1000 can only come from
  // the programmer.
  set_programmer_values(p, {ValueChange{1, "dimmer", 1000}});
  rig.tick();
  EXPECT_FLOAT_EQ(rig.value(1, "dimmer"), 1000);  // the programmer overrides every executor
}

TEST(ValueComputation, ActivityAndEffectiveLevel) {
  Rig rig;
  rig.install({par(1)}, {executor(1, {cue({v(1, "dimmer", 60000)})})});
  auto& p = rig.playback();
  exec_go(p, 1);
  struct Case {
    float level;
    bool flash;
    float dimmer;
  };
  // An executor counts as active only above 0.001: at exactly that level it gives 0, while 0.0011
  // gives 0.0011 * 60000 = 66. Flash stands for full level whatever the fader says, even at 0.
  // Levels outside 0 to 1 are limited, so 2 gives 60000 and -1 gives nothing.
  for (const Case c :
       {Case{0.001f, false, 0}, Case{0.0011f, false, 0.0011f * 60000}, Case{0.0f, true, 60000},
        Case{0.25f, true, 60000}, Case{2.0f, false, 60000}, Case{-1.0f, false, 0}}) {
    // Written directly into the executor, so the computation itself has to cope with 2 and -1.
    rig.exec(1).level = c.level;
    rig.exec(1).flash = c.flash;
    rig.tick();
    EXPECT_FLOAT_EQ(rig.value(1, "dimmer"), c.dimmer) << c.level << " " << c.flash;
  }
}

TEST(ValueComputation, CrossfadeChainWithFadeOut) {
  Rig rig;
  rig.install({par(1), par(2)},
              {executor(1, {cue({v(1, "dimmer", 65535), v(1, "color", 1000), v(1, "gobo", 10)}),
                            cue({v(2, "dimmer", 65535), v(1, "color", 3000), v(1, "gobo", 20)}, 2),
                            cue({v(2, "dimmer", 32000)}, 4)})});
  auto& p = rig.playback();
  // The result is true for this first GO and false for the next one, made while the executor is at
  // full. GoOnALoweredFaderFadesNothingOut gets true again after pulling the fader to 0.
  EXPECT_TRUE(exec_go(p, 1));
  rig.tick();
  EXPECT_FLOAT_EQ(rig.value(1, "dimmer"), 65535);
  EXPECT_FLOAT_EQ(rig.level(1), 1.0f);
  rig.run(1);
  EXPECT_FALSE(exec_go(p, 1));
  // One second into the second cue's two-second fade, so the crossfading values below stand at
  // their midpoint: color is 1000 + 0.5 * (3000 - 1000) = 2000.
  rig.run(1);
  EXPECT_FLOAT_EQ(rig.value(1, "dimmer"), 32767.5f);  // fading out over the new cue's fade
  EXPECT_FLOAT_EQ(rig.value(2, "dimmer"), 32767.5f);  // fading in from 0
  EXPECT_FLOAT_EQ(rig.value(1, "color"), 2000);       // from the output of the last tick
  EXPECT_FLOAT_EQ(rig.value(1, "gobo"), 20);          // flagged neither: jumps
  // Both dimmers contribute 32767.5 at this moment, which is half of 65535.
  EXPECT_FLOAT_EQ(rig.level(1), 0.5f);
  rig.run(1);
  EXPECT_FLOAT_EQ(rig.value(1, "dimmer"), 0);
  EXPECT_FLOAT_EQ(rig.value(2, "dimmer"), 65535);
  // A GO half-way through the next crossfade starts from where it stands.
  exec_go(p, 1);
  rig.run(2);
  // Two of the third cue's four seconds have passed: 65535 + 0.5 * (32000 - 65535) = 48767.5.
  EXPECT_NEAR(rig.value(2, "dimmer"), 65535 + 0.5 * (32000 - 65535), 0.05);
}

TEST(ValueComputation, GoOnALoweredFaderFadesNothingOut) {
  Rig rig;
  rig.install({par(1), par(2)},
              {executor(1, {cue({v(1, "dimmer", 65535)}), cue({v(2, "dimmer", 65535)}, 2)})});
  auto& p = rig.playback();
  exec_go(p, 1);
  rig.run(1);
  // The tick after this brings the output down to 0 before the next GO. The GO then restores the
  // level, so fading out the first cue from its stored value would light fixture 1 again for a
  // moment.
  exec_level(p, 1, 0);
  rig.tick(0.02);
  EXPECT_TRUE(exec_go(p, 1));  // the level comes back to full with the new cue
  rig.tick(0.02);
  EXPECT_FLOAT_EQ(rig.value(1, "dimmer"), 0);
  EXPECT_TRUE(rig.exec(1).fade_to.empty());
}

TEST(ValueComputation, ProgrammerFadesStartFromTheOutputAndExpire) {
  Rig rig;
  rig.install({par(1)});
  auto& p = rig.playback();
  // Here the master fade serves as the length of programmer fades: two seconds for attributes with
  // the fade flag.
  p.masters.fade = 2;
  // Gives the fade an output to start from before the programmer values arrive.
  rig.tick();
  set_programmer_values(p, {ValueChange{1, "red", 65535}, ValueChange{1, "dimmer", 40000}});
  rig.run(1);
  EXPECT_FLOAT_EQ(rig.value(1, "red"), 32767.5f);  // the fade flag fades
  EXPECT_FLOAT_EQ(rig.value(1, "dimmer"), 40000);  // no fade flag: at once
  set_programmer_values(p, {ValueChange{1, "red", 0}});
  rig.run(1);
  // The new fade starts at 32767.5, where the old one was interrupted, not at its target 65535.
  // After one of two seconds that leaves 16383.75.
  EXPECT_NEAR(rig.value(1, "red"), 16383.75, 0.01);
  rig.run(1);
  EXPECT_FLOAT_EQ(rig.value(1, "red"), 0);
  EXPECT_TRUE(p.programmer_fades.empty());  // elapsed == duration: gone
  // A change without a value removes the entry for that key. The dimmer entry of the same fixture
  // must stay.
  set_programmer_values(p, {ValueChange{1, "red", std::nullopt}});
  rig.tick(0.02);
  EXPECT_TRUE(p.programmer_values.count(ValueKey{1, "dimmer"}));
  EXPECT_FALSE(p.programmer_values.count(ValueKey{1, "red"}));
}

TEST(ValueComputation, PulsesOverrideUntilTheirEndAndStandStillWhenFrozen) {
  Rig rig;
  rig.install({par(1)}, {executor(1, {cue({v(1, "dimmer", 1000)})})});
  auto& p = rig.playback();
  exec_go(p, 1);
  set_programmer_values(p, {ValueChange{1, "dimmer", 2000}});
  // 0.5 is the end time on the playback's clock. The second pulse ends at 9.0, so it is the one
  // still in the list at the end of the test.
  p.pulses.push_back(Pulse{"dimmer", 0.5, 1, 60000});
  p.pulses.push_back(Pulse{"nothing", 9.0, 1, 60000});
  // Call this after editing the pulse list by hand, just as note_fades_changed follows the
  // hand-written fade start further down.
  note_pulses_changed(p);
  rig.tick();
  EXPECT_FLOAT_EQ(rig.value(1, "dimmer"), 60000);
  p.frozen = true;
  // Five seconds would take the clock far past 0.5 if it ran while frozen, and the pulse would be
  // gone.
  rig.run(5);
  EXPECT_FLOAT_EQ(rig.value(1, "dimmer"), 60000);
  p.frozen = false;
  rig.run(0.5);
  ASSERT_EQ(p.pulses.size(), 1u);  // ended exactly at the clock: removed
  // With the pulse gone the layer beneath shows again: the programmer's 2000, not the executor's
  // 1000.
  EXPECT_FLOAT_EQ(rig.value(1, "dimmer"), 2000);
}

TEST(ValueComputation, CueEffectsRunAtTheExecutorLevelAndCountInItsOutput) {
  Rig rig;
  // The cue has no values of its own, so any light measured here comes from the effect.
  CueOut pulsing = cue({});
  // Fixture 99 is not patched. Naming it in an effect must not disturb fixture 1.
  pulsing.effects.push_back(EffectSpec{EffectKind::Pulse, {1, 99}, 1, 1, {}});
  rig.install({par(1)}, {executor(1, {pulsing})});
  auto& p = rig.playback();
  exec_go(p, 1);
  exec_level(p, 1, 0.5f);
  rig.tick();
  // Beat 0: the wave is at its top, so the dimmer at 0 is driven to the level.
  EXPECT_FLOAT_EQ(rig.value(1, "dimmer"), 32767.5f);
  // The level reported for the executor includes what its effects drive, 32767.5 / 65535, not only
  // its cue values.
  EXPECT_FLOAT_EQ(rig.level(1), 0.5f);
}

TEST(ValueComputation, IntensityEffectsWithoutDimmerScaleTheIntensityChannels) {
  Rig rig;
  // No channel is called dimmer, so the pulse has to act on the channels flagged as intensity.
  // mode has no such flag and must keep its 500.
  rig.install({testkit::fixture(4, {testkit::channel("red", true), testkit::channel("green", true),
                                    testkit::channel("mode")})});
  auto& p = rig.playback();
  set_programmer_values(p, {ValueChange{4, "red", 60000}, ValueChange{4, "green", 30000},
                            ValueChange{4, "mode", 500}});
  set_programmer_effects(p, {EffectSpec{EffectKind::Pulse, {4}, 1, 1, {}}});
  p.beats = 0.5;  // half a cycle: the wave at its bottom
  rig.tick();
  // At the bottom of a full-size pulse the scale is 0, whichever value the channel had before.
  EXPECT_NEAR(rig.value(4, "red"), 0, 0.01);
  EXPECT_NEAR(rig.value(4, "green"), 0, 0.01);
  EXPECT_FLOAT_EQ(rig.value(4, "mode"), 500);
}

TEST(ValueComputation, MovementEffectsAddToTheUnderlyingPosition) {
  Rig rig;
  rig.install({par(1)});
  auto& p = rig.playback();
  p.bpm = 20;  // slow enough for the speed limiter to leave the size alone
  set_programmer_values(p, {ValueChange{1, "pan", 30000}, ValueChange{1, "tilt", 30000}});
  set_programmer_effects(p, {EffectSpec{EffectKind::Circle, {1}, 1, 1, {}}});
  rig.tick();
  // At beat 0 the circle stands at its full pan offset and at no tilt offset, and the offset is
  // added to the programmer's 30000.
  EXPECT_FLOAT_EQ(rig.value(1, "pan"), 30000 + kPanUnit);
  EXPECT_FLOAT_EQ(rig.value(1, "tilt"), 30000);
  // Clearing by fixture takes away the values and, as fixture 1 was the only one in it, the effect
  // too. Pan falls back to its default of 0.
  clear_programmer(p, std::vector<std::uint32_t>{1});
  rig.tick();
  EXPECT_TRUE(p.programmer_effects.empty());
  EXPECT_FLOAT_EQ(rig.value(1, "pan"), 0);
}

// The expected values come from the same effect functions that are called directly below, so this
// checks that each result reaches the right attribute, not the shape of the waves.
TEST(ValueComputation, EveryEffectKindLandsOnTheKeysItDrives) {
  const std::vector<std::uint32_t> ids = {1, 2, 3, 4};
  // The bound has to follow EffectKind: a kind added beyond the sixteenth would not be run here.
  for (std::size_t k = 0; k < 16; ++k) {
    for (float phase : {0.0f, 90.0f}) {
      const auto kind = static_cast<EffectKind>(k);
      Rig rig;
      rig.install({par(1), par(2), par(3), par(4)});
      auto& p = rig.playback();
      p.masters.phase = phase;
      p.beats = 0.3;
      std::vector<ValueChange> base;
      for (auto id : ids) {
        for (const char* attr : {"dimmer", "pan", "tilt"}) base.push_back({id, attr, 30000});
        // 5 is not in the effect's palette of 100, 200 and 300, so a colour that was not driven
        // can be told from one that was.
        base.push_back({id, "color", 5});
      }
      set_programmer_values(p, base);
      const EffectSpec spec{kind, ids, 1, 0.7f, {100, 200, 300}};
      set_programmer_effects(p, {spec});
      rig.tick();
      // Takes beats, tempo and masters from the playback itself, so that the direct calculation
      // works on the same state as the tick.
      const EffectFrame frame = prepare_effect(spec, p.beats, p.bpm, p.masters);
      for (std::size_t i = 0; i < ids.size(); ++i) {
        const EffectPoint pt = effect_point(frame, i, ids[i], 1.0f);
        // Starts from the programmer's base values. The switch changes just the attributes of the
        // kind's own family, so an effect that spills over into another attribute fails the
        // comparison.
        float dimmer = 30000, pan = 30000, tilt = 30000, color = 5;
        switch (effect_family(kind)) {
          case EffectFamily::Movement:
            pan = offset_position(pan, pt.pan_offset);
            tilt = offset_position(tilt, pt.tilt_offset);
            break;
          case EffectFamily::Intensity:
            dimmer = modulate_dimmer(dimmer, pt.wave, frame.depth, 1.0f);
            break;
          case EffectFamily::Colour:
            color = static_cast<float>(spec.colors[static_cast<std::size_t>(pt.color_index)]);
            break;
        }
        const std::string where =
            std::to_string(k) + "/" + std::to_string(phase) + "/" + std::to_string(i);
        EXPECT_FLOAT_EQ(rig.value(ids[i], "dimmer"), dimmer) << where;
        EXPECT_FLOAT_EQ(rig.value(ids[i], "pan"), pan) << where;
        EXPECT_FLOAT_EQ(rig.value(ids[i], "tilt"), tilt) << where;
        EXPECT_FLOAT_EQ(rig.value(ids[i], "color"), color) << where;
      }
    }
  }
}

// A calibrated head with a usable range and point 1 as its home. Tests change single fields of it,
// such as pan_deg, to see when aiming stops.
AimFixture head(std::uint32_t id) {
  AimFixture a;
  a.id = id;
  a.h = 5;
  a.pan_deg = 540;
  a.tilt_deg = 270;
  a.pan_sign = 1;
  a.tilt_sign = 1;
  a.calibrated = true;
  a.home = 1;
  return a;
}

TEST(ValueComputation, AimingAtHomeByCueAndByProgrammer) {
  Rig rig;
  AimSetup aim;
  aim.fixtures = {head(1)};
  aim.points = {AimPoint{1, 0, 5}, AimPoint{2, 5, 0}};
  rig.install({par(1)}, {executor(1, {cue({v(1, "aim", 2)})})}, aim);
  auto& p = rig.playback();
  rig.tick();
  const auto home = aim_at(head(1), 0, 5);
  ASSERT_TRUE(home);
  // With no cue and no programmer value, the aim attribute itself reads the id of the home point,
  // and pan and tilt follow from it.
  EXPECT_FLOAT_EQ(rig.value(1, "aim"), 1);
  EXPECT_FLOAT_EQ(rig.value(1, "pan"), home->pan);
  EXPECT_FLOAT_EQ(rig.value(1, "tilt"), home->tilt);

  exec_go(p, 1);
  rig.tick();
  // The cue's 2 is a point id, so the head turns to the position 5, 0 given for that point.
  EXPECT_FLOAT_EQ(rig.value(1, "pan"), aim_at(head(1), 5, 0)->pan);

  set_programmer_values(p, {ValueChange{1, "aim", 1}});
  rig.tick();
  EXPECT_FLOAT_EQ(rig.value(1, "pan"), home->pan);

  set_programmer_values(p, {ValueChange{1, "aim", 7}});  // no such point: position kept
  // The aim of 7 is still in the programmer beside this pan. If an unknown point moved the head,
  // 123 would be overwritten.
  set_programmer_values(p, {ValueChange{1, "pan", 123}});
  rig.tick();
  EXPECT_FLOAT_EQ(rig.value(1, "pan"), 123);
}

TEST(ValueComputation, HeadsWithoutAUsableRangeAreNotAimed) {
  // A zero, a negative and a not-a-number range. The home point exists in each run, so only the
  // range can keep the head from being aimed.
  for (float pan_deg : {0.0f, -540.0f, NAN}) {
    Rig rig;
    AimSetup aim;
    aim.fixtures = {head(1)};
    aim.fixtures[0].pan_deg = pan_deg;
    aim.points = {AimPoint{1, 3, 3}};
    auto f = par(1);
    // Index 3 is the pan channel of this fixture. The odd default of 111 shows that pan was left
    // alone.
    f.channels[3].default_value = 111;
    rig.install({f}, {}, aim);
    rig.tick();
    EXPECT_FLOAT_EQ(rig.value(1, "pan"), 111) << pan_deg;
  }
}

TEST(ValueComputation, CueLookFollowsTheProgrammerThenTheLastActiveExecutor) {
  Rig rig;
  MatrixLook look;
  look.pattern = MatrixPattern::Rainbow;
  CueOut with_look = cue({v(1, "dimmer", 100)});
  with_look.matrix = look;
  rig.install({par(1)}, {executor(1, {with_look}), executor(2, {cue({v(1, "dimmer", 5)})})});
  auto& p = rig.playback();
  rig.tick();
  EXPECT_FALSE(p.cue_look);
  exec_go(p, 1);
  exec_level(p, 1, 0.25f);
  // Executor 2 starts later but its cue has no look, so it must not displace the look of executor
  // 1.
  exec_go(p, 2);
  rig.tick();
  ASSERT_TRUE(p.cue_look);
  EXPECT_EQ(p.cue_look->first.pattern, MatrixPattern::Rainbow);
  // The look is paired with the level of the executor it comes from.
  EXPECT_FLOAT_EQ(p.cue_look->second, 0.25f);
  MatrixLook mine;
  mine.pattern = MatrixPattern::Stars;
  p.programmer_look = mine;
  rig.tick();
  EXPECT_EQ(p.cue_look->first.pattern, MatrixPattern::Stars);
  // A look from the programmer does not depend on a fader and comes at full level.
  EXPECT_FLOAT_EQ(p.cue_look->second, 1.0f);
}

TEST(ValueComputation, CrossfadesSurviveAShowUpdate) {
  // The same show again, a new patch, a value added to the playing cue, a value of it edited.
  for (int change : {0, 1, 2, 3}) {
    Rig rig;
    std::vector<FixtureOut> fixtures = {par(1)};
    // A fixture or a value inserted at the front shifts the position of the ones behind it. A
    // running crossfade has to find its values again by fixture and attribute, not by index.
    if (change == 1) fixtures.insert(fixtures.begin(), par(9));
    const std::vector<ExecutorOut> cues = {executor(
        1, {cue({v(1, "dimmer", 65535)}), cue({v(1, "red", 65535), v(1, "gobo", 10)}, 2)})};
    auto edited = cues;
    auto& playing = edited[0].cues[1].values;
    if (change == 2) playing.insert(playing.begin(), v(1, "tilt", 5));
    if (change == 3) playing[1].value = 20;
    rig.install({par(1)}, cues);
    auto& p = rig.playback();
    exec_go(p, 1);
    rig.run(1);
    exec_go(p, 1);
    rig.run(1);
    rig.install(fixtures, edited);
    // No time passes, so a difference from the halfway values can only come from the update.
    rig.tick(0);
    EXPECT_FLOAT_EQ(rig.value(1, "dimmer"), 32767.5f) << change;
    EXPECT_FLOAT_EQ(rig.value(1, "red"), 32767.5f) << change;
    // gobo does not crossfade, so the edited 20 shows at once while the fades around it go on.
    EXPECT_FLOAT_EQ(rig.value(1, "gobo"), change == 3 ? 20 : 10) << change;
    rig.run(1);
    EXPECT_FLOAT_EQ(rig.value(1, "dimmer"), 0) << change;
    EXPECT_FLOAT_EQ(rig.value(1, "red"), 65535) << change;
  }
}

// A finished crossfade keeps what its last step gives, from + (value - from): not the cue value
// when the start is far off, infinite or not a number.
TEST(ValueComputation, AFinishedCrossfadeHoldsItsLastStepExactly) {
  struct Case {
    float from;
    float half_pan, half_dimmer;  // at half-way; the cue gives 1 to both
    float end_pan, end_dimmer;
  };
  // NaN compares unequal to itself, so two NaNs have to be matched explicitly.
  auto same = [](float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
  // From 0.25 the midpoint is 0.25 + 0.5 * 0.75 = 0.625. From 1e9 the step 1 - 1e9 rounds to -1e9
  // in a float, so the end is 0 and not the cue's 1. From infinity the sum is infinity minus
  // infinity, which is NaN. The dimmer column differs where pan is negative or NaN, because an
  // intensity then gives 0.
  for (const Case c :
       {Case{0.25f, 0.625f, 0.625f, 1, 1}, Case{1e9f, 5e8f, 5e8f, 0, 0},
        Case{-1e9f, -5e8f, 0, 0, 0}, Case{INFINITY, NAN, 0, NAN, 0}, Case{NAN, NAN, 0, NAN, 0}}) {
    Rig rig;
    rig.install({par(1)}, {executor(1, {cue({v(1, "dimmer", 1), v(1, "pan", 1)}, 2)})});
    rig.tick();  // the first tick, with dt 0
    ASSERT_TRUE(exec_go(rig.playback(), 1));
    Executor& e = rig.exec(1);
    // Replaces the start that the GO recorded, so this has to come after exec_go and before time
    // passes.
    e.fade_from = {{ValueKey{1, "dimmer"}, c.from}, {ValueKey{1, "pan"}, c.from}};
    note_fades_changed(e);
    rig.run(1);
    EXPECT_TRUE(same(rig.value(1, "pan"), c.half_pan)) << c.from << " " << rig.value(1, "pan");
    EXPECT_TRUE(same(rig.value(1, "dimmer"), c.half_dimmer)) << c.from;
    for (int tick = 0; tick < 2; ++tick) {  // the tick that ends it, and one after
      rig.run(1);
      EXPECT_TRUE(same(rig.value(1, "pan"), c.end_pan)) << c.from << " " << rig.value(1, "pan");
      EXPECT_TRUE(same(rig.value(1, "dimmer"), c.end_dimmer)) << c.from;
    }
  }
}

}  // namespace
}  // namespace tembrin
