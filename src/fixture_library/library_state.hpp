// The fixture library's folder and what was read of it.
#pragma once

#include <filesystem>
#include <memory>

namespace tembrin {

struct LibraryIndex;

struct LibraryState {
  std::filesystem::path folder;
  std::shared_ptr<const LibraryIndex> cached_index;  // none until a command reads the index
};

}  // namespace tembrin
