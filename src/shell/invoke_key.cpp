// Z85 encoding and the random invoke key.
#include "shell/invoke_key.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>

#include "base/system_error.hpp"

namespace tembrin {

namespace {
// Draws 16 bytes from the kernel and writes them as printable text, each 32-bit group becoming
// five base-85 digits looked up in this alphabet. The position of a character is its digit value,
// so the order must not change.
constexpr std::string_view kZ85 =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
}  // namespace

std::string z85_encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() / 4 * 5);
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    std::uint32_t v = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                      (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
    char group[5];
    // Digits come out lowest first, so the group is filled from the end: bytes 0, 0, 0, 86 give v
    // = 86 and the text "00011".
    for (int k = 4; k >= 0; --k) {
      group[k] = kZ85[v % 85];
      v /= 85;
    }
    out.append(group, 5);
  }
  return out;
}

Result<std::string> make_invoke_key() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t got = 0;
  // getrandom may give fewer bytes than asked or be interrupted by a signal, so the loop continues
  // from what it has.
  while (got < bytes.size()) {
    const ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return make_error("random source: " + system_error_text(errno));
    }
    got += static_cast<std::size_t>(n);
  }
  return z85_encode(bytes);
}

}  // namespace tembrin
