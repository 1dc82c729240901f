// ICU conversions between UTF-8 and UTF-16 around the case mapping.
#include "platform/unicode.hpp"

#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <vector>

namespace tembrin {

// Lower-cases UTF-8 through ICU in three conversions: to UTF-16, case mapping, back to UTF-8. The
// status is reset before each call because ICU does nothing when handed a failure code, and any
// failed step returns the input bytes unchanged.
std::string unicode_lower(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  // With no buffer this call only measures: it sets length and reports overflow, which is expected
  // here.
  u_strFromUTF8WithSub(nullptr, 0, &length, utf8.data(), static_cast<int32_t>(utf8.size()), 0xFFFD,
                       nullptr, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::string(utf8);
  std::vector<UChar> wide(static_cast<std::size_t>(length) + 1);
  status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(wide.data(), length + 1, &length, utf8.data(),
                       static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return std::string(utf8);

  // Lower-casing can lengthen text: U+0130 becomes two units, i and U+0307.
  std::vector<UChar> lower(wide.size() * 3 + 1);
  status = U_ZERO_ERROR;
  int32_t lower_length = u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), wide.data(),
                                      length, "", &status);
  if (U_FAILURE(status)) return std::string(utf8);

  // One UTF-16 unit needs at most three UTF-8 bytes; a surrogate pair needs four for two.
  std::string out(static_cast<std::size_t>(lower_length) * 3 + 1, '\0');
  int32_t out_length = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &out_length, lower.data(), lower_length,
              &status);
  if (U_FAILURE(status)) return std::string(utf8);
  out.resize(static_cast<std::size_t>(out_length));
  return out;
}

}  // namespace tembrin
