// Base64 over libsodium, with the strictness its readers have always had.
#include "json/base64.hpp"

#include <sodium.h>

#include <algorithm>

namespace tembrin {
namespace {

constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The codec needs none of what sodium_init can fail on; the library asks for it once all the same.
void init_sodium_once() {
  [[maybe_unused]] static const int once = sodium_init();
}

// libsodium refuses a last character whose bits past the data are set ("AB=="), which decoding
// has always ignored: the copy to decode in its place, with those bits cleared.
std::optional<std::string> with_unused_bits_cleared(std::string_view text) {
  const std::size_t pad = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
  if (pad == 0 || text.size() < 4) return std::nullopt;
  const std::size_t last = text.size() - pad - 1;
  const std::size_t value = kAlphabet.find(text[last]);
  const std::size_t unused = pad == 2 ? 0x0F : 0x03;
  if (value == std::string_view::npos || (value & unused) == 0) return std::nullopt;
  std::string copy(text);
  copy[last] = kAlphabet[value & ~unused];
  return copy;
}

}  // namespace

std::string base64_encode(const std::uint8_t* data, std::size_t size) {
  init_sodium_once();
  std::string out(sodium_base64_ENCODED_LEN(size, kVariant), '\0');  // with the final zero
  sodium_bin2base64(out.data(), out.size(), data, size, kVariant);
  out.pop_back();
  return out;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  init_sodium_once();
  if (text.size() % 4 != 0) return std::nullopt;
  // libsodium takes no null output buffer, which an empty vector's may be.
  if (text.empty()) return std::vector<std::uint8_t>{};
  // libsodium 1.0.18 reads a byte from 0x80 up as '/'; none is a base64 character.
  if (std::any_of(text.begin(), text.end(),
                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    return std::nullopt;
  }
  const auto cleared = with_unused_bits_cleared(text);
  const std::string_view canonical = cleared ? std::string_view(*cleared) : text;
  std::vector<std::uint8_t> out(canonical.size() / 4 * 3);
  std::size_t size = 0;
  // No characters to ignore and no end pointer: white space or anything after the padding
  // refuses the text.
  if (sodium_base642bin(out.data(), out.size(), canonical.data(), canonical.size(), nullptr, &size,
                        nullptr, kVariant) != 0) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

}  // namespace tembrin
