// Where the console keeps its files on this system.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tembrin {

inline constexpr const char* kAppIdentifier = "fr.tembrin.dmx";

using EnvLookup = std::function<std::optional<std::string>(const char*)>;
std::optional<std::string> process_env(const char* name);

// $XDG_DATA_HOME/<id> (only an absolute, non-empty XDG_DATA_HOME counts), else
// $HOME/.local/share/<id>, else the account's home; none without a home folder.
std::optional<std::filesystem::path> app_data_folder(const EnvLookup& env = process_env);

// TMPDIR, then XDG_RUNTIME_DIR, then /tmp.
std::filesystem::path system_temp_folder(const EnvLookup& env = process_env);

}  // namespace tembrin
