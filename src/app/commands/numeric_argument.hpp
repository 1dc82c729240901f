// The numeric argument reader: any JSON number as the nearest 32-bit float, sign kept.
#pragma once

#include <string_view>

#include "app/dispatch.hpp"

namespace tembrin {

// Anything but a number, or a missing key, is refused with the bridge's text.
inline Result<float> parse_f32_argument(const Args& args, std::string_view key) {
  return args.required<float>(key);
}

}  // namespace tembrin
