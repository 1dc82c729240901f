// RFC 4648 base64 with padding, for raw-byte replies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tembrin {

std::string base64_encode(const std::uint8_t* data, std::size_t size);
inline std::string base64_encode(const std::vector<std::uint8_t>& bytes) {
  return base64_encode(bytes.data(), bytes.size());
}

// Strict decoding (padding required, no white space); none on any other character.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace tembrin
