// The show file the working show belongs to, its dirty flag, and the report of both.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "json/record.hpp"

namespace tembrin {

struct ShowFileState {
  std::optional<std::uint64_t> saved_at;  // Unix milliseconds
  std::filesystem::path base_dir;
  std::optional<std::filesystem::path> current_path;
  std::optional<Json> saved_document;
  bool dirty = false;
  // The fallback base folder lies in a temporary folder that others can write to.
  bool base_must_be_private = false;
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

// An object whose "version" is the unsigned integer 1 and whose "fixtures" is an array.
bool is_show_document(const Json& document);

struct ShowCounts {
  std::uint64_t fixtures = 0;
  std::uint64_t scenes = 0;
  std::uint64_t executors = 0;  // executors holding at least one cue
};
ShowCounts show_counts(const Json& document);

// The one dirty-flag rule, under the show-file lock: none -> clean; with a saved document,
// dirty when different (kinds matter); without one, dirty when the show has content.
void recompute_dirty(ShowFileState& state, const Json* document);

// Reading the base folder: the fallback one is refused when another user owns it or others may
// write to it (a missing one is fine: there is nothing to read).
bool base_folder_readable(const ShowFileState& state);

// Before writing into the base folder: the fallback one is created 0700 when missing, and refused
// with the system's permission text when it is not ours alone.
Status prepare_base_folder(const ShowFileState& state);

}  // namespace tembrin
