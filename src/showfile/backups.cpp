// Backup files: naming, rotation to the keep count, listing and labels.
#include "showfile/backups.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <utility>

#include "platform/atomic_file.hpp"
#include "showfile/data_files.hpp"
#include "showfile/show_scan.hpp"

namespace tembrin {
namespace {

// Names, writes, lists and prunes the JSON copies of a show. A write builds its name from a reason
// and a time, puts the file in the backup folder and then rotates that folder, passing the new
// name so that the new file is spared. Listing gathers files from the base folder and the backup
// folder and drops those it cannot read or count. Both listing and rotation put the newest file
// time first and settle ties by name. Labels come from the name's prefix alone, so a new reason
// needs a matching rule to get its own label.
struct LabelRule {
  std::string_view prefix;
  std::string_view label;
};

// Exclusive prefixes: no two can both match one name.
constexpr std::array<LabelRule, 9> kLabelRules{{
    {"show.avant-maj", "Avant une mise à jour"},
    {"auto-", "Automatique (toutes les 10 min)"},
    {"avant-modele", "Avant un show à partir d'un modèle"},
    {"avant-vidage", "Avant de vider les exécuteurs"},
    {"show.avant-vide", "Avant un show vide"},
    {"show.sauvegarde", "Sauvegarde de secours"},
    {"avant-ouverture", "Avant d'ouvrir un autre show"},
    {"avant-restauration", "Avant une restauration"},
    {"avant-generation", "Avant une programmation automatique"},
}};

// `id` tells the two folders apart, as in "autosaves/auto-17.json", while `name` is the bare file
// name that the label is taken from.
struct Candidate {
  std::string id;
  std::string name;
  std::filesystem::path location;
};

template <class Keep>
void collect(const std::filesystem::path& folder, std::string_view id_prefix, Keep keep,
             std::vector<Candidate>& out) {
  // Errors are collected, not thrown: a missing folder adds nothing, and a failure midway keeps
  // what was already found.
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = path_text(it->path().filename());
    if (keep(std::string_view(name))) {
      out.push_back({std::string(id_prefix) + name, name, it->path()});
    }
  }
}

// Deletes the oldest files of the folder that `kept` selects beyond the keep count; the file just
// written is never one of them, whatever its time says.
template <class Kept>
void rotate_matching(const std::filesystem::path& folder, const std::string& just_written,
                     Kept kept) {
  // The time is read once per file, so the sort compares fixed values even if a file changes
  // meanwhile.
  struct Entry {
    std::string name;
    std::uint64_t time;
  };
  std::vector<Entry> others;
  bool found_new = false;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().native();
    if (!kept(name)) continue;
    if (name == just_written) {
      found_new = true;
      continue;
    }
    others.push_back({std::move(name), file_mtime_ms(it->path())});
  }
  std::sort(others.begin(), others.end(), [](const Entry& a, const Entry& b) {
    if (a.time != b.time) return a.time > b.time;
    return a.name > b.name;
  });
  // Were the keep count 10, a new file that was found takes one place and the 9 newest others
  // stay; if it was not found, 10 stay. The count must be at least 1, since 0 - 1 would wrap to a
  // huge size and nothing would be deleted.
  const std::size_t keep_others = found_new ? kBackupsKept - 1 : kBackupsKept;
  for (std::size_t i = keep_others; i < others.size(); ++i) {
    // Files only, as a plain removal does; a failure moves on to the next.
    ::unlink((folder / others[i].name).c_str());
  }
}

}  // namespace

// Takes an id or a bare name: "autosaves/auto-17.json" is cut to "auto-17.json" and matches the
// "auto-" rule.
std::string_view backup_label(std::string_view id) {
  const auto slash = id.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? id : id.substr(slash + 1);
  if (name == "show.prev.json") return "Copie au démarrage";
  for (const auto& rule : kLabelRules) {
    if (name.starts_with(rule.prefix)) return rule.label;
  }
  return "Sauvegarde";
}

std::vector<BackupEntry> list_backup_entries(const std::filesystem::path& base_dir) {
  std::vector<Candidate> candidates;
  collect(
      base_dir, "",
      [](std::string_view n) {
        // Leaves out show.json, the current show itself.
        return n.starts_with("show.") && n.ends_with(".json") && n != "show.json";
      },
      candidates);
  collect(
      base_dir / kBackupFolder, "autosaves/",
      [](std::string_view n) { return n.ends_with(".json"); }, candidates);

  std::vector<BackupEntry> entries;
  for (auto& c : candidates) {
    // Counted from the text: a listing of dozens of full shows builds no document.
    std::string text;
    // A true result means failure here. Skipping the file keeps one damaged copy from spoiling the
    // whole list.
    if (read_whole_file(c.location, text)) continue;
    const auto counts = scan_show_counts(text);
    if (!counts) continue;
    // Braced values are evaluated left to right, so the file time is read before `location` is
    // moved away in the last place.
    entries.push_back({std::move(c.id), std::string(backup_label(c.name)),
                       file_mtime_ms(c.location), counts->fixtures, counts->scenes,
                       counts->executors, std::move(c.location)});
  }
  std::sort(entries.begin(), entries.end(), [](const BackupEntry& a, const BackupEntry& b) {
    if (a.time != b.time) return a.time > b.time;
    return a.id > b.id;
  });
  return entries;
}

// A show without content counts as success and is left before the base folder is prepared, so it
// creates nothing on disk.
Status write_autosave(const ShowFileState& files, std::string_view reason, const Json& document) {
  if (!show_has_content(document)) return {};
  if (auto ready = prepare_base_folder(files); !ready) return ready;
  return write_autosave_at(files.base_dir, reason, document, unix_now_ms());
}

Status write_autosave_at(const std::filesystem::path& base_dir, std::string_view reason,
                         const Json& document, std::uint64_t now_ms) {
  if (!show_has_content(document)) return {};
  const auto folder = base_dir / kBackupFolder;
  const std::string name = backup_file_name(reason, now_ms);
  // Rotation comes only after a successful write; otherwise a failed save could cost an old
  // backup.
  if (auto written = write_json_file(folder / name, document); !written) return written;
  rotate_backups(folder, name);
  return {};
}

// Reason "auto" at time 17 gives "auto-17.json"; the dash is part of what the "auto-" label rule
// matches.
std::string backup_file_name(std::string_view reason, std::uint64_t now_ms) {
  return std::string(reason) + "-" + std::to_string(now_ms) + ".json";
}

Status place_backup(const std::filesystem::path& base_dir, std::string_view reason,
                    TemporaryFile& file, std::uint64_t now_ms) {
  const auto folder = base_dir / kBackupFolder;
  const std::string name = backup_file_name(reason, now_ms);
  // Unlike Status, replace() returns something only on failure.
  if (auto failed = file.replace(folder / name)) return make_error(std::move(failed->text));
  rotate_backups(folder, name);
  return {};
}

void rotate_backups(const std::filesystem::path& folder, const std::string& just_written) {
  rotate_matching(folder, just_written,
                  [](const std::string& name) { return has_extension(name, "json"); });
}

// Other JSON files in the folder are neither counted nor deleted.
void rotate_safety_copies(const std::filesystem::path& folder, const std::string& just_written) {
  rotate_matching(folder, just_written, [](const std::string& name) {
    return name.starts_with(kSafetyCopyPrefix) && has_extension(name, "json");
  });
}

}  // namespace tembrin
