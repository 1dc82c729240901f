// LED-tube pixels over a node's universes: range, colour order, gamma and offsets.
#include "output/tube_overlay.hpp"

#include <gtest/gtest.h>

namespace tembrin {
namespace {

// Lays LED pixels over two universe buffers that already hold a rendering, then checks which bytes
// change. Each buffer starts full of 7, so a 7 afterwards means untouched. Pixels are three bytes
// each and go to the LEDs in order across the lists; an address is a universe and a byte offset,
// and the first buffer stands for Art-Net universe 10 unless a test says otherwise.
struct Overlay {
  std::vector<Universe> buffers = std::vector<Universe>(2);
  Overlay() {
    for (auto& b : buffers) b.fill(7);  // the rendering under the pixels
  }
  void run(const std::vector<std::uint8_t>& pixels,
           const std::vector<std::vector<LedAddress>>& leds, ColorOrder order = ColorOrder::RGB,
           float gamma = 1, std::uint32_t artnet_start = 10) {
    overlay_tube_pixels(pixels, leds, order, gamma, artnet_start, buffers);
  }
};

// An LED outside the range still uses up its pixel: the first takes 1, 2, 3, so the second gets 4,
// 5, 6, in buffer 11 - 10 = 1.
TEST(TubeOverlay, PlacesLedsInTheNodesArtNetRange) {
  Overlay o;
  // Three LEDs: universe 9 (before the node), 11 (its second buffer), 12 (after it).
  o.run({1, 2, 3, 4, 5, 6, 8, 9, 10}, {{{9, 0}, {11, 30}}, {{12, 0}}});
  EXPECT_EQ(o.buffers[0][0], 7);
  EXPECT_EQ(o.buffers[1][30], 4);
  EXPECT_EQ(o.buffers[1][31], 5);
  EXPECT_EQ(o.buffers[1][32], 6);
  EXPECT_EQ(o.buffers[1][33], 7) << "bytes no LED covers keep the engine's data";
}

TEST(TubeOverlay, ColourOrders) {
  struct Case {
    ColorOrder order;
    std::array<int, 3> want;
  };
  // The letters name the colour sent in each successive byte: GBR turns 10, 20, 30 into 20, 30,
  // 10.
  const Case cases[] = {
      {ColorOrder::RGB, {10, 20, 30}}, {ColorOrder::RBG, {10, 30, 20}},
      {ColorOrder::GRB, {20, 10, 30}}, {ColorOrder::GBR, {20, 30, 10}},
      {ColorOrder::BRG, {30, 10, 20}}, {ColorOrder::BGR, {30, 20, 10}},
  };
  for (const auto& c : cases) {
    Overlay o;
    o.run({10, 20, 30}, {{{10, 3}}}, c.order);
    EXPECT_EQ((std::array<int, 3>{o.buffers[0][3], o.buffers[0][4], o.buffers[0][5]}), c.want)
        << static_cast<int>(c.order);
  }
  Overlay red;
  red.run({255, 0, 0}, {{{10, 0}}}, ColorOrder::GRB);
  EXPECT_EQ(red.buffers[0][0], 0);
  EXPECT_EQ(red.buffers[0][1], 255);
}

// A level becomes 255 * (level / 255) ^ gamma, rounded: 128 with gamma 2 gives 64.25, so 64. Both
// ends of the scale stay fixed.
TEST(TubeOverlay, Gamma) {
  Overlay two;
  two.run({128, 255, 0}, {{{10, 0}}}, ColorOrder::RGB, 2.0f);
  EXPECT_EQ(two.buffers[0][0], 64);
  EXPECT_EQ(two.buffers[0][1], 255);
  EXPECT_EQ(two.buffers[0][2], 0);
  Overlay near_one;
  near_one.run({128, 1, 254}, {{{10, 0}}}, ColorOrder::RGB, 1.0005f);
  EXPECT_EQ(near_one.buffers[0][0], 128);
  EXPECT_EQ(near_one.buffers[0][1], 1);
  Overlay half;
  half.run({64, 0, 0}, {{{10, 0}}}, ColorOrder::RGB, 0.5f);
  EXPECT_EQ(half.buffers[0][0], 128);  // 255 * sqrt(64/255) = 127.75
}

TEST(TubeOverlay, OffsetsAtTheEndOfTheUniverse) {
  Overlay o;
  // The first LED has room for two of its three bytes, the second starts beyond the 512 bytes and
  // has none.
  o.run({1, 2, 3, 4, 5, 6}, {{{10, 510}, {10, 600}}});
  EXPECT_EQ(o.buffers[0][510], 1);
  EXPECT_EQ(o.buffers[0][511], 2);
  EXPECT_EQ(o.buffers[1][0], 7) << "the third channel is lost, not carried over";
}

// Four bytes make one whole pixel, so the leftover 4 must not reach the second LED.
TEST(TubeOverlay, FewerPixelsThanLedsStopsAtTheLastWholeOne) {
  Overlay o;
  o.run({1, 2, 3, 4}, {{{10, 0}, {10, 3}}});
  EXPECT_EQ(o.buffers[0][0], 1);
  EXPECT_EQ(o.buffers[0][3], 7);
  Overlay none;
  none.run({}, {{{10, 0}}});
  EXPECT_EQ(none.buffers[0][0], 7);
}

}  // namespace
}  // namespace tembrin
