// The base folder's and the library folder's rules.
#include "fixture_library/library_folder.hpp"

namespace tembrin {

std::filesystem::path library_folder_for(const std::filesystem::path& base_folder,
                                         const EnvLookup& env) {
  if (auto folder = env("TEMBRIN_LIBRARY")) return std::filesystem::path(*folder);
  return base_folder / "library";
}

}  // namespace tembrin
