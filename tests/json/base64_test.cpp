// Base64 as the bytes replies write it and the signature files read it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/base64.hpp"

namespace tembrin {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Base64, EncodesWithPadding) {
  const struct {
    Bytes bytes;
    const char* text;
  } cases[] = {
      {{}, ""},
      {{'h'}, "aA=="},
      {{'h', 'i'}, "aGk="},
      {{'h', 'i', '!'}, "aGkh"},
      {{0xFB, 0xFF, 0xBF}, "+/+/"},
      {{0, 0, 0, 0}, "AAAAAA=="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base64_encode(c.bytes), c.text) << c.text;
    EXPECT_EQ(base64_decode(c.text), c.bytes) << c.text;
  }
  Bytes all(256);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i);
  for (std::size_t n = 0; n <= all.size(); ++n) {
    const Bytes part(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(base64_decode(base64_encode(part)), part) << n;
  }
}

// Decoding takes exactly the padded alphabet, except that the bits of the last character past
// the data are ignored.
TEST(Base64, DecodesStrictly) {
  const struct {
    std::string text;
    std::optional<Bytes> bytes;
  } cases[] = {
      {"aGk=", Bytes{'h', 'i'}},
      {"aGl=", Bytes{'h', 'i'}},  // unused bits set
      {"aB==", Bytes{'h'}},
      {"aP==", Bytes{'h'}},
      {"AAAAaGk=", Bytes{0, 0, 0, 'h', 'i'}},
      {"a", std::nullopt},
      {"aGk", std::nullopt},  // padding required
      {"aA", std::nullopt},
      {"aA=", std::nullopt},
      {"aGk==", std::nullopt},
      {"aGkh=", std::nullopt},
      {"aGkh====", std::nullopt},
      {"a=Gk", std::nullopt},
      {"aG=k", std::nullopt},
      {"a===", std::nullopt},
      {"====", std::nullopt},
      {"aGk=aGk=", std::nullopt},  // padding only at the end
      {"aA==aGkh", std::nullopt},
      {"!!!!", std::nullopt},
      {"aG-_", std::nullopt},  // URL-safe letters
      {"aGk =", std::nullopt},
      {" aGk=", std::nullopt},
      {"aGk=\n", std::nullopt},
      {"aG\nk=", std::nullopt},
      {std::string("aGk\0", 4), std::nullopt},
      {"aGk\x80", std::nullopt},
      {"aG\xFF=", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(base64_decode(c.text), c.bytes) << c.text;
}

}  // namespace
}  // namespace tembrin
