// Reading the compiled show records: both forms, defaults and the reader's exact messages.
#include <gtest/gtest.h>

#include "records/show_records.hpp"
#include "support/parse.hpp"

namespace tembrin {
namespace {

// Feeds JSON literals to read_as and checks what comes out: the field values of an accepted text,
// the exact message of a refused one, and the text that to_json_text writes back. Accepted texts
// are inspected field by field. Refused ones go through a table that pairs each text with an
// error_of instantiation and its message, so a single loop covers several record types. No state
// passes from one text to the next.
Json parsed(const char* text) {
  return testkit::parse(text);
}

// Folds both outcomes into one string so that a table row can compare them directly. A text that
// is wrongly accepted gives "<ok>", which matches none of the expected messages and so fails the
// comparison. The signature does not depend on R, which lets each instantiation be stored as a
// plain function pointer.
template <class R>
std::string error_of(const char* text) {
  auto r = read_as<R>(parsed(text));
  return r.ok() ? std::string("<ok>") : r.error();
}

TEST(ShowRecords, FixtureObjectFormTakesDefaults) {
  auto f = read_as<FixtureOut>(parsed(
      R"({"id": 3, "universe": 1, "address": 1, "channels": [{"attr": "dimmer", "intensity": true}]})"));
  ASSERT_TRUE(f.ok()) << f.error();
  // colors may be left out and then reads as empty, whereas leaving out channels or universe is
  // refused, as ReaderMessages checks.
  EXPECT_TRUE(f->colors.empty());
  EXPECT_EQ(f->id, 3u);
  ASSERT_EQ(f->channels.size(), 1u);
  EXPECT_EQ(f->channels[0].attr, "dimmer");
  // The channel object gives only attr and intensity, so one record shows both given and defaulted
  // fields.
  EXPECT_FALSE(f->channels[0].fine);
  EXPECT_EQ(f->channels[0].default_value, 0);
  EXPECT_TRUE(f->channels[0].intensity);
  EXPECT_FALSE(f->channels[0].fade);
}

TEST(ShowRecords, PositionalForms) {
  // In the array form the position decides the field, and colors comes first: the elements are
  // colors, id, universe, address and channels.
  auto f = read_as<FixtureOut>(parsed("[[], 3, 1, 1, []]"));
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(f->id, 3u);
  EXPECT_TRUE(f->channels.empty());
  // Trailing fields with defaults may be missing from an array. The second position is fine, so
  // the true lands there and intensity stays false.
  auto c = read_as<ChannelOut>(parsed(R"(["dimmer", true])"));
  ASSERT_TRUE(c.ok());
  EXPECT_TRUE(c->fine);
  EXPECT_FALSE(c->intensity);
  // A null is accepted for the optional matrix and means no value. For fade, a plain f32, the
  // table below expects a null to be refused.
  auto cue = read_as<CueOut>(parsed(R"({"values": [], "matrix": null, "fade": 2.5})"));
  ASSERT_TRUE(cue.ok());
  EXPECT_FALSE(cue->matrix.has_value());
  EXPECT_FLOAT_EQ(cue->fade, 2.5f);
  // A kind can be written as a plain name or as a map with that name as its single key and null as
  // its value. The fifth element, colors, is left out here.
  auto kind = read_as<EffectSpec>(parsed(R"([{"chase": null}, [1,2], 4, 1])"));
  ASSERT_TRUE(kind.ok());
  EXPECT_EQ(kind->kind, EffectKind::Chase);
  auto aim = read_as<AimFixture>(parsed(
      R"({"id":1,"x":0,"y":0,"h":3,"panDeg":540,"tiltDeg":270,"panOff":0,"tiltOff":0,
          "panSign":1,"tiltSign":1,"panRef":0,"calibrated":true,"window":[0,65535,0,65535]})"));
  ASSERT_TRUE(aim.ok()) << aim.error();
  // home is missing from the text and defaults to 1, not to 0.
  EXPECT_EQ(aim->home, 1);
  auto prio = read_as<ExecutorOut>(parsed(R"({"id": 2, "cues": [], "priority": -1})"));
  ASSERT_TRUE(prio.ok());
  EXPECT_EQ(prio->priority, -1);
  // A missing value is accepted in the object form and stays empty. The array form is stricter:
  // the table expects [1, "pan"] to be refused with length 2.
  auto change = read_as<ValueChange>(parsed(R"({"fixture": 1, "attr": "pan"})"));
  ASSERT_TRUE(change.ok());
  EXPECT_FALSE(change->value.has_value());
  // follow is the eighth position. A null inside it keeps its slot as an empty entry, so the
  // indexes of the later entries do not shift.
  auto look = read_as<MatrixLook>(
      parsed(R"(["solid", [[1,2,3]], "still", 1, 1, "left", 1, [null, [4, 5]]])"));
  ASSERT_TRUE(look.ok()) << look.error();
  ASSERT_EQ(look->follow.size(), 2u);
  EXPECT_FALSE(look->follow[0].has_value());
  EXPECT_EQ(look->follow[1]->at(1), 5u);
}

// read selects the record type through an error_of instantiation. A null message marks the
// unknown-variant row, whose text is put together in the loop from kEffectNames.
struct ErrorCase {
  const char* json;
  std::string (*read)(const char*);
  const char* message;
};

// The whole message is compared, so the order, the backquotes and the commas of this list matter
// as much as the names.
const std::string kEffectNames =
    "one of `circle`, `eight`, `wave`, `sweep`, `ballet`, `stab`, `pulse`, `chase`, `sparkle`, "
    "`hit`, `bounce`, `center`, `roll`, `oddEven`, `halves`, `colors`";

TEST(ShowRecords, ReaderMessages) {
  // For a short array the reported length is the position of the first required element that is
  // absent: [] gives 1, because colors at position 0 has a default and id at position 1 has none.
  // For a long array it is the full count, such as 6. A number of the wrong kind is an invalid
  // type, even 1e0, which is echoed as 1.0; an integer outside the range is an invalid value.
  const ErrorCase cases[] = {
      {R"({"id": 3, "universe": 1, "address": 1})", error_of<FixtureOut>,
       "missing field `channels`"},
      {R"({"id": 3, "address": 1})", error_of<FixtureOut>, "missing field `universe`"},
      {"[[], 3, 1, 1]", error_of<FixtureOut>,
       "invalid length 4, expected struct FixtureOut with 5 elements"},
      {"[]", error_of<FixtureOut>, "invalid length 1, expected struct FixtureOut with 5 elements"},
      {"[[], 3, 1, 1, [], 9]", error_of<FixtureOut>,
       "invalid length 6, expected fewer elements in array"},
      {R"({"id": 3, "universe": 1.5, "address": 1, "channels": []})", error_of<FixtureOut>,
       "invalid type: floating point `1.5`, expected u32"},
      {R"({"id": 3, "universe": 1e0, "address": 1, "channels": []})", error_of<FixtureOut>,
       "invalid type: floating point `1.0`, expected u32"},
      {R"({"id": -3, "universe": 1, "address": 1, "channels": []})", error_of<FixtureOut>,
       "invalid value: integer `-3`, expected u32"},
      {R"({"attr": "dimmer", "default": 65536})", error_of<ChannelOut>,
       "invalid value: integer `65536`, expected u16"},
      {"null", error_of<FixtureOut>, "invalid type: unit value, expected struct FixtureOut"},
      {"\"x\"", error_of<MatrixLook>, "invalid type: string \"x\", expected struct MatrixLook"},
      {R"({"ID": 3, "universe": 1, "address": 1, "channels": []})", error_of<FixtureOut>,
       "missing field `id`"},
      {R"({"values": [], "fade": null})", error_of<CueOut>,
       "invalid type: unit value, expected f32"},
      {R"({"values": [], "fade": "2"})", error_of<CueOut>,
       "invalid type: string \"2\", expected f32"},
      {R"({"attr": true})", error_of<ChannelOut>,
       "invalid type: boolean `true`, expected a string"},
      {R"({"attr": "a", "fine": 1})", error_of<ChannelOut>,
       "invalid type: integer `1`, expected a boolean"},
      {R"({"values": {}})", error_of<CueOut>, "invalid type: map, expected a sequence"},
      {R"(["laser", [], 1, 1])", error_of<EffectSpec>, nullptr},
      {R"([7, [], 1, 1])", error_of<EffectSpec>,
       "invalid type: integer `7`, expected string or map"},
      {R"([{"chase": 1}, [], 1, 1])", error_of<EffectSpec>,
       "invalid type: integer `1`, expected unit"},
      {R"([{"chase": null, "wave": null}, [], 1, 1])", error_of<EffectSpec>,
       "invalid value: map, expected map with a single key"},
      {R"([{}, [], 1, 1])", error_of<EffectSpec>,
       "invalid value: map, expected map with a single key"},
      {R"(["circle", [], 1])", error_of<EffectSpec>,
       "invalid length 3, expected struct EffectSpec with 5 elements"},
      {R"([1,0,0,3,540,270,0,0,1,1,0,true,[0,1,2]])", error_of<AimFixture>,
       "invalid length 3, expected an array of length 4"},
      {R"({"pattern":"solid","colors":[[255,128]],"motion":"still","beats":1,"size":1,"dir":"up","level":1})",
       error_of<MatrixLook>, "invalid length 2, expected an array of length 3"},
      {R"({"pattern":"solid","colors":[[255,128,0,1]],"motion":"still","beats":1,"size":1,"dir":"up","level":1})",
       error_of<MatrixLook>, "invalid length 4, expected fewer elements in array"},
      {R"({"pattern":"solid","colors":[[256,0,0]],"motion":"still","beats":1,"size":1,"dir":"up","level":1})",
       error_of<MatrixLook>, "invalid value: integer `256`, expected u8"},
      {R"({"pattern":"solid","colors":[5],"motion":"still","beats":1,"size":1,"dir":"up","level":1})",
       error_of<MatrixLook>, "invalid type: integer `5`, expected an array of length 3"},
      {R"({"pattern":"solid","colors":[],"motion":"still","beats":1,"size":1,"dir":"up","level":1,"follow":[[1],2]})",
       error_of<MatrixLook>, "invalid type: integer `2`, expected a sequence"},
      {R"({"id": 300, "cues": []})", error_of<ExecutorOut>,
       "invalid value: integer `300`, expected u8"},
      {R"({"id": 1, "cues": [], "priority": 2147483648})", error_of<ExecutorOut>,
       "invalid value: integer `2147483648`, expected i32"},
      {R"([1, "pan"])", error_of<ValueChange>,
       "invalid length 2, expected struct ValueChange with 3 elements"},
      {R"({"speed": 1, "size": 1})", error_of<Masters>, "missing field `phase`"},
      {R"({"fixtures": [], "points": [[1, 2]]})", error_of<AimSetup>,
       "invalid length 2, expected struct AimPoint with 3 elements"},
      // The first bad key in byte order is reported, whatever the text's order.
      {R"({"universe": "a", "id": "b", "address": 1, "channels": []})", error_of<FixtureOut>,
       "invalid type: string \"b\", expected u32"},
      {R"({"attr": "x\"y"})", error_of<CueValue>, "missing field `fixture`"},
      {R"({"fixture": 1, "attr": "x", "value": "\t"})", error_of<CueValue>,
       "invalid type: string \"\\t\", expected u16"},
  };
  for (const auto& c : cases) {
    const std::string expected =
        c.message ? c.message : "unknown variant `laser`, expected " + kEffectNames;
    // The input text is added to the failure output, because all rows share this one line.
    EXPECT_EQ(c.read(c.json), expected) << c.json;
  }
}

TEST(ShowRecords, WritesInDeclaredOrder) {
  auto f = read_as<FixtureOut>(parsed(
      R"({"id": 3, "universe": 1, "address": 1, "channels": [["dimmer"]], "colors": [[1,2,3]]})"));
  ASSERT_TRUE(f.ok());
  // The channel was read from the array form but is written as an object with its defaults spelled
  // out, and colors comes first although the input had it last.
  EXPECT_EQ(
      to_json_text(*f),
      R"({"colors":[[1,2,3]],"id":3,"universe":1,"address":1,"channels":[{"attr":"dimmer","fine":false,"default":0,"intensity":false,"fade":false}]})");
  Masters m;
  // A default Masters has speed and size at 1, phase and fade at 0. Whole floats keep their ".0"
  // in the text.
  EXPECT_EQ(to_json_text(m), R"({"speed":1.0,"size":1.0,"phase":0.0,"fade":0.0})");
}

TEST(ShowRecords, HugeNumbersNeverMisbehave) {
  auto cue = read_as<CueOut>(parsed(R"({"values": [], "fade": 1e300})"));
  ASSERT_TRUE(cue.ok());
  // 1e300 is beyond the range of a float, and the reader yields infinity instead of an error.
  EXPECT_TRUE(std::isinf(cue->fade));
  // Twenty nines exceed the largest unsigned 64-bit integer, 18446744073709551615, so the number
  // counts as floating point and is refused by its type, not by its range.
  auto big = read_as<CueValue>(parsed(R"([99999999999999999999, "a", 1])"));
  ASSERT_FALSE(big.ok());
  // rfind with start 0 tests for a prefix. The digits after it are left open.
  EXPECT_EQ(big.error().rfind("invalid type: floating point `", 0), 0u) << big.error();
}

}  // namespace
}  // namespace tembrin
