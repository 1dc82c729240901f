// Lossy UTF-8 decoding and Unicode white-space trimming.
#include "platform/unicode_text.hpp"

#include <algorithm>
#include <iterator>

namespace tembrin {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// UTF-8 encodings of the characters with the Unicode White_Space property.
constexpr std::string_view kWhiteSpace[] = {
    "\t",     "\n",     "\v",     "\f",     "\r",     " ",      "\u0085", "\u00A0", "\u1680",
    "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008",
    "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};

bool in_range(unsigned char c, unsigned char low, unsigned char high) {
  return c >= low && c <= high;
}

std::size_t white_prefix(std::string_view s) {
  for (auto w : kWhiteSpace) {
    if (s.starts_with(w)) return w.size();
  }
  return 0;
}

std::size_t white_suffix(std::string_view s) {
  for (auto w : kWhiteSpace) {
    if (s.ends_with(w)) return w.size();
  }
  return 0;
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
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  for (std::size_t n; (n = white_prefix(text)) != 0;) text.remove_prefix(n);
  for (std::size_t n; (n = white_suffix(text)) != 0;) text.remove_suffix(n);
  return text;
}

}  // namespace tembrin
