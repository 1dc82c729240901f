// Backups of the show: the writer with its rotation, and the listing with its French labels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "platform/atomic_file.hpp"
#include "showfile/show_file_state.hpp"

namespace tembrin {

inline constexpr std::size_t kBackupsKept = 30;
inline constexpr const char* kBackupFolder = "autosaves";
inline constexpr std::string_view kSafetyCopyPrefix = "show.avant-vide-";

struct BackupEntry {
  std::string id;  // "show.prev.json", or "autosaves/auto-1700000000000.json"
  std::string label;
  std::uint64_t time = 0;
  std::uint64_t fixtures = 0;
  std::uint64_t scenes = 0;
  std::uint64_t executors = 0;
  std::filesystem::path location;  // not part of the row
};

template <>
struct RecordFields<BackupEntry> {
  static constexpr std::string_view name = "BackupEntry";
  static constexpr auto fields =
      std::tuple{req("id", &BackupEntry::id),         req("label", &BackupEntry::label),
                 req("time", &BackupEntry::time),     req("fixtures", &BackupEntry::fixtures),
                 req("scenes", &BackupEntry::scenes), req("executors", &BackupEntry::executors)};
};

// The label of a backup from the part of its id after the last "/".
std::string_view backup_label(std::string_view id);

// "show.*.json" of the base folder (not "show.json") and "*.json" of "autosaves" that read as
// show documents; newest first, equal times by id descending.
std::vector<BackupEntry> list_backup_entries(const std::filesystem::path& base_dir);

// Writes "autosaves/{reason}-{ms}.json" for a show with content (nothing otherwise), then keeps
// the 30 newest "json" files. Callers hold the show-file lock; the base folder's privacy rule
// applies.
Status write_autosave(const ShowFileState& files, std::string_view reason, const Json& document);

// The same in a given folder at a given wall-clock time.
Status write_autosave_at(const std::filesystem::path& base_dir, std::string_view reason,
                         const Json& document, std::uint64_t now_ms);

// "{reason}-{ms}.json", the name every backup writer gives its file in "autosaves".
std::string backup_file_name(std::string_view reason, std::uint64_t now_ms);

// A backup written and flushed ahead of its name, so the show-file lock need not be held across
// the flush: `file` is already written in "autosaves". Names it at `now_ms`, renames it into
// place and rotates, as write_autosave_at does; callers hold the show-file lock.
Status place_backup(const std::filesystem::path& base_dir, std::string_view reason,
                    TemporaryFile& file, std::uint64_t now_ms);

// Deletes the oldest "json" files of the folder beyond the keep count; the file just written is
// never one of them, whatever its time says.
void rotate_backups(const std::filesystem::path& folder, const std::string& just_written);

// The same for the safety copies "show.avant-vide-*.json" beside the working show, and only them.
void rotate_safety_copies(const std::filesystem::path& folder, const std::string& just_written);

}  // namespace tembrin
