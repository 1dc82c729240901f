// The backup commands: the list, a backup asked by the interface, and restoring one.
#include <optional>
#include <string>

#include "app/app_state.hpp"
#include "app/commands.hpp"
#include "showfile/backups.hpp"
#include "showfile/data_files.hpp"

namespace tembrin {
namespace {

// Lists the backups, writes one for a fixed set of reasons, and reads one back by its id. Handlers
// that need the snapshot copy it first, in a statement of its own; then comes the show-file lock,
// then the backups mutex, and a new handler must keep that order to avoid a deadlock. A base
// folder that cannot be read gives an empty list, so restoring then finds no such backup.
std::vector<BackupEntry> listed_backups(const ShowFileState& files) {
  if (!base_folder_readable(files)) return {};
  return list_backup_entries(files.base_dir);
}

Reply list_backups(AppState& state, const Args&) {
  auto files = state.show_file.lock();
  std::lock_guard<std::mutex> folder(state.backups);
  return Reply::value(listed_backups(*files));
}

Reply backup_show(AppState& state, const Args& args) {
  TEMBRIN_ARG(reason, args.required<std::string>("reason"));
  // The caller may give these two reasons and no other; "avant-restauration", which restore_backup
  // writes itself, is refused here.
  if (reason != "avant-generation" && reason != "avant-vidage") {
    return Reply::error("raison inconnue");
  }
  const std::optional<Json> snapshot = *state.show_snapshot.lock();
  // With no show in memory there is nothing to copy, which counts as success.
  if (!snapshot) return Reply::null();
  auto files = state.show_file.lock();
  std::lock_guard<std::mutex> folder(state.backups);
  if (auto written = write_autosave(*files, reason, *snapshot); !written) {
    return Reply::error(written.error());
  }
  return Reply::null();
}

Reply restore_backup(AppState& state, const Args& args) {
  TEMBRIN_ARG(id, args.required<std::string>("id"));
  const std::optional<Json> current = *state.show_snapshot.lock();
  auto files = state.show_file.lock();
  std::lock_guard<std::mutex> folder(state.backups);
  // Only a listed id is ever read, so no id can lead out of the backup folders.
  std::optional<std::filesystem::path> location;
  for (auto& entry : listed_backups(*files)) {
    if (entry.id == id) {
      location = std::move(entry.location);
      break;
    }
  }
  if (!location) return Reply::error("Cette sauvegarde n'existe plus.");
  // Read before the safety copy is written: an unreadable backup fails here without adding a file,
  // and the document is already in memory when the folder changes.
  auto document = read_json_file(*location);
  if (!document) return Reply::error(document.error());
  if (current) {
    // A failed safety copy cancels the restore, so the caller keeps its current show.
    if (auto written = write_autosave(*files, "avant-restauration", *current); !written) {
      return Reply::error(written.error());
    }
  }
  return Reply::document(*document);
}

}  // namespace

void append_backup_commands(std::vector<CommandEntry>& table) {
  table.push_back({"list_backups", list_backups});
  table.push_back({"backup_show", backup_show});
  table.push_back({"restore_backup", restore_backup});
}

}  // namespace tembrin
