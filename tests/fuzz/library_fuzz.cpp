// Any bytes as the library's "index.json" (then searched) and as a profile block, raw or
// deflated; and any bytes deflated must inflate back to themselves within their own size only.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fixture_library/library_index.hpp"
#include "fixture_library/library_profile.hpp"
#include "fixture_library/library_search.hpp"

using namespace tembrin;

namespace {

std::string deflate_raw(std::string_view text) {
  z_stream s{};
  if (deflateInit2(&s, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  std::string out(deflateBound(&s, text.size()), '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  s.avail_in = static_cast<uInt>(text.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  if (deflate(&s, Z_FINISH) != Z_STREAM_END) std::abort();
  out.resize(out.size() - s.avail_out);
  deflateEnd(&s);
  return out;
}

// Words joined by single spaces: no space at either end, none doubled.
void check_normalized(std::string_view text) {
  if (text.empty()) return;
  if (text.front() == ' ' || text.back() == ' ' || text.find("  ") != std::string_view::npos) {
    std::abort();
  }
}

void search(const LibraryIndex& index, std::string_view query, const KindFilter& filter) {
  const auto hits = search_index(index, query, filter, 20);
  if (hits.size() > 20) std::abort();
  for (const auto& hit : hits) {
    if (hit.row < index.rows.data() || hit.row >= index.rows.data() + index.rows.size()) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  check_normalized(normalize_search_text(text));
  if (auto index = parse_library_index(text, IndexStamp{})) {
    search(*index, "", KindFilter{});
    for (const auto& row : index->rows) {
      if (row.id.empty()) std::abort();
      check_normalized(row.norm_maker);
      check_normalized(row.norm_model);
    }
    // Queries made of the rows' own words, so that some of them match.
    const std::size_t n = index->rows.size() < 3 ? index->rows.size() : 3;
    for (std::size_t i = 0; i < n; ++i) {
      const IndexRow& row = index->rows[i];
      search(*index, row.model, KindFilter{});
      search(*index, row.maker + " " + row.model.substr(0, 2),
             kind_filter_from(std::vector<std::string>{row.kind}));
      search(*index, row.id, kind_filter_from(std::vector<std::string>{"multi"}));
    }
  }

  (void)profile_from_block(text, false, "demo-par");
  (void)profile_from_block(text, true, "demo-par");

  const std::string packed = deflate_raw(text);
  if (inflate_raw(packed, size) != std::string(text)) std::abort();
  if (size > 0 && inflate_raw(packed, size - 1)) std::abort();
  if (auto profile = profile_from_block(packed, true, "demo-par");
      profile.ok() != profile_from_block(text, false, "demo-par").ok()) {
    std::abort();
  }
  return 0;
}
