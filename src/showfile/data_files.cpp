// The data-folder JSON files on the atomic writer, and the file-name rules.
#include "showfile/data_files.hpp"

#include "platform/unicode_text.hpp"

#include <sys/stat.h>

#include <vector>

#include "platform/atomic_file.hpp"
#include "showfile/show_file_state.hpp"

namespace tembrin {
namespace {

// Writes and reads JSON files with French failure texts, converts times to Unix milliseconds and
// turns free text into file names. The name cleaning decodes UTF-8 to code points, filters and
// trims those, then encodes them again, so its length limit cannot cut a character in half. The
// extension helpers look at the path's bytes alone and touch no file. Nothing here keeps state
// between calls.
constexpr char32_t kReplacement = 0xFFFD;
constexpr std::size_t kMaxFileNameChars = 60;

// Code points of a UTF-8 text; each invalid sequence gives one U+FFFD per byte.
std::vector<char32_t> decode_utf8(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    // `min` is the smallest code point that needs this many bytes; a smaller result means an
    // overlong form. C0 AF decodes to 0x2F, below 0x80, so it gives two U+FFFD and not a "/".
    char32_t cp = 0, min = 0;
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    if ((c & 0xE0) == 0xC0) {
      n = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      n = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      n = 4, cp = c & 0x07, min = 0x10000;
    }
    // `n` is still 0 for a stray continuation byte or a lead byte of F8 and up. The size test must
    // come before the loop, which reads up to s[i + n - 1].
    bool valid = n != 0 && i + n <= s.size();
    for (std::size_t k = 1; valid && k < n; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      valid = (d & 0xC0) == 0x80;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (valid && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(cp);
      i += n;
    } else {
      out.push_back(kReplacement);
      // Only one byte is skipped, so a valid character right after a broken lead byte is still
      // decoded.
      ++i;
    }
  }
  return out;
}

// Expects a code point that decode_utf8 let through; it checks neither surrogates nor the upper
// limit. U+00E9 takes the second branch and gives C3 A9.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool becomes_space(char32_t c) {
  if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
  switch (c) {
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
      return true;
    default:
      return false;
  }
}

// The last component as the platform splits it: trailing separators do not end a name.
std::string_view last_component(const std::string& s) {
  // The result is a view into `s`, so the string must outlive it. "/" keeps its only character in
  // the loop and then yields an empty name.
  std::string_view v = s;
  while (v.size() > 1 && v.back() == '/') v.remove_suffix(1);
  const auto slash = v.rfind('/');
  return slash == std::string_view::npos ? v : v.substr(slash + 1);
}

}  // namespace

Status write_json_file(const std::filesystem::path& target, const Json& value) {
  auto failure = write_file_atomically(target, write_pretty(value));
  if (!failure) return {};
  // Only failures on the temporary file's content get the French prefix with the target; the other
  // steps fall through to the system's text alone.
  switch (failure->step) {
    case WriteStep::Write:
    case WriteStep::Sync:
      return make_error("Écriture impossible (" + path_text(target) + ") : " + failure->text);
    case WriteStep::CreateFolder:
    case WriteStep::Rename:
    case WriteStep::SyncFolder:
      break;
  }
  return make_error(std::move(failure->text));
}

Result<Json> read_json_file(const std::filesystem::path& path) {
  std::string text;
  if (auto failure = read_whole_file(path, text)) {
    return make_error("Lecture impossible (" + path_text(path) + ") : " + failure->text);
  }
  // A show document is untyped: a repeated key keeps its last value, as for any document.
  auto parsed = parse_json(text, kArgsParse);
  if (!parsed) return make_error(path_text(path) + " n'est pas un show lisible.");
  return parsed;
}

std::uint64_t unix_ms(std::chrono::system_clock::time_point t) {
  // The cast drops the part below a millisecond. The sign is tested before the conversion to
  // unsigned, where a negative count would wrap to a huge time.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch());
  return ms.count() < 0 ? 0 : static_cast<std::uint64_t>(ms.count());
}

std::uint64_t unix_now_ms() {
  return unix_ms(std::chrono::system_clock::now());
}

std::uint64_t file_mtime_ms(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || st.st_mtim.tv_sec < 0) return 0;
  // 12 s and 345678901 ns give 12 * 1000 + 345 = 12345.
  return static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000 +
         static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 1000000;
}

// Forbidden characters become spaces first, so that the collapsing step also merges the gaps they
// leave: "a/: b" turns into "a   b", then "a b".
std::string sanitize_file_name(std::string_view text) {
  std::vector<char32_t> chars = decode_utf8(text);
  for (auto& c : chars) {
    if (becomes_space(c)) c = ' ';
  }
  // Runs of white space become one space, none at either end.
  std::vector<char32_t> joined;
  joined.reserve(chars.size());
  for (char32_t c : chars) {
    if (is_white_space(c)) {
      // White space before the first kept character is dropped here, since `joined` is still
      // empty; a trailing run leaves one space, removed after the loop.
      if (!joined.empty() && joined.back() != ' ') joined.push_back(' ');
    } else {
      joined.push_back(c);
    }
  }
  if (!joined.empty() && joined.back() == ' ') joined.pop_back();

  // `begin` and `end` close in on the kept range without moving characters. White space is trimmed
  // again after the full stops because removing them can expose a space: ". Gala ." becomes " Gala
  // ", then "Gala".
  std::size_t begin = 0, end = joined.size();
  while (begin < end && joined[begin] == '.') ++begin;
  while (end > begin && joined[end - 1] == '.') --end;
  while (begin < end && is_white_space(joined[begin])) ++begin;
  while (end > begin && is_white_space(joined[end - 1])) --end;
  // The limit counts code points, not bytes: 60 of them can take up to 240 bytes in UTF-8.
  end = std::min(end, begin + kMaxFileNameChars);

  std::string out;
  for (std::size_t i = begin; i < end; ++i) append_utf8(out, joined[i]);
  return out;
}

std::optional<std::string> file_extension(const std::filesystem::path& p) {
  const std::string_view name = last_component(p.native());
  const auto dot = name.rfind('.');
  // "Gala." has an extension, the empty one, while ".tembrin" and "Gala" have none.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return std::string(name.substr(dot + 1));
}

bool has_extension(const std::filesystem::path& p, std::string_view extension) {
  const auto ext = file_extension(p);
  // The comparison is exact, case included: "Gala.TEMBRIN" does not have the extension "tembrin".
  return ext && *ext == extension;
}

}  // namespace tembrin
