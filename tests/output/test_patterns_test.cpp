// The four output test patterns and their names.
#include "output/test_patterns.hpp"

#include <gtest/gtest.h>

namespace tembrin {
namespace {

// Renders the test patterns into a few universes and checks the resulting bytes, and separately
// checks the lookup of patterns by name. Buffers are first filled with 99, so a byte the pattern
// fails to write shows up, then filled for a given time in seconds and master level. The tests
// read them back through a pixel number that runs on across universes.
std::vector<Universe> filled(TestPattern p, float t, float master, std::size_t count = 4) {
  std::vector<Universe> u(count);
  for (auto& b : u) b.fill(99);  // stale bytes must not survive
  fill_test_pattern(p, t, master, u);
  return u;
}

// A universe holds 170 whole pixels of three bytes. Pixel 300 is in the second buffer at place
// 130, so its bytes start at 390. The number must stay below 170 times the buffer count.
std::array<int, 3> pixel(const std::vector<Universe>& u, std::size_t p) {
  const auto& b = u[p / 170];
  const std::size_t k = p % 170;
  return {b[3 * k], b[3 * k + 1], b[3 * k + 2]};
}

TEST(TestPatterns, NamesMatchExactly) {
  EXPECT_EQ(*test_pattern_from_str("rainbow"), TestPattern::Rainbow);
  EXPECT_EQ(*test_pattern_from_str("white"), TestPattern::White);
  EXPECT_EQ(*test_pattern_from_str("rgb"), TestPattern::RedGreenBlue);
  EXPECT_EQ(*test_pattern_from_str("chase"), TestPattern::Chase);
  const auto bad = test_pattern_from_str("Chase");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(),
            "unknown variant `Chase`, expected one of `rainbow`, `white`, `rgb`, `chase`");
}

// Half of 255 is 127.5 and rounds to 128; with the master at one half it is 63.75, which gives 64.
// Bytes 510 and 511 belong to no pixel and must still be cleared.
TEST(TestPatterns, WhiteIsHalfLevelAndBlackoutIsZero) {
  const auto u = filled(TestPattern::White, 3.0f, 1.0f);
  for (const auto& b : u) {
    for (std::size_t i = 0; i < 510; ++i) ASSERT_EQ(b[i], 128) << i;
    EXPECT_EQ(b[510], 0);
    EXPECT_EQ(b[511], 0);
  }
  for (auto p :
       {TestPattern::Rainbow, TestPattern::White, TestPattern::RedGreenBlue, TestPattern::Chase}) {
    for (const auto& b : filled(p, 1.5f, 0.0f)) {
      for (auto byte : b) ASSERT_EQ(byte, 0);
    }
  }
  EXPECT_EQ(pixel(filled(TestPattern::White, 0, 0.5f), 0), (std::array<int, 3>{64, 64, 64}));
}

// The colour follows the whole seconds elapsed, modulo three: 2.9 is still blue and 3.0 is red
// again.
TEST(TestPatterns, RgbChangesEverySecond) {
  EXPECT_EQ(pixel(filled(TestPattern::RedGreenBlue, 0.5f, 1), 300),
            (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(pixel(filled(TestPattern::RedGreenBlue, 1.0f, 1), 0), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(pixel(filled(TestPattern::RedGreenBlue, 2.9f, 1), 0), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(pixel(filled(TestPattern::RedGreenBlue, 3.0f, 1), 0), (std::array<int, 3>{255, 0, 0}));
}

// A block is four universes of 170 pixels, so eight universes hold two blocks. They move in step:
// at 60 seconds the lit pixels are 40 and 680 + 40 = 720.
TEST(TestPatterns, ChaseLightsOnePixelPerBlockOf680) {
  auto lit = [](const std::vector<Universe>& u) {
    std::vector<std::size_t> on;
    for (std::size_t p = 0; p < 170 * u.size(); ++p) {
      // Red alone is enough to find a lit pixel, because the chase is white.
      if (pixel(u, p)[0] != 0) on.push_back(p);
    }
    return on;
  };
  EXPECT_EQ(lit(filled(TestPattern::Chase, 0, 1, 8)), (std::vector<std::size_t>{0, 680}));
  EXPECT_EQ(pixel(filled(TestPattern::Chase, 0, 1), 0), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(lit(filled(TestPattern::Chase, 60, 1, 8)), (std::vector<std::size_t>{40, 720}));
}

// One turn of the hue takes 48 pixels, 8 for each sixth. Pixel 4 is halfway from red to yellow,
// where green is 127.5 and rounds to 128.
TEST(TestPatterns, RainbowWalksTheHueCircle) {
  const auto u = filled(TestPattern::Rainbow, 0, 1);
  EXPECT_EQ(pixel(u, 0), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(pixel(u, 8), (std::array<int, 3>{255, 255, 0}));  // one sixth
  EXPECT_EQ(pixel(u, 16), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(pixel(u, 24), (std::array<int, 3>{0, 255, 255}));
  EXPECT_EQ(pixel(u, 32), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(pixel(u, 40), (std::array<int, 3>{255, 0, 255}));
  EXPECT_EQ(pixel(u, 48), (std::array<int, 3>{255, 0, 0}));  // repeats every 48
  EXPECT_EQ(pixel(u, 4), (std::array<int, 3>{255, 128, 0}));
  // 16.8 pixels a second towards higher numbers: after 24 pixels' worth, pixel 24 shows what
  // pixel 0 showed.
  const auto later = filled(TestPattern::Rainbow, 24.0f / 16.8f, 1);
  EXPECT_EQ(pixel(later, 24), (std::array<int, 3>{255, 0, 0}));
  // Pixel 0 now shows the hue from 24 places before it, half a turn away from red.
  EXPECT_EQ(pixel(later, 0), (std::array<int, 3>{0, 255, 255}));
}

}  // namespace
}  // namespace tembrin
