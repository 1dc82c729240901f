// The per-run invoke key every page request must carry: 16 random bytes written in Z85.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/result.hpp"

namespace tembrin {

// ZeroMQ's base-85: each 4 bytes, big-endian, as 5 characters. The size must be a multiple
// of 4.
std::string z85_encode(std::span<const std::uint8_t> bytes);

// 20 characters from the system's random source; an error when it cannot give 16 bytes.
Result<std::string> make_invoke_key();

}  // namespace tembrin
