// The tube frame: levels, tests, looks with colour follow, and each tube's own fixture.
#include "tubes/tube_pixels.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "tubes/tube_config.hpp"
#include "tubes/tube_install.hpp"

namespace tembrin {
namespace {

using std::chrono::milliseconds;

// Each test builds an engine state, changes one part at a time and compares the bytes from
// render_tube_pixels with worked-out colours. A tube config normally goes in first through
// install, because the frame's length and LED order come from it; looks, fixture values and a
// running test are then written straight into the state. That state lasts for the whole test, so
// successive renders show the effect of each change. The colour follow tests near the end mostly
// skip the frame and call the follow functions on the same playback patch and values.
const Instant kStart{std::chrono::seconds(1000)};

// Gives each tube its own universe, starting at address 1, so no two share a start channel. LED j
// of tube i is LED i * led + j of the frame: in rows(2, 3) the second tube starts at LED 3.
TubesConfig rows(std::uint32_t count, std::uint32_t led) {
  TubesConfig config = default_tubes_config();
  config.tubes.clear();
  for (std::uint32_t i = 0; i < count; ++i) {
    config.tubes.push_back(
        {"T" + std::to_string(i + 1), TubeZone::Matrix, i + 1, led, TubeDirection::Up, i, 1});
  }
  return config;
}

struct Frame {
  std::vector<std::uint8_t> bytes;
  // LED k takes bytes 3k to 3k + 2. The index is not checked, so a test must install enough LEDs
  // before it reads one.
  Rgb led(std::size_t k) const { return {bytes[3 * k], bytes[3 * k + 1], bytes[3 * k + 2]}; }
};

class TubePixels : public ::testing::Test {
 protected:
  TubePixels() : state(kStart) {}

  void install(TubesConfig config) { apply_tubes_config(state, std::move(config)); }
  // The default time equals set_test's default start, so a test rendered without a time has run
  // for zero seconds.
  Frame render(Instant now = kStart) { return {render_tube_pixels(state, now)}; }
  // Values are raw on a scale where 65535 is full; the float also allows an exact half, 32767.5.
  void set_value(std::uint32_t fixture, const std::string& attr, float v) {
    state.playback.values[ValueKey{fixture, attr}] = v;
  }
  void set_test(TubeTest test, Instant started = kStart) {
    state.tube_test = RunningTubeTest{test, started};
  }
  void show(MatrixLook look, float level = 1) {
    state.playback.cue_look = std::make_pair(std::move(look), level);
  }

  EngineState state;
};

MatrixLook solid(Rgb colour) {
  MatrixLook look;
  look.pattern = MatrixPattern::Solid;
  look.colors = {colour};
  look.beats = 1;
  look.level = 1;
  return look;
}

TEST_F(TubePixels, FrameLengthFollowsTheAddressMap) {
  install(rows(0, 1));
  EXPECT_TRUE(render().bytes.empty());
  install(default_tubes_config());
  const Frame frame = render();
  // 26 tubes of 120 LEDs at 3 bytes each make 9360.
  ASSERT_EQ(frame.bytes.size(), 9360u);
  for (auto b : frame.bytes) ASSERT_EQ(b, 0);  // no look, own mix 0
}

TEST_F(TubePixels, OwnColourMixAndDimmer) {
  install(rows(2, 3));
  show(solid({0, 0, 255}));
  const std::uint32_t first = tube_fixture_id(0);
  set_value(first, "mix", 65535);
  set_value(first, "red", 65535);
  // 32768 / 65535 of 255 is 127.502, which rounds up to 128.
  set_value(first, "dimmer", 32768);
  Frame frame = render();
  EXPECT_EQ(frame.led(0), (Rgb{128, 0, 0}));
  EXPECT_EQ(frame.led(2), (Rgb{128, 0, 0}));
  EXPECT_EQ(frame.led(3), (Rgb{0, 0, 255}));  // the other tube shows the look
  // Half own red and half blue look are 127.5 each; the dimmer, still near one half, brings both
  // to 63.75, so 64. The dimmer therefore acts on the look's share too.
  set_value(first, "mix", 32767.5f);
  EXPECT_EQ(render().led(0), (Rgb{64, 0, 64}));
  state.playback.cue_look.reset();
  EXPECT_EQ(render().led(0), (Rgb{64, 0, 0}));
  EXPECT_EQ(render().led(3), (Rgb{0, 0, 0}));
}

TEST_F(TubePixels, BrightnessMasterAndBlackout) {
  TubesConfig config = rows(1, 2);
  // Above 1 the brightness has no further effect, so the look must come out unchanged and not at
  // 1.5 times its colour.
  config.brightness = 1.5f;
  install(config);
  show(solid({200, 100, 51}));
  EXPECT_EQ(render().led(0), (Rgb{200, 100, 51}));
  state.grand_master = 0.5f;
  EXPECT_EQ(render().led(0), (Rgb{100, 50, 26}));
  state.grand_master = -1;
  EXPECT_EQ(render().led(0), (Rgb{0, 0, 0}));
  // The master goes back to full first, so that the black below can come only from the blackout,
  // which wins over a running test.
  state.grand_master = 1;
  state.blackout = true;
  set_test({TubeTestKind::Color, 0, {255, 255, 255}});
  for (auto b : render().bytes) EXPECT_EQ(b, 0);
  state.blackout = false;
  // The white test survives the second install, so this shows that brightness scales test colours
  // too.
  config.brightness = 0;
  install(config);
  for (auto b : render().bytes) EXPECT_EQ(b, 0);
}

TEST_F(TubePixels, IdentifyReplacesTheLookOnEveryTube) {
  install(rows(3, 120));
  show(solid({9, 9, 9}));
  set_test({TubeTestKind::Identify, 0, {}});
  const Frame frame = render();
  EXPECT_EQ(frame.led(0), (Rgb{255, 0, 0}));
  for (std::size_t k = 1; k < 119; ++k) ASSERT_EQ(frame.led(k), (Rgb{60, 60, 60}));
  EXPECT_EQ(frame.led(119), (Rgb{0, 0, 255}));
  for (std::size_t k = 120; k < 360; ++k) ASSERT_EQ(frame.led(k), (Rgb{0, 0, 0}));
}

TEST_F(TubePixels, ChaseStepsOneAndAHalfTubesPerSecond) {
  install(default_tubes_config());
  set_test({TubeTestKind::Chase, 0, {}});
  // Finds the lit tube by looking at LED 5 of each, at frame index t * 120 + 5. It gives -1 when
  // none is lit, and the last one if several were.
  auto lit_tube = [&](Instant now) {
    const Frame frame = render(now);
    int lit = -1;
    for (std::size_t t = 0; t < 26; ++t) {
      if (frame.led(t * 120 + 5) == Rgb{200, 200, 200}) lit = static_cast<int>(t);
    }
    return lit;
  };
  EXPECT_EQ(lit_tube(kStart - milliseconds(500)), 0);  // a clock earlier than the start counts 0
  // The step is the elapsed seconds times 1.5, rounded down: 0.66 s gives 0.99, still tube 0, and
  // 0.67 s gives 1.005, tube 1.
  EXPECT_EQ(lit_tube(kStart + milliseconds(660)), 0);
  EXPECT_EQ(lit_tube(kStart + milliseconds(670)), 1);
  EXPECT_EQ(lit_tube(kStart + milliseconds(1330)), 1);
  EXPECT_EQ(lit_tube(kStart + milliseconds(17330)), 25);
  // 17.34 s gives step 26.01, and 26 modulo 26 tubes is back at tube 0.
  EXPECT_EQ(lit_tube(kStart + milliseconds(17340)), 0);
}

TEST_F(TubePixels, GradientAndColourTests) {
  TubesConfig config = rows(2, 2);
  config.tubes[1].led = 1;
  config.brightness = 0.5f;
  install(config);
  set_test({TubeTestKind::Gradient, 0, {}});
  Frame frame = render();
  EXPECT_EQ(frame.led(0), (Rgb{128, 0, 0}));
  EXPECT_EQ(frame.led(1), (Rgb{0, 0, 128}));
  EXPECT_EQ(frame.led(2), (Rgb{128, 0, 0}));
  set_test({TubeTestKind::Color, 0, {0, 255, 0}});
  frame = render();
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(frame.led(k), (Rgb{0, 128, 0}));
}

TEST_F(TubePixels, InstallingCancelsOnlyAnIdentifyOfAVanishedTube) {
  // The test is set before the install here, since installing is what cancels it: index 5 does not
  // exist among three tubes, while index 1 below does.
  set_test({TubeTestKind::Identify, 5, {}});
  install(rows(3, 4));
  EXPECT_FALSE(state.tube_test);
  set_test({TubeTestKind::Identify, 1, {}});
  install(rows(3, 4));
  EXPECT_TRUE(state.tube_test);
  // These kinds name no tube, so they stay even when the new config has none.
  for (auto kind : {TubeTestKind::Chase, TubeTestKind::Gradient, TubeTestKind::Color}) {
    set_test({kind, 0, {}});
    install(rows(0, 4));
    EXPECT_TRUE(state.tube_test);
  }
  EXPECT_EQ(state.tube_addresses.size(), 0u);
  EXPECT_EQ(state.tube_layout.size(), 0u);
}

TEST_F(TubePixels, StillGradientOnTwoTubes) {
  TubesConfig config = rows(2, 4);
  config.tubes[1].dir = TubeDirection::Down;
  install(config);
  MatrixLook look = solid({255, 0, 0});
  look.pattern = MatrixPattern::Gradient;
  look.colors = {{255, 0, 0}, {0, 0, 255}};
  look.dir = MatrixDirection::Up;
  show(look);
  const Frame frame = render();
  // y = 0.125, 0.375, 0.625, 0.875 going up; the second tube runs down.
  const Rgb up[] = {{223, 0, 32}, {159, 0, 96}, {96, 0, 159}, {32, 0, 223}};
  // At y = 0.125 red is 255 * 0.875 = 223.1 and blue 255 * 0.125 = 31.9. The second tube starts at
  // LED 4 and reads the table backwards, as its first LED is at the top.
  for (std::size_t j = 0; j < 4; ++j) {
    EXPECT_EQ(frame.led(j), up[j]) << j;
    EXPECT_EQ(frame.led(4 + j), up[3 - j]) << j;
  }
  show(look, 0.5f);
  EXPECT_EQ(render().led(0), (Rgb{112, 0, 16}));
}

// The frame reuses per-tube and per-x values; every LED must still get its own look colour.
TEST_F(TubePixels, FrameMatchesTheLookColourOfEveryLed) {
  TubesConfig config = rows(3, 7);
  config.tubes[1].dir = TubeDirection::Down;
  config.tubes.push_back({"a1", TubeZone::Apart, 1, 5, TubeDirection::Up, 9, 1});
  config.tubes.push_back({"a2", TubeZone::Apart, 2, 4, TubeDirection::Down, 10, 1});
  install(config);
  // The casts below need both enums to count up from 0 without gaps, in step with their names.
  for (std::size_t p = 0; p < EnumNames<MatrixPattern>::names.size(); ++p) {
    for (std::size_t m = 0; m < EnumNames<MatrixMotion>::names.size(); ++m) {
      MatrixLook look = solid({250, 10, 0});
      look.colors.push_back({0, 40, 230});
      look.pattern = static_cast<MatrixPattern>(p);
      look.motion = static_cast<MatrixMotion>(m);
      look.size = 0.4f;
      show(look, 0.9f);
      for (double beat : {0.0, 0.37, 5.81}) {
        state.playback.beats = beat;
        const Frame frame = render();
        const LookValues values = look_values(look, 0.9f, beat);
        const LookColours colours = follow_look_colours(look, {}, {});
        // Counts on across tubes, because the frame packs them one after another in layout order.
        std::size_t k = 0;
        for (const auto& tube : state.tube_layout) {
          for (const auto& point : tube) {
            const Colour c = look_colour(values, colours.a, colours.b, point);
            for (int i = 0; i < 3; ++i) {
              ASSERT_EQ(frame.bytes[3 * k + i], static_cast<std::uint8_t>(std::round(c[i])))
                  << p << " " << m << " " << beat << " led " << k;
            }
            ++k;
          }
        }
      }
    }
  }
}

FixtureOut patched(std::uint32_t id, std::vector<Rgb> colors = {}) {
  FixtureOut f;
  f.id = id;
  f.colors = std::move(colors);
  return f;
}

TEST_F(TubePixels, ColourFollowFromAColourTable) {
  std::vector<Rgb> wheel(256);
  // Red equals the index, so the colour read back tells which entry was picked.
  for (int i = 0; i < 256; ++i) wheel[i] = {static_cast<std::uint8_t>(i), 0, 1};
  state.playback.patch = {patched(3, wheel), patched(4, std::vector<Rgb>(10, Rgb{7, 7, 7}))};
  // Only the last of ten entries differs, so a full value must reach index 9 and neither stop
  // short nor run past the end.
  state.playback.patch[1].colors[9] = {9, 9, 9};
  MatrixLook look = solid({1, 1, 1});
  look.follow = {std::vector<std::uint32_t>{3}};
  auto followed = [&] {
    return follow_look_colours(look, state.playback.patch, state.playback.values).a;
  };
  EXPECT_EQ(followed(), (Colour{1, 1, 1}));  // no "color" value yet
  set_value(3, "color", 32768);
  EXPECT_EQ(followed(), (Colour{128, 0, 1}));
  set_value(3, "color", 65535);
  EXPECT_EQ(followed(), (Colour{255, 0, 1}));
  set_value(3, "color", 99999);
  EXPECT_EQ(followed(), (Colour{255, 0, 1}));
  look.follow = {std::vector<std::uint32_t>{4}};
  set_value(4, "color", 65535);
  EXPECT_EQ(followed(), (Colour{9, 9, 9}));
}

TEST_F(TubePixels, ColourFollowFromMixedChannels) {
  state.playback.patch = {patched(7), patched(8)};
  set_value(7, "red", 65535);
  // White adds to all three channels: the sums 2, 1 and 1 are scaled down by 2, giving 255, 127.5
  // and 127.5, the last two rounded to 128.
  set_value(7, "white", 65535);
  set_value(7, "green", 0);
  set_value(7, "blue", 0);
  EXPECT_EQ(followed_fixture_colour(7, state.playback.patch, state.playback.values),
            (Rgb{255, 128, 128}));
  set_value(8, "red", 0);
  set_value(8, "green", 0);
  set_value(8, "blue", 0);
  set_value(8, "amber", 65535);
  set_value(8, "uv", 65535);
  // R = 1.45, G = 0.55, B = 1 (x 65535): scaled down by 1.45.
  EXPECT_EQ(followed_fixture_colour(8, state.playback.patch, state.playback.values),
            (Rgb{255, 97, 176}));
  // Without a blue value there is no mixed colour at all, even though red, green, amber and uv
  // remain.
  state.playback.values.erase(ValueKey{8, "blue"});
  EXPECT_FALSE(followed_fixture_colour(8, state.playback.patch, state.playback.values));
  EXPECT_FALSE(followed_fixture_colour(5, state.playback.patch, state.playback.values));
}

TEST_F(TubePixels, ColourFollowSlots) {
  state.playback.patch = {patched(7)};
  set_value(7, "red", 0);
  set_value(7, "green", 65535);
  set_value(7, "blue", 0);
  MatrixLook look = solid({1, 2, 3});
  look.colors.clear();
  using Slot = std::optional<std::vector<std::uint32_t>>;
  // An unset slot follows nothing. In the second, fixture 5 has no colour to give, so the next in
  // the list, 7, supplies green.
  look.follow = {Slot{}, Slot{std::vector<std::uint32_t>{5, 7}}};
  LookColours colours = follow_look_colours(look, state.playback.patch, state.playback.values);
  EXPECT_EQ(colours.a, (Colour{0, 0, 0}));  // padded with black, not the default white
  EXPECT_EQ(colours.b, (Colour{0, 255, 0}));

  look.colors = {{1, 2, 3}, {4, 5, 6}};
  // An empty list and a list with no usable fixture both leave the look's own colour in place.
  look.follow = {Slot{std::vector<std::uint32_t>{}}, Slot{std::vector<std::uint32_t>{5}}};
  colours = follow_look_colours(look, state.playback.patch, state.playback.values);
  EXPECT_EQ(colours.a, (Colour{1, 2, 3}));
  EXPECT_EQ(colours.b, (Colour{4, 5, 6}));

  look.colors.clear();
  look.follow = {Slot{}, Slot{}, Slot{std::vector<std::uint32_t>{7}}};
  colours = follow_look_colours(look, state.playback.patch, state.playback.values);
  EXPECT_EQ(colours.a, (Colour{0, 0, 0}));
  EXPECT_EQ(colours.b, (Colour{0, 0, 0}));

  // The frame reads the followed colour for the look.
  install(rows(1, 1));
  look.colors = {{255, 0, 0}};
  look.follow = {Slot{std::vector<std::uint32_t>{7}}};
  show(look);
  EXPECT_EQ(render().led(0), (Rgb{0, 255, 0}));
}

}  // namespace
}  // namespace tembrin
