// Effect kinds at pinned beat positions, the size and speed limits, and the value modulations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "playback/effects.hpp"

namespace tembrin {
namespace {

// Both constants go in as levels, sizes, cycle lengths and masters below, to pin that such input
// is caught before it reaches an output.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// With no arguments the masters are neutral: speed and size multiply by 1, and phase 0 spreads
// nothing across the fixtures.
Masters masters_with(float speed = 1, float size = 1, float phase = 0) {
  Masters m;
  m.speed = speed;
  m.size = size;
  m.phase = phase;
  return m;
}

// Waves of every position of an n-fixture effect with ids 1..n.
std::vector<float> waves(EffectKind kind, std::size_t n, double beat_position, float beats = 1,
                         float phase = 0) {
  // The fifth argument is the number of colours, 0 here because only waves are read. Size and
  // level are 1, so the wave is not altered by either.
  const auto fr =
      prepare_effect(kind, beats, 1, n, 0, beat_position, 120, masters_with(1, 1, phase));
  std::vector<float> out;
  for (std::size_t i = 0; i < n; ++i) {
    // The id is the position plus one, since a sparkle draw depends on the fixture's id. Other ids
    // would light other positions in the sparkle rows.
    out.push_back(effect_point(fr, i, static_cast<std::uint32_t>(i + 1), 1).wave);
  }
  return out;
}

struct WaveCase {
  const char* what;
  EffectKind kind;
  std::size_t n;
  double beat_position;
  float phase;
  std::vector<float> expected;
};

TEST(Effects, IntensityKindsAtPinnedBeatPositions) {
  // A sparkle step is a quarter cycle, so position 0.3 lies 0.05 past the start of step 1. That is
  // 0.05 / 0.25 = 0.2 of a step, and the decay of 4 per step gives exp(-0.8).
  const float d = std::exp(-0.8f);  // a fifth of a sparkle step elapsed
  // Cycles last one beat here, so the fraction of the position picks the step. A chase of 4 at 0.3
  // gives 0.3 × 4 = 1.2, step 1. A bounce of 3 has four steps, 0 1 2 1, so the end fixtures are
  // not lit twice in a row. A center of 5 has three rings, and 0.8 × 3 = 2.4 lights the outermost
  // one. Phase master 360 spreads a pulse over one whole cycle, a quarter per fixture for four.
  const std::vector<WaveCase> cases = {
      {"chase step 1", EffectKind::Chase, 4, 0.3, 0, {0, 1, 0, 0}},
      {"chase ignores the phase master", EffectKind::Chase, 4, 0.8, 360, {0, 0, 0, 1}},
      {"single-fixture chase stays lit", EffectKind::Chase, 1, 0.6, 0, {1}},
      {"bounce 0", EffectKind::Bounce, 3, 0.1, 0, {1, 0, 0}},
      {"bounce 1", EffectKind::Bounce, 3, 0.3, 0, {0, 1, 0}},
      {"bounce 2", EffectKind::Bounce, 3, 0.55, 0, {0, 0, 1}},
      {"bounce back to 1", EffectKind::Bounce, 3, 0.8, 0, {0, 1, 0}},
      {"bounce wraps to 0", EffectKind::Bounce, 3, 1.05, 360, {1, 0, 0}},
      {"single-fixture bounce stays lit", EffectKind::Bounce, 1, 0.7, 0, {1}},
      {"center pair first", EffectKind::Center, 4, 0.2, 0, {0, 1, 1, 0}},
      {"center then outer pair", EffectKind::Center, 4, 0.7, 0, {1, 0, 0, 1}},
      {"center odd middle", EffectKind::Center, 5, 0.1, 0, {0, 0, 1, 0, 0}},
      {"center odd ring 1", EffectKind::Center, 5, 0.4, 0, {0, 1, 0, 1, 0}},
      {"center odd ring 2", EffectKind::Center, 5, 0.8, 0, {1, 0, 0, 0, 1}},
      {"oddEven first half", EffectKind::OddEven, 4, 0.25, 0, {1, 0, 1, 0}},
      {"oddEven second half", EffectKind::OddEven, 4, 0.75, 0, {0, 1, 0, 1}},
      {"halves first half", EffectKind::Halves, 3, 0.25, 0, {1, 1, 0}},
      {"halves second half", EffectKind::Halves, 3, 0.75, 0, {0, 0, 1}},
      {"pulse top", EffectKind::Pulse, 1, 0.0, 0, {1}},
      {"pulse quarter", EffectKind::Pulse, 1, 2.25, 0, {0.5f}},
      {"pulse bottom", EffectKind::Pulse, 1, 0.5, 0, {0}},
      {"pulse spread by the phase master", EffectKind::Pulse, 4, 0.0, 360, {1, 0.5f, 0, 0.5f}},
      {"hit start", EffectKind::Hit, 1, 0.0, 0, {1}},
      {"hit decays", EffectKind::Hit, 1, 0.2, 0, {std::exp(-1.0f)}},
      {"roll at 0", EffectKind::Roll, 2, 0.0, 0, {1, 0}},
      {"roll at half", EffectKind::Roll, 2, 0.5, 0, {0, 1}},
      {"sparkle step 1", EffectKind::Sparkle, 8, 0.3, 0, {0, 0, 0, 0, d, 0, d, 0}},
      {"sparkle step 2", EffectKind::Sparkle, 8, 0.55, 0, {0, 0, d, 0, 0, d, 0, 0}},
      {"sparkle step 40, no decay", EffectKind::Sparkle, 8, 10.0, 360, {0, 0, 1, 0, 1, 1, 0, 1}},
  };
  for (const auto& c : cases) {
    const auto got = waves(c.kind, c.n, c.beat_position, 1, c.phase);
    // The assertion ends the test on a wrong size, because the loop below indexes the expected row
    // with the result's length.
    ASSERT_EQ(got.size(), c.expected.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i], c.expected[i], 1e-5) << c.what << " at position " << i;
    }
  }
}

// Pins the hash itself, as the sparkle rows above depend on it: fixtures 5 and 7 are the lit ones
// of step 1, and 3 and 8 are among those of step 40. A changed hash would alter which fixtures
// light up in a show.
TEST(Effects, SparkleDrawFollowsItsHash) {
  struct {
    std::uint32_t fixture, step;
    float draw;
  } cases[] = {{1, 0, 0.98862f}, {5, 0, 0.22661f},  {5, 1, 0.02307f},
               {7, 1, 0.27179f}, {3, 40, 0.09538f}, {8, 40, 0.22144f}};
  for (const auto& c : cases) {
    EXPECT_NEAR(sparkle_draw(c.fixture, c.step), c.draw, 1e-5) << c.fixture << "@" << c.step;
  }
  // The step wraps like the 32-bit hash: 2^32 quarter cycles later the draws repeat.
  const auto late =
      prepare_effect(EffectKind::Sparkle, 1, 1, 8, 0, 0.3 + 1073741824.0, 120, masters_with());
  // 1073741824 is 2^30 cycles, and four steps each make 2^32, which wraps to 0. What remains is
  // 0.3 × 4 = 1.2, so step 1.
  EXPECT_EQ(late.sparkle_step, 1u);
}

struct MoveCase {
  const char* what;
  EffectKind kind;
  std::size_t index;
  double beat_position;  // of a 4-beat effect: 1 beat is a quarter cycle
  float pan;
  float tilt;
};

// At three seconds a beat the circle peaks near 31 °/s, so these rows see the plain shapes. The
// eight runs its tilt at twice the pan's rate and half the swing: at an eighth of a cycle pan is
// sin 45° and tilt is half of sin 90°, and at a quarter the tilt is back at 0. Stab has no slope,
// only up in the first half and down from the second.
TEST(Effects, MovementKindsBelowTheSpeedLimit) {
  // 20 BPM and 4 beats: a 12 s cycle, far below 300 °/s, so size 1 moves ±7282 / ±9709.
  const std::vector<MoveCase> cases = {
      {"circle at 0", EffectKind::Circle, 0, 0, 7282, 0},
      {"circle at a quarter", EffectKind::Circle, 0, 1, 0, 9709},
      {"circle at half", EffectKind::Circle, 0, 2, -7282, 0},
      {"circle at three quarters", EffectKind::Circle, 0, 3, 0, -9709},
      {"eight at a quarter", EffectKind::Eight, 0, 1, 7282, 0},
      {"eight at an eighth", EffectKind::Eight, 0, 0.5, 7282 * std::sqrt(0.5f), 0.5f * 9709},
      {"wave leaves pan", EffectKind::Wave, 0, 1, 0, 9709},
      {"sweep leaves tilt", EffectKind::Sweep, 0, 1, 7282, 0},
      {"ballet even", EffectKind::Ballet, 0, 1, 7282, 0},
      {"ballet odd mirrors pan", EffectKind::Ballet, 1, 1, -7282, 0},
      {"ballet tilt", EffectKind::Ballet, 0, 0, 0, 0.6f * 9709},
      {"stab up", EffectKind::Stab, 0, 1, 0, 9709},
      {"stab down from half", EffectKind::Stab, 0, 2, 0, -9709},
  };
  for (const auto& c : cases) {
    // Two fixtures are prepared so that index 1 exists for the mirrored ballet row. The phase
    // master stays 0, so the mirror comes from the odd index and not from a spread.
    const auto fr = prepare_effect(c.kind, 4, 1, 2, 0, c.beat_position, 20, masters_with());
    const auto p = effect_point(fr, c.index, 1, 1);
    EXPECT_NEAR(p.pan_offset, c.pan, 0.01) << c.what;
    EXPECT_NEAR(p.tilt_offset, c.tilt, 0.01) << c.what;
  }
}

// Phase master 360 over four fixtures sets each one a quarter cycle ahead of the one before, so a
// single beat position shows all four corners of the circle.
TEST(Effects, CircleAtPinnedPositionsScalesWithLevelAndSpreads) {
  const auto fr = prepare_effect(EffectKind::Circle, 4, 1, 4, 0, 0, 20, masters_with(1, 1, 360));
  const float expected_pan[] = {7282, 0, -7282, 0};
  // These values are already at level 0.5, 9709 / 2, while the pan array holds the full swing and
  // is halved in the check below.
  const float expected_tilt[] = {0, 4854.5f, 0, -4854.5f};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto p = effect_point(fr, i, 9, 0.5f);
    EXPECT_NEAR(p.pan_offset, expected_pan[i] / 2, 0.01) << i;
    EXPECT_NEAR(p.tilt_offset, expected_tilt[i], 0.01) << i;
  }
  // Phase master 0: every fixture in unison.
  const auto unison = prepare_effect(EffectKind::Circle, 4, 1, 4, 0, 0.5, 20, masters_with());
  // Beat 0.5 of 4 is an eighth of a cycle, where pan is not 0. The comparison is exact because
  // equal phases must give the same result bit for bit.
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(effect_point(unison, i, 9, 1).pan_offset, effect_point(unison, 0, 9, 1).pan_offset);
  }
}

TEST(Effects, SizeProductIsLimitedAndMovementSpeedCapped) {
  struct {
    const char* what;
    EffectKind kind;
    float beats, size, bpm, speed, size_master;
    float expected;
  } cases[] = {
      {"size 3 counts as 2", EffectKind::Circle, 4, 3, 20, 1, 1, 2},
      {"product over 2 counts as 2", EffectKind::Pulse, 1, 1.5f, 120, 1, 1.5f, 2},
      {"negative counts as 0", EffectKind::Circle, 4, -1, 20, 1, 1, 0},
      {"NaN counts as 0", EffectKind::Circle, 4, kNaN, 20, 1, 1, 0},
      // 120 BPM, 1 beat: a 0.5 s period, peak 754 °/s, so size × 300/754.
      {"speed limit at 120 BPM", EffectKind::Circle, 1, 1, 120, 1, 1, 300.0f / 753.98224f},
      {"speed master doubles the cap", EffectKind::Sweep, 1, 1, 120, 2, 1, 150.0f / 753.98224f},
      {"speed master floor 0.05", EffectKind::Sweep, 1, 1, 120, 0, 1, 1},
      {"intensity kinds are not capped", EffectKind::Pulse, 1, 1, 120, 1, 1, 1},
  };
  for (const auto& c : cases) {
    const auto fr = prepare_effect(c.kind, c.beats, c.size, 3, 0, 0, c.bpm,
                                   masters_with(c.speed, c.size_master));
    EXPECT_NEAR(fr.size, c.expected, 1e-5) << c.what;
    // Depth stops at 1 though size may reach 2, because 1 - depth is the floor of a dimmer and
    // would turn negative beyond that.
    EXPECT_EQ(fr.depth, std::min(fr.size, 1.0f)) << c.what;
  }
}

// With the minimum cycle of 0.25 beats, position 0.125 is half a cycle, where a pulse is at 0, and
// 0.25 is a whole one, back at 1. Zero, negative and NaN lengths take the same minimum, so the
// division by the length stays defined.
TEST(Effects, ShortCyclesCountAsAQuarterBeat) {
  for (float beats : {0.0f, 0.1f, -3.0f, kNaN}) {
    EXPECT_NEAR(waves(EffectKind::Pulse, 1, 0.125, beats)[0], 0, 1e-6) << beats;
    EXPECT_NEAR(waves(EffectKind::Pulse, 1, 0.25, beats)[0], 1, 1e-6) << beats;
  }
}

// The whole list is run through once per cycle: with four colours, 0.3 × 4 = 1.2 gives index 1,
// and 7.99 keeps only its fraction, 3.96, for index 3. Size is 0 in these rows, so the colour must
// not depend on it.
TEST(Effects, ColorsStepOncePerCycle) {
  struct {
    double beat_position;
    std::int32_t index;
  } cases[] = {{0.1, 0}, {0.3, 1}, {0.6, 2}, {0.9, 3}, {1.1, 0}, {7.99, 3}};
  for (const auto& c : cases) {
    const auto fr = prepare_effect(EffectKind::Colors, 1, 0, 2, 4, c.beat_position, 120, {});
    EXPECT_EQ(effect_point(fr, 0, 1, 1).color_index, c.index) << c.beat_position;
  }
  // An empty colour list gives -1, which stands for no colour, so callers must check the index
  // before using it.
  const auto none = prepare_effect(EffectKind::Colors, 1, 1, 2, 0, 0.5, 120, {});
  EXPECT_EQ(effect_point(none, 0, 1, 1).color_index, -1);
}

// The arguments of modulate_dimmer are value, wave, depth and level. The intensity factor is 1 -
// depth × (1 - wave), so a wave of 0 at depth 0.25 leaves 0.75 and a wave of 1 changes nothing.
TEST(Effects, ModulationsOfValues) {
  // Pulse at level 0.5 and size 1 swings a dimmer at 0 between 0 and 32767.5.
  EXPECT_FLOAT_EQ(modulate_dimmer(0, 1, 1, 0.5f), 32767.5f);
  EXPECT_FLOAT_EQ(modulate_dimmer(0, 0, 1, 0.5f), 0);
  // A dimmer that is up moves between (1 - depth) × v and v, whatever the level.
  EXPECT_FLOAT_EQ(modulate_dimmer(40000, 0, 0.5f, 0.2f), 20000);
  EXPECT_FLOAT_EQ(modulate_dimmer(40000, 1, 0.5f, 0.2f), 40000);
  // Were 0.5 treated as up, the result would stay at 0.5 and the effect would be invisible.
  // Counting it as down gives the full swing from 0.
  EXPECT_FLOAT_EQ(modulate_dimmer(0.5f, 1, 1, 1), 65535);  // 0.5 counts as down
  EXPECT_FLOAT_EQ(intensity_factor(0, 1), 0);
  EXPECT_FLOAT_EQ(intensity_factor(0, 0.25f), 0.75f);
  EXPECT_FLOAT_EQ(intensity_factor(1, 1), 1);
  // Pan offsets stop at the ends of the scale.
  EXPECT_EQ(offset_position(60000, 7282), 65535);
  // 3000 - 7282 is negative and would wrap to a high position in an unsigned 16-bit value,
  // throwing the head to the far end.
  EXPECT_EQ(offset_position(3000, -7282), 0);
  EXPECT_EQ(offset_position(30000, 0), 30000);
}

TEST(Effects, RunsOnlyAboveLevelZeroWithFixtures) {
  EXPECT_TRUE(effect_runs(0.01f, 1));
  EXPECT_FALSE(effect_runs(0, 3));
  EXPECT_FALSE(effect_runs(-1, 3));
  // A test written as level <= 0 would let NaN through, since every ordered comparison with NaN is
  // false.
  EXPECT_FALSE(effect_runs(kNaN, 3));
  EXPECT_FALSE(effect_runs(1, 0));
}

// The kinds are cast from their numbers, so this pins the order of the enum too: 0 to 5 move, 6 to
// 14 change intensity and 15 is the colour kind. A kind inserted in the middle shifts the others
// and fails here.
TEST(Effects, FamiliesOfTheKinds) {
  for (int k = 0; k < 16; ++k) {
    const auto kind = static_cast<EffectKind>(k);
    const auto expected = k < 6     ? EffectFamily::Movement
                          : k == 15 ? EffectFamily::Colour
                                    : EffectFamily::Intensity;
    EXPECT_EQ(effect_family(kind), expected) << k;
    EXPECT_EQ(is_intensity_kind(kind), expected == EffectFamily::Intensity) << k;
  }
}

// Each kind meets every mix of bad masters, positions and cycle lengths, with an infinite size and
// a NaN tempo on top. Position 1e300 is finite but fits no integer type, and -7.3 checks that a
// negative position gives no invalid step. The largest 32-bit id goes through the sparkle hash.
TEST(Effects, NonFiniteInputsGiveFiniteOutputs) {
  const Masters wild[] = {masters_with(kNaN, kNaN, kNaN), masters_with(kInf, kInf, kInf),
                          masters_with(-kInf, 1, -kInf)};
  const double positions[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(), 1e300, -7.3};
  for (int k = 0; k < 16; ++k) {
    for (const auto& m : wild) {
      for (double pos : positions) {
        for (float beats : {kInf, 1.0f}) {
          const auto fr =
              prepare_effect(static_cast<EffectKind>(k), beats, kInf, 5, 3, pos, kNaN, m);
          for (std::size_t i = 0; i < 5; ++i) {
            const auto p = effect_point(fr, i, 0xFFFFFFFFu, 1);
            ASSERT_TRUE(std::isfinite(p.pan_offset) && std::isfinite(p.tilt_offset)) << k;
            ASSERT_TRUE(std::isfinite(p.wave)) << k;
            // There are three colours, so 0 to 2 are valid, and the -1 of the other kinds passes
            // as well.
            ASSERT_LT(p.color_index, 3) << k;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace tembrin
