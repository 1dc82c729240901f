// The one strict dotted-quad IPv4 parser and its writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tembrin {

// "255.255.255.255": no longer text can be a dotted quad.
inline constexpr std::size_t kMaxDottedQuadText = 15;

// Exactly four decimal numbers 0..255 joined by full stops, without leading zeros or signs.
// Unlike inet_aton, "10.1", "0x0a.0.0.1" and "010.0.0.1" are refused (they would name other
// hosts). The result is in host byte order.
std::optional<std::uint32_t> parse_dotted_quad(std::string_view text);

// Four decimal numbers without leading zeros; `address` in host byte order.
std::string format_dotted_quad(std::uint32_t address);

}  // namespace tembrin
