// Dotted-quad IPv4 text, read strictly and written plainly.
#include "platform/ipv4.hpp"

namespace tembrin {

// Turns dotted-quad text into a 32-bit address in host byte order and back. The parser makes one
// pass, shifting in each part as soon as its digits have passed the checks, and gives up at the
// first breach. The writer takes the same four bytes from the top down.
std::optional<std::uint32_t> parse_dotted_quad(std::string_view text) {
  // Refused before any scan, so an outside text of any length costs nothing.
  if (text.size() > kMaxDottedQuadText) return std::nullopt;
  std::uint32_t address = 0;
  std::size_t pos = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (pos >= text.size() || text[pos] != '.') return std::nullopt;
      ++pos;
    }
    const std::size_t first = pos;
    std::uint32_t value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      value = value * 10 + static_cast<std::uint32_t>(text[pos] - '0');
      ++pos;
      // Stopping at the fourth digit keeps value at 9999 or less, so it cannot overflow.
      if (pos - first > 3) return std::nullopt;
    }
    const std::size_t digits = pos - first;
    if (digits == 0 || value > 255) return std::nullopt;
    if (digits > 1 && text[first] == '0') return std::nullopt;
    address = (address << 8) | value;
  }
  if (pos != text.size()) return std::nullopt;
  return address;
}

std::string format_dotted_quad(std::uint32_t address) {
  std::string out;
  out.reserve(15);
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (shift != 24) out += '.';
    out += std::to_string((address >> shift) & 0xFF);
  }
  return out;
}

}  // namespace tembrin
