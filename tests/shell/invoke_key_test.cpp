// The invoke key: Z85 encoding, the random key's form, and the key comparison.
#include <gtest/gtest.h>

#include <array>

#include "assets/bridge_script.hpp"
#include "shell/invoke_key.hpp"

namespace tembrin {
namespace {

// Checks that bytes turn into the standard Z85 text, that two random keys are well formed and
// differ, and that comparing keys accepts an exact match alone. The random keys change on each
// run, so their test can look at length and alphabet but not at exact text, which the fixed
// vectors cover.
TEST(Z85, EncodesTheReferenceVectors) {
  // ZeroMQ's own example, then the extremes of one group.
  const std::array<std::uint8_t, 8> hello{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(hello), "HelloWorld");
  const std::array<std::uint8_t, 4> zero{0, 0, 0, 0};
  EXPECT_EQ(z85_encode(zero), "00000");
  const std::array<std::uint8_t, 4> ones{0xFF, 0xFF, 0xFF, 0xFF};
  // 0xFFFFFFFF is 4294967295, whose base-85 digits are 82, 23, 54, 12 and 0; in the alphabet these
  // are %, n, S, c and 0.
  EXPECT_EQ(z85_encode(ones), "%nSc0");
}

TEST(InvokeKey, TwentyZ85CharactersDifferentEachTime) {
  const std::string alphabet =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  auto a = make_invoke_key();
  auto b = make_invoke_key();
  ASSERT_TRUE(a.ok() && b.ok());
  for (const auto& key : {*a, *b}) {
    EXPECT_EQ(key.size(), 20u);
    EXPECT_EQ(key.find_first_not_of(alphabet), std::string::npos) << key;
  }
  EXPECT_NE(*a, *b);
}

TEST(InvokeKey, ComparesWholeKeysOnly) {
  EXPECT_TRUE(same_invoke_key("abcdefghij0123456789", "abcdefghij0123456789"));
  EXPECT_FALSE(same_invoke_key("abcdefghij0123456789", "abcdefghij012345678"));
  EXPECT_FALSE(same_invoke_key("abcdefghij0123456789", "abcdefghij012345678X"));
  EXPECT_FALSE(same_invoke_key("abcdefghij0123456789", ""));
}

}  // namespace
}  // namespace tembrin
