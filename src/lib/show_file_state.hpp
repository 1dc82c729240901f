// The show file the working show belongs to, its dirty flag, and the report of both.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "json/record.hpp"

namespace tembrin {

struct ShowFileState {
  std::optional<std::uint64_t> saved_at;  // Unix milliseconds
  std::filesystem::path base_dir;
  std::optional<std::filesystem::path> current_path;
  std::optional<Json> saved_document;
  bool dirty = false;
};

struct FileStatus {
  std::optional<std::string> path;
  std::optional<std::string> file_name;
  bool dirty = false;
  std::optional<std::uint64_t> saved_at;
};

template <>
struct RecordFields<FileStatus> {
  static constexpr std::string_view name = "FileStatus";
  static constexpr auto fields =
      std::tuple{req("path", &FileStatus::path), req("fileName", &FileStatus::file_name),
                 req("dirty", &FileStatus::dirty), req("savedAt", &FileStatus::saved_at)};
};

// A path as text: UTF-8, invalid sequences replaced by U+FFFD.
std::string path_text(const std::filesystem::path& p);

// "/Shows/Gala.final.tembrin" -> "Gala.final"; "/Shows/.tembrin" -> ".tembrin"; "/" -> "".
std::string show_display_name(const std::filesystem::path& p);

// Read under the show-file lock.
FileStatus file_status_of(const ShowFileState& state);
void write_file_status(JsonWriter& w, const FileStatus& status);

// An object with a non-empty "fixtures" or "scenes" array.
bool show_has_content(const Json& document);

// The one dirty-flag rule, under the show-file lock: none -> clean; with a saved document,
// dirty when different (kinds matter); without one, dirty when the show has content.
void recompute_dirty(ShowFileState& state, const Json* document);

}  // namespace tembrin
