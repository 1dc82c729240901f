// Packing LEDs into universes and laying them out.
#include "tubes/tube_map.hpp"

#include <gtest/gtest.h>

namespace tembrin {
namespace {

// Checks where LEDs land, first in the universes and then on the picture plane. Offsets count
// channels from 0 while start addresses count from 1, so address 1 is offset 0. The list built for
// a whole tube is pinned by hand and then used to check the arithmetic that finds one LED
// directly. The layout tests use only zone, position, LED count and direction.
struct Placement {
  std::uint32_t universe;
  std::uint32_t offset;
};

void expect_at(const LedAddress& led, Placement want) {
  EXPECT_EQ(led.universe, want.universe);
  EXPECT_EQ(led.offset, want.offset);
}

TEST(TubeMap, PacksWholeLedsIntoTheUsableChannels) {
  auto leds = map_tube_leds(0, 1, 120, 170);
  ASSERT_EQ(leds.size(), 120u);
  expect_at(leds[0], {0, 0});
  expect_at(leds[119], {0, 357});

  leds = map_tube_leds(0, 361, 120, 170);
  // Address 361 is offset 360, and 360 + 49 x 3 = 507 is the last whole LED in 510 channels. LED
  // 50 opens universe 1, where LED 119 gets 69 x 3 = 207.
  expect_at(leds[49], {0, 507});
  expect_at(leds[50], {1, 0});
  expect_at(leds[119], {1, 207});

  struct Start {
    std::uint32_t address, px;
    Placement first;
  };
  // A start too close to the end moves on whole, as an LED is not split between universes. With
  // 100 pixels only 300 channels are usable, so address 301 is already past them. Address 0 counts
  // as 1.
  const Start starts[] = {
      {509, 170, {1, 0}},  // 2 usable channels left: LED 1 moves on
      {508, 170, {0, 507}},
      {301, 100, {1, 0}},
      {0, 170, {0, 0}},
  };
  for (const auto& s : starts) expect_at(map_tube_leds(0, s.address, 1, s.px)[0], s.first);

  // Zero pixels per universe acts as one, so each LED gets its own universe.
  for (std::uint32_t px : {0u, 1u}) {
    leds = map_tube_leds(3, 1, 3, px);
    expect_at(leds[1], {4, 0});
    expect_at(leds[2], {5, 0});
  }
  // 200 is cut to 170, so the LED with index 170 is the first in the next universe.
  EXPECT_EQ(map_tube_leds(0, 1, 200, 200)[170].universe, 1u);
  EXPECT_TRUE(map_tube_leds(0, 1, 0, 170).empty());
}

TEST(TubeMap, ArithmeticAddressMatchesThePlacedLeds) {
  for (std::uint32_t px : {0u, 1u, 7u, 100u, 170u, 171u}) {
    for (std::uint32_t address : {0u, 1u, 2u, 300u, 508u, 509u, 512u, 600u}) {
      // Starting 16 below 2^32 makes the small sizes run past the top universe number, where both
      // methods must wrap alike.
      const auto leds = map_tube_leds(0xFFFFFFF0u, address, 700, px);
      for (std::uint64_t k = 0; k < leds.size(); ++k) {
        const LedAddress got = tube_led_address(0xFFFFFFF0u, address, k, px);
        ASSERT_EQ(got.universe, leds[k].universe) << px << " " << address << " " << k;
        ASSERT_EQ(got.offset, leds[k].offset) << px << " " << address << " " << k;
      }
    }
  }
}

TEST(TubeMap, AddressMapFollowsTheTubeList) {
  TubesConfig config;
  config.px_per_universe = 170;
  config.tubes = {{"a", TubeZone::Matrix, 1, 2, TubeDirection::Up, 4, 10},
                  {"b", TubeZone::Matrix, 2, 0, TubeDirection::Up, 0, 1}};
  const auto map = map_tube_addresses(config);
  ASSERT_EQ(map.size(), 2u);
  // Address 10 is offset 9, and the second LED is three channels on.
  expect_at(map[0][1], {4, 12});
  // A tube without LEDs keeps an empty entry, so map indexes still match the tube list.
  EXPECT_TRUE(map[1].empty());
}

Tube tube(TubeZone zone, std::uint32_t pos, std::uint32_t led, TubeDirection dir) {
  return {"t", zone, pos, led, dir, 0, 1};
}

TEST(TubeLayout, RowTubesAreColumnsAndTubesApartLieEndToEnd) {
  const auto layout = layout_tube_pixels({
      tube(TubeZone::Matrix, 1, 4, TubeDirection::Up),
      tube(TubeZone::Matrix, 2, 4, TubeDirection::Down),
      tube(TubeZone::Matrix, 3, 0, TubeDirection::Up),
      tube(TubeZone::Apart, 1, 2, TubeDirection::Up),
      tube(TubeZone::Apart, 2, 2, TubeDirection::Down),
  });
  ASSERT_EQ(layout.size(), 5u);
  // LED centres are (i + 0.5) / 4. A tube that runs down reads them backwards, while index keeps
  // the wiring order.
  const float ys[] = {0.125f, 0.375f, 0.625f, 0.875f};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(layout[0][i].x, 1.0f / 6.0f);
    EXPECT_FLOAT_EQ(layout[0][i].y, ys[i]);
    EXPECT_FLOAT_EQ(layout[1][i].x, 0.5f);
    EXPECT_FLOAT_EQ(layout[1][i].y, ys[3 - i]);
    EXPECT_EQ(layout[1][i].column, 1u);
    EXPECT_EQ(layout[1][i].index, i);
  }
  ASSERT_EQ(layout[2].size(), 1u);  // no LED, one point
  EXPECT_FLOAT_EQ(layout[2][0].x, 5.0f / 6.0f);
  // The tubes apart share one line of 2 + 2 LEDs, with centres at 0.125, 0.375, 0.625 and 0.875;
  // the second runs down, so its first LED is at the far end.
  EXPECT_FLOAT_EQ(layout[3][0].x, 0.125f);
  EXPECT_FLOAT_EQ(layout[3][1].x, 0.375f);
  EXPECT_FLOAT_EQ(layout[4][0].x, 0.875f);
  EXPECT_FLOAT_EQ(layout[4][1].x, 0.625f);
  for (const auto& p : layout[4]) EXPECT_EQ(p.y, 0.0f);
}

TEST(TubeLayout, PositionZeroIsColumnZeroLeftOfTheRow) {
  const auto layout = layout_tube_pixels({tube(TubeZone::Matrix, 0, 1, TubeDirection::Up),
                                          tube(TubeZone::Matrix, 2, 1, TubeDirection::Up)});
  EXPECT_EQ(layout[0][0].column, 0u);
  // The column centre is (0 - 0.5) / 2 = -0.25. The column number stops at 0, where an unsigned 0
  // - 1 would wrap to a huge value.
  EXPECT_FLOAT_EQ(layout[0][0].x, -0.25f);
}

}  // namespace
}  // namespace tembrin
