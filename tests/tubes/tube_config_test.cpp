// The tube configuration's readers, writers, default and the file "tubes.json".
#include "tubes/tube_config.hpp"
#include "support/parse.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_folder.hpp"
#include "tubes/tube_validation.hpp"

namespace tembrin {
namespace {

using testkit::file_bytes;
using testkit::put_file;
using testkit::TempFolder;

// Checks the tube configuration's readers and writers against one another, then its loading and
// saving. One two-tube document is the common input: it is read and written back byte for byte, or
// turned into a Json value and changed in one place to get an exact refusal. Its spaces, key order
// and number forms are therefore expected output as well as input. The file tests work in a
// temporary folder and compare compact texts, so a fall back shows as equality with the default's
// text.
const char* const kSmallFile = R"({
  "nodeId": "tubes",
  "brightness": 0.8,
  "colorOrder": "GRB",
  "gamma": 2.2,
  "pxPerUniverse": 170,
  "generator": {
    "count": 2,
    "led": 4,
    "order": "leftToRight",
    "dir": "serpentine",
    "extraCount": 0,
    "extraLed": 120,
    "extraDir": "up",
    "addressing": "continuous",
    "universe": 0,
    "address": 1
  },
  "tubes": [
    {
      "name": "Tube 1",
      "zone": "matrix",
      "pos": 1,
      "led": 4,
      "dir": "up",
      "universe": 0,
      "address": 1
    },
    {
      "name": "À part 1",
      "zone": "apart",
      "pos": 1,
      "led": 4,
      "dir": "down",
      "universe": 0,
      "address": 13
    }
  ]
})";

Json parsed(const std::string& text) {
  return testkit::parse(text);
}

TEST(TubeConfig, DefaultIsTheGeneratedRowOf26) {
  const TubesConfig config = default_tubes_config();
  EXPECT_EQ(config.node_id, "tubes");
  EXPECT_EQ(config.brightness, 1.0f);
  EXPECT_EQ(config.color_order, ColorOrder::RGB);
  EXPECT_EQ(config.gamma, 1.0f);
  EXPECT_EQ(config.px_per_universe, 170u);
  ASSERT_EQ(config.tubes.size(), 26u);
  EXPECT_EQ(config.tubes[1].universe, 0u);
  // Tube 1 fills 120 LEDs x 3 channels = 360 channels, so tube 2 starts at channel 361 of the same
  // universe.
  EXPECT_EQ(config.tubes[1].address, 361u);
  EXPECT_EQ(config.tubes[25].name, "Tube 26");
  // 25 tubes come before this one: 3000 LEDs = 17 x 170 + 110, hence universe 17 and address 110 x
  // 3 + 1 = 331.
  EXPECT_EQ(config.tubes[25].universe, 17u);
  EXPECT_EQ(config.tubes[25].address, 331u);
  auto summary = validate_tubes_config(config);
  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(summary->leds, 3120u);
  // The last LED, number 3119 from zero, falls in universe 18 because 18 x 170 = 3060.
  EXPECT_EQ(summary->universes, (std::array<std::uint32_t, 2>{0, 18}));
}

TEST(TubeConfig, PrettyFormIsByteForByteTheFileForm) {
  auto config = tubes_config_from_text(kSmallFile);
  ASSERT_TRUE(config) << config.error();
  // The writer must give the short decimal of each float: 2.2f widened to 64 bits would print as
  // 2.2000000477 and break the match.
  EXPECT_EQ(tubes_config_pretty(*config), kSmallFile);
  EXPECT_EQ(config->tubes[1].name, "À part 1");
  EXPECT_EQ(config->gamma, 2.2f);
}

TEST(TubeConfig, CompactFormKeepsFieldOrder) {
  TubesConfig config = default_tubes_config();
  // Only the tube list is cut; the generator block still says 26, as the writer copies it and does
  // not recount the tubes.
  config.tubes.resize(1);
  config.brightness = 0.5f;
  EXPECT_EQ(tubes_config_compact(config),
            R"({"nodeId":"tubes","brightness":0.5,"colorOrder":"RGB","gamma":1.0,)"
            R"("pxPerUniverse":170,"generator":{"count":26,"led":120,"order":"leftToRight",)"
            R"("dir":"up","extraCount":0,"extraLed":120,"extraDir":"up","addressing":)"
            R"("continuous","universe":0,"address":1},"tubes":[{"name":"Tube 1","zone":)"
            R"("matrix","pos":1,"led":120,"dir":"up","universe":0,"address":1}]})");
  // An empty list stays on one line in the pretty form.
  config.tubes.clear();
  EXPECT_NE(tubes_config_pretty(config).find("\"tubes\": []\n}"), std::string::npos);
}

TEST(TubeConfig, PositionalFormReadsLikeTheObjectForm) {
  const auto object = tubes_config_from_text(kSmallFile);
  // The first tube is an array and the second an object, so the two forms may be mixed from one
  // element to the next.
  const auto positional = tubes_config_from_text(
      R"(["tubes", 0.8, "GRB", 2.2, 170,
          [2, 4, "leftToRight", "serpentine", 0, 120, "up", "continuous", 0, 1],
          [["Tube 1", "matrix", 1, 4, "up", 0, 1],
           {"name": "À part 1", "zone": "apart", "pos": 1, "led": 4, "dir": "down",
            "universe": 0, "address": 13}]])");
  ASSERT_TRUE(positional) << positional.error();
  EXPECT_EQ(tubes_config_compact(*positional), tubes_config_compact(*object));
}

TEST(TubeConfig, ReaderTexts) {
  // Parses a fresh copy on every call, so each case differs from the good document in one key
  // only.
  auto with = [](const std::string& key, const Json& value) {
    Json doc = parsed(kSmallFile);
    doc[key] = value;
    return doc;
  };
  struct Case {
    Json value;
    std::string error;
  };
  // The values cover wrong type, wrong range and wrong length apart. 170.0 is refused for being a
  // floating point number although it is whole, and 4294967296 is 2^32, one more than a u32 holds.
  // A tube takes 7 elements, so an eighth is refused rather than dropped.
  const Case cases[] = {
      {with("colorOrder", "rgb"),
       "unknown variant `rgb`, expected one of `RGB`, `RBG`, `GRB`, `GBR`, `BRG`, `BGR`"},
      {with("pxPerUniverse", parsed("170.0")),
       "invalid type: floating point `170.0`, expected u32"},
      {with("pxPerUniverse", -1), "invalid value: integer `-1`, expected u32"},
      {with("pxPerUniverse", parsed("4294967296")),
       "invalid value: integer `4294967296`, expected u32"},
      {with("nodeId", 5), "invalid type: integer `5`, expected a string"},
      {with("generator", parsed(R"([2, 4, "leftToRight"])")),
       "invalid length 3, expected struct Generator with 10 elements"},
      {with("tubes", parsed(R"([["T", "matrix", 1, 4, "up", 0, 1, 9]])")),
       "invalid length 8, expected fewer elements in array"},
      {with("tubes", parsed(R"([5])")), "invalid type: integer `5`, expected struct Tube"},
      {with("tubes", parsed(R"({})")), "invalid type: map, expected a sequence"},
      {parsed(R"(["tubes", 1, "RGB"])"),
       "invalid length 3, expected struct TubesConfig with 7 elements"},
      {parsed("true"), "invalid type: boolean `true`, expected struct TubesConfig"},
  };
  for (const auto& c : cases) {
    auto config = tubes_config_from_value(c.value);
    ASSERT_FALSE(config) << c.error;
    EXPECT_EQ(config.error(), c.error);
  }
  // With two fields gone, the error names only generator, the earlier one in the document's order.
  Json missing = parsed(kSmallFile);
  missing.erase("generator");
  missing.erase("tubes");
  EXPECT_EQ(tubes_config_from_value(missing).error(), "missing field `generator`");
}

TEST(TubeConfig, ReaderAcceptsItsLooserForms) {
  Json doc = parsed(kSmallFile);
  // A variant may also be given as an object with one key and a null value.
  doc["colorOrder"] = parsed(R"({"GRB": null})");
  // An integer is accepted where a float is kept, and the unknown key below is passed over.
  doc["brightness"] = 1;
  doc["comment"] = "ignored";
  auto config = tubes_config_from_value(doc);
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(config->color_order, ColorOrder::GRB);
  EXPECT_EQ(config->brightness, 1.0f);
  auto g = generator_from_value(doc["generator"]);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->dir, RunDirection::Serpentine);
}

TEST(TubeConfig, FileReaderRefusesRepeatedKeysAndTrailingText) {
  // Dropping the opening brace with substr(1) joins the two parts into one object that holds gamma
  // twice, first 1 and then 2.2.
  const std::string repeated = R"({"gamma": 1, )" + std::string(kSmallFile).substr(1);
  EXPECT_FALSE(tubes_config_from_text(repeated));
  // The same text is accepted when parse_json reads it with kArgsParse first, so refusing repeated
  // keys belongs to the text reader and not to the value reader.
  EXPECT_TRUE(tubes_config_from_value(*parse_json(repeated, kArgsParse)));
  EXPECT_FALSE(tubes_config_from_text(std::string(kSmallFile) + " x"));
  EXPECT_TRUE(tubes_config_from_text(std::string(kSmallFile) + " \n\t"));
}

TEST(TubeConfig, StartUpFileFallsBackToTheDefaultSilently) {
  TempFolder folder;
  const auto path = folder.path() / "tubes.json";
  const std::string default_text = tubes_config_compact(default_tubes_config());
  // No path and a path with no file behind it both give the default.
  EXPECT_EQ(tubes_config_compact(load_tubes_config(std::nullopt)), default_text);
  EXPECT_EQ(tubes_config_compact(read_tubes_file(path)), default_text);

  const std::string good = kSmallFile;
  put_file(path, good);
  EXPECT_EQ(read_tubes_file(path).tubes.size(), 2u);

  // Changes the first match only. The searched text must occur in the document, as replace throws
  // when find returns npos.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // In turn: gamma out of range, a repeated key, trailing text, a UTF-8 byte order mark in front,
  // and an address above the 512 channels of a universe. One fault anywhere rejects the whole
  // file; no part of it is kept.
  const std::string bad[] = {
      replaced("\"gamma\": 2.2", "\"gamma\": 3.5"),
      replaced("\"gamma\": 2.2", "\"gamma\": 2.2, \"gamma\": 3"),
      good + "]",
      "\xEF\xBB\xBF" + good,
      replaced("\"address\": 13", "\"address\": 513"),
  };
  for (const auto& text : bad) {
    put_file(path, text);
    EXPECT_EQ(tubes_config_compact(read_tubes_file(path)), default_text) << text;
    // The refused file must stay as it was, so that the user can still repair it.
    EXPECT_EQ(file_bytes(path), text);
  }
  // Gamma 3 is accepted and 3.5 was refused above, which places the upper limit between them.
  put_file(path, replaced("\"gamma\": 2.2", "\"gamma\": 3"));
  EXPECT_EQ(read_tubes_file(path).gamma, 3.0f);
}

TEST(TubeConfig, WriteThenReadReproducesTheConfiguration) {
  TempFolder folder;
  // The folder "sub" does not exist yet, so the writer has to create it.
  const auto path = folder.path() / "sub" / "tubes.json";
  TubesConfig config = default_tubes_config();
  config.brightness = 0.1f + 0.2f;  // a float with no short decimal twin in 64 bits
  config.gamma = 2.2f;
  // The writer returns an error text or nothing, so a false result means success.
  ASSERT_FALSE(write_tubes_file(path, config));
  // Exactly one entry may remain in the folder: a temporary file left beside the result would make
  // it two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path() / "sub"),
                          std::filesystem::directory_iterator()),
            1);
  const std::string text = file_bytes(path);
  // The file ends at the closing brace, with no newline after it.
  EXPECT_EQ(text.back(), '}');
  const TubesConfig back = read_tubes_file(path);
  EXPECT_EQ(back.brightness, config.brightness);
  EXPECT_EQ(tubes_config_pretty(back), text);
}

TEST(TubeConfig, WriteFailureGivesTheSystemText) {
  TempFolder folder;
  // A regular file stands where the path needs a folder, which gives error 20 on Linux whatever
  // the user's rights.
  put_file(folder.path() / "file", "x");
  const auto error =
      write_tubes_file(folder.path() / "file" / "tubes.json", default_tubes_config());
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, "Not a directory (os error 20)");
}

}  // namespace
}  // namespace tembrin
