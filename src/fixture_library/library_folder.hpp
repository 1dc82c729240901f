// Where the fixture library is, decided once at start-up.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/paths.hpp"

namespace tembrin {

// TEMBRIN_LIBRARY's bytes as they are (even empty), else "library" in the base folder.
std::filesystem::path library_folder_for(const std::filesystem::path& base_folder,
                                         const EnvLookup& env = process_env);

}  // namespace tembrin
