// Where the fixture library and the base folder are, decided once at start-up.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/paths.hpp"

namespace tembrin {

// The data folder; without one, "tembrin-dmx" in the system's temporary folder (not created).
std::filesystem::path base_folder_for(const std::optional<std::filesystem::path>& data_folder,
                                      const EnvLookup& env = process_env);

// TEMBRIN_LIBRARY's bytes as they are (even empty), else "library" in the base folder.
std::filesystem::path library_folder_for(const std::filesystem::path& base_folder,
                                         const EnvLookup& env = process_env);

}  // namespace tembrin
