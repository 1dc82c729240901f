// The base folder, its "files.json" and "recent.json", and the show-file extension rule.
#include "showfile/show_files.hpp"

#include <algorithm>

#include "showfile/data_files.hpp"

namespace tembrin {

// Chooses the base folder and keeps two small JSON files in it, one naming the current show and
// one listing recent shows. The state made here comes first, because its folder and privacy flag
// steer the later calls: reads ask base_folder_readable, writes ask prepare_base_folder. Both
// files are conveniences, so a failed read leaves nothing loaded and a failed write is dropped
// silently.
ShowFileState base_folder_state(const std::optional<std::filesystem::path>& artnet_path,
                                const EnvLookup& env) {
  ShowFileState state;
  // A bare "artnet.json" has no parent path and so takes the fallback too.
  if (artnet_path && artnet_path->has_parent_path()) {
    state.base_dir = artnet_path->parent_path();
  } else {
    state.base_dir = system_temp_folder(env) / "tembrin-dmx";
    state.base_must_be_private = true;
  }
  return state;
}

void load_current_show_file(ShowFileState& state, const Json* working_show) {
  if (base_folder_readable(state)) {
    auto files = read_json_file(state.base_dir / "files.json");
    if (files && files->is_object()) {
      auto current = files->find("current");
      if (current != files->end() && current->is_string()) {
        const std::filesystem::path path = current->get<std::string>();
        // Whatever JSON the file holds becomes the saved document: it is only compared.
        if (auto saved = read_json_file(path)) {
          // The three fields are set only once the show has been read, so a missing or unreadable
          // file leaves the show without a current path.
          state.saved_document = std::move(saved).value();
          state.saved_at = file_mtime_ms(path);
          state.current_path = path;
        }
      }
    }
  }
  recompute_dirty(state, working_show);
}

std::filesystem::path with_show_extension(const std::filesystem::path& target) {
  // "Gala.tembrin/" names the file "Gala.tembrin", never a folder to be made.
  std::string text = target.native();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  // "Gala.v2" becomes "Gala.v2.tembrin", and ".tembrin" becomes ".tembrin.tembrin", since a
  // leading full stop starts no extension.
  if (!has_extension(text, "tembrin")) text += ".tembrin";
  return text;
}

void write_files_json(const ShowFileState& state) {
  if (!prepare_base_folder(state)) return;
  Json doc = Json::object();
  doc["current"] = state.current_path ? Json(path_text(*state.current_path)) : Json(nullptr);
  (void)write_json_file(state.base_dir / "files.json", doc);
}

std::vector<std::string> read_recent_list(const ShowFileState& state) {
  std::vector<std::string> list;
  if (!base_folder_readable(state)) return list;
  auto doc = read_json_file(state.base_dir / "recent.json");
  if (!doc || !doc->is_array()) return list;
  for (const auto& entry : *doc) {
    // One entry of another kind voids the whole list, including the texts already collected.
    if (!entry.is_string()) return {};
    list.push_back(entry.get<std::string>());
  }
  return list;
}

void push_recent_show(const ShowFileState& state, const std::filesystem::path& path) {
  const std::string text = path_text(path);
  std::vector<std::string> list = read_recent_list(state);
  // Erasing before inserting keeps each path once: pushing B onto A, B, C gives B, A, C.
  std::erase(list, text);
  list.insert(list.begin(), text);
  if (list.size() > kRecentShowsKept) list.resize(kRecentShowsKept);
  if (!prepare_base_folder(state)) return;
  (void)write_json_file(state.base_dir / "recent.json", Json(list));
}

}  // namespace tembrin
