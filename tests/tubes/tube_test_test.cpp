// Reading the tube tests in both forms with the reader's texts, and the test colours.
#include "tubes/tube_test.hpp"

#include <gtest/gtest.h>

namespace tembrin {
namespace {

// Covers both halves of the tube tests: reading them from JSON and working out the colour of one
// LED. read_test turns a text into a TubeTest or an error text; it does not check the parse, so
// its cases must be valid JSON even where they are to be refused. The colour tests skip the reader
// and call tube_test_colour with a tube, an LED, the tube's LED count, the number of tubes and the
// chase step.
Result<TubeTest> read_test(const std::string& text) {
  return read_as<TubeTest>(*parse_json(text));
}

TEST(TubeTestReader, AcceptedForms) {
  struct Case {
    std::string text;
    std::string written;
  };
  // A test may be an object with a type field or an array that starts with the type. Fields the
  // type does not use are dropped, and writing back gives the object form in either case. Tube 999
  // passes because the reader is given no tube count to compare it with.
  const Case cases[] = {
      {R"({"type": "identify", "tube": 3})", R"({"type":"identify","tube":3})"},
      {R"({"type": "identify", "tube": 999, "rgb": "x"})", R"({"type":"identify","tube":999})"},
      {R"({"type": "chase", "tube": 4})", R"({"type":"chase"})"},
      {R"({"type": "gradient"})", R"({"type":"gradient"})"},
      {R"({"type": "color", "rgb": [1, 2, 3]})", R"({"type":"color","rgb":[1,2,3]})"},
      {R"(["color", [1, 2, 3]])", R"({"type":"color","rgb":[1,2,3]})"},
      {R"(["identify", 7])", R"({"type":"identify","tube":7})"},
      {R"(["chase"])", R"({"type":"chase"})"},
  };
  for (const auto& c : cases) {
    auto test = read_test(c.text);
    ASSERT_TRUE(test) << c.text << ": " << test.error();
    EXPECT_EQ(to_json_text(*test), c.written);
  }
}

TEST(TubeTestReader, RefusalTexts) {
  struct Case {
    std::string text;
    std::string error;
  };
  // Array lengths count what follows the type, so an array holding just "identify" has length 0,
  // while an empty array counts as having no type.
  const Case cases[] = {
      {R"({"tube": 1})", "missing field `type`"},
      {R"([])", "missing field `type`"},
      {R"({"type": 1})", "invalid type: integer `1`, expected variant identifier"},
      {R"([null])", "invalid type: unit value, expected variant identifier"},
      {R"({"type": "Chase"})",
       "unknown variant `Chase`, expected one of `identify`, `chase`, `gradient`, `color`"},
      {R"({"type": "identify"})", "missing field `tube`"},
      {R"({"type": "color"})", "missing field `rgb`"},
      {R"("chase")", "invalid type: string \"chase\", expected internally tagged enum TubeTest"},
      {R"(5)", "invalid type: integer `5`, expected internally tagged enum TubeTest"},
      {R"(true)", "invalid type: boolean `true`, expected internally tagged enum TubeTest"},
      {R"(["identify"])",
       "invalid length 0, expected struct variant TubeTest::Identify with 1 element"},
      {R"(["color"])", "invalid length 0, expected struct variant TubeTest::Color with 1 element"},
      {R"({"type": "identify", "tube": -1})", "invalid value: integer `-1`, expected u64"},
      {R"({"type": "identify", "tube": "0"})", "invalid type: string \"0\", expected u64"},
      {R"({"type": "color", "rgb": [255, 0]})", "invalid length 2, expected an array of length 3"},
      {R"({"type": "color", "rgb": [1, 2, 3, 4]})",
       "invalid length 4, expected fewer elements in array"},
      {R"({"type": "color", "rgb": [0, 256, 0]})", "invalid value: integer `256`, expected u8"},
  };
  for (const auto& c : cases) {
    auto test = read_test(c.text);
    // Stops here if the text was accepted, since there would then be no error to read.
    ASSERT_FALSE(test) << c.text;
    EXPECT_EQ(test.error(), c.error) << c.text;
  }
  EXPECT_EQ(tube_test_variant_from_str("gradient").value(), TubeTestKind::Gradient);
}

TEST(TubeTestColour, Identify) {
  const TubeTest test{TubeTestKind::Identify, 0, {}};
  EXPECT_EQ(tube_test_colour(test, 0, 0, 120, 26, 0), (Rgb{255, 0, 0}));
  EXPECT_EQ(tube_test_colour(test, 0, 1, 120, 26, 0), (Rgb{60, 60, 60}));
  EXPECT_EQ(tube_test_colour(test, 0, 118, 120, 26, 0), (Rgb{60, 60, 60}));
  EXPECT_EQ(tube_test_colour(test, 0, 119, 120, 26, 0), (Rgb{0, 0, 255}));
  EXPECT_EQ(tube_test_colour(test, 1, 0, 120, 26, 0), (Rgb{0, 0, 0}));
  // In a tube of one LED the first is also the last; red wins over blue.
  EXPECT_EQ(tube_test_colour(test, 0, 0, 1, 26, 0), (Rgb{255, 0, 0}));
}

TEST(TubeTestColour, ChaseWrapsRound) {
  const TubeTest test{TubeTestKind::Chase, 0, {}};
  EXPECT_EQ(tube_test_colour(test, 0, 5, 120, 26, 0), (Rgb{200, 200, 200}));
  EXPECT_EQ(tube_test_colour(test, 1, 5, 120, 26, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(tube_test_colour(test, 1, 5, 120, 26, 1), (Rgb{200, 200, 200}));
  // Step 26 modulo 26 tubes lights tube 0 again.
  EXPECT_EQ(tube_test_colour(test, 0, 5, 120, 26, 26), (Rgb{200, 200, 200}));
}

TEST(TubeTestColour, GradientAndColour) {
  const TubeTest gradient{TubeTestKind::Gradient, 0, {}};
  EXPECT_EQ(tube_test_colour(gradient, 0, 0, 2, 1, 0), (Rgb{255, 0, 0}));
  EXPECT_EQ(tube_test_colour(gradient, 0, 1, 2, 1, 0), (Rgb{0, 0, 255}));
  // One LED leaves no distance to divide by, so it must stay on the starting red.
  EXPECT_EQ(tube_test_colour(gradient, 0, 0, 1, 1, 0), (Rgb{255, 0, 0}));
  // Halfway is 127.5, cut to 127 here and not rounded.
  EXPECT_EQ(tube_test_colour(gradient, 0, 1, 3, 1, 0), (Rgb{127, 0, 127}));
  const TubeTest colour{TubeTestKind::Color, 0, {1, 2, 3}};
  EXPECT_EQ(tube_test_colour(colour, 4, 9, 10, 5, 3), (Rgb{1, 2, 3}));
}

}  // namespace
}  // namespace tembrin
