// Normalisation, scoring, filters, ranking and limits of the library search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture_library/library_index.hpp"
#include "fixture_library/library_search.hpp"

namespace tembrin {
namespace {

// Exercises the library search from the bottom up: text normalisation, the derived search fields,
// the score of one row, the kind filter, the limit, and last the ranked result. make_row fills its
// rows through fill_search_fields, so scoring and ranking run on derived text and not on
// hand-written fields. score_of does the query splitting itself and calls score_row for one row.
// The SearchIndexTest cases instead collect rows in an index, call prepare_search and then
// search_index, and compare the ids in order.
TEST(NormalizeSearchText, Examples) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  Éclairage--PAR 64 (RGBW)!  ", "eclairage par 64 rgbw"},
      {"Ø 200 × 2", "o 200 2"},
      {"Straße", "strase"},
      {"STRAẞE", "strase"},  // capital sharp s lower-cases to ß
      {"Æther", "æther"},
      {"…", ""},
      {"", ""},
      {"!?-- ..", ""},
      {"a\tb\r\nc\x01"
       "d",
       "a b c d"},
      {"a\u00A0b", "a b"},  // no-break space
      {"6÷2", "6 2"},
      {"İstanbul", "i stanbul"},  // "i" and U+0307, which is no letter
      {"e\u0301te", "e te"},      // a combining accent breaks the word
      {"ª² µ ½", "ª² µ ½"},       // alphabetic and numeric characters outside ASCII stay
      {"ΣΟΦΊΑ Ёлка 東京", "σοφία ёлка 東京"},
      {"ＡＢＣ", "ａｂｃ"},  // full-width letters lower-case but are not folded
      {"Ÿ", "y"},
      {"ǅ", "ǆ"},
      {"a_b/c.d", "a b c d"},
      {"ÐÞ ðþ", "ðþ ðþ"},
  };
  // The input is printed on failure, as the expectation alone does not tell which table entry
  // broke.
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(normalize_search_text(input), expected) << input;
  }
}

// Pins the folding of the whole block, including its two non-letters: × (U+00D7) and ÷ (U+00F7)
// leave no word and no doubled space in the expected text.
TEST(NormalizeSearchText, EveryLatin1Letter) {
  // U+00C0..U+00FF, each followed by a space so that each one stands alone.
  std::string input;
  for (char32_t c = 0xC0; c <= 0xFF; ++c) {
    // Two-byte UTF-8 by hand: U+00E9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9. This form holds
    // only for U+0080 to U+07FF, which covers the loop's range.
    input += static_cast<char>(0xC0 | (c >> 6));
    input += static_cast<char>(0x80 | (c & 0x3F));
    input += ' ';
  }
  EXPECT_EQ(normalize_search_text(input),
            "a a a a a a æ c e e e e i i i i ð n o o o o o o u u u u y þ s "
            "a a a a a a æ c e e e e i i i i ð n o o o o o o u u u u y þ y");
}

TEST(NormalizeSearchText, BytesThatAreNotUtf8BreakWords) {
  // 0xFF never occurs in UTF-8 and the final 0xC3 lacks its continuation byte. The literal is
  // split because the hex escape would otherwise swallow the "cd" after it.
  EXPECT_EQ(normalize_search_text("ab\xFF"
                                  "cd\xC3"),
            "ab cd");
  // The first two bytes of a three-byte sequence: a truncated character gives no word at all.
  EXPECT_EQ(normalize_search_text("\xE2\x82"), "");
}

// The lookup is case-sensitive, so "Spot" finds nothing, and a kind without synonyms gives an
// empty text.
TEST(KindSynonyms, ExactKindTexts) {
  EXPECT_EQ(kind_synonyms("fog"), "fumee fog machine brouillard");
  EXPECT_EQ(kind_synonyms("effect"), "effet derby moonflower");
  EXPECT_EQ(kind_synonyms("Spot"), "");
  EXPECT_EQ(kind_synonyms("pixel"), "");
}

IndexRow make_row(std::string id, std::string maker, std::string model, std::string kind,
                  std::string extra = "", bool multi = false) {
  IndexRow row;
  row.id = std::move(id);
  row.maker = std::move(maker);
  row.model = std::move(model);
  row.kind = std::move(kind);
  row.multi_part = multi;
  // Must come after the assignments above, since the search fields are derived from maker, model
  // and kind.
  fill_search_fields(row, extra);
  return row;
}

TEST(FillSearchFields, JoinsTheFiveParts) {
  const auto row = make_row("x", "Générique", "Spot 250", "spot", "Lyre-Éco");
  // In order: maker, model, extra, kind, synonyms. "spot" appears twice at the end because the
  // kind and its synonyms both hold it.
  EXPECT_EQ(row.search_text, "generique spot 250 lyre eco spot lyre spot moving head");
  EXPECT_EQ(row.norm_model, "spot 250");
  EXPECT_EQ(row.norm_maker, "generique");
  EXPECT_EQ(make_row("y", "", "", "").search_text, "");
  // The empty maker and extra, and the missing synonyms of "custom", add no stray spaces.
  EXPECT_EQ(make_row("z", "", "Z", "custom").search_text, "z custom");
}

// Scores one row without an index; nullopt means that the row is no hit, which differs from a hit
// with score 0. The words are views into the local query string, which has to stay alive and
// unchanged until score_row returns.
std::optional<std::int32_t> score_of(const IndexRow& row, std::string_view raw_query,
                                     const KindFilter& filter = {}) {
  const std::string query = normalize_search_text(raw_query);
  std::vector<std::string_view> words;
  for (std::size_t at = 0; at < query.size();) {
    // For the last word find gives npos, which min turns into the length. "spot 250" yields [0, 4)
    // and [5, 8), then at becomes 9 and the loop ends. Normalised text has single spaces, so no
    // word is empty.
    const std::size_t end = std::min(query.find(' ', at), query.size());
    words.push_back(std::string_view(query).substr(at, end - at));
    at = end + 1;
  }
  auto hit = score_row(row, words, query, filter);
  if (!hit) return std::nullopt;
  // The hit must point at the caller's row itself, not at a copy.
  EXPECT_EQ(hit->row, &row);
  return hit->score;
}

// A word counts 4 at the start of the model, 3 at the start of a later model word, 2 at the start
// of a maker word and 1 elsewhere in the search text. The bonus is 20, so "Spot 250" gives 4 + 3 +
// 20 = 27 and the maker in front adds 2. One word that is not found rejects the row, as with "spot
// 300".
TEST(ScoreRow, RulesAndBonus) {
  const auto row = make_row("g", "Générique", "Spot 250", "spot");
  const std::vector<std::pair<std::string, std::optional<std::int32_t>>> cases = {
      {"Spot 250", 27},
      {"générique spot 250", 29},
      {"250", 3},
      {"GENERIQUE", 2},
      {"lyre", 1},
      {"moving head", 2},
      {"spot 300", std::nullopt},
      {"", 0},
      {"...", 0},
      {"250 spot", 7},  // the bonus needs the words in order
      {"pot", 1},       // inside a word: found, but no beginning
      {"gen spo", 6},
  };
  for (const auto& [query, expected] : cases) EXPECT_EQ(score_of(row, query), expected) << query;
}

TEST(ScoreRow, MakerOnlyOrModelOnlyRows) {
  // Without a maker the query must equal the model alone for the bonus.
  const auto no_maker = make_row("a", "", "Blinder 2", "blinder");
  EXPECT_EQ(score_of(no_maker, "blinder 2"), 4 + 3 + 20);
  const auto no_model = make_row("b", "Acme", "", "");
  // Only the maker word counts: a query equal to the maker alone earns no bonus when the model is
  // empty.
  EXPECT_EQ(score_of(no_model, "acme"), 2);
}

// Ordinary kinds are alternatives, while "multi" is a further condition on top of them: {"par",
// "multi"} takes multi-part pars only. Kinds compare case-sensitively, and an empty list filters
// nothing, just like nullopt.
TEST(ScoreRow, KindFilter) {
  const auto par_multi = make_row("p", "X", "P", "par", "", true);
  const auto par = make_row("q", "X", "Q", "par");
  const auto spot = make_row("s", "X", "S", "spot");
  const auto filter = [](std::vector<std::string> kinds) { return kind_filter_from(kinds); };
  EXPECT_TRUE(score_of(spot, "", filter({"beam", "spot", "wash"})));
  EXPECT_FALSE(score_of(par, "", filter({"beam", "spot", "wash"})));
  EXPECT_TRUE(score_of(par_multi, "", filter({"multi"})));
  EXPECT_FALSE(score_of(par, "", filter({"multi"})));
  EXPECT_TRUE(score_of(par_multi, "", filter({"par", "multi"})));
  EXPECT_FALSE(score_of(par, "", filter({"par", "multi"})));
  EXPECT_FALSE(score_of(spot, "", filter({"spot", "multi"})));
  EXPECT_FALSE(score_of(par, "", filter({"Par"})));
  EXPECT_TRUE(score_of(par, "", filter({})));
  EXPECT_TRUE(score_of(par, "", kind_filter_from(std::nullopt)));
}

// No limit means 200; a given one is clamped to 1..2000, so 0 still asks for one row.
TEST(BoundedSearchLimit, Bounds) {
  EXPECT_EQ(bounded_search_limit(std::nullopt), 200u);
  EXPECT_EQ(bounded_search_limit(0), 1u);
  EXPECT_EQ(bounded_search_limit(1), 1u);
  EXPECT_EQ(bounded_search_limit(2000), 2000u);
  EXPECT_EQ(bounded_search_limit(5000), 2000u);
  EXPECT_EQ(bounded_search_limit(UINT64_MAX), 2000u);
}

// Holds the index that a test fills with add and queries with ids. GoogleTest builds a new object
// for each test, so rows never carry over.
class SearchIndexTest : public ::testing::Test {
 protected:
  void add(std::string id, std::string maker, std::string model, std::string kind,
           std::string extra = "", bool multi = false) {
    index.rows.push_back(make_row(std::move(id), std::move(maker), std::move(model),
                                  std::move(kind), std::move(extra), multi));
  }
  std::vector<std::string> ids(std::string_view query, std::vector<std::string> kinds = {},
                               std::size_t limit = 200) {
    // Has to run after the last add and before the search; doing it here spares each test the
    // call.
    prepare_search(index);
    std::vector<std::string> out;
    for (const auto& hit : search_index(index, query, kind_filter_from(kinds), limit)) {
      // The id is copied out because hit.row points into index.rows, which a later add may
      // reallocate.
      out.push_back(hit.row->id);
    }
    return out;
  }
  LibraryIndex index;
};

TEST_F(SearchIndexTest, SynonymsAndSubstrings) {
  add("par", "Stairville", "Par 64", "par");
  add("bar", "Eurolite", "Bar 12", "bar");
  add("ledpar", "Cameo", "Flat LED Par", "par");
  add("ledmaker", "Ledj", "Slim Par", "par");
  add("wash", "Robe", "Robin 600", "wash");
  add("fog", "Antari", "Z-1000", "fog");
  // "led": model word (3) first, then the maker (2), then the synonyms (1) by maker.
  EXPECT_EQ(ids("led"), (std::vector<std::string>{"ledpar", "ledmaker", "bar", "par"}));
  // A match inside "wash" is enough to be found, though it scores only 1.
  EXPECT_EQ(ids("ash"), (std::vector<std::string>{"wash"}));
  EXPECT_EQ(ids("FUMÉE"), (std::vector<std::string>{"fog"}));
  EXPECT_EQ(ids("brouillard z 1000"), (std::vector<std::string>{"fog"}));
  EXPECT_TRUE(ids("laser").empty());
}

// Equal scores sort by maker, then model, both normalised, so "EQUINOX" and "Équinox" tie and
// "spot 360" goes before "spot pro". The twins are equal in both and keep the order they were
// added in.
TEST_F(SearchIndexTest, TieBreaksByNormalisedMakerThenModelThenIndex) {
  add("v", "Varytec", "Spot Pro", "spot");
  add("e2", "EQUINOX", "Spot Pro", "spot");
  add("e1", "Équinox", "Spot 360", "spot");
  add("twin-a", "Acme", "Spot", "spot");
  add("twin-b", "ACME", "SPOT", "spot");
  add("nomaker", "", "Spot X", "spot");
  // "spot" is the whole model of the twins (bonus), the first model word of the others.
  EXPECT_EQ(ids("spot"),
            (std::vector<std::string>{"twin-a", "twin-b", "nomaker", "e1", "e2", "v"}));
  EXPECT_EQ(ids(""), (std::vector<std::string>{"nomaker", "twin-a", "twin-b", "e1", "e2", "v"}));
  // A query that normalises to nothing lists everything, as the empty one does.
  EXPECT_EQ(ids("!!!"), ids(""));
}

// The makers run against the expected order: "Zzz" wins with 4, then 3, 2 and 1, so sorting by
// name first would fail.
TEST_F(SearchIndexTest, ScoreBeatsNames) {
  add("maker-hit", "Beamz", "Wash 7", "wash");
  add("model-hit", "Zzz", "Beam 5R", "beam");
  add("word-hit", "Aaa", "Moving Beam", "beam");
  add("synonym-hit", "Aab", "Lyre", "beam");
  EXPECT_EQ(ids("beam"),
            (std::vector<std::string>{"model-hit", "word-hit", "maker-hit", "synonym-hit"}));
}

TEST_F(SearchIndexTest, KindsAndLimits) {
  for (int i = 0; i < 30; ++i) {
    // Makers M100 to M129 have equal length, so text order is number order. Every third par is
    // multi-part, 10 of 30.
    add("p" + std::to_string(i), "M" + std::to_string(100 + i), "Par", "par", "", i % 3 == 0);
    add("s" + std::to_string(i), "M" + std::to_string(100 + i), "Spot", "spot");
  }
  EXPECT_EQ(ids("", {}, 1).size(), 1u);
  const auto all = ids("", {}, 60);
  // A smaller limit must give a prefix of the longer list, not another choice of rows.
  EXPECT_EQ(ids("", {}, 59), std::vector<std::string>(all.begin(), all.begin() + 59));
  EXPECT_EQ(ids("", {}, 2000).size(), 60u);
  EXPECT_EQ(ids("", {"par"}).size(), 30u);
  EXPECT_EQ(ids("", {"multi"}).size(), 10u);
  EXPECT_EQ(ids("", {"spot", "multi"}).size(), 0u);
  EXPECT_EQ(ids("", {"spot", "par"}).size(), 60u);
  EXPECT_EQ(ids("", {"fog"}).size(), 0u);
  const auto first = ids("", {}, 2);
  EXPECT_EQ(first, (std::vector<std::string>{"p0", "s0"}));
}

}  // namespace
}  // namespace tembrin
