// Show files, "files.json" and "recent.json": what the show-file commands and start-up share.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "platform/paths.hpp"
#include "showfile/show_file_state.hpp"

namespace tembrin {

inline constexpr std::size_t kRecentShowsKept = 10;

// One row of "recent_shows".
struct RecentShow {
  std::string path;
  std::string name;
  bool exists = false;
};

template <>
struct RecordFields<RecentShow> {
  static constexpr std::string_view name = "RecentShow";
  static constexpr auto fields =
      std::tuple{req("path", &RecentShow::path), req("name", &RecentShow::name),
                 req("exists", &RecentShow::exists)};
};

// The folder of "artnet.json"; without one, "tembrin-dmx" in the system's temporary folder,
// which must then be private to the user.
ShowFileState base_folder_state(const std::optional<std::filesystem::path>& artnet_path,
                                const EnvLookup& env);

// Start-up: the current file named by "files.json" and the dirty flag of the working show.
// Reads only; writes nothing, creates nothing.
void load_current_show_file(ShowFileState& state, const Json* working_show);

// The target (trailing separators dropped) kept when its extension is exactly "tembrin", else
// ".tembrin" appended.
std::filesystem::path with_show_extension(const std::filesystem::path& target);

// "files.json" with the current path, or null; failures are ignored.
void write_files_json(const ShowFileState& state);

// The texts of "recent.json"; empty for anything but an array of texts.
std::vector<std::string> read_recent_list(const ShowFileState& state);

// Moves the path to the front of "recent.json" (ten kept); failures are ignored.
void push_recent_show(const ShowFileState& state, const std::filesystem::path& path);

}  // namespace tembrin
