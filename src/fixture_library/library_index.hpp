// The fixture library's index: its rows, how "index.json" becomes one, and the cache rule.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "fixture_library/library_state.hpp"
#include "json/json.hpp"

namespace tembrin {

inline constexpr std::string_view kLibraryMissingText =
    "Bibliothèque absente : copie le dossier « library » dans le dossier de l'application.";
inline constexpr std::string_view kIndexWithoutItemsText = "Index sans appareils.";

struct IndexRow {
  std::string id;  // never empty
  std::string maker;
  std::string model;
  std::string kind;
  std::string modes;
  std::uint64_t block_offset = 0;
  std::uint64_t block_length = 0;
  bool multi_part = false;
  // Search fields, computed once when the row is built.
  std::string search_text;
  std::string norm_model;
  std::string norm_maker;
};

// What one search reads of a row, packed small. norm_maker and norm_model are the first words
// of search_text (normalising the joined parts is joining the normalised parts), so they are
// ranges of the row's text.
struct SearchEntry {
  std::uint32_t maker_length = 0;
  std::uint32_t model_start = 0;
  std::uint32_t model_length = 0;
  std::uint32_t kind = 0;  // index in SearchTables::kinds
  // Position of the row ordered by norm_maker, norm_model, then index order: the search's
  // tie-break as one integer, so a search never compares texts to sort.
  std::uint32_t name_rank = 0;
  bool multi_part = false;
};

// Made once per load: contiguous copies of what a search reads, so that a search scans a few
// megabytes in order instead of reaching into every row's own strings.
struct SearchTables {
  std::string blob;                            // every row's search_text, each ended by '\n'
  std::vector<std::size_t> starts;             // where each row's text begins, and the blob's end
  std::vector<SearchEntry> entries;            // one per row
  std::vector<std::string> kinds;              // the distinct kind texts
  std::vector<std::uint32_t> by_name;          // row indices in name_rank order
  std::array<std::size_t, 256> byte_counts{};  // how often each byte occurs in the blob
};

// What identifies one version of "index.json": a copy that kept its times but not its size
// still counts as a new file.
struct IndexStamp {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;  // 0..999,999,999
  std::uint64_t size = 0;
  bool operator==(const IndexStamp&) const = default;
};

struct LibraryIndex {
  IndexStamp modified;
  std::vector<IndexRow> rows;  // in the order of the items
  std::string built;           // "built" when it is a text, else empty
  Json sources;                // "sources" unchanged, null when missing
  bool deflate = false;        // "compression" is exactly "deflate-raw"
  SearchTables search;
};

// One item of "items"; none when it is skipped (not an array, empty, or no non-empty text id).
std::optional<IndexRow> index_row_from_item(const Json& item);

// The bytes of "index.json" made into an index: "Index illisible : {}" with the JSON reader's
// text, or "Index sans appareils.".
Result<LibraryIndex> parse_library_index(std::string_view text, const IndexStamp& stamp);

// Under the library lock: the cached index while "index.json" keeps its time and size, else the
// file read anew. A failed read leaves the cache as it was.
Result<std::shared_ptr<const LibraryIndex>> ensure_index(LibraryState& state);

}  // namespace tembrin
