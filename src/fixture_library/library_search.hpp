// Accent- and case-blind search over the library's rows: normalisation, scoring and ranking.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fixture_library/library_index.hpp"

namespace tembrin {

// Lower-case words of letters and digits joined by single spaces: full Unicode lower-casing,
// Latin-1 accents folded to ASCII, everything that is not alphabetic or numeric a word break.
std::string normalize_search_text(std::string_view text);

// French and English words that find a kind, chosen by the exact kind text; empty for others.
std::string_view kind_synonyms(std::string_view kind);

// The three search fields of a row from its maker, model, extra words and kind.
void fill_search_fields(IndexRow& row, std::string_view extra_words);

// Once per load, after the rows: their name ranks and the index's search tables.
void prepare_search(LibraryIndex& index);

struct KindFilter {
  std::vector<std::string> kinds;  // exact texts; none means every kind
  bool multi_part_only = false;    // "kinds" held "multi"
};

KindFilter kind_filter_from(const std::optional<std::vector<std::string>>& kinds);

struct SearchHit {
  std::int32_t score = 0;
  const IndexRow* row = nullptr;
};

// `words` are the pieces of `query`, the normalised query.
std::optional<SearchHit> score_row(const IndexRow& row, const std::vector<std::string_view>& words,
                                   std::string_view query, const KindFilter& filter);

inline constexpr std::uint64_t kDefaultSearchLimit = 200;
inline constexpr std::uint64_t kMaxSearchLimit = 2000;

// 0 counts as 1, above 2000 as 2000, none as 200.
std::size_t bounded_search_limit(std::optional<std::uint64_t> limit);

// The best hits first: higher score, then normalised maker, then normalised model, then index
// order; at most `limit` of them.
std::vector<SearchHit> search_index(const LibraryIndex& index, std::string_view query,
                                    const KindFilter& filter, std::size_t limit);

}  // namespace tembrin
