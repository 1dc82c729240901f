// The strict dotted-quad parser, its writer, and the text helpers used on outside input.
#include "platform/ipv4.hpp"

#include <gtest/gtest.h>

#include <vector>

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
  // Only whole characters count: a lone continuation byte is not U+0085, nor a cut-off U+3000
  // that character, nor an overlong space a space.
  for (const char* kept : {"\x85x\x85", "\xC2x\xC2", "\xE3\x80x\xE3\x80", "\xC0\xA0x\xC0\xA0"}) {
    EXPECT_EQ(trim_white_space(kept), kept) << kept;
  }
  EXPECT_EQ(trim_white_space("\xE3\x80\x80\x85\u2028"), "\x85");
}

// The White_Space property, all of it: the trimming of names and addresses rests on this set.
TEST(UnicodeText, WhiteSpaceIsTheTwentyFiveCharacters) {
  std::vector<char32_t> found;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (is_white_space(c)) found.push_back(c);
  }
  EXPECT_EQ(found, (std::vector<char32_t>{0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,
                                          0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                          0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028,
                                          0x2029, 0x202F, 0x205F, 0x3000}));
  for (char32_t c : {char32_t{0x110000}, char32_t{0x80000020}, char32_t{0xFFFFFFFF}}) {
    EXPECT_FALSE(is_white_space(c)) << static_cast<std::uint32_t>(c);
  }
}

}  // namespace
}  // namespace tembrin
