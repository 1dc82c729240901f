// Matrix looks at pinned beat positions: patterns, motions, directions, levels and wrap-around.
#include "tubes/tube_looks.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "tubes/tube_pixels.hpp"

namespace tembrin {
namespace {

// Shades single LED points at a fixed beat and compares the colour with a value worked out by
// hand. Each look goes through shade: its colours are resolved, the beat, level and size become
// values for the moment, and both are applied to the point. Looks use red as A and blue as B, so
// the red and blue channels show directly how much of each colour is present. Later tests sweep
// many points or beats and check ranges, shares and wrap-around instead of exact colours.
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};

MatrixLook look_of(MatrixPattern pattern, MatrixMotion motion = MatrixMotion::Still,
                   MatrixDirection dir = MatrixDirection::Right) {
  MatrixLook look;
  look.pattern = pattern;
  look.motion = motion;
  look.dir = dir;
  look.colors = {kRed, kBlue};
  // With one beat per cycle a beat can be read as a cycle count: 0.6 is phase 0.6 of cycle 0, and
  // 1.1 is phase 0.1 of cycle 1.
  look.beats = 1;
  look.size = 0;
  look.level = 1;
  return look;
}

// Column and index matter only to looks that group or hash by tube and LED, so most cases leave
// them at 0.
LedPoint at(float x, float y, std::size_t column = 0, std::size_t index = 0) {
  LedPoint p;
  p.x = x;
  p.y = y;
  p.column = column;
  p.index = index;
  return p;
}

Colour shade(const MatrixLook& look, double beat, const LedPoint& point, float factor = 1) {
  // The two empty arguments leave the look's own colours in force.
  const LookColours colours = follow_look_colours(look, {}, {});
  return look_colour(look_values(look, factor, beat), colours.a, colours.b, point);
}

void expect_colour(const Colour& got, const Colour& want) {
  // The tolerance is on the 0 to 255 scale and only absorbs float rounding.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 1e-3) << "channel " << c;
}

const Colour kR{255, 0, 0};
const Colour kB{0, 0, 255};
const Colour kBlack{0, 0, 0};

// Results are 16-bit numbers divided by 65535, so they run from 0 to 1. Pinning them keeps the
// drawn looks unchanged: another hash would move the sparkles and the equalizer bars.
TEST(LookHash, PinnedValues) {
  EXPECT_EQ(look_hash(0, 0, 0), 0.0f);
  EXPECT_FLOAT_EQ(look_hash(1, 2, 3), 25844.0f / 65535.0f);
  EXPECT_FLOAT_EQ(look_hash(7, 0, 11), 28223.0f / 65535.0f);
  EXPECT_FLOAT_EQ(look_hash(0xFFFFFFFFu, 5, 77), 59813.0f / 65535.0f);
}

TEST(LookValues, CycleLengthAndPhase) {
  MatrixLook look = look_of(MatrixPattern::Solid);
  // Zero, negative and tiny lengths all act as 0.0625 beat, which also avoids a division by zero:
  // 0.03125 / 0.0625 = 0.5.
  for (float beats : {0.0f, -2.0f, 0.0625f}) {
    look.beats = beats;
    EXPECT_FLOAT_EQ(look_values(look, 1, 0.03125).t, 0.5f) << beats;
  }
  look.beats = 4;  // at 120 BPM, four beats are two seconds
  const auto v = look_values(look, 1, 5.0);
  EXPECT_FLOAT_EQ(v.t, 0.25f);
  EXPECT_TRUE(v.n_odd);      // cycle 1.25
  EXPECT_FALSE(v.half_odd);  // half cycle 2.5
  // This phase is 1 - 2^-53 as a double and would round to 1.0f as a float, so it has to be held
  // below 1.
  EXPECT_LT(look_values(look, 1, std::nextafter(4.0, 0.0)).t, 1.0f);
}

TEST(LookValues, SizeLevelAndFactorAreLimited) {
  MatrixLook look = look_of(MatrixPattern::Solid);
  look.level = 3;
  expect_colour(shade(look, 0, at(0.5f, 0.5f)), kR);
  // The level is limited before the factor is applied: 3 becomes 1, and 1 x 0.5 gives 127.5.
  // Limiting the product 1.5 instead would give full red.
  expect_colour(shade(look, 0, at(0.5f, 0.5f), 0.5f), {127.5f, 0, 0});
  look.level = -1;
  expect_colour(shade(look, 0, at(0.5f, 0.5f)), kBlack);
  look.level = 0.5f;
  look.size = 7;
  EXPECT_FLOAT_EQ(look_values(look, 1, 0).s, 1.0f);
  expect_colour(shade(look, 0, at(0.5f, 0.5f)), {127.5f, 0, 0});
}

TEST(LookPatterns, TwoColourPatternsStill) {
  struct Case {
    MatrixPattern pattern;
    MatrixDirection dir;
    LedPoint point;
    Colour want;
  };
  using P = MatrixPattern;
  using D = MatrixDirection;
  // Left and Down measure from the other end: x = 0.6 becomes 0.4 and falls in A's half, while 0.5
  // stays 0.5 and belongs to B both ways. TopBottom keeps A on top whichever direction is set. A
  // gradient at 0.25 is three quarters A, 255 x 0.75 = 191.25, and Down turns that round. Checker
  // changes colour with the row and again with the column.
  const Case cases[] = {
      {P::Solid, D::Right, at(0.9f, 0.9f), kR},
      {P::Alternate, D::Right, at(0.1f, 0.5f, 0), kR},
      {P::Alternate, D::Right, at(0.3f, 0.5f, 1), kB},
      {P::Halves, D::Right, at(0.4f, 0.5f), kR},
      {P::Halves, D::Right, at(0.5f, 0.5f), kB},
      {P::Halves, D::Left, at(0.5f, 0.5f), kB},
      {P::Halves, D::Left, at(0.6f, 0.5f), kR},
      {P::Halves, D::Up, at(0.1f, 0.7f), kB},
      {P::Halves, D::Down, at(0.1f, 0.7f), kR},
      {P::Center, D::Right, at(0.52f, 0.0f), kR},
      {P::Center, D::Right, at(0.56f, 0.0f), kB},
      {P::TopBottom, D::Left, at(0.1f, 0.2f), kB},
      {P::TopBottom, D::Right, at(0.1f, 0.0f), kB},  // tubes apart lie at y = 0
      {P::TopBottom, D::Down, at(0.1f, 0.6f), kR},
      {P::Gradient, D::Right, at(0.25f, 0.9f), {191.25f, 0, 63.75f}},
      {P::Gradient, D::Down, at(0.9f, 0.25f), {63.75f, 0, 191.25f}},
      {P::Checker, D::Right, at(0.1f, 0.2f, 0), kR},  // size 0: two rows
      {P::Checker, D::Right, at(0.1f, 0.7f, 0), kB},
      {P::Checker, D::Right, at(0.3f, 0.7f, 1), kR},
      {P::Rainbow, D::Right, at(0.0f, 0.5f), kR},
      {P::Rainbow, D::Right, at(1.0f / 3.0f, 0.5f), {0, 255, 0}},
      {P::Rainbow, D::Right, at(0.5f, 0.5f), {0, 255, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.pattern));
    // Beat 0.1 is not the start of a cycle, so a still look that followed the phase would show up
    // here.
    expect_colour(shade(look_of(c.pattern, MatrixMotion::Still, c.dir), 0.1, c.point), c.want);
  }
}

TEST(LookPatterns, EmptyColourListIsWhiteAndBlack) {
  // A missing first colour becomes white and a missing second one black, each on its own; a third
  // is ignored.
  MatrixLook look = look_of(MatrixPattern::Halves);
  look.colors.clear();
  expect_colour(shade(look, 0, at(0.2f, 0.5f)), {255, 255, 255});
  expect_colour(shade(look, 0, at(0.8f, 0.5f)), kBlack);
  look.colors = {kBlue};
  expect_colour(shade(look, 0, at(0.8f, 0.5f)), kBlack);
  look.colors = {kRed, kBlue, {0, 255, 0}};
  expect_colour(shade(look, 0, at(0.8f, 0.5f)), kB);
}

TEST(LookMotions, SwapAndScroll) {
  const MatrixLook solid = look_of(MatrixPattern::Solid, MatrixMotion::Swap);
  expect_colour(shade(solid, 0.1, at(0.5f, 0.5f)), kR);
  // A and B change places in the second half of each cycle and return at the start of the next
  // one, as beat 1.1 shows.
  expect_colour(shade(solid, 0.6, at(0.5f, 0.5f)), kB);
  expect_colour(shade(solid, 1.1, at(0.5f, 0.5f)), kR);

  const MatrixLook rainbow = look_of(MatrixPattern::Rainbow, MatrixMotion::Swap);
  expect_colour(shade(rainbow, 0.6, at(0.0f, 0.5f)), kR);  // swap leaves the rainbow alone

  // Alternate has no coordinate to slide, so its scroll is a jump: columns trade colours at the
  // half cycle.
  const MatrixLook alternate = look_of(MatrixPattern::Alternate, MatrixMotion::Scroll);
  expect_colour(shade(alternate, 0.1, at(0.1f, 0.5f, 0)), kR);
  expect_colour(shade(alternate, 0.6, at(0.1f, 0.5f, 0)), kB);
  expect_colour(shade(alternate, 0.6, at(0.3f, 0.5f, 1)), kR);

  // Scroll moves the coordinate back by the phase: v = x - t modulo 1.
  const MatrixLook gradient = look_of(MatrixPattern::Gradient, MatrixMotion::Scroll);
  expect_colour(shade(gradient, 0.25, at(0.5f, 0.5f)), {191.25f, 0, 63.75f});
  // 0.5 - 0.75 = -0.25 wraps to 0.75, so three quarters of the colour is B.
  expect_colour(shade(gradient, 0.75, at(0.5f, 0.5f)), {63.75f, 0, 191.25f});
}

TEST(LookMotions, Factors) {
  const LedPoint centre = at(0.5f, 0.5f, 3, 7);
  // Pulse is dark at the start of a cycle, full in the middle and half way between them at a
  // quarter.
  const MatrixLook pulse = look_of(MatrixPattern::Solid, MatrixMotion::Pulse);
  expect_colour(shade(pulse, 0, centre), kBlack);
  expect_colour(shade(pulse, 0.5, centre), kR);
  expect_colour(shade(pulse, 0.25, centre), {127.5f, 0, 0});

  const MatrixLook strobe = look_of(MatrixPattern::Solid, MatrixMotion::Strobe);
  expect_colour(shade(strobe, 0.2, centre), kR);
  expect_colour(shade(strobe, 0.3, centre), kBlack);
  // The strobe factor also applies to patterns that make their own light.
  expect_colour(shade(look_of(MatrixPattern::Stars, MatrixMotion::Strobe), 0.3, centre), kBlack);

  // Wave: round(3 s) + 1 waves along v, at the crest where v * K = t.
  MatrixLook wave = look_of(MatrixPattern::Solid, MatrixMotion::Wave);
  // At size 0 there is one wave, so its crest lies at v = 0.25 and the dark point half a wave
  // away, at 0.75.
  expect_colour(shade(wave, 0.25, at(0.25f, 0.1f)), kR);
  expect_colour(shade(wave, 0.25, at(0.75f, 0.1f)), kBlack);
  wave.size = 0.5f;  // round(1.5) = 2, three waves
  // v x K = 1/3 x 3 = 1, the second crest at t = 0; a single wave would not peak here.
  expect_colour(shade(wave, 0, at(1.0f / 3.0f, 0.1f)), kR);

  // Chase: the band of width 0.08 starts at v = 1.08 t and fades to 0.3 behind.
  const MatrixLook chase = look_of(MatrixPattern::Solid, MatrixMotion::Chase);
  // The front is at 1.08 x 0.5 = 0.54. The point 0.02 behind it is a quarter into the band: 1 -
  // 0.7 x 0.25 = 0.825. At 0.50 it is half way, 0.65. 0.55 is still ahead of the front and 0.45 is
  // 0.09 behind, past the band. The factor 1.08 lets the whole band leave the row by the end of
  // the cycle.
  expect_colour(shade(chase, 0.5, at(0.52f, 0.1f)), {255 * 0.825f, 0, 0});
  expect_colour(shade(chase, 0.5, at(0.50f, 0.1f)), {255 * 0.65f, 0, 0});
  expect_colour(shade(chase, 0.5, at(0.55f, 0.1f)), kBlack);
  expect_colour(shade(chase, 0.5, at(0.45f, 0.1f)), kBlack);
}

TEST(LookMotions, SparkleLightsAFixedShareRedrawnEighthTimesACycle) {
  const MatrixLook sparkle = look_of(MatrixPattern::Solid, MatrixMotion::Sparkle);
  int lit = 0;
  int changed = 0;
  for (std::size_t column = 0; column < 20; ++column) {
    for (std::size_t index = 0; index < 500; ++index) {
      const auto point = at(0.5f, 0.5f, column, index);
      // Beats 0.01 and 0.12 both lie before 1/8, so the same LEDs must be lit; 0.13 is in the next
      // eighth and draws again.
      const bool on = shade(sparkle, 0.01, point)[0] > 0;
      lit += on;
      EXPECT_EQ(on, shade(sparkle, 0.12, point)[0] > 0);  // same eighth
      changed += on != (shade(sparkle, 0.13, point)[0] > 0);
    }
  }
  // At size 0 about 2 % of the 10,000 points are lit. The draw is a hash and not a random source,
  // so the count is the same on every run.
  EXPECT_NEAR(lit / 10000.0, 0.02, 0.006);
  EXPECT_GT(changed, 0);
}

TEST(LookPatterns, AnimatedPatternsAtPinnedBeats) {
  using P = MatrixPattern;
  struct Case {
    P pattern;
    // Also the cycle count, as looks here last one beat: 1.5 is the middle of cycle 1, an odd one.
    double beat;
    MatrixDirection dir;
    LedPoint point;
    Colour want;
  };
  const auto right = MatrixDirection::Right;
  // The chase group numbers follow from six groups and six steps a cycle: 0.34375 x 6 = 2.0625 is
  // step 2, and x = 0.4 is in group 2 because 0.4 x 6 = 2.4. The fade is exp(-1.6 x 0.0625) =
  // exp(-0.1). Likewise 0.1875 x 6 = 1.125 gives step 1 and exp(-0.2). For the tube flip, beat
  // 0.75 is half way through an odd half cycle, so 1 - 0.3 x 0.5 = 0.85.
  const Case cases[] = {
      // Curtain: dark at the start of a cycle, open in the middle, B in odd cycles.
      {P::Curtain, 0.0, right, at(0.5f, 0.1f), kBlack},
      {P::Curtain, 0.5, right, at(0.5f, 0.1f), kR},
      {P::Curtain, 1.5, right, at(0.5f, 0.1f), kB},
      {P::Curtain, 0.5, right, at(0.0f, 0.9f), kBlack},
      // Scanner: head 0 at the centre at t = 0, full at the bottom.
      {P::Scanner, 0.0, right, at(0.5f, 0.0f), kR},
      {P::Scanner, 0.0, right, at(0.5f, 1.0f), {255 * 0.55f, 0, 0}},
      // Chevrons and ripples: front 0 at distance 0 at t = 0.
      {P::Chevrons, 0.0, right, at(0.5f, 0.0f), kR},
      {P::Ripples, 0.0, right, at(0.5f, 0.35f), kR},
      // Wave line: both lines cross the middle at x = 0.5, t = 0; ties go to A.
      {P::WaveLine, 0.0, right, at(0.5f, 0.5f), kR},
      // Chase groups: step 2 lights group 2 to the right and 3 to the left; step 1 lights
      // groups 1 and 4 up and down, in B; the lit group fades through its step.
      {P::ChaseGroups, 0.34375, right, at(0.4f, 0.5f), {255 * std::exp(-0.1f), 0, 0}},
      {P::ChaseGroups, 0.34375, right, at(0.6f, 0.5f), kBlack},
      {P::ChaseGroups,
       0.34375,
       MatrixDirection::Left,
       at(0.6f, 0.5f),
       {255 * std::exp(-0.1f), 0, 0}},
      {P::ChaseGroups, 0.1875, MatrixDirection::Up, at(0.2f, 0.5f), {0, 0, 255 * std::exp(-0.2f)}},
      {P::ChaseGroups,
       0.1875,
       MatrixDirection::Down,
       at(0.7f, 0.5f),
       {0, 0, 255 * std::exp(-0.2f)}},
      {P::ChaseGroups, 0.1875, MatrixDirection::Down, at(0.4f, 0.5f), kBlack},
      // Flips: the group in even half cycles, the others in odd ones, fading to 0.7.
      {P::FlipTubes, 0.0, right, at(0.1f, 0.5f, 0), kR},
      {P::FlipTubes, 0.0, right, at(0.3f, 0.5f, 1), kBlack},
      {P::FlipTubes, 0.5, right, at(0.3f, 0.5f, 1), kB},
      {P::FlipTubes, 0.75, right, at(0.3f, 0.5f, 1), {0, 0, 255 * 0.85f}},
      {P::FlipSides, 0.5, right, at(0.4f, 0.5f, 1), kBlack},
      {P::FlipSides, 0.5, right, at(0.6f, 0.5f, 0), kB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.pattern));
    SCOPED_TRACE(c.beat);
    expect_colour(shade(look_of(c.pattern, MatrixMotion::Still, c.dir), c.beat, c.point), c.want);
  }
}

TEST(LookPatterns, EqualizerBarFootAndCap) {
  const MatrixLook look = look_of(MatrixPattern::Equalizer);
  const float bar = 0.25f + 0.75f * look_hash(1, 0, 5);  // column 1, first quarter, not sunk
  // The last check looks 0.2 above the bar, and this keeps that point inside the tube, whose
  // height ends at 1.
  ASSERT_LT(bar, 0.7f);
  expect_colour(shade(look, 0, at(0.5f, 0.0f, 1)), {255 * 0.35f, 0, 0});
  const Colour cap = shade(look, 0, at(0.5f, bar, 1));
  EXPECT_NEAR(cap[0] + cap[2], 255.0f, 1e-2);
  // The cap is at full brightness and its colour mixes from A to B by height, so blue carries the
  // share given by the bar's height.
  EXPECT_NEAR(cap[2], 255.0f * bar, 1e-2);
  expect_colour(shade(look, 0, at(0.5f, bar + 0.2f, 1)), kBlack);
}

TEST(LookPatterns, CandlesGlowFromFootToTip) {
  const MatrixLook look = look_of(MatrixPattern::Candles);
  const Colour foot = shade(look, 0.3, at(0.5f, 0.0f, 4));
  EXPECT_EQ(foot[0], 0.0f);  // B at the foot
  // The flame's brightness is not pinned, only that some light is there.
  EXPECT_GT(foot[2], 0.0f);
  expect_colour(shade(look, 0.3, at(0.5f, 1.0f, 4)),
                kBlack);  // at size 0 the flame is at most 0.7 high
}

TEST(LookPatterns, SparksRiseAndRainFalls) {
  for (auto pattern : {MatrixPattern::Sparks, MatrixPattern::Rain, MatrixPattern::Stars}) {
    const MatrixLook look = look_of(pattern);
    int lit = 0;
    for (std::size_t column = 0; column < 30; ++column) {
      for (int i = 0; i < 40; ++i) {
        // Heights are LED centres, (i + 0.5) / 40, so no point lies exactly on an end of the tube.
        const Colour c = shade(look, 0.37, at(0.5f, (i + 0.5f) / 40.0f, column, i));
        // A and B hold no green, so green would mean a colour from elsewhere; red and blue
        // together may not pass one full colour.
        EXPECT_EQ(c[1], 0.0f);
        EXPECT_LE(c[0] + c[2], 255.01f);
        lit += c[0] + c[2] > 1.0f;
      }
    }
    // A pattern that stayed dark would pass the range checks, so some light is required as well.
    EXPECT_GT(lit, 0) << static_cast<int>(pattern);
  }
}

TEST(LookPatterns, AllPatternsStayInRangeAtAnyBeat) {
  // Covers time before zero, a tiny step, and values so large that a double has no fraction left.
  // Near 1.7e308 a further multiplication can overflow to infinity and then turn into NaN.
  const double beats[] = {-3.7, 0.0, 1e-9, 12345.678, 1e12, 1e300, 1.7e308};
  // The name tables give the counts, so a new pattern or motion joins the sweep by itself. The
  // casts need enumerators numbered from 0 without gaps.
  for (std::size_t p = 0; p < EnumNames<MatrixPattern>::names.size(); ++p) {
    for (std::size_t m = 0; m < EnumNames<MatrixMotion>::names.size(); ++m) {
      for (std::size_t d = 0; d < 4; ++d) {
        MatrixLook look = look_of(static_cast<MatrixPattern>(p), static_cast<MatrixMotion>(m),
                                  static_cast<MatrixDirection>(d));
        look.size = 0.7f;
        for (double beat : beats) {
          for (float y : {0.0f, 0.33f, 1.0f}) {
            const Colour c = shade(look, beat, at(0.4f, y, 5, 9));
            for (float v : c) {
              // Written as one condition because every comparison with NaN is false, so NaN fails
              // here too.
              ASSERT_TRUE(v >= 0.0f && v <= 255.01f) << p << " " << m << " " << beat << " " << v;
            }
          }
        }
      }
    }
  }
}

TEST(LookPatterns, FloorsWrapModulo2To32) {
  // 5 x 2^32 cycles later every floor the patterns hash or test for parity is the same modulo 2^32.
  const double later = 5.0 * 4294967296.0;
  using P = MatrixPattern;
  for (P pattern : {P::Stars, P::Candles, P::Equalizer, P::Curtain, P::Chevrons, P::ChaseGroups,
                    P::FlipTubes, P::Alternate}) {
    int lit = 0;
    for (MatrixMotion motion : {MatrixMotion::Still, MatrixMotion::Sparkle, MatrixMotion::Scroll}) {
      const MatrixLook look = look_of(pattern, motion);
      for (std::size_t column = 0; column < 8; ++column) {
        for (float y : {0.05f, 0.3f, 0.6f}) {
          const auto point = at(0.1f + 0.1f * column, y, column, column * 3);
          const Colour now = shade(look, 0.375, point);
          const Colour then = shade(look, later + 0.375, point);
          // Counts lit points, since two dark results would agree without proving anything.
          lit += now[0] + now[2] > 1.0f;
          for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(now[c], then[c], 0.1) << static_cast<int>(pattern) << " " << column;
          }
        }
      }
    }
    EXPECT_GT(lit, 0) << static_cast<int>(pattern);
  }
}

}  // namespace
}  // namespace tembrin
