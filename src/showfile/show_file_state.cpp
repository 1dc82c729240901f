// Show-file state helpers shared by start-up, the show commands and the status report.
#include "showfile/show_file_state.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/system_error.hpp"

namespace tembrin {
namespace {

// Length of the valid UTF-8 sequence at s[i], or 0.
std::size_t utf8_sequence(const std::string& s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  std::size_t n = 0;
  std::uint32_t min = 0;
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) {
    n = 2;
    min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3;
    min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
  // for four. For C3 A9, cp starts at 3 and becomes (3 << 6) | 0x29 = 0xE9.
  std::uint32_t cp = c & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    const auto d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (d & 0x3F);
  }
  // Overlong forms, values past the Unicode range and surrogates are refused even when their bytes
  // are well formed.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// A missing member and one of another kind both count as 0, so callers need no check of their own
// on the member.
std::size_t array_size(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_array() ? it->size() : 0;
}

// 0 for a folder that is ours alone, ENOENT when missing, else the error to report.
int fallback_folder_error(const std::filesystem::path& dir) {
  struct stat st {};
  // lstat looks at the link itself, so a link to a folder fails the S_ISDIR test below instead of
  // passing as its target.
  if (::lstat(dir.c_str(), &st) != 0) return errno;
  // A link, or a folder someone else could fill or swap files in, is not ours.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
    return EACCES;
  }
  return 0;
}

}  // namespace

std::string path_text(const std::filesystem::path& p) {
  const std::string& raw = p.native();
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size();) {
    const std::size_t n = utf8_sequence(raw, i);
    if (n == 0) {
      // The three bytes are U+FFFD in UTF-8. One is written per bad byte, and the scan resumes at
      // the very next one.
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(raw, i, n);
      i += n;
    }
  }
  return out;
}

// Works on the raw bytes and converts only the final name; "/" and "." are single bytes in UTF-8,
// so cutting there splits no character.
std::string show_display_name(const std::filesystem::path& p) {
  std::string s = p.native();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  const auto slash = s.rfind('/');
  std::string name = slash == std::string::npos ? s : s.substr(slash + 1);
  if (name.empty() || name == ".." || name == "." || name == "/") return "";
  const auto dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0) name.resize(dot);
  return path_text(name);
}

FileStatus file_status_of(const ShowFileState& state) {
  FileStatus s;
  // Path and name are set together, or both stay empty when the show has no file yet.
  if (state.current_path) {
    s.path = path_text(*state.current_path);
    s.file_name = show_display_name(*state.current_path);
  }
  s.dirty = state.dirty;
  s.saved_at = state.saved_at;
  return s;
}

void write_file_status(JsonWriter& w, const FileStatus& status) {
  write_value(w, status);
}

bool show_has_content(const Json& document) {
  if (!document.is_object()) return false;
  // Executors alone do not make content: a show holding nothing but those counts as empty, here
  // and in the dirty rule below.
  for (const char* key : {"fixtures", "scenes"}) {
    auto it = document.find(key);
    if (it != document.end() && it->is_array() && !it->empty()) return true;
  }
  return false;
}

bool is_show_document(const Json& document) {
  if (!document.is_object()) return false;
  auto version = document.find("version");
  // The kind matters as well as the value: 1.0 is a float and fails, as does a signed integer 1
  // built in code.
  if (version == document.end() || !version->is_number_unsigned() ||
      version->get<std::uint64_t>() != 1) {
    return false;
  }
  auto fixtures = document.find("fixtures");
  return fixtures != document.end() && fixtures->is_array();
}

ShowCounts show_counts(const Json& document) {
  ShowCounts counts;
  if (!document.is_object()) return counts;
  counts.fixtures = array_size(document, "fixtures");
  counts.scenes = array_size(document, "scenes");
  // An executor counts only with a non-empty "cues" array: [{"cues": []}, {"cues": [{}]}, 5] gives
  // 1. scan_show_counts promises the same figures from the text, so a change of rule belongs in
  // both.
  if (auto it = document.find("executors"); it != document.end() && it->is_array()) {
    for (const auto& executor : *it) {
      if (executor.is_object() && array_size(executor, "cues") > 0) ++counts.executors;
    }
  }
  return counts;
}

void recompute_dirty(ShowFileState& state, const Json* document) {
  if (!document) {
    state.dirty = false;
  } else if (state.saved_document) {
    // Content is compared, not edits counted, so undoing a change by hand makes the show clean
    // again.
    state.dirty = !json_equal(*document, *state.saved_document);
  } else {
    state.dirty = show_has_content(*document);
  }
}

bool base_folder_readable(const ShowFileState& state) {
  if (!state.base_must_be_private) return true;
  const int err = fallback_folder_error(state.base_dir);
  return err == 0 || err == ENOENT;
}

Status prepare_base_folder(const ShowFileState& state) {
  if (!state.base_must_be_private) return {};
  int err = fallback_folder_error(state.base_dir);
  if (err == ENOENT) {
    // EEXIST is no failure: something may have appeared at that path since the first look. The
    // second check then decides whether it is acceptable, so it must follow mkdir in both cases.
    if (::mkdir(state.base_dir.c_str(), 0700) != 0 && errno != EEXIST) {
      return make_error(system_error_text(errno));
    }
    err = fallback_folder_error(state.base_dir);
  }
  if (err != 0) return make_error(system_error_text(err));
  return {};
}

}  // namespace tembrin
