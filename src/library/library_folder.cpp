// The base folder's and the library folder's rules.
#include "library/library_folder.hpp"

namespace tembrin {

// An absent data folder and an empty path are treated alike, so the result is never empty.
std::filesystem::path base_folder_for(const std::optional<std::filesystem::path>& data_folder,
                                      const EnvLookup& env) {
  if (data_folder && !data_folder->empty()) return *data_folder;
  return system_temp_folder(env) / "tembrin-dmx";
}

std::filesystem::path library_folder_for(const std::filesystem::path& base_folder,
                                         const EnvLookup& env) {
  // When the variable is set, `base_folder` plays no part: a relative value is not placed under
  // it.
  if (auto folder = env("TEMBRIN_LIBRARY")) return std::filesystem::path(*folder);
  return base_folder / "library";
}

}  // namespace tembrin
