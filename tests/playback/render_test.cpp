// Rendering into universes: rounding, masters, fine channels, patch limits, windows.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "playback/programmer.hpp"
#include "playback/render.hpp"
#include "playback_rig.hpp"

namespace tembrin {
namespace {

using testkit::channel;
using testkit::fixture;
using testkit::Rig;

TEST(Render, WholeLevels) {
  struct Case {
    float in;
    std::uint16_t out;
  };
  for (const Case c : {Case{0.0f, 0}, Case{0.49999997f, 0}, Case{0.5f, 1}, Case{1.5f, 2},
                       Case{32767.5f, 32768}, Case{-3.0f, 0}, Case{-0.5f, 0}, Case{65534.5f, 65535},
                       Case{70000.0f, 65535}, Case{INFINITY, 65535}, Case{NAN, 0}}) {
    EXPECT_EQ(whole_level(c.in), c.out) << c.in;
  }
}

// The levels of a whole frame, four at a time, against one at a time: both blocks of four and
// the rest of the list.
TEST(Render, WholeLevelsOfAFrame) {
  // Nineteen values make four blocks of four and a rest of three, so both paths run. Odd values
  // are spread over the blocks.
  const std::vector<float> frame = {0.0f,     0.49999997f, 0.5f,      1.5f,      32767.5f,
                                    -3.0f,    -0.5f,       65534.5f,  70000.0f,  INFINITY,
                                    NAN,      -INFINITY,   65535.49f, 1e-45f,    2.4999998f,
                                    65534.0f, 131070.0f,   -0.0f,     12345.678f};
  // Scale 0 turns the infinities into NaN, which must come out as 0, and 0.5 brings 131070 exactly
  // to the top level.
  for (const float scale : {1.0f, 0.5f, 0.0f}) {
    std::vector<std::uint16_t> out(frame.size());
    whole_levels(frame.data(), frame.size(), scale, out.data());
    for (std::size_t i = 0; i < frame.size(); ++i) {
      EXPECT_EQ(out[i], whole_level(frame[i] * scale)) << frame[i] << " x " << scale;
    }
  }
}

TEST(Render, CoarseAndFineBytesUnderTheMasters) {
  Rig rig;
  rig.install({fixture(
      1,
      {channel("dimmer", true), channel("dimmer", true, false, 0, true), channel("pan"),
       channel("pan", false, false, 0, true), channel(""), channel("tilt", false, false, 0x1234)},
      2, 10)});
  auto& p = rig.playback();
  set_programmer_values(p, {ValueChange{1, "dimmer", 65535}, ValueChange{1, "pan", 0xABCD}});
  rig.engine.grand_master = 0.5f;
  rig.tick();
  // Universes and addresses count from 1, so universe 2, address 10 is index 1, byte 9. The
  // reference also shows the bytes of the later tick.
  const auto& u = rig.engine.universes[1];
  // 32768 is 0x8000: the coarse byte is 0x80 = 128 and the fine byte 0. Both come from one rounded
  // level, so they cannot disagree.
  EXPECT_EQ(u[9], 128);  // 65535 x 0.5 = 32767.5 -> 32768
  EXPECT_EQ(u[10], 0);
  EXPECT_EQ(u[11], 0xAB);
  EXPECT_EQ(u[12], 0xCD);
  EXPECT_EQ(u[13], 0);  // no attribute: nothing, but it takes its place
  EXPECT_EQ(u[14], 0x12);
  EXPECT_EQ(rig.engine.universes[0][9], 0);

  rig.engine.blackout = true;
  rig.tick(0.25);
  EXPECT_EQ(u[9], 0);
  EXPECT_EQ(u[10], 0);
  EXPECT_EQ(u[11], 0xAB);
  EXPECT_EQ(u[14], 0x12);
  EXPECT_FLOAT_EQ(rig.value(1, "dimmer"), 65535.0f);  // the masters touch only the bytes
}

TEST(Render, PatchLimitsAndOverlaps) {
  Rig rig;
  auto four = [](std::uint32_t id, std::uint32_t universe, std::uint32_t address) {
    return fixture(id,
                   {channel("a", false, false, 0x0100), channel("b", false, false, 0x0200),
                    channel("c", false, false, 0x0300), channel("d", false, false, 0x0400)},
                   universe, address);
  };
  // Fixture 1 has bytes 510 to 512 and its fourth channel falls off the end, without wrapping or
  // spilling into universe 2. Address 0 means unpatched whatever the universe, as with fixtures 2
  // and 3. Fixtures 4 and 5 share addresses 3 and 4.
  rig.install({four(1, 1, 510), four(2, 0, 0), four(3, 3, 0), four(4, 64, 1), four(5, 64, 3)});
  rig.tick();
  const auto& u1 = rig.engine.universes[0];
  EXPECT_EQ(u1[508], 0);
  EXPECT_EQ(u1[509], 1);
  EXPECT_EQ(u1[510], 2);
  EXPECT_EQ(u1[511], 3);
  for (std::size_t u = 1; u < 63; ++u) {
    for (auto b : rig.engine.universes[u]) ASSERT_EQ(b, 0) << u;
  }
  const auto& u64 = rig.engine.universes[63];
  EXPECT_EQ(u64[0], 1);
  EXPECT_EQ(u64[1], 2);
  EXPECT_EQ(u64[2], 1);  // the later fixture wins the shared bytes
  EXPECT_EQ(u64[3], 2);
  EXPECT_TRUE(rig.has(2, "a"));  // unpatched fixtures still have values
}

TEST(Render, WindowsLimitPanAndTilt) {
  Rig rig;
  AimSetup aim;
  AimFixture a;
  a.id = 1;
  // The order is pan minimum, pan maximum, tilt minimum, tilt maximum. The tilt pair is equal,
  // which makes that window empty.
  a.window = {10000, 30000, 30000, 30000};
  aim.fixtures = {a};
  rig.install({fixture(1, {channel("pan"), channel("tilt")}, 1, 1)}, {}, aim);
  set_programmer_values(rig.playback(),
                        {ValueChange{1, "pan", 40000}, ValueChange{1, "tilt", 40000}});
  rig.tick();
  // The limit already applies to the computed value, unlike the masters, which act on the bytes
  // alone.
  EXPECT_FLOAT_EQ(rig.value(1, "pan"), 30000.0f);
  EXPECT_FLOAT_EQ(rig.value(1, "tilt"), 40000.0f);  // an empty window limits nothing
  EXPECT_EQ(rig.engine.universes[0][0], 30000 >> 8);
  EXPECT_EQ(rig.engine.universes[0][1], 40000 >> 8);
}

}  // namespace
}  // namespace tembrin
