// Validation bounds in their order, the summary and the two kinds of warnings.
#include "tubes/tube_validation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tubes/tube_config.hpp"

namespace tembrin {
namespace {

// Runs validate_tubes_config on altered tube configs and compares either the exact error text or
// the summary it returns. A fault refuses the config, and the first one found decides the text; a
// shared start channel or a shared place only adds a warning to an accepted summary. Tubes made
// here start at universe 0, address 1 unless told otherwise, so two plain ones already clash.
// with_tubes puts them into the default config, whose other settings pass, so what a test sees
// comes from its tubes.
Tube tube(std::string name, std::uint32_t pos, std::uint32_t universe = 0,
          std::uint32_t address = 1, std::uint32_t led = 120, TubeZone zone = TubeZone::Matrix) {
  return {std::move(name), zone, pos, led, TubeDirection::Up, universe, address};
}

TubesConfig with_tubes(std::vector<Tube> tubes) {
  TubesConfig config = default_tubes_config();
  config.tubes = std::move(tubes);
  return config;
}

TEST(TubeValidation, BoundsAndTheirTexts) {
  struct Case {
    std::function<void(TubesConfig&)> change;
    std::string error;  // empty: accepted
  };
  const std::string gamma = "Le gamma doit être entre 0,5 et 3";
  const std::string brightness = "La luminosité doit être entre 0 et 100 %";
  const std::string px = "Entre 1 et 170 LED par univers";
  // Limits tried exactly, such as gamma 0.5 and 3, pass, and values just beyond fail. NaN must be
  // refused too, though it compares false with both bounds, so checks for too small and too large
  // alone would let it through.
  const Case cases[] = {
      {[](auto& c) { c.gamma = 0.5f; }, ""},
      {[](auto& c) { c.gamma = 3.0f; }, ""},
      {[](auto& c) { c.gamma = 0.49f; }, gamma},
      {[](auto& c) { c.gamma = 3.01f; }, gamma},
      {[](auto& c) { c.gamma = NAN; }, gamma},
      {[](auto& c) {
         // Two faults at once: gamma is checked before brightness.
         c.gamma = 3.2f;
         c.brightness = 2;
       },
       gamma},
      {[](auto& c) { c.brightness = 0; }, ""},
      {[](auto& c) { c.brightness = 1.01f; }, brightness},
      {[](auto& c) { c.brightness = NAN; }, brightness},
      {[](auto& c) { c.px_per_universe = 0; }, px},
      {[](auto& c) { c.px_per_universe = 171; }, px},
      {[](auto& c) { c.px_per_universe = 1; }, ""},
      {[](auto& c) {
         c.tubes[2].name = "T3";
         c.tubes[2].led = 2001;
       },
       "« T3 » : entre 1 et 2000 LED"},
      {[](auto& c) {
         c.tubes[2].name = "T3";
         c.tubes[2].led = 0;
       },
       "« T3 » : entre 1 et 2000 LED"},
      {[](auto& c) {
         c.tubes[2].name = "T3";
         c.tubes[2].address = 513;
       },
       "« T3 » : l'adresse doit être entre 1 et 512"},
      {[](auto& c) {
         c.tubes[2].name = "T3";
         c.tubes[2].address = 0;
       },
       "« T3 » : l'adresse doit être entre 1 et 512"},
      {[](auto& c) {
         c.tubes[2].name = "T3";
         c.tubes[2].universe = 32768;
       },
       "« T3 » : univers trop grand"},
      {[](auto& c) { c.tubes[25].universe = 32767; }, ""},
      // The first tube's fault comes before a later tube's, whatever the kinds.
      {[](auto& c) {
         c.tubes[0].universe = 40000;
         c.tubes[2].led = 0;
       },
       "« Tube 1 » : univers trop grand"},
      {[](auto& c) {
         // The LED count per universe is checked before the tubes, so the first tube's fault stays
         // unmentioned.
         c.tubes[0].led = 0;
         c.px_per_universe = 0;
       },
       px},
  };
  for (const auto& c : cases) {
    TubesConfig config = default_tubes_config();
    c.change(config);
    auto summary = validate_tubes_config(config);
    if (c.error.empty()) {
      EXPECT_TRUE(summary) << summary.error();
    } else {
      ASSERT_FALSE(summary) << c.error;
      EXPECT_EQ(summary.error(), c.error);
    }
  }
}

TEST(TubeValidation, SizeLimits) {
  // One LED each keeps the total at 10,001, far below the LED limit, so only the tube count can
  // refuse.
  std::vector<Tube> many(10'001, tube("t", 1, 0, 1, 1));
  EXPECT_EQ(validate_tubes_config(with_tubes(many)).error(), "Trop de tubes : au plus 10 000");
  // 501 * 2000 is 1,002,000 LEDs; the 500 tubes kept below make exactly 1,000,000, which is still
  // allowed.
  many.assign(501, tube("t", 1, 0, 1, 2000));
  EXPECT_EQ(validate_tubes_config(with_tubes(many)).error(), "Trop de LED : au plus 1 000 000");
  many.resize(500);
  EXPECT_TRUE(validate_tubes_config(with_tubes(many)));
}

TEST(TubeValidation, EmptyListAndDefault) {
  auto empty = validate_tubes_config(with_tubes({}));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->tubes, 0u);
  EXPECT_EQ(empty->leds, 0u);
  // With no tubes there is no first or last universe, so the field is unset and written as null.
  EXPECT_FALSE(empty->universes);
  EXPECT_EQ(to_json_text(*empty), R"({"tubes":0,"leds":0,"universes":null,"warnings":[]})");
  auto standard = validate_tubes_config(default_tubes_config());
  EXPECT_EQ(to_json_text(*standard),
            R"({"tubes":26,"leds":3120,"universes":[0,18],"warnings":[]})");
}

TEST(TubeValidation, SharedChannelsAreFirstChannelsOnly) {
  auto summary = validate_tubes_config(with_tubes({tube("A", 1), tube("B", 2)}));
  EXPECT_EQ(summary->warnings,
            std::vector<std::string>{"« A » et « B » utilisent les mêmes canaux"});
  // B starts at channel 2, inside the 360 channels that A uses from channel 1, yet only equal
  // starts count.
  summary = validate_tubes_config(with_tubes({tube("A", 1), tube("B", 2, 0, 2)}));
  EXPECT_TRUE(summary->warnings.empty());
  // The same tube twice over the same channels is not a warning about itself.
  summary = validate_tubes_config(with_tubes({tube("A", 1, 0, 1, 2000)}));
  EXPECT_TRUE(summary->warnings.empty());
}

TEST(TubeValidation, AtMostFiveChannelWarningsInPairOrder) {
  std::vector<Tube> tubes;
  // Seven tubes on one start make 21 pairs, of which the first five are reported, T1 with T2 to
  // T6. Their positions differ, so no place warnings mix in.
  for (int i = 1; i <= 7; ++i) tubes.push_back(tube("T" + std::to_string(i), i));
  const auto summary = validate_tubes_config(with_tubes(tubes));
  ASSERT_EQ(summary->warnings.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(summary->warnings[i],
              "« T1 » et « T" + std::to_string(i + 2) + " » utilisent les mêmes canaux");
  }
}

TEST(TubeValidation, PlaceWarningsChainAndFollowChannelWarnings) {
  const auto summary = validate_tubes_config(with_tubes({
      tube("A", 4, 0, 1),
      tube("B", 4, 1, 1),
      tube("X", 4, 2, 1, 120, TubeZone::Apart),
      tube("C", 4, 0, 1),
  }));
  // Place warnings link neighbours in the list, A to B and B to C, so three tubes give two and not
  // three. X is in another zone and is skipped.
  EXPECT_EQ(summary->warnings, (std::vector<std::string>{
                                   "« A » et « C » utilisent les mêmes canaux",
                                   "« A » et « B » sont à la même place (4)",
                                   "« B » et « C » sont à la même place (4)",
                               }));
  // X still counts for the universe range, which is why it ends at 2.
  EXPECT_EQ(summary->universes, (std::array<std::uint32_t, 2>{0, 2}));
}

}  // namespace
}  // namespace tembrin
