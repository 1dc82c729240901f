// The strict dotted-quad parser, its writer, and the text helpers used on outside input.
#include "platform/ipv4.hpp"

#include <gtest/gtest.h>

#include "platform/unicode_text.hpp"

namespace tembrin {
namespace {

TEST(DottedQuad, AcceptsOnlyFourPlainDecimalNumbers) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> want;
  };
  const Case cases[] = {
      {"192.168.1.20", 0xC0A80114},
      {"0.0.0.0", 0},
      {"255.255.255.255", 0xFFFFFFFF},
      {"10.0.0.9", 0x0A000009},
      // What inet_aton would take and send elsewhere.
      {"10.1", std::nullopt},
      {"192.168.1.020", std::nullopt},
      {"010.0.0.1", std::nullopt},
      {"0x0a.0.0.1", std::nullopt},
      {"4294967295", std::nullopt},
      // Other near misses.
      {"256.0.0.1", std::nullopt},
      {"1.2.3.4.", std::nullopt},
      {"1.2.3.4.5", std::nullopt},
      {".1.2.3", std::nullopt},
      {"1..2.3", std::nullopt},
      {"+1.2.3.4", std::nullopt},
      {" 1.2.3.4", std::nullopt},
      {"1.2.3.4 ", std::nullopt},
      {"1.2.3.1000", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_dotted_quad(c.text), c.want) << c.text;
  }
}

TEST(DottedQuad, WritesWithoutLeadingZeros) {
  EXPECT_EQ(format_dotted_quad(0x0A000109), "10.0.1.9");
  EXPECT_EQ(format_dotted_quad(0), "0.0.0.0");
  EXPECT_EQ(format_dotted_quad(0xFFFFFFFF), "255.255.255.255");
}

TEST(UnicodeText, LossyDecodingReplacesEachBrokenSequenceOnce) {
  struct Case {
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {"Lumi\xC3\xA8res", "Lumi\xC3\xA8res"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      // A cut-off three-byte sequence is one replacement, and the next byte starts afresh.
      {"\xE2\x82"
       "A",
       "\xEF\xBF\xBD"
       "A"},
      {"\xE2\x82", "\xEF\xBF\xBD"},
      // Overlong and surrogate forms: each byte on its own.
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF0\x9F\x92\xA1", "\xF0\x9F\x92\xA1"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.in), c.want) << c.in;
}

TEST(UnicodeText, TrimsUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim_white_space(" \t192.168.1.20\n "), "192.168.1.20");
  EXPECT_EQ(trim_white_space("\u00A0\u3000Node\u2029"), "Node");
  EXPECT_EQ(trim_white_space("a b"), "a b");
  EXPECT_EQ(trim_white_space("   "), "");
  // U+200B is not white space.
  EXPECT_EQ(trim_white_space("\u200Bx"), "\u200Bx");
}

}  // namespace
}  // namespace tembrin
