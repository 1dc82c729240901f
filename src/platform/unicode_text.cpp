// Lossy UTF-8 decoding and Unicode white-space trimming.
#include "platform/unicode_text.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace tembrin {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool in_range(unsigned char c, unsigned char low, unsigned char high) {
  return c >= low && c <= high;
}

// The length of the white-space character that starts `s`, or 0. Only the first character's
// bytes are handed to ICU, whose indices are 32-bit.
std::size_t white_prefix(std::string_view s) {
  if (s.empty()) return 0;
  const std::string_view head = s.substr(0, U8_MAX_LENGTH);
  std::int32_t end = 0;
  UChar32 c;
  U8_NEXT(head.data(), end, static_cast<std::int32_t>(head.size()), c);
  return c >= 0 && is_white_space(static_cast<char32_t>(c)) ? static_cast<std::size_t>(end) : 0;
}

// The length of the white-space character that ends `s`, or 0.
std::size_t white_suffix(std::string_view s) {
  if (s.empty()) return 0;
  const std::string_view tail = s.substr(s.size() - std::min<std::size_t>(s.size(), U8_MAX_LENGTH));
  const auto size = static_cast<std::int32_t>(tail.size());
  std::int32_t start = size;
  UChar32 c;
  U8_PREV(tail.data(), 0, start, c);
  return c >= 0 && is_white_space(static_cast<char32_t>(c)) ? static_cast<std::size_t>(size - start)
                                                            : 0;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    // Number of continuation bytes and the allowed range of the first one (the rest are 80..BF).
    std::size_t need = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (in_range(lead, 0xC2, 0xDF)) {
      need = 1;
    } else if (lead == 0xE0) {
      need = 2;
      low = 0xA0;
    } else if (in_range(lead, 0xE1, 0xEC) || in_range(lead, 0xEE, 0xEF)) {
      need = 2;
    } else if (lead == 0xED) {
      need = 2;
      high = 0x9F;
    } else if (lead == 0xF0) {
      need = 3;
      low = 0x90;
    } else if (in_range(lead, 0xF1, 0xF3)) {
      need = 3;
    } else if (lead == 0xF4) {
      need = 3;
      high = 0x8F;
    } else {
      out += kReplacement;
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool complete = true;
    for (std::size_t k = 0; k < need; ++k, ++j) {
      if (j >= bytes.size()) {
        complete = false;
        break;
      }
      const auto c = static_cast<unsigned char>(bytes[j]);
      if (!(k == 0 ? in_range(c, low, high) : in_range(c, 0x80, 0xBF))) {
        complete = false;
        break;
      }
    }
    if (complete) {
      out.append(bytes.substr(i, need + 1));
    } else {
      out += kReplacement;  // the byte that broke the sequence starts the next one
    }
    i = j;
  }
  return out;
}

bool is_white_space(char32_t c) {
  // Past U+10FFFF (negative as a UChar32 from 0x80000000 on) ICU answers false.
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0;
}

std::string_view trim_white_space(std::string_view text) {
  for (std::size_t n; (n = white_prefix(text)) != 0;) text.remove_prefix(n);
  for (std::size_t n; (n = white_suffix(text)) != 0;) text.remove_suffix(n);
  return text;
}

}  // namespace tembrin
