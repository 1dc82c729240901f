// Seeded random damage to the index, the blocks and the queries: every answer is one of the
// library's texts, the ranking keeps its order, and nothing crashes.
#include <gtest/gtest.h>

#include <random>

#include "app/commands/library_commands.hpp"
#include "fixture_library/library_folder_fixture.hpp"
#include "fixture_library/library_profile.hpp"
#include "fixture_library/library_search.hpp"

namespace tembrin {
namespace {

using testkit::LibraryFolder;
using testkit::put_file;

// Fixed texts must match whole; those that end in a variable detail match by prefix. A new refusal
// text in the library has to be added to one of the two lists, or the damage test reports it as
// foreign.
bool is_library_text(const std::string& text) {
  static const std::vector<std::string_view> whole = {kLibraryMissingText, kIndexWithoutItemsText,
                                                      kProfileEmptyOrTooBigText,
                                                      kProfileInflateText, kProfileWrongDeviceText};
  static const std::vector<std::string_view> prefixes = {
      "Index illisible : ", "Appareil inconnu dans la bibliothèque : ", "Profils illisibles : ",
      "Profil illisible : "};
  for (auto w : whole) {
    if (text == w) return true;
  }
  for (auto p : prefixes) {
    // The strict comparison asks for a detail after the prefix: "Index illisible : " with nothing
    // behind it is refused.
    if (text.size() > p.size() && text.compare(0, p.size(), p) == 0) return true;
  }
  // A failed positioning answers the system's text alone.
  return text.find(" (os error ") != std::string::npos;
}

// One generator feeds the edits, the queries and the test's own choices, so a seed replays the
// same run within one build. An extra draw anywhere shifts the draws that follow it.
class Damage {
 public:
  explicit Damage(std::uint32_t seed) : rng_(seed) {}

  // A value from 0 to n - 1. Zero is accepted and gives 0, since a remainder by zero is undefined.
  std::size_t below(std::size_t n) { return n == 0 ? 0 : rng_() % n; }

  // Works on its own copy, so the caller's good text can be damaged afresh each round. One to
  // three edits are applied, each to the result of the one before.
  std::string mutate(std::string bytes) {
    // Fragments that are JSON syntax or sit on a boundary: 18446744073709551616 is one more than
    // 64 unsigned bits hold, 67108865 is one more than 64 MiB, and the byte FF never occurs in
    // valid UTF-8.
    static const std::vector<std::string> tokens = {
        "-1",       "1.0",         "18446744073709551616",
        "true",     "null",        "\"\"",
        "[",        "]",           "{",
        "}",        ",",           "\"deflate-raw\"",
        "67108865", "99999999999", "\"\xC3\xA9\"",
        "\xFF",     "\\u0000"};
    const int steps = 1 + static_cast<int>(below(3));
    for (int i = 0; i < steps; ++i) {
      // The end itself can be drawn, as size + 1 values are possible; insert, erase and resize
      // accept that position, also when an earlier edit left the string empty.
      const std::size_t at = below(bytes.size() + 1);
      switch (below(5)) {
        case 0:
          // Flips a single bit. An empty string has no byte to change, and writing over its
          // terminator would be undefined.
          if (!bytes.empty()) bytes[below(bytes.size())] ^= static_cast<char>(1 << below(8));
          break;
        case 1:
          // Cuts the text at the position; a draw of 0 leaves an empty file.
          bytes.resize(at);
          break;
        case 2:
          bytes.insert(at, tokens[below(tokens.size())]);
          break;
        case 3:
          // Removes up to 15 bytes; erase stops at the end of the string when fewer remain.
          bytes.erase(at, below(16));
          break;
        default:
          bytes.insert(at, 1, static_cast<char>(below(256)));
      }
    }
    return bytes;
  }

  std::string query() {
    static const std::vector<std::string> words = {"spot",
                                                   "Lyre",
                                                   "LED",
                                                   "é",
                                                   "ß",
                                                   "İ",
                                                   "250",
                                                   "moving head",
                                                   "--",
                                                   "",
                                                   " ",
                                                   "\xFF",
                                                   "bar",
                                                   "a",
                                                   "Œuvre",
                                                   "ÆTHER",
                                                   "fumée",
                                                   "x",
                                                   "Model 3",
                                                   "Générique Model 1",
                                                   "EQUINOX model 2",
                                                   "words",
                                                   "ode",
                                                   "3"};
    std::string q;
    // Zero to three words, each followed by a space. The empty and blank words therefore produce
    // runs of spaces, and zero words an empty query.
    for (std::size_t n = below(4); n > 0; --n) q += words[below(words.size())] + " ";
    return q;
  }

 private:
  std::mt19937 rng_;
};

// The block repeats the id of its index row, so an undamaged profile passes the check for the
// right device.
Json profile(const std::string& id) {
  return Json{{"id", id}, {"channels", Json::array({"dimmer", "pan", "tilt"})}};
}

// The search against the plain rule: every row scored on its own, sorted by score, normalised
// maker, normalised model and index order.
void check_search(const LibraryIndex& index, const std::string& query,
                  const std::optional<std::vector<std::string>>& kinds, std::size_t limit) {
  const KindFilter filter = kind_filter_from(kinds);
  const std::string normalised = normalize_search_text(query);
  std::vector<std::string_view> words;
  for (std::size_t at = 0; at < normalised.size();) {
    // Without a further space, find returns npos and the minimum turns it into the length. "moving
    // head" gives "moving" from 0 to 6, then "head" from 7 to 11; the next start, 12, ends the
    // loop. An empty query gives no words. The views point into `normalised`, which must outlive
    // them.
    const std::size_t end = std::min(normalised.find(' ', at), normalised.size());
    words.push_back(std::string_view(normalised).substr(at, end - at));
    at = end + 1;
  }
  std::vector<SearchHit> expected;
  for (const auto& row : index.rows) {
    if (auto hit = score_row(row, words, normalised, filter)) expected.push_back(*hit);
  }
  // The rows were collected in index order, and a stable sort keeps that order for equal score,
  // maker and model. A plain sort could swap such rows and disagree with the search.
  std::stable_sort(expected.begin(), expected.end(), [](const SearchHit& a, const SearchHit& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.row->norm_maker != b.row->norm_maker) return a.row->norm_maker < b.row->norm_maker;
    return a.row->norm_model < b.row->norm_model;
  });
  // Cut after sorting, so that the best rows remain rather than the first ones of the index.
  if (expected.size() > limit) expected.resize(limit);
  const auto hits = search_index(index, query, filter, limit);
  ASSERT_EQ(hits.size(), expected.size()) << query;
  for (std::size_t i = 0; i < hits.size(); ++i) {
    // Compares which row was hit, not its text: two devices with the same names still have to come
    // in the right order.
    ASSERT_EQ(hits[i].row, expected[i].row) << query << " #" << i;
    ASSERT_EQ(hits[i].score, expected[i].score) << query << " #" << i;
  }
}

// Each round damages one of the two files, starting again from its good text, and puts the good
// text back in the other. A refused index ends the round; otherwise the searches are compared with
// the plain rule and a sample of the profiles is loaded.
TEST(LibraryDamage, SeededIndexesBlocksAndQueries) {
  for (const bool deflate : {false, true}) {
    LibraryFolder library(deflate);
    const std::vector<std::string> makers = {"Générique", "EQUINOX", "Varytec", "Æro", ""};
    const std::vector<std::string> kinds = {"spot", "par", "bar", "wash", "fog", "odd", ""};
    for (int i = 0; i < 40; ++i) {
      const std::string id = "d" + std::to_string(i);
      // Makers repeat every 5 devices, models and kinds every 7, so devices 35 apart share all
      // three. Devices 2 and 37 also have the same last column, which leaves index order to decide
      // between them.
      library.add_device({id, makers[i % makers.size()], "Model " + std::to_string(i % 7),
                          kinds[i % kinds.size()], "8/16", "extra words", i % 4 == 0 ? 1 : 0},
                         profile(id));
    }
    library.write();
    const std::string index_text = testkit::file_bytes(library.path() / "index.json");
    const std::string blocks_text = testkit::file_bytes(library.path() / "profiles.dat");

    Damage damage(deflate ? 20240501u : 19700101u);
    int refused_indexes = 0, served = 0, refused_profiles = 0;
    for (int round = 0; round < 400; ++round) {
      const bool damage_index = damage.below(2) == 0;
      put_file(library.path() / "index.json",
               damage_index ? damage.mutate(index_text) : index_text);
      put_file(library.path() / "profiles.dat",
               damage_index ? blocks_text : damage.mutate(blocks_text));
      LibraryState state;  // a fresh cache: two writes may share one file time
      state.folder = library.path();

      const LibraryStatus status = library_status(state);
      if (!status.available) {
        ASSERT_TRUE(is_library_text(status.message)) << status.message;
        ++refused_indexes;
        continue;
      }
      // The status was available for this same state and the files have not changed since, so an
      // index is expected here.
      const auto index = ensure_index(state).value();
      for (int q = 0; q < 4; ++q) {
        // From 1 to 60 against about 40 rows: some searches are cut by the limit and others are
        // not.
        const std::size_t limit = 1 + damage.below(60);
        check_search(*index, damage.query(), std::nullopt, limit);
        // The three searches cover no kind filter, a kind together with "multi", and a kind alone.
        // The drawn kind may be the empty string.
        check_search(*index, damage.query(),
                     std::vector<std::string>{kinds[damage.below(kinds.size())], "multi"}, limit);
        check_search(*index, damage.query(),
                     std::vector<std::string>{kinds[damage.below(kinds.size())]}, limit);
      }
      // Steps of one to five rows take a sample. The ids come from the index just read, so a
      // damaged id is looked up as it now stands.
      for (std::size_t i = 0; i < index->rows.size(); i += 1 + damage.below(5)) {
        auto r = load_profile(state, index->rows[i].id);
        if (r) {
          ASSERT_TRUE(r->is_object());
          ++served;
        } else {
          ASSERT_TRUE(is_library_text(r.error())) << r.error();
          ++refused_profiles;
        }
      }
    }
    // The damage reached both files.
    EXPECT_GT(refused_indexes, 20);
    // These floors keep the test from passing on nothing: with few profiles served or refused, the
    // checks in the loop would hardly have run.
    EXPECT_GT(served, 200);
    EXPECT_GT(refused_profiles, 100);
  }
}

// Random characters from several scripts: the normal form is stable, spaced once, valid UTF-8.
TEST(LibraryDamage, NormalisationIsStable) {
  std::mt19937 rng(7);
  // Both ends are included. No range touches the surrogates D800 to DFFF, so each character drawn
  // can be encoded as valid UTF-8.
  const std::vector<std::pair<char32_t, char32_t>> ranges = {
      {0x20, 0x7E},     {0xA0, 0x17F},    {0x300, 0x36F},     {0x370, 0x3FF},
      {0x400, 0x4FF},   {0x1E00, 0x1EFF}, {0x2000, 0x206F},   {0x2150, 0x218F},
      {0x3000, 0x30FF}, {0xFF00, 0xFFEF}, {0x1D400, 0x1D4FF}, {0x1F600, 0x1F64F}};
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int n = static_cast<int>(rng() % 20); n > 0; --n) {
      const auto [lo, hi] = ranges[rng() % ranges.size()];
      char32_t c = lo + rng() % (hi - lo + 1);
      if (c < 0x80) {
        text += static_cast<char>(c);
      } else if (c < 0x800) {
        // UTF-8 by hand, six bits in each following byte. For é, E9: E9 >> 6 is 3, giving C3, and
        // the low six bits 29 give A9.
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        // Four bytes from 10000 upwards, which the last two ranges need: 1F600 becomes F0 9F 98
        // 80.
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    const std::string once = normalize_search_text(text);
    // Normalising twice must equal normalising once; otherwise text that is already normalised
    // would stop matching its own normal form.
    ASSERT_EQ(normalize_search_text(once), once) << text;
    ASSERT_EQ(once.find("  "), std::string::npos);
    // The empty string is a valid normal form, and front() and back() may not be called on it.
    if (!once.empty()) {
      ASSERT_NE(once.front(), ' ');
      ASSERT_NE(once.back(), ' ');
    }
    ASSERT_TRUE(parse_json(write_compact(Json(once))).ok()) << text;  // valid UTF-8
  }
}

}  // namespace
}  // namespace tembrin
