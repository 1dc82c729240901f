// Text from outside bytes: lossy UTF-8 decoding and trimming of Unicode white space.
#pragma once

#include <string>
#include <string_view>

namespace tembrin {

// Valid UTF-8 kept as it is; each maximal invalid subsequence becomes one U+FFFD, the way
// common lossy decoders do it (so a cut-off three-byte sequence gives one replacement).
std::string utf8_lossy(std::string_view bytes);

// The Unicode White_Space property.
bool is_white_space(char32_t c);

// Removes the characters with the Unicode White_Space property at both ends of UTF-8 text.
std::string_view trim_white_space(std::string_view text);

}  // namespace tembrin
