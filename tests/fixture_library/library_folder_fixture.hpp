// A library folder written by a test: index items, profile blocks, plain or raw DEFLATE.
#pragma once

#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "json/json.hpp"
#include "support/temp_folder.hpp"

namespace tembrin::testkit {

// Raw DEFLATE (window bits -15, level 9), as the library's producer writes it.
inline std::string deflate_raw(const std::string& data) {
  z_stream s{};
  deflateInit2(&s, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&s, data.size()), '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

class LibraryFolder {
 public:
  explicit LibraryFolder(bool deflate) : deflate_(deflate) {}

  const std::filesystem::path& path() const { return folder_.path(); }

  // Appends a block to "profiles.dat" and returns [offset, length].
  std::pair<std::uint64_t, std::uint64_t> add_block(const std::string& bytes) {
    const std::uint64_t offset = data_.size();
    data_ += bytes;
    return {offset, bytes.size()};
  }

  // A device whose block is the given profile (compressed when the library is).
  void add_device(Json item, const Json& profile) {
    const auto text = write_compact(profile);
    auto [offset, length] = add_block(deflate_ ? deflate_raw(text) : text);
    while (item.size() < 5) item.push_back("");
    item.insert(item.begin() + 5, Json(length));
    item.insert(item.begin() + 5, Json(offset));
    items_.push_back(std::move(item));
  }
  void add_item(Json item) { items_.push_back(std::move(item)); }

  void write() const {
    Json index = {{"items", items_}, {"built", "2024-05-01"}, {"sources", {"ofl", "qlc"}}};
    if (deflate_) index["compression"] = "deflate-raw";
    put_file(path() / "index.json", write_compact(index));
    put_file(path() / "profiles.dat", data_);
  }

 private:
  TempFolder folder_;
  bool deflate_;
  Json items_ = Json::array();
  std::string data_;
};

}  // namespace tembrin::testkit
