// The wiring table generator and its size limits.
#include "tubes/tube_generator.hpp"

#include <gtest/gtest.h>

#include "tubes/tube_config.hpp"

namespace tembrin {
namespace {

// Runs the generator on small row descriptions and compares each tube's start with a value worked
// out by hand. A row starts from the default generator with the five fields that drive addressing
// replaced, and tests set the order, direction or tubes apart on top. Results are in wiring order,
// which need not be the order of the positions. The last tests go to the size limits and past the
// highest universe.
struct Expected {
  std::string name;
  TubeZone zone;
  std::uint32_t pos;
  TubeDirection dir;
  std::uint32_t universe;
  std::uint32_t address;
};

void expect_tubes(const std::vector<Tube>& got, const std::vector<Expected>& want) {
  // ASSERT leaves only this helper, before the loop could index past the shorter list; the calling
  // test goes on.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].name, want[i].name);
    EXPECT_EQ(got[i].zone, want[i].zone);
    EXPECT_EQ(got[i].pos, want[i].pos);
    EXPECT_EQ(got[i].dir, want[i].dir);
    EXPECT_EQ(got[i].universe, want[i].universe);
    EXPECT_EQ(got[i].address, want[i].address);
  }
}

// Fields not passed here keep their defaults, among them no tubes apart and direction up.
Generator row(std::uint32_t count, std::uint32_t led, TubeAddressing addressing,
              std::uint32_t universe, std::uint32_t address) {
  Generator g = default_generator();
  g.count = count;
  g.led = led;
  g.addressing = addressing;
  g.universe = universe;
  g.address = address;
  return g;
}

constexpr auto kUp = TubeDirection::Up;
constexpr auto kDown = TubeDirection::Down;
constexpr auto kMatrix = TubeZone::Matrix;
constexpr auto kApart = TubeZone::Apart;

TEST(TubeGenerator, BuiltInRow) {
  auto tubes = generate_tube_list(default_generator(), 170);
  ASSERT_TRUE(tubes);
  ASSERT_EQ(tubes->size(), 26u);
  const std::vector<Tube> first(tubes->begin(), tubes->begin() + 4);
  // Tube 3 starts after 240 LEDs = 170 + 70, so universe 1, address 70 x 3 + 1 = 211. Tube 4
  // starts after 360 = 2 x 170 + 20, so universe 2, address 61.
  expect_tubes(first, {{"Tube 1", kMatrix, 1, kUp, 0, 1},
                       {"Tube 2", kMatrix, 2, kUp, 0, 361},
                       {"Tube 3", kMatrix, 3, kUp, 1, 211},
                       {"Tube 4", kMatrix, 4, kUp, 2, 61}});
  expect_tubes({tubes->back()}, {{"Tube 26", kMatrix, 26, kUp, 17, 331}});
}

TEST(TubeGenerator, RightToLeftSerpentineThenTubesApart) {
  Generator g = row(3, 120, TubeAddressing::Continuous, 0, 1);
  g.order = TubeOrder::RightToLeft;
  g.dir = RunDirection::Serpentine;
  g.extra_count = 2;
  g.extra_led = 60;
  g.extra_dir = kDown;
  // Tube 3 is wired first and goes up: serpentine alternates along the wire, not by position.
  // Tubes apart ignore it and take extra_dir. They go on where the row ends, after 360 LEDs, and
  // the second starts 60 x 3 = 180 channels later, at 241.
  expect_tubes(*generate_tube_list(g, 170), {{"Tube 3", kMatrix, 3, kUp, 0, 1},
                                             {"Tube 2", kMatrix, 2, kDown, 0, 361},
                                             {"Tube 1", kMatrix, 1, kUp, 1, 211},
                                             {"À part 1", kApart, 1, kDown, 2, 61},
                                             {"À part 2", kApart, 2, kDown, 2, 241}});
}

TEST(TubeGenerator, AddressAllocation) {
  struct Case {
    Generator generator;
    std::uint32_t px;
    // Universe and address of each tube, in wiring order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> starts;
  };
  // From address 10 a universe holds 167 LEDs, so 200 LEDs need two and the next tube starts at 7.
  // Address 600 moves a continuous row to the next universe, but is held at 512 with one tube per
  // universe; its LED then spills over, hence 2 for the second tube. A tube without LEDs takes no
  // channels in a continuous row, yet still uses up a universe of its own in the other mode. Sizes
  // 0 and 171 act as 1 and 170.
  const Case cases[] = {
      {row(3, 200, TubeAddressing::OnePerUniverse, 5, 10), 170, {{5, 10}, {7, 10}, {9, 10}}},
      {row(2, 100, TubeAddressing::Continuous, 0, 1), 100, {{0, 1}, {1, 1}}},
      {row(2, 1, TubeAddressing::Continuous, 0, 600), 170, {{1, 1}, {1, 4}}},
      {row(2, 1, TubeAddressing::OnePerUniverse, 0, 600), 170, {{0, 512}, {2, 512}}},
      {row(3, 0, TubeAddressing::Continuous, 4, 100), 170, {{4, 100}, {4, 100}, {4, 100}}},
      {row(2, 0, TubeAddressing::OnePerUniverse, 4, 0), 170, {{4, 1}, {5, 1}}},
      {row(3, 1, TubeAddressing::Continuous, 0, 1), 0, {{0, 1}, {1, 1}, {2, 1}}},
      {row(2, 170, TubeAddressing::Continuous, 0, 1), 171, {{0, 1}, {1, 1}}},
  };
  for (const auto& c : cases) {
    auto tubes = generate_tube_list(c.generator, c.px);
    ASSERT_TRUE(tubes);
    ASSERT_EQ(tubes->size(), c.starts.size());
    for (std::size_t i = 0; i < c.starts.size(); ++i) {
      EXPECT_EQ((*tubes)[i].universe, c.starts[i].first) << i;
      EXPECT_EQ((*tubes)[i].address, c.starts[i].second) << i;
    }
  }
}

TEST(TubeGenerator, EmptyRowsAndTubesApartOnly) {
  Generator g = row(0, 120, TubeAddressing::Continuous, 3, 7);
  EXPECT_TRUE(generate_tube_list(g, 170)->empty());
  g.extra_count = 2;
  g.extra_led = 10;
  // With no row before them, the tubes apart begin at the generator's own start; 10 LEDs take 30
  // channels, so 7 becomes 37.
  expect_tubes(*generate_tube_list(g, 170),
               {{"À part 1", kApart, 1, kUp, 3, 7}, {"À part 2", kApart, 2, kUp, 3, 37}});
}

TEST(TubeGenerator, RefusesAbsurdSizesBeforeBuilding) {
  // 10,000 tubes of 100 LEDs meet both limits exactly and pass. One more tube without LEDs then
  // breaks only the tube limit.
  Generator g = row(10'000, 100, TubeAddressing::Continuous, 0, 1);
  EXPECT_TRUE(generate_tube_list(g, 170));
  g.extra_count = 1;
  g.extra_led = 0;
  EXPECT_EQ(generate_tube_list(g, 170).error(), "Trop de tubes : au plus 10 000");
  // The sums and products of these counts do not fit in 32 bits, and the refusal has to come
  // before any list is built. The tube limit is reported ahead of the LED limit.
  g = row(4'294'967'295u, 4'294'967'295u, TubeAddressing::Continuous, 0, 1);
  g.extra_count = 4'294'967'295u;
  EXPECT_EQ(generate_tube_list(g, 170).error(), "Trop de tubes : au plus 10 000");
  // 500 x 2000 is exactly 1,000,000 LEDs; the single LED apart is the one too many.
  g = row(500, 2000, TubeAddressing::Continuous, 0, 1);
  EXPECT_TRUE(generate_tube_list(g, 170));
  g.extra_count = 1;
  g.extra_led = 1;
  EXPECT_EQ(generate_tube_list(g, 170).error(), "Trop de LED : au plus 1 000 000");
  g = row(1, 4'294'967'295u, TubeAddressing::Continuous, 0, 1);
  EXPECT_EQ(generate_tube_list(g, 170).error(), "Trop de LED : au plus 1 000 000");
}

TEST(TubeGenerator, UniversesBeyondTheValidRangeAreKept) {
  auto tubes = generate_tube_list(row(2, 170, TubeAddressing::OnePerUniverse, 32767, 1), 170);
  // The first tube fills universe 32767, and the next number is returned as it is, neither wrapped
  // nor held at the limit.
  EXPECT_EQ((*tubes)[1].universe, 32768u);
}

}  // namespace
}  // namespace tembrin
