// Aiming: calibrated heads at points, the direct/flipped choice, unaimable heads, windows.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "playback/aiming.hpp"

namespace tembrin {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A head at the plan origin, 3 m up, 540° pan and 270° tilt, axes unturned.
AimFixture head() {
  AimFixture f;
  f.id = 7;
  f.h = 3;
  f.pan_deg = 540;
  f.tilt_deg = 270;
  f.pan_sign = 1;
  f.tilt_sign = 1;
  f.calibrated = true;
  return f;
}

struct AimCase {
  const char* what;
  AimFixture fixture;
  float x, y;
  float pan, tilt;
};

TEST(Aiming, CalibratedHeadsAtPoints) {
  AimFixture toward_ref = head();
  toward_ref.pan_ref = -150;  // the flipped pan (-135) is nearer than the direct one (45)

  AimFixture turned = head();  // mounted elsewhere, pan axis reversed, tilt offset
  turned.x = 2;
  turned.y = 1;
  turned.h = 6;
  turned.pan_off = 90;
  turned.tilt_off = 10;
  turned.pan_sign = -1;

  AimFixture tilted = head();  // straight down at tilt 100: far points pass the 135° half range
  tilted.h = 1;
  tilted.tilt_off = 100;

  AimFixture down = head();
  down.tilt_off = 20;

  AimFixture midway = head();  // direct 0° and flipped 180° are both 90° from panRef
  midway.pan_ref = 90;

  AimFixture at_edge = head();  // direct pan 270.005°: within the 0.01° slack, limited to 65535
  at_edge.pan_off = -180.005f;
  at_edge.pan_ref = 270;

  const float tan40 = 0.83909963f;
  // By hand for head(): a value is (0.5 + degrees / travel) · 65535. Straight below, pan and tilt
  // are 0°: both at the centre, 32767.5. A point 3 m to the side of a head 3 m up turns the pan
  // ±90° and leans the tilt atan(3 / 3) = 45°: (0.5 ± 90/540) · 65535 = 43690 or 21845 and
  // (0.5 + 45/270) · 65535 = 43690 (the flipped ∓90°, -45° is as far from panRef: direct kept).
  const std::vector<AimCase> cases = {
      {"straight below: tilt at its centre", head(), 0, 0, 32767.5f, 32767.5f},
      {"90 degrees to one side", head(), 3, 0, 43690, 43690},
      {"90 degrees to the other side", head(), -3, 0, 21845, 43690},
      {"direct, nearest panRef 0", head(), 3, 3, 38228.75f, 46053.05f},
      {"flipped, nearest panRef -150", toward_ref, 3, 3, 16383.75f, 19481.95f},
      {"turned and offset head", turned, -1, 5, 26319.57f, 25533.03f},
      // Direct tilt 140° costs 5000 + 0; flipped tilt 60° costs 180: flipped, pan turned to -180°.
      {"tilt beyond range flips", tilted, 0, tan40, 10922.5f, 47330.83f},
      {"point under the head: tilt is tiltOff", down, 0, 0, 32767.5f, 37621.94f},
      {"equal costs keep the direct solution", midway, 0, 0, 32767.5f, 32767.5f},
      {"slack candidate limited to 65535", at_edge, 1, 0, 65535, 37242.07f},
  };
  for (const auto& c : cases) {
    const auto got = aim_at(c.fixture, c.x, c.y);
    ASSERT_TRUE(got.has_value()) << c.what;
    EXPECT_NEAR(got->pan, c.pan, 0.05) << c.what;
    EXPECT_NEAR(got->tilt, c.tilt, 0.05) << c.what;
  }
}

TEST(Aiming, LowHeadsCountAsATenthOfAMetreUp) {
  AimFixture low = head();
  low.h = 0.1f;
  const auto reference = aim_at(low, 0.1f, 0);
  ASSERT_TRUE(reference.has_value());
  EXPECT_NEAR(reference->tilt, 32767.5f + 45 * 65535 / 270.f, 0.05);  // 45° down the plan
  for (float h : {0.0f, 0.05f, -5.0f}) {
    low.h = h;
    const auto got = aim_at(low, 0.1f, 0);
    ASSERT_TRUE(got.has_value()) << h;
    EXPECT_EQ(got->pan, reference->pan) << h;
    EXPECT_EQ(got->tilt, reference->tilt) << h;
  }
}

TEST(Aiming, PanCandidateNearestTheReference) {
  struct {
    float raw, half_range, pan_ref, expected;
  } cases[] = {
      {-170, 270, 0, -170},            // candidates -170 and +190
      {-170, 270, 180, 190},           //
      {180, 270, 0, -180},             // a tie keeps the earlier candidate
      {270.005f, 270, 270, 270.005f},  // within the slack
      {270.05f, 270, 270, -89.95f},    // beyond it
      {500, 100, 0, 100},              // nothing reachable: limited
      {-500, 100, 0, -100},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(reachable_pan(c.raw, c.half_range, c.pan_ref), c.expected, 1e-3)
        << c.raw << " ref " << c.pan_ref;
  }
}

TEST(Aiming, HeadsThatCannotBeAimed) {
  struct {
    const char* what;
    void (*spoil)(AimFixture&);
  } cases[] = {
      {"not calibrated", [](AimFixture& f) { f.calibrated = false; }},
      {"pan travel 0", [](AimFixture& f) { f.pan_deg = 0; }},
      {"negative tilt travel", [](AimFixture& f) { f.tilt_deg = -270; }},
      {"NaN pan travel", [](AimFixture& f) { f.pan_deg = kNaN; }},
      {"infinite position", [](AimFixture& f) { f.x = kInf; }},
      {"infinite height", [](AimFixture& f) { f.h = kInf; }},
      {"NaN sign", [](AimFixture& f) { f.tilt_sign = kNaN; }},
      {"infinite panRef", [](AimFixture& f) { f.pan_ref = -kInf; }},
      {"NaN tilt offset", [](AimFixture& f) { f.tilt_off = kNaN; }},
  };
  for (const auto& c : cases) {
    AimFixture f = head();
    c.spoil(f);
    EXPECT_FALSE(can_aim(f)) << c.what;
    EXPECT_FALSE(aim_at(f, 3, 3).has_value()) << c.what;
  }
  EXPECT_TRUE(can_aim(head()));
  EXPECT_FALSE(aim_at(head(), kNaN, 1).has_value());
  // A point at infinity still has a direction and lies at the horizon.
  const auto far = aim_at(head(), 0, kInf);
  ASSERT_TRUE(far.has_value());
  EXPECT_NEAR(far->tilt, 32767.5f + 90 * 65535 / 270.f, 0.05);
}

TEST(Aiming, AimValueNamesAPoint) {
  struct {
    float value;
    std::uint16_t id;
  } cases[] = {{0, 0},  {0.4f, 0}, {0.5f, 1},         {1.49f, 1},     {2.5f, 3},
               {-3, 0}, {kNaN, 0}, {65534.6f, 65535}, {70000, 65535}, {kInf, 65535}};
  for (const auto& c : cases) EXPECT_EQ(aim_point_id(c.value), c.id) << c.value;
}

TEST(Aiming, WindowsLimitOnlyWhenMinimumIsBelowMaximum) {
  struct {
    float value;
    std::uint16_t lo, hi;
    float expected;
  } cases[] = {{40000, 10000, 30000, 30000}, {5000, 10000, 30000, 10000},
               {20000, 10000, 30000, 20000}, {40000, 30000, 30000, 40000},
               {40000, 30000, 10000, 40000}, {40000, 0, 0, 40000}};
  for (const auto& c : cases) {
    EXPECT_EQ(limit_to_window(c.value, c.lo, c.hi), c.expected) << c.lo << ".." << c.hi;
  }
}

}  // namespace
}  // namespace tembrin
