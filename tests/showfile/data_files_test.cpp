// The data-folder files: pretty form, write and read texts, times, file names, document tests.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "showfile/data_files.hpp"
#include "showfile/show_file_state.hpp"
#include "showfile/show_files.hpp"
#include "support/file_size_limit.hpp"
#include "support/parse.hpp"
#include "support/temp_folder.hpp"

namespace fs = std::filesystem;

namespace tembrin {
namespace {

using testkit::file_bytes;
using testkit::FileSizeLimit;
using testkit::put_file;
using testkit::TempFolder;

using testkit::parse;

// Checks the helpers behind the files in the data folder: the exact text written for a document,
// the write and its failures, the read and its error texts, modification times, file names and the
// tests for a show document. Expected texts are compared in full, since both the saved form and
// the French messages are part of the behaviour. Tests that touch the disk get a temporary folder
// of their own; the others are mostly tables of inputs and results.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that contains the searched text
  // is not replaced again. The searched text must not be empty, or the loop would not end.
  for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
}

// Python: json.dumps(doc, indent=2, sort_keys=True, ensure_ascii=False).
TEST(PrettyForm, MatchesPythonByteForByte) {
  // Keys are sorted, an empty array stays on one line, and no newline ends the text.
  EXPECT_EQ(write_pretty(parse(R"({"b": 1, "a": []})")), "{\n  \"a\": [],\n  \"b\": 1\n}");
  EXPECT_EQ(write_pretty(parse(R"({"current": null})")), "{\n  \"current\": null\n}");

  const Json doc = parse(
      R"({"version": 1, "name": "Gala d'été \u2028 «x»", "esc": "q\"b\\s/\n\t\r\b\f\u0001\u001f\u007f",)"
      R"( "fixtures": [{"id": 1, "pos": [0.5, -2.25, 1e-4, 123456789012345.6, 2.0, -0.0, 0.1]}, {}, []],)"
      R"( "z": {"nested": {"deep": [[], {}, [1, [2, [3]]]]}}, "big": 18446744073709551615,)"
      R"( "neg": -9223372036854775808, "t": true, "f": false, "é": 1, "Z": 2, "~": 3})");
  // Keys sort by their bytes: Z, then the lowercase names, then ~, then é. Floats stay floats, so
  // 2.0 and -0.0 keep their form and 1e-4 becomes 0.0001, while the integers reach both 64-bit
  // limits without losing digits.
  std::string expected = R"({
  "Z": 2,
  "big": 18446744073709551615,
  "esc": "q\"b\\s/\n\t\r\b\f\u0001\u001f<DEL>",
  "f": false,
  "fixtures": [
    {
      "id": 1,
      "pos": [
        0.5,
        -2.25,
        0.0001,
        123456789012345.6,
        2.0,
        -0.0,
        0.1
      ]
    },
    {},
    []
  ],
  "name": "Gala d'été <LS> «x»",
  "neg": -9223372036854775808,
  "t": true,
  "version": 1,
  "z": {
    "nested": {
      "deep": [
        [],
        {},
        [
          1,
          [
            2,
            [
              3
            ]
          ]
        ]
      ]
    }
  },
  "~": 3,
  "é": 1
})";
  // DEL and U+2028 are written raw, not escaped, unlike the control characters below 0x20. The
  // markers stand in for them because neither can be seen in the source.
  replace_all(expected, "<DEL>", "\x7f");
  replace_all(expected, "<LS>", "\xE2\x80\xA8");
  EXPECT_EQ(write_pretty(doc), expected);
}

class DataFilesTest : public ::testing::Test {
 protected:
  TempFolder folder;
  fs::path dir() const { return folder.path(); }
};

TEST_F(DataFilesTest, WriteCreatesFoldersAndLeavesNoTemporary) {
  const auto target = dir() / "a" / "b" / "c.json";
  ASSERT_TRUE(write_json_file(target, parse(R"({"b": 1, "a": []})")).ok());
  EXPECT_EQ(file_bytes(target), "{\n  \"a\": [],\n  \"b\": 1\n}");
  // A single entry means that the temporary file is gone and just the target remains.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir() / "a" / "b"), fs::directory_iterator()), 1);
}

TEST_F(DataFilesTest, WriteFailuresKeepThePreviousTargetAndWordTheirStep) {
  // A file where the folder should be: the system's text alone.
  put_file(dir() / "plain", "x");
  auto folder_failure = write_json_file(dir() / "plain" / "show.json", Json::object());
  ASSERT_FALSE(folder_failure.ok());
  EXPECT_EQ(folder_failure.error().find("Écriture"), std::string::npos);
  EXPECT_NE(folder_failure.error().find("(os error "), std::string::npos);

  // The temporary file cut short: the write step, wrapped with the target's path.
  const auto target = dir() / "Gala.tembrin";
  put_file(target, "old");
  {
    // The limit lasts for this block, so the files and folders made later are not affected by it.
    FileSizeLimit cut_short(1);
    auto write_failure = write_json_file(target, parse(R"({"a": 1})"));
    ASSERT_FALSE(write_failure.ok());
    EXPECT_EQ(write_failure.error(),
              "Écriture impossible (" + target.native() + ") : File too large (os error 27)");
  }
  // The old content survives because the new text goes to a temporary file first and reaches the
  // target by a rename.
  EXPECT_EQ(file_bytes(target), "old");

  // A folder in the target's place: the rename fails, and no temporary file is left.
  const auto blocked = dir() / "blocked.json";
  fs::create_directories(blocked / "inside");
  auto rename_failure = write_json_file(blocked, Json::object());
  ASSERT_FALSE(rename_failure.ok());
  // The rename step passes on the system's text alone, without the wrapping and path that the
  // write step adds.
  EXPECT_EQ(rename_failure.error(), "Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir())) names.push_back(e.path().filename());
  // Directories are read in no fixed order, so the names are sorted; an uppercase G comes before
  // lowercase letters.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Gala.tembrin", "blocked.json", "plain"}));
}

TEST_F(DataFilesTest, ReadGivesTheTwoFrenchTexts) {
  const auto missing = dir() / "missing.tembrin";
  auto r = read_json_file(missing);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Lecture impossible (" + missing.native() +
                           ") : No such file or directory (os error 2)");

  // These brackets are balanced and valid JSON; the file is refused for its depth of 600.
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  for (const std::string bad :
       {"", " ", "{} {}", "[1] x", "{\"a\": ", "\xEF\xBB\xBF{}", "nul", deep.c_str()}) {
    const auto p = dir() / "bad.json";
    put_file(p, bad);
    auto bad_read = read_json_file(p);
    ASSERT_FALSE(bad_read.ok()) << bad;
    // Empty, cut short, followed by extra text, starting with a byte order mark or too deep: the
    // message is the same.
    EXPECT_EQ(bad_read.error(), p.native() + " n'est pas un show lisible.") << bad;
  }

  put_file(dir() / "ok.json", " \t\r\n{\"a\": 1, \"a\": 2.0}\n");
  auto ok = read_json_file(dir() / "ok.json");
  ASSERT_TRUE(ok.ok());
  // White space around the document is accepted, and for a repeated key the last value wins, so a
  // is 2.0.
  EXPECT_TRUE(json_equal(*ok, parse(R"({"a": 2.0})")));
}

TEST_F(DataFilesTest, ModificationTimeInMilliseconds) {
  EXPECT_EQ(file_mtime_ms(dir() / "missing"), 0u);
  const auto p = dir() / "f.json";
  put_file(p, "{}");
  const timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 987654321}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
  // The nanoseconds are cut, not rounded: 987654321 gives 987, where rounding would give 988.
  EXPECT_EQ(file_mtime_ms(p), 1700000000987u);
  // Links are followed.
  fs::create_symlink(p, dir() / "link.json");
  EXPECT_EQ(file_mtime_ms(dir() / "link.json"), 1700000000987u);
  const timespec before_1970[2] = {{0, UTIME_OMIT}, {-5, 0}};
  // Some file systems refuse times before 1970, so the check runs when the time could be set. Such
  // a time must give 0, not wrap to a huge unsigned number.
  if (::utimensat(AT_FDCWD, p.c_str(), before_1970, 0) == 0) {
    EXPECT_EQ(file_mtime_ms(p), 0u);
  }
}

TEST(SanitizeFileName, Table) {
  // Sixty characters but 120 bytes, which shows that the length limit counts characters and cannot
  // split an é.
  const std::string e60 = [] {
    std::string s;
    for (int i = 0; i < 60; ++i) s += "é";
    return s;
  }();
  // Forbidden and control characters become spaces, runs of white space shrink to one space, then
  // full stops and spaces are taken off the ends. That trim is not repeated, so ". .x" keeps its
  // second dot. Some literals are split after a hex escape because a following b or d would be
  // read as one more hex digit.
  const struct {
    std::string in, out;
  } cases[] = {
      {"  Mon  show: été / 2025.  ", "Mon show été 2025"},
      {"Mon show: été", "Mon show été"},
      {"...", ""},
      {". .x", ".x"},
      {"a\tb", "a b"},
      {e60 + "é", e60},
      {"a\\b/c:d*e?f\"g<h>i|j", "a b c d e f g h i j"},
      {"x\x01y\x7f"
       "z\xC2\x85w\xC2\x9Fv",
       "x y z w v"},
      // Unicode white space collapses; a zero-width space (not White_Space) stays.
      {"a\xC2\xA0\xE3\x80\x80"
       "b\xE2\x80\xA8\xE2\x80\xAF"
       "c\xE2\x80\x8B"
       "d",
       "a b c\xE2\x80\x8B"
       "d"},
      {" . Gala . ", "Gala"},
      {"Показ 日本", "Показ 日本"},
      {"", ""},
      // The cut comes last: a space or a full stop may end the result.
      {std::string(59, 'a') + " b", std::string(59, 'a') + " "},
      {std::string(59, 'a') + ".b", std::string(59, 'a') + "."},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_file_name(c.in), c.out) << c.in;
}

// The extension is added unless the name already ends in exactly .tembrin, so Gala.json becomes
// Gala.json.tembrin. The display name drops one last extension, whatever it is, and a leading dot
// does not start one.
TEST(FileNames, ExtensionAndDisplayName) {
  const struct {
    const char* path;
    const char* with_extension;
    const char* display;
  } cases[] = {
      {"/Shows/Gala.tembrin", "/Shows/Gala.tembrin", "Gala"},
      {"/Shows/Gala.TEMBRIN", "/Shows/Gala.TEMBRIN.tembrin", "Gala"},
      {"/Shows/Gala.json", "/Shows/Gala.json.tembrin", "Gala"},
      {"/Shows/Gala", "/Shows/Gala.tembrin", "Gala"},
      {"/Shows/.tembrin", "/Shows/.tembrin.tembrin", ".tembrin"},
      {"/Shows/Gala.final.tembrin", "/Shows/Gala.final.tembrin", "Gala.final"},
      {"/a.b/Gala", "/a.b/Gala.tembrin", "Gala"},
      {"Gala", "Gala.tembrin", "Gala"},
      {"/Shows/Gala.tembrin/", "/Shows/Gala.tembrin", "Gala"},
      {"/Shows/Gala//", "/Shows/Gala.tembrin", "Gala"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(with_show_extension(c.path).native(), c.with_extension) << c.path;
    EXPECT_EQ(show_display_name(c.path), c.display) << c.path;
  }
  EXPECT_EQ(show_display_name("/"), "");
  // A path that ends in the root or in .. has no name of its own, so the display name is empty.
  EXPECT_EQ(show_display_name("/a/.."), "");
  EXPECT_EQ(show_display_name("/a/b/"), "b");
  EXPECT_EQ(show_display_name("/x/Gala\xFF.tembrin"), "Gala\xEF\xBF\xBD");
}

TEST(ShowDocument, Tests) {
  EXPECT_TRUE(is_show_document(parse(R"({"version": 1, "fixtures": []})")));
  // The version must be the integer 1, not 1.0, "1" or 2, and fixtures must be present as an
  // array.
  for (const char* no : {R"({"version": 1.0, "fixtures": []})",
                         R"({"version": "1", "fixtures": []})", R"({"version": 1, "fixtures": {}})",
                         R"({"version": 1})", R"({"version": 2, "fixtures": []})", R"([1])"}) {
    EXPECT_FALSE(is_show_document(parse(no))) << no;
  }
  EXPECT_TRUE(show_has_content(parse(R"({"fixtures": [], "scenes": [1]})")));
  // An object in place of the fixtures array does not count as content, even when it has members.
  EXPECT_FALSE(show_has_content(parse(R"({"fixtures": {"a": 1}, "scenes": []})")));
  EXPECT_FALSE(show_has_content(parse(R"([[1]])")));

  // Of the three executors, one has an empty cue list and one is a bare number, so the count is 1.
  // The missing scenes list counts as 0.
  const ShowCounts c =
      show_counts(parse(R"({"fixtures": [1, 2], "executors": [{"cues": []}, {"cues": [1]}, 5]})"));
  EXPECT_EQ(c.fixtures, 2u);
  EXPECT_EQ(c.scenes, 0u);
  EXPECT_EQ(c.executors, 1u);
  const ShowCounts none = show_counts(parse(R"([1, 2])"));
  EXPECT_EQ(none.fixtures + none.scenes + none.executors, 0u);
}

}  // namespace
}  // namespace tembrin
