// Show templates in the "templates" folder of the base folder.
#include <algorithm>
#include <optional>
#include <string>
#include <system_error>

#include "app/app_state.hpp"
#include "app/commands.hpp"
#include "base/system_error.hpp"
#include "platform/unicode.hpp"
#include "showfile/backups.hpp"
#include "showfile/data_files.hpp"

namespace tembrin {
namespace {

// Lists, saves, loads and deletes show templates kept as ".tembrin" files in one folder under the
// base folder. Saving, loading and deleting turn the given name into a path by the same rule, so
// they agree on which file a name means. Each handler holds the show file lock during its disk
// work, which keeps the base folder fixed meanwhile. Loading only returns the document to the
// caller, after an autosave of the current show; it installs nothing in the engine.
constexpr const char* kNoName = "Donne un nom au modèle.";

std::filesystem::path template_folder(const ShowFileState& files) {
  return files.base_dir / "templates";
}

// The sanitised name keeps every template inside the folder: no separator survives it.
Result<std::filesystem::path> template_path(const ShowFileState& files, std::string_view name) {
  const std::string clean = sanitize_file_name(name);
  // A name with nothing left after cleaning is refused, since the path would otherwise be a bare
  // ".tembrin". Two names that clean to the same text share one file.
  if (clean.empty()) return make_error(kNoName);
  return template_folder(files) / (clean + ".tembrin");
}

struct TemplateRow {
  std::string name;
  std::uint64_t fixtures = 0;
  std::uint64_t scenes = 0;
  std::uint64_t executors = 0;
  std::uint64_t time = 0;
};

}  // namespace

// The specialisation has to stand outside the unnamed namespace, and before list_templates has its
// rows serialised.
template <>
struct RecordFields<TemplateRow> {
  static constexpr std::string_view name = "TemplateRow";
  static constexpr auto fields =
      std::tuple{req("name", &TemplateRow::name), req("fixtures", &TemplateRow::fixtures),
                 req("scenes", &TemplateRow::scenes), req("executors", &TemplateRow::executors),
                 req("time", &TemplateRow::time)};
};

namespace {

Reply list_templates(AppState& state, const Args&) {
  auto files = state.show_file.lock();
  std::vector<TemplateRow> rows;
  // An unreadable base folder gives an empty list, not an error.
  if (base_folder_readable(*files)) {
    std::error_code ec;
    // With the error code overload a missing "templates" folder does not throw: ec is set, the
    // loop never starts and the list stays empty. An error while advancing ends the loop and keeps
    // the rows found so far.
    std::filesystem::directory_iterator it(template_folder(*files), ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
      const auto& path = it->path();
      if (!has_extension(path, "tembrin")) continue;
      auto document = read_json_file(path);
      // One file that cannot be read as JSON is left out so that the others are still listed.
      if (!document) continue;
      const ShowCounts counts = show_counts(*document);
      rows.push_back({show_display_name(path), counts.fixtures, counts.scenes, counts.executors,
                      file_mtime_ms(path)});
    }
  }
  // Pairs each lower-cased name with its row index, so the case conversion runs once per row and
  // not at each comparison. Rows "b", "A" give keys ("b", 0), ("a", 1), which sort to the indexes
  // 1, 0.
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) keys.emplace_back(unicode_lower(rows[i].name), i);
  // Stable, so names that differ only by case keep the order in which the folder gave them.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<TemplateRow> sorted;
  sorted.reserve(rows.size());
  // Each index occurs once in the keys, so no row is moved from twice.
  for (const auto& k : keys) sorted.push_back(std::move(rows[k.second]));
  return Reply::value(sorted);
}

Reply save_template(AppState& state, const Args& args) {
  TEMBRIN_ARG(name, args.required<std::string>("name"));
  TEMBRIN_ARG(show, args.take("show"));
  auto files = state.show_file.lock();
  auto path = template_path(*files, name);
  if (!path) return Reply::error(path.error());
  if (auto ready = prepare_base_folder(*files); !ready) return Reply::error(ready.error());
  if (auto written = write_json_file(*path, show); !written) return Reply::error(written.error());
  JsonWriter w;
  // The reply is the name taken from the final path, which can differ from the one requested after
  // cleaning.
  w.string(show_display_name(*path));
  return Reply::json_text(w.take());
}

Reply load_template(AppState& state, const Args& args) {
  TEMBRIN_ARG(name, args.required<std::string>("name"));
  // The snapshot is copied and its lock released within this statement, before the show file lock
  // is taken, so the two are not held together here.
  const std::optional<Json> current = *state.show_snapshot.lock();
  auto files = state.show_file.lock();
  auto path = template_path(*files, name);
  if (!path) return Reply::error(path.error());
  auto document = read_json_file(*path);
  if (!document) return Reply::error(document.error());
  if (!is_show_document(*document)) {
    return Reply::error("Le modèle « " + name + " » est illisible.");
  }
  // The autosave comes before the reply: if it fails, the caller gets the error and not the
  // template, so the current show is not replaced without a copy.
  if (current) {
    std::lock_guard<std::mutex> folder(state.backups);
    if (auto written = write_autosave(*files, "avant-modele", *current); !written) {
      return Reply::error(written.error());
    }
  }
  return Reply::document(*document);
}

Reply delete_template(AppState& state, const Args& args) {
  TEMBRIN_ARG(name, args.required<std::string>("name"));
  auto files = state.show_file.lock();
  auto path = template_path(*files, name);
  if (!path) return Reply::error(path.error());
  std::error_code ec;
  if (!std::filesystem::remove(*path, ec)) {
    // remove also returns false, with ec clear, when there was no such file; ENOENT then supplies
    // the text for that case.
    return Reply::error(system_error_text(ec ? ec.value() : ENOENT));
  }
  return Reply::null();
}

}  // namespace

void append_template_commands(std::vector<CommandEntry>& table) {
  table.push_back({"list_templates", list_templates});
  table.push_back({"save_template", save_template});
  table.push_back({"load_template", load_template});
  table.push_back({"delete_template", delete_template});
}

}  // namespace tembrin
