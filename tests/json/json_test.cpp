// Parser policies, strict equality and the number rules of the writers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "json/json.hpp"

namespace tembrin {
namespace {

TEST(ParseJson, KeepsNumberKinds) {
  // The value of `e` is 2^64, one more than an unsigned 64-bit integer holds, so it is kept as a
  // float. `c` and `d` are whole numbers, but their spelling with a point or an exponent makes
  // them floats.
  auto doc = parse_json(R"({"a":1,"b":-1,"c":1.0,"d":1e0,"e":18446744073709551616})");
  ASSERT_TRUE(doc.ok()) << doc.error();
  EXPECT_TRUE((*doc)["a"].is_number_unsigned());
  EXPECT_TRUE((*doc)["b"].is_number_integer());
  // `is_number_integer` is also true for unsigned values, so this second check is what shows that
  // `b` is stored as signed.
  EXPECT_FALSE((*doc)["b"].is_number_unsigned());
  EXPECT_TRUE((*doc)["c"].is_number_float());
  EXPECT_TRUE((*doc)["d"].is_number_float());
  EXPECT_TRUE((*doc)["e"].is_number_float());
}

TEST(ParseJson, DuplicateKeyPolicy) {
  // Under `kArgsParse` the last value wins; under `kFileParse` the same text is an error that
  // names the field.
  auto args = parse_json(R"({"gamma":1,"gamma":2})", kArgsParse);
  ASSERT_TRUE(args.ok());
  EXPECT_EQ((*args)["gamma"].get<int>(), 2);
  auto file = parse_json(R"({"gamma":1,"gamma":2})", kFileParse);
  ASSERT_FALSE(file.ok());
  EXPECT_EQ(file.error(), "duplicate field `gamma`");
  // The same key in sibling objects is no repetition.
  EXPECT_TRUE(parse_json(R"([{"a":1},{"a":2}])", kFileParse).ok());
}

TEST(ParseJson, DepthLimit) {
  // 512 nested arrays are the deepest accepted document and 513 the first refused. Both are
  // properly closed, so depth alone decides.
  std::string ok_doc(512, '['), deep(513, '[');
  ok_doc += std::string(512, ']');
  deep += std::string(513, ']');
  EXPECT_TRUE(parse_json(ok_doc).ok());
  EXPECT_FALSE(parse_json(deep).ok());
  // Far deeper than the limit must fail fast, not overflow the stack.
  std::string abyss(1000000, '[');
  EXPECT_FALSE(parse_json(abyss).ok());
}

TEST(ParseJson, RefusesWhatIsNotOneDocument) {
  for (const char* text : {"", " ", "\xEF\xBB\xBF{}", "{} x", "{}\f", "[1,]", "{\"a\"}", "tru",
                           "\"\\ud800\"", "\"\xff\"", "01", "[1", "/* c */ 1", "NaN"}) {
    EXPECT_FALSE(parse_json(text).ok()) << text;
  }
  for (const char* text : {" \t\r\n{} \t\r\n", "null", "-0", "\"\xc3\xa9\""}) {
    EXPECT_TRUE(parse_json(text).ok()) << text;
  }
}

TEST(JsonEqual, KindsMatterAtEveryLevel) {
  // Both results are dereferenced unchecked, so the texts given here must be valid JSON.
  auto eq = [](const char* a, const char* b) { return json_equal(*parse_json(a), *parse_json(b)); };
  EXPECT_TRUE(eq(R"({"a":[1,{"b":2.5}]})", R"({"a":[1,{"b":2.5}]})"));
  EXPECT_FALSE(eq("1", "1.0"));
  EXPECT_FALSE(eq(R"({"a":[2]})", R"({"a":[2.0]})"));
  EXPECT_FALSE(eq("[1,2]", "[1,2,3]"));
  EXPECT_FALSE(eq(R"({"a":1})", R"({"b":1})"));
  EXPECT_TRUE(eq("-3", "-3"));
  EXPECT_FALSE(eq("-3", "3"));
  // Signed and unsigned storage of the same integer are equal; the kinds kept apart are integer
  // and float.
  EXPECT_TRUE(json_equal(Json(3), Json(3u)));
}

struct FloatCase {
  double value;
  const char* text;
};

TEST(FormatNumbers, DoublesFollowOneRule) {
  // The values around the switch to exponents fix its place: 1e15 is written out and 1e16 is not,
  // 1e-5 is written out and 1.25e-6 is not. Whole numbers keep `.0` so that they read back as
  // floats, and negative zero keeps its sign.
  const FloatCase cases[] = {
      {1.0, "1.0"},
      {0.5, "0.5"},
      {-2.25, "-2.25"},
      {100.0, "100.0"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1.5e-7, "1.5e-7"},
      {1e-5, "0.00001"},
      {1.25e-6, "1.25e-6"},
      {123456.789, "123456.789"},
      {0.1, "0.1"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {2.5e300, "2.5e300"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_f64(c.value), c.text) << c.value;
  // JSON has no spelling for infinity or NaN, so null stands in for them.
  EXPECT_EQ(format_f64(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(format_f64(std::nan("")), "null");
}

TEST(FormatNumbers, FloatsUseTheirOwnShortestDigits) {
  EXPECT_EQ(format_f32(2.2f), "2.2");
  // Widened to double, 0.1f would print as 0.10000000149011612, so the digits must be worked out
  // for the float itself.
  EXPECT_EQ(format_f32(0.1f), "0.1");
  EXPECT_EQ(format_f32(1.0f), "1.0");
  EXPECT_EQ(format_f32(16777216.0f), "16777216.0");
  EXPECT_EQ(format_f32(1e20f), "1e20");
  EXPECT_EQ(format_f32(3.4028235e38f), "3.4028235e38");
  EXPECT_EQ(format_f32(std::numeric_limits<float>::infinity()), "null");
  // The display form does not switch to an exponent here, unlike `format_f64`, which gives `1e16`.
  EXPECT_EQ(format_display_f64(1e16), "10000000000000000.0");
  EXPECT_EQ(format_display_f64(1.5), "1.5");
}

TEST(Writer, CompactAndPrettyForms) {
  // The keys arrive as b, a, c, d and come out sorted. The control character stays escaped, while
  // `é` is written as plain UTF-8.
  auto doc = parse_json(R"({"b":[1,2.0,{}],"a":"x\"\n\u0001é","c":[],"d":{"e":null,"f":true}})");
  ASSERT_TRUE(doc.ok());
  EXPECT_EQ(write_compact(*doc),
            R"({"a":"x\"\n\u0001é","b":[1,2.0,{}],"c":[],"d":{"e":null,"f":true}})");
  EXPECT_EQ(write_pretty(*doc),
            "{\n  \"a\": \"x\\\"\\n\\u0001é\",\n  \"b\": [\n    1,\n    2.0,\n    {}\n  ],\n"
            "  \"c\": [],\n  \"d\": {\n    \"e\": null,\n    \"f\": true\n  }\n}");
}

TEST(Writer, RecordKeyOrderIsTheWritersOrder) {
  // Unlike a parsed document, the writer emits keys in call order and adds the commas itself;
  // `raw` puts its text in unchanged.
  JsonWriter w;
  w.begin_object().key("z").f32(1.0f).key("a").integer(-2).key("m").raw("[1]").end_object();
  EXPECT_EQ(w.text(), R"({"z":1.0,"a":-2,"m":[1]})");
}

}  // namespace
}  // namespace tembrin
