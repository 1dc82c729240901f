// Index items into rows, "index.json" into an index, and when the cached index is reused.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "fixture_library/library_folder.hpp"
#include "fixture_library/library_index.hpp"
#include "support/temp_folder.hpp"

namespace tembrin {
namespace {

using testkit::put_file;
using testkit::TempFolder;

// Takes the parsed value without a check, so the texts given here must be valid JSON; malformed
// text is tested through parse_library_index instead.
Json item(const char* text) {
  return parse_json(text).value();
}

// A row needs an array whose first element is a non-empty string. An object with the key "0" does
// not pass for an array, and a number or null does not become an id.
TEST(IndexRowFromItem, SkippedItems) {
  for (const char* text : {R"([""])", "[5]", R"({"0":"a"})", "[]", "null", R"("a")", "[null]"}) {
    EXPECT_FALSE(index_row_from_item(item(text))) << text;
  }
}

TEST(IndexRowFromItem, IdAloneTakesEveryDefault) {
  const auto row = index_row_from_item(item(R"(["a"])"));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->id, "a");
  // Joined, the five texts are empty exactly when each of them is, so one comparison covers them.
  EXPECT_EQ(row->maker + row->model + row->kind + row->modes + row->search_text, "");
  EXPECT_EQ(row->block_offset, 0u);
  EXPECT_EQ(row->block_length, 0u);
  EXPECT_FALSE(row->multi_part);
}

// A column of the wrong kind costs its own value, not the row. The offset 1.0 is no unsigned
// integer and gives 0, as does the length -3; the flag 1.0 does not count as 1, and the columns
// after the ninth are ignored.
TEST(IndexRowFromItem, ColumnsOfOtherKindsTakeTheirDefault) {
  const auto row =
      index_row_from_item(item(R"(["x", 5, ["M"], null, 12, 1.0, -3, 7, 1.0, "ignored", 1])"));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->maker + row->model + row->kind + row->modes, "");
  EXPECT_EQ(row->block_offset, 0u);
  EXPECT_EQ(row->block_length, 0u);
  EXPECT_FALSE(row->multi_part);
  EXPECT_EQ(row->search_text, "");
}

TEST(IndexRowFromItem, FullItem) {
  const auto row = index_row_from_item(item(
      R"(["id-1", "Cameo", "Zenit W600", "wash", "9/16", 18446744073709551615, 42, "Éco Lyre", 1, "x"])"));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->maker, "Cameo");
  EXPECT_EQ(row->model, "Zenit W600");
  EXPECT_EQ(row->kind, "wash");
  EXPECT_EQ(row->modes, "9/16");
  // The largest 64-bit unsigned value must come through exactly; a detour through a double would
  // round it.
  EXPECT_EQ(row->block_offset, 18446744073709551615u);
  EXPECT_EQ(row->block_length, 42u);
  EXPECT_TRUE(row->multi_part);
  // Lower case and without accents: maker, model, the item's extra words, then the kind. "moving
  // head" stands in no column, so the row adds search words of its own. The tenth column, "x",
  // does not appear.
  EXPECT_EQ(row->search_text, "cameo zenit w600 eco lyre wash lyre wash moving head");
}

TEST(IndexRowFromItem, SeveralPartsOnlyForTheUnsignedOne) {
  for (const char* flag : {"true", "1.0", "2", "0", R"("1")", "-1"}) {
    // Puts the flag, as raw JSON, in the ninth column after two numbers and an empty text. Only
    // the integer 1 marks several parts; true, 1.0 and 2 do not.
    const std::string text = std::string(R"(["a","","","","",0,0,"",)") + flag + "]";
    EXPECT_FALSE(index_row_from_item(item(text.c_str()))->multi_part) << flag;
  }
  EXPECT_TRUE(index_row_from_item(item(R"(["a","","","","",0,0,"",1])"))->multi_part);
}

// Two refusals are kept apart: valid JSON without an "items" array gets the fixed text, and text
// that is not JSON gets a prefix with the parser's reason. A byte order mark or text after the
// value counts as not JSON.
TEST(ParseLibraryIndex, Refusals) {
  EXPECT_EQ(parse_library_index("[]", {}).error(), "Index sans appareils.");
  EXPECT_EQ(parse_library_index(R"({"items":{}})", {}).error(), "Index sans appareils.");
  EXPECT_EQ(parse_library_index(R"({"built":"x"})", {}).error(), "Index sans appareils.");
  EXPECT_EQ(parse_library_index(R"({"items":null})", {}).error(), "Index sans appareils.");
  for (const char* text : {"", "{", R"({"items":[]} x)", "\xEF\xBB\xBF{}", "nul"}) {
    const auto r = parse_library_index(text, {});
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().rfind("Index illisible : ", 0), 0u) << r.error();
    // The reason must really be there, not just the prefix.
    EXPECT_GT(r.error().size(), std::string("Index illisible : ").size());
  }
}

// Unusable items are dropped without refusing the index: of these five only ["a"] becomes a row. A
// "built" that is no string reads as empty, and "Deflate-raw" with a capital does not switch
// decompression on. The stamp is stored as it was passed in.
TEST(ParseLibraryIndex, MembersAndFiveItems) {
  const auto r = parse_library_index(
      R"( {"items":[["a"],[""],[5],{"x":1},[]],"built":7,"compression":"Deflate-raw","x":1} )",
      IndexStamp{12, 34, 56});
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->rows.size(), 1u);
  EXPECT_EQ(r->rows[0].id, "a");
  EXPECT_EQ(r->built, "");
  EXPECT_TRUE(r->sources.is_null());
  EXPECT_FALSE(r->deflate);
  EXPECT_EQ(r->modified, (IndexStamp{12, 34, 56}));

  const auto d = parse_library_index(
      R"({"items":[],"built":"2024","sources":[1,{"b":2,"a":1}],"compression":"deflate-raw"})", {});
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->rows.empty());
  EXPECT_EQ(d->built, "2024");
  EXPECT_EQ(write_compact(d->sources), R"([1,{"a":1,"b":2}])");
  EXPECT_TRUE(d->deflate);
}

// The two lists are inverses: ranks are in index order, by_name lists index positions in name
// order. The maker "equinox" comes before "varytec" and "spot 360" before "spot pro"; positions 2
// and 3 tie and keep index order. Position 0 is last, so its rank is 3 and by_name[3] is 0.
TEST(ParseLibraryIndex, NameRanksFollowMakerThenModelThenIndex) {
  const auto r = parse_library_index(
      R"({"items":[["v","Varytec","Spot"],["e2","EQUINOX","Spot Pro"],["e1","équinox","Spot 360"],
                   ["e3","Equinox","Spot 360"]]})",
      {});
  ASSERT_TRUE(r);
  std::vector<std::uint32_t> ranks;
  for (const auto& entry : r->search.entries) ranks.push_back(entry.name_rank);
  EXPECT_EQ(ranks, (std::vector<std::uint32_t>{3, 2, 0, 1}));
  EXPECT_EQ(r->search.by_name, (std::vector<std::uint32_t>{2, 3, 1, 0}));
}

// The folder "lib" does not exist until write_index makes it, so a test can start from a missing
// library. The state lives for the whole test and carries the cached index from one call to the
// next.
class EnsureIndexTest : public ::testing::Test {
 protected:
  EnsureIndexTest() { state.folder = folder.path() / "lib"; }
  std::filesystem::path index_path() const { return state.folder / "index.json"; }
  void write_index(const std::string& text) {
    std::filesystem::create_directories(state.folder);
    put_file(index_path(), text);
  }
  // Puts back a modification time, as a copy that keeps times would.
  void set_mtime(const timespec& when) {
    // utimensat takes the access time first and the modification time second; both are set to the
    // same value.
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, index_path().c_str(), times, 0), 0);
  }
  timespec mtime() const {
    struct stat st {};
    ::stat(index_path().c_str(), &st);
    return st.st_mtim;
  }

  TempFolder folder;
  LibraryState state;
};

TEST_F(EnsureIndexTest, MissingFolderOrFile) {
  EXPECT_EQ(ensure_index(state).error(),
            "Bibliothèque absente : copie le dossier « library » dans le dossier de "
            "l'application.");
  std::filesystem::create_directories(state.folder);
  EXPECT_EQ(ensure_index(state).error(), kLibraryMissingText);
}

// A directory in the place of the file exists but cannot be read as one, which gives a read
// failure distinct from the missing library.
TEST_F(EnsureIndexTest, UnreadableFileGivesTheSystemText) {
  std::filesystem::create_directories(index_path());
  EXPECT_EQ(ensure_index(state).error(), "Index illisible : Is a directory (os error 21)");
}

TEST_F(EnsureIndexTest, ReusedWhileTimeAndSizeStay) {
  write_index(R"({"items":[["a"]]})");
  const auto first = ensure_index(state);
  ASSERT_TRUE(first);
  EXPECT_EQ(ensure_index(state).value(), first.value());

  // Same size, same time: kept, even though the bytes differ.
  const auto when = mtime();
  // The order matters: writing gives the file a new time, so the old one has to be put back
  // afterwards. Both texts have the same length, which leaves the stamp unchanged.
  write_index(R"({"items":[["b"]]})");
  set_mtime(when);
  EXPECT_EQ(ensure_index(state).value(), first.value());

  // Same time, another size: read again.
  write_index(R"({"items":[["b"],["c"]]})");
  set_mtime(when);
  const auto second = ensure_index(state);
  ASSERT_TRUE(second);
  EXPECT_NE(second.value(), first.value());
  EXPECT_EQ(second.value()->rows.size(), 2u);

  // Same size, one nanosecond later: read again.
  write_index(R"({"items":[["d"],["e"]]})");
  timespec later = when;
  // The remainder keeps the nanoseconds within the range utimensat accepts: 999999999 becomes 0.
  // The time differs from the cached one either way, and that is enough for a new read.
  later.tv_nsec = (later.tv_nsec + 1) % 1000000000;
  set_mtime(later);
  EXPECT_EQ(ensure_index(state).value()->rows[0].id, "d");
}

TEST_F(EnsureIndexTest, FailedReadKeepsTheCacheForItsOwnTime) {
  write_index(R"({"items":[["a"]]})");
  const auto good = ensure_index(state).value();
  // Taken while the good file is still in place; it is the time the cached index belongs to.
  const auto when = mtime();

  write_index("not json at all");
  EXPECT_EQ(ensure_index(state).error().rfind("Index illisible : ", 0), 0u);
  EXPECT_EQ(state.cached_index, good);
  write_index(R"({"items":5})");
  EXPECT_EQ(ensure_index(state).error(), "Index sans appareils.");

  // The cached index answers again only for its own time and size.
  write_index(R"({"items":[["z"]]})");
  // "z" takes as many bytes as "a" did, so with the old time back the stamp matches and the cached
  // index answers, not the new text.
  set_mtime(when);
  EXPECT_EQ(ensure_index(state).value(), good);

  std::filesystem::remove(index_path());
  // A cached index does not stand in for a missing file, yet it stays in the state.
  EXPECT_EQ(ensure_index(state).error(), kLibraryMissingText);
  EXPECT_EQ(state.cached_index, good);
}

TEST(LibraryFolderFor, EnvironmentOrBaseFolder) {
  const auto env_with = [](std::optional<std::string> library) {
    return [library](const char* name) -> std::optional<std::string> {
      if (std::string_view(name) == "TEMBRIN_LIBRARY") return library;
      if (std::string_view(name) == "TMPDIR") return std::string("/var/tmp/x");
      return std::nullopt;
    };
  };
  EXPECT_EQ(library_folder_for("/data/fr.tembrin.dmx", env_with(std::nullopt)),
            "/data/fr.tembrin.dmx/library");
  EXPECT_EQ(library_folder_for("/data", env_with("rel/lib")), "rel/lib");
  // Set but empty counts as set: the result is an empty path, not the default below the base
  // folder.
  EXPECT_EQ(library_folder_for("/data", env_with("")), "");
  // A path need not be UTF-8; comparing the native form shows the byte FF is kept.
  EXPECT_EQ(library_folder_for("/data", env_with("/l\xFF")).native(), "/l\xFF");
}

}  // namespace
}  // namespace tembrin
