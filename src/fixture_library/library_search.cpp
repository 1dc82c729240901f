// Normalisation with ICU's case mapping and character properties, scoring and ranking.
#include "fixture_library/library_search.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <numeric>

namespace tembrin {
namespace {

// The lower-case Latin-1 letters folded to ASCII; 0 for every other character. æ, ð and þ stay.
char folded_letter(UChar32 c) {
  // ß becomes a single s, so "Straße" normalises to "strase".
  if (c == 0xDF) return 's';
  if (c >= 0xE0 && c <= 0xE5) return 'a';
  if (c == 0xE7) return 'c';
  if (c >= 0xE8 && c <= 0xEB) return 'e';
  if (c >= 0xEC && c <= 0xEF) return 'i';
  if (c == 0xF1) return 'n';
  // The gap at 0xF7 is the division sign, which gets 0 here and ends up as a word break.
  if ((c >= 0xF2 && c <= 0xF6) || c == 0xF8) return 'o';
  if (c >= 0xF9 && c <= 0xFC) return 'u';
  if (c == 0xFD || c == 0xFF) return 'y';
  return 0;
}

bool is_alphanumeric(UChar32 c) {
  // Alphabetic covers letters of every script. The three number types add digits, letter-like
  // numerals and signs such as ² or ½, so those stay inside words.
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const auto type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// Builds the normalised text: kept characters in words, any run of breaks one space.
class WordBuilder {
 public:
  // The capacity is only a first guess: lower-casing may lengthen a character, and the string then
  // grows as usual.
  explicit WordBuilder(std::size_t capacity) { out_.reserve(capacity); }

  void keep(char ascii) {
    before_char();
    out_.push_back(ascii);
  }
  void keep(UChar32 c) {
    before_char();
    std::array<std::uint8_t, 4> bytes{};
    std::size_t n = 0;
    // The macro writes without a bounds check. Four bytes are the most that a code point takes in
    // UTF-8, so the array is large enough.
    U8_APPEND_UNSAFE(bytes.data(), n, c);
    out_.append(reinterpret_cast<const char*>(bytes.data()), n);
  }
  void space() { pending_space_ = true; }
  // Moves the text out, so this must be the last call on a builder. A break still pending at that
  // point is dropped, which is why no result ends in a space.
  std::string take() { return std::move(out_); }

 private:
  void before_char() {
    // The space is written late, just before the next kept character, and not at all at the start.
    // " --Par  56-" therefore becomes "par 56".
    if (pending_space_ && !out_.empty()) out_.push_back(' ');
    pending_space_ = false;
  }
  std::string out_;
  // Set when a break came after the last kept character. However many breaks follow each other,
  // they share this one flag.
  bool pending_space_ = false;
};

// One lower-cased character, after the fold table.
void map_lowered(WordBuilder& out, UChar32 c) {
  if (c < 0x80) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      // The cast selects the one-byte overload of keep; without it the UTF-8 encoder would run for
      // plain ASCII.
      out.keep(static_cast<char>(c));
    } else {
      out.space();
    }
    return;
  }
  // The table lists lower-case letters only, which suffices because the callers lower-case first:
  // É arrives as é and leaves as "e".
  if (const char f = folded_letter(c)) {
    out.keep(f);
  } else if (is_alphanumeric(c)) {
    // Letters without an ASCII fold, such as æ or Greek and Cyrillic ones, are kept as their own
    // UTF-8 bytes.
    out.keep(c);
  } else {
    out.space();
  }
}

// The full lower-case mapping of one character on its own (so no context, no locale): U+0130
// gives "i" and U+0307.
void lower_and_map(WordBuilder& out, UChar32 c) {
  // Two UTF-16 units, since a character above U+FFFF is a surrogate pair.
  std::array<UChar, 2> source{};
  std::int32_t source_length = 0;
  U16_APPEND_UNSAFE(source.data(), source_length, c);
  std::array<UChar, 8> lowered{};
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t n = u_strToLower(lowered.data(), static_cast<std::int32_t>(lowered.size()),
                                      source.data(), source_length, "", &status);
  // ICU returns the length it needed even when the buffer was too small. In that case the
  // character goes through unlowered, and the loop below never reads past the array.
  if (U_FAILURE(status) || n > static_cast<std::int32_t>(lowered.size())) {
    map_lowered(out, c);
    return;
  }
  for (std::int32_t i = 0; i < n;) {
    UChar32 l;
    // Advances i by one or two units, hence the loop header without an increment.
    U16_NEXT(lowered.data(), i, n, l);
    map_lowered(out, l);
  }
}

// The size test comes first so that the comparison cannot read past the text. An empty word starts
// every text.
bool starts_with(std::string_view text, std::string_view word) {
  return text.size() >= word.size() && std::memcmp(text.data(), word.data(), word.size()) == 0;
}

// Where the word first occurs from `from` on, or npos. Words are short and texts many, so a
// search without set-up beats memmem: memchr for the word's byte at `pivot` (its rarest one,
// when known), then a comparison.
std::size_t find_word(std::string_view text, std::string_view word, std::size_t pivot = 0,
                      std::size_t from = 0) {
  if (word.empty()) return from <= text.size() ? from : std::string_view::npos;
  // The left test guards the right one: with a word longer than the text, the unsigned subtraction
  // would wrap round.
  if (word.size() > text.size() || from > text.size() - word.size()) return std::string_view::npos;
  const char* const begin = text.data();
  const char* const last = begin + (text.size() - word.size());  // the last possible start
  for (const char* start = begin + from; start <= last; ++start) {
    // Scans the places where the pivot byte may stand, from start + pivot to last + pivot
    // inclusive. For "led" in "par led" with pivot 2, last is 4, so bytes 2 to 6 are scanned; the
    // d at 6 gives start 4.
    const char* p = static_cast<const char*>(
        std::memchr(start + pivot, word[pivot], static_cast<std::size_t>(last - start) + 1));
    if (!p) break;
    // Jumps straight to the candidate. If the comparison fails, the loop's own step moves on to
    // the next start.
    start = p - pivot;
    if (std::memcmp(start, word.data(), word.size()) == 0) {
      return static_cast<std::size_t>(start - begin);
    }
  }
  return std::string_view::npos;
}

// A piece of `text` after one of its spaces begins with the word.
bool later_word_starts_with(std::string_view text, std::string_view word) {
  // The first piece is not tested here; score_texts has already tried it with starts_with.
  for (std::size_t at = text.find(' '); at != std::string_view::npos; at = text.find(' ', at + 1)) {
    if (starts_with(text.substr(at + 1), word)) return true;
  }
  return false;
}

// The scoring rules on a row's three normalised texts; none when a word does not occur.
std::optional<std::int32_t> score_texts(std::string_view search_text, std::string_view norm_model,
                                        std::string_view norm_maker,
                                        const std::vector<std::string_view>& words,
                                        std::string_view query) {
  std::int32_t score = 0;
  for (const std::string_view word : words) {
    // A word may occur anywhere, even inside another one or among the synonyms, but each word must
    // occur: one miss rejects the row.
    if (find_word(search_text, word) == std::string_view::npos) return std::nullopt;
    // Each word earns only its best tier. With model "led par 56" and maker "acme", "led" gets 4,
    // "56" gets 3, "acme" gets 2, and a word found only among the synonyms gets 1.
    if (starts_with(norm_model, word)) {
      score += 4;
    } else if (later_word_starts_with(norm_model, word)) {
      score += 3;
    } else if (starts_with(norm_maker, word)) {
      score += 2;
    } else {
      score += 1;
    }
  }
  // The length test must stay first, as it makes the index and the substr below valid. For "acme"
  // and "par 56" the query must have 4 + 1 + 6 = 11 bytes.
  const bool maker_then_model = query.size() == norm_maker.size() + 1 + norm_model.size() &&
                                starts_with(query, norm_maker) && query[norm_maker.size()] == ' ' &&
                                query.substr(norm_maker.size() + 1) == norm_model;
  // The bonus is given once per row: query "par 56" on that very model scores 4 + 3 + 20 = 27. The
  // empty test stops an empty query from matching an empty model name.
  if (!query.empty() && (query == norm_model || maker_then_model)) score += 20;
  return score;
}

// The pieces are views into the argument, so the string behind it must outlive them.
std::vector<std::string_view> split_words(std::string_view normalised) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (start < normalised.size()) {
    std::size_t end = normalised.find(' ', start);
    if (end == std::string_view::npos) end = normalised.size();
    if (end > start) words.push_back(normalised.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// The kind filter on the index's kind numbers; none when no row can pass it.
struct EntryFilter {
  bool any_kind = true;
  std::vector<bool> kinds;  // by kind number
  bool multi_part_only = false;
  // any_kind has to be tested first: when it is set, kinds is empty and must not be indexed.
  bool passes(const SearchEntry& e) const {
    return (any_kind || kinds[e.kind]) && (!multi_part_only || e.multi_part);
  }
};

// Translates the wanted kind texts into the index's numbers once, so that the row scan compares
// numbers and not strings.
std::optional<EntryFilter> entry_filter(const SearchTables& tables, const KindFilter& filter) {
  EntryFilter out;
  out.multi_part_only = filter.multi_part_only;
  if (filter.kinds.empty()) return out;
  out.any_kind = false;
  out.kinds.assign(tables.kinds.size(), false);
  bool some = false;
  for (std::size_t k = 0; k < tables.kinds.size(); ++k) {
    if (std::find(filter.kinds.begin(), filter.kinds.end(), tables.kinds[k]) !=
        filter.kinds.end()) {
      out.kinds[k] = true;
      some = true;
    }
  }
  // Kinds were asked for but the library has none of them, so search_index can return without a
  // scan.
  if (!some) return std::nullopt;
  return out;
}

// Gives back each row's texts as views into the shared blob. It holds a reference, so the tables
// must outlive it.
class RowTexts {
 public:
  explicit RowTexts(const SearchTables& tables) : tables_(tables) {}
  std::string_view search_text(std::size_t row) const {
    // The final 1 leaves out the row's closing newline. For rows "par" and "bar led" the starts
    // are 0, 4 and 12, and row 1 has 12 - 4 - 1 = 7 bytes. The extra last start makes this work
    // for the last row too.
    return std::string_view(tables_.blob)
        .substr(tables_.starts[row], tables_.starts[row + 1] - tables_.starts[row] - 1);
  }
  std::optional<std::int32_t> score(std::size_t row, const std::vector<std::string_view>& words,
                                    std::string_view query) const {
    const std::string_view text = search_text(row);
    const SearchEntry& e = tables_.entries[row];
    // Maker and model need no copies of their own: fill_search_fields joins them first and second,
    // so both are slices of the search text.
    return score_texts(text, text.substr(e.model_start, e.model_length),
                       text.substr(0, e.maker_length), words, query);
  }

 private:
  const SearchTables& tables_;
};

// Calls `f` with the number of each row whose search text holds the word, in index order: one
// scan of the contiguous texts.
template <class F>
void for_each_row_containing(const SearchTables& tables, std::string_view word, F&& f) {
  const std::string_view blob = tables.blob;
  // Picks the word's rarest byte over all the texts, so that memchr stops at few false candidates.
  // The word must not be empty; on a tie the earlier byte stays.
  std::size_t pivot = 0;
  for (std::size_t i = 1; i < word.size(); ++i) {
    if (tables.byte_counts[static_cast<std::uint8_t>(word[i])] <
        tables.byte_counts[static_cast<std::uint8_t>(word[pivot])]) {
      pivot = i;
    }
  }
  // Starts ascend, so the row of a match is the one before the first start beyond it. With starts
  // 0, 4 and 12, a match at 8 gives upper bound index 2, hence row 1.
  std::size_t row = 0;
  std::size_t at = 0;
  while (at < blob.size()) {
    const std::size_t offset = find_word(blob, word, pivot, at);
    if (offset == std::string_view::npos) return;
    // The matching row is at or after the cursor.
    row = static_cast<std::size_t>(
        std::upper_bound(tables.starts.begin() + static_cast<std::ptrdiff_t>(row),
                         tables.starts.end(), offset) -
        tables.starts.begin() - 1);
    f(row);
    // Skips the rest of the row, so a row with several matches is reported once. After the last
    // row this equals the blob's size and ends the loop.
    at = tables.starts[++row];
  }
}

// Higher scores first, then the name rank: one integer, smaller is better.
std::uint64_t order_key(std::int32_t score, std::uint32_t name_rank) {
  // Flipping the sign bit makes signed scores compare correctly as unsigned; the inversion below
  // then puts high scores first. Score 5 gives 0x7FFFFFFA in the upper half and score 4 gives
  // 0x7FFFFFFB.
  const std::uint32_t ordered = static_cast<std::uint32_t>(score) ^ 0x80000000u;
  return (static_cast<std::uint64_t>(~ordered) << 32) | name_rank;
}

}  // namespace

std::string normalize_search_text(std::string_view text) {
  WordBuilder out(text.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t length = text.size();
  for (std::size_t i = 0; i < length;) {
    const std::uint8_t b = bytes[i];
    if (b < 0x80) {
      // ASCII's Unicode lower-case mapping is A-Z to a-z and nothing else.
      ++i;
      map_lowered(out, (b >= 'A' && b <= 'Z') ? static_cast<UChar32>(b + ('a' - 'A')) : b);
      continue;
    }
    UChar32 c;
    // Moves i past the character or the malformed bytes, and sets c negative for the latter.
    U8_NEXT(bytes, i, length, c);
    if (c < 0) {
      out.space();  // not UTF-8: no letter there
    } else {
      lower_and_map(out, c);
    }
  }
  return out.take();
}

// The views point to static storage, so they stay valid after the call.
std::string_view kind_synonyms(std::string_view kind) {
  struct Synonyms {
    std::string_view kind;
    std::string_view words;
  };
  static constexpr std::array<Synonyms, 12> table{{
      {"par", "projecteur par led"},
      {"bar", "barre bar led"},
      {"fog", "fumee fog machine brouillard"},
      {"beam", "lyre beam moving head"},
      {"spot", "lyre spot moving head"},
      {"wash", "lyre wash moving head"},
      {"laser", "laser"},
      {"strobe", "strobe stroboscope flash"},
      {"effect", "effet derby moonflower"},
      {"dimmer", "gradateur dimmer"},
      {"scanner", "scanner"},
      {"blinder", "blinder"},
  }};
  for (const auto& s : table) {
    if (s.kind == kind) return s.words;
  }
  return {};
}

// The order of the parts matters: prepare_search computes offsets on the footing that maker, then
// model, open the search text.
void fill_search_fields(IndexRow& row, std::string_view extra_words) {
  const std::string_view synonyms = kind_synonyms(row.kind);
  std::string joined;
  joined.reserve(row.maker.size() + row.model.size() + extra_words.size() + row.kind.size() +
                 synonyms.size() + 4);
  // Spaces between the parts are word breaks, so empty parts leave no trace.
  for (std::string_view part : {std::string_view(row.maker), std::string_view(row.model),
                                extra_words, std::string_view(row.kind), synonyms}) {
    joined.append(part);
    joined.push_back(' ');
  }
  row.search_text = normalize_search_text(joined);
  row.norm_model = normalize_search_text(row.model);
  row.norm_maker = normalize_search_text(row.maker);
}

void prepare_search(LibraryIndex& index) {
  const auto& rows = index.rows;
  SearchTables& t = index.search;
  // Starting from empty tables keeps a second call from appending to the first one's results.
  t = SearchTables{};
  t.by_name.resize(rows.size());
  std::iota(t.by_name.begin(), t.by_name.end(), 0u);
  std::sort(t.by_name.begin(), t.by_name.end(), [&](std::uint32_t a, std::uint32_t b) {
    const IndexRow& ra = rows[a];
    const IndexRow& rb = rows[b];
    if (const int c = ra.norm_maker.compare(rb.norm_maker)) return c < 0;
    if (const int c = ra.norm_model.compare(rb.norm_model)) return c < 0;
    // The index breaks ties between equal names, so the order is total and the same on each run.
    return a < b;
  });
  t.entries.resize(rows.size());
  for (std::uint32_t rank = 0; rank < t.by_name.size(); ++rank) {
    // The inverse of by_name: for {2, 0, 1}, row 2 gets rank 0, row 0 rank 1 and row 1 rank 2.
    t.entries[t.by_name[rank]].name_rank = rank;
  }
  std::size_t total = 0;
  for (const auto& row : rows) total += row.search_text.size() + 1;
  t.blob.reserve(total);
  t.starts.reserve(rows.size() + 1);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const IndexRow& row = rows[i];
    SearchEntry& e = t.entries[i];
    e.maker_length = static_cast<std::uint32_t>(row.norm_maker.size());
    // The separating space exists only when both names are non-empty. Maker "acme" puts the model
    // at 5; with no maker it starts at 0.
    e.model_start = row.norm_maker.empty() || row.norm_model.empty() ? 0 : e.maker_length + 1;
    e.model_length = static_cast<std::uint32_t>(row.norm_model.size());
    e.multi_part = row.multi_part;
    const auto kind = std::find(t.kinds.begin(), t.kinds.end(), row.kind);
    // Kinds are numbered by first appearance. For a new one, find returns the end, whose distance
    // is the number that the push below gives it.
    e.kind = static_cast<std::uint32_t>(kind - t.kinds.begin());
    if (kind == t.kinds.end()) t.kinds.push_back(row.kind);
    t.starts.push_back(t.blob.size());
    t.blob += row.search_text;
    // Never in a normalised text, so no match runs from one row into the next.
    t.blob += '\n';
  }
  // One start more than there are rows, so that each row's end can be read as the next row's
  // start.
  t.starts.push_back(t.blob.size());
  // The cast keeps bytes above 0x7F from becoming negative indices where char is signed.
  for (const char c : t.blob) ++t.byte_counts[static_cast<std::uint8_t>(c)];
}

// An absent list and an empty one both let every kind through. "multi" sets a flag and is not
// matched as a kind.
KindFilter kind_filter_from(const std::optional<std::vector<std::string>>& kinds) {
  KindFilter filter;
  if (!kinds) return filter;
  for (const auto& k : *kinds) {
    if (k == "multi") {
      filter.multi_part_only = true;
    } else {
      filter.kinds.push_back(k);
    }
  }
  return filter;
}

// Applies the same filter and scoring to a single row without the search tables. The hit points at
// the row, which must outlive it.
std::optional<SearchHit> score_row(const IndexRow& row, const std::vector<std::string_view>& words,
                                   std::string_view query, const KindFilter& filter) {
  if (!filter.kinds.empty() &&
      std::find(filter.kinds.begin(), filter.kinds.end(), row.kind) == filter.kinds.end()) {
    return std::nullopt;
  }
  if (filter.multi_part_only && !row.multi_part) return std::nullopt;
  const auto score = score_texts(row.search_text, row.norm_model, row.norm_maker, words, query);
  if (!score) return std::nullopt;
  return SearchHit{*score, &row};
}

std::size_t bounded_search_limit(std::optional<std::uint64_t> limit) {
  if (!limit) return kDefaultSearchLimit;
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(*limit, 1, kMaxSearchLimit));
}

// Needs prepare_search to have filled the tables. The hits point into index.rows, so the index
// must stay alive and unchanged while they are used.
std::vector<SearchHit> search_index(const LibraryIndex& index, std::string_view query,
                                    const KindFilter& filter, std::size_t limit) {
  const SearchTables& tables = index.search;
  std::vector<SearchHit> hits;
  const auto kept_kinds = entry_filter(tables, filter);
  if (!kept_kinds) return hits;
  // Kept in a local because the words are views into it.
  const std::string normalised = normalize_search_text(query);
  const auto words = split_words(normalised);
  if (words.empty()) {
    // Every row that passes the filter scores 0: the name order is the whole order.
    for (const std::uint32_t row : tables.by_name) {
      if (hits.size() >= limit) break;
      if (kept_kinds->passes(tables.entries[row])) hits.push_back({0, &index.rows[row]});
    }
    return hits;
  }
  struct Ranked {
    std::uint64_t key;
    std::int32_t score;
    std::uint32_t row;
  };
  std::vector<Ranked> ranked;
  const RowTexts texts(tables);
  // Each word must occur, so scanning for one is enough to find the candidates. The longest tends
  // to be in the fewest rows, and scoring checks the others.
  const std::string_view longest = *std::max_element(
      words.begin(), words.end(), [](auto a, auto b) { return a.size() < b.size(); });
  for_each_row_containing(tables, longest, [&](std::size_t row) {
    const SearchEntry& e = tables.entries[row];
    // The filter is cheaper than scoring, so it runs first.
    if (!kept_kinds->passes(e)) return;
    if (const auto score = texts.score(row, words, normalised)) {
      ranked.push_back({order_key(*score, e.name_rank), *score, static_cast<std::uint32_t>(row)});
    }
  });
  // Keys are unique (one name rank per row), so a partial sort gives the one stable order.
  const std::size_t kept = std::min(limit, ranked.size());
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(kept),
                    ranked.end(), [](const Ranked& a, const Ranked& b) { return a.key < b.key; });
  hits.reserve(kept);
  for (std::size_t i = 0; i < kept; ++i)
    hits.push_back({ranked[i].score, &index.rows[ranked[i].row]});
  return hits;
}

}  // namespace tembrin
