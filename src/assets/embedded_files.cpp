// Lookup and Brotli decoding of the built-in files, and their content types.
#include "assets/embedded_files.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace tembrin {

// Looks up built-in files by path, hands out their bytes, and picks a content type from a path's
// extension. A read goes through the binary search first, then takes the entry's range of the
// blob, copied as it is or decompressed into a new buffer. Content types come from their own list
// and do not depend on the table.
const EmbeddedFile* EmbeddedTable::find(std::string_view path) const {
  // The generator writes the table sorted by path.
  auto it = std::lower_bound(files.begin(), files.end(), path,
                             [](const EmbeddedFile& f, std::string_view p) { return f.path < p; });
  // The search stops at the first path not less than the one asked for, so a missing path lands on
  // its successor and only the comparison rejects it.
  if (it == files.end() || it->path != path || it->path.empty()) return nullptr;
  return &*it;
}

std::optional<std::vector<std::uint8_t>> EmbeddedTable::read(std::string_view path) const {
  const EmbeddedFile* f = find(path);
  if (!f) return std::nullopt;
  const std::uint8_t* stored = blob + f->offset;
  if (!f->compressed) return std::vector<std::uint8_t>(stored, stored + f->stored_size);
  std::vector<std::uint8_t> out(f->size);
  std::size_t decoded = out.size();
  // `decoded` goes in as the room in `out` and comes back as the bytes written, so a stream
  // shorter than the recorded size is refused too.
  if (BrotliDecoderDecompress(f->stored_size, stored, &decoded, out.data()) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      decoded != f->size) {
    return std::nullopt;
  }
  return out;
}

std::string_view mime_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain"},
      {".map", "application/json"},
  }};
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: in "/v1.2/readme" the dot is at 3 and the
  // slash at 5, so the default type is returned.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    const std::string_view ext = path.substr(dot);
    for (const auto& [e, type] : kTypes) {
      if (ext.size() == e.size() &&
          std::equal(ext.begin(), ext.end(), e.begin(), [](char a, char b) {
            // Only the path's side is lowered, so the extensions in the table must be written in
            // lower case.
            return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
          })) {
        return type;
      }
    }
  }
  return "application/octet-stream";
}

}  // namespace tembrin
