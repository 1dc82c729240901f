// Files built into the program: a table keyed by path over one blob, Brotli where it shrank.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tembrin {

struct EmbeddedFile {
  std::string_view path;  // "/index.html"
  std::size_t offset;     // in the blob
  std::size_t stored_size;
  std::size_t size;  // once decompressed
  bool compressed;   // a raw Brotli stream; else stored as it is
};

struct EmbeddedTable {
  const unsigned char* blob;
  std::span<const EmbeddedFile> files;

  const EmbeddedFile* find(std::string_view path) const;
  // The file's content; none when the path is not in the table or its stream is damaged.
  std::optional<std::vector<std::uint8_t>> read(std::string_view path) const;
};

// The content type a path is served with, from its extension.
std::string_view mime_type_for(std::string_view path);

// The pages built from ui/ (generated at build time).
const EmbeddedTable& ui_assets();

}  // namespace tembrin
