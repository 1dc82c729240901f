// Unicode text operations that byte-wise code must not attempt (ICU underneath).
#pragma once

#include <string>
#include <string_view>

namespace tembrin {

// Full Unicode lower-casing of UTF-8 text (root locale); invalid sequences become U+FFFD.
std::string unicode_lower(std::string_view utf8);

}  // namespace tembrin
