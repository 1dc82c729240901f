// The streaming show counts against the full read: the same answer for every text.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "showfile/show_file_state.hpp"
#include "showfile/show_scan.hpp"

namespace tembrin {
namespace {

// The full read: the whole document, then its counts.
std::optional<ShowCounts> counts_from_document(std::string_view text) {
  // Text that does not parse and JSON that is no show both give no counts, so the scan need not
  // tell the two apart.
  auto document = parse_json(text, kArgsParse);
  if (!document || !is_show_document(*document)) return std::nullopt;
  return show_counts(*document);
}

// Counts become text such as 2/1/1 for fixtures, scenes and executors, which makes a mismatch
// readable in the test output.
std::string describe(const std::optional<ShowCounts>& c) {
  if (!c) return "not listed";
  return std::to_string(c->fixtures) + "/" + std::to_string(c->scenes) + "/" +
         std::to_string(c->executors);
}

// The table is checked against the full read first, then the scan against the full read. The
// message of the first check tells a wrong table entry from a wrong scan.
void expect_same_as_document(std::string_view text, std::optional<ShowCounts> expected) {
  const auto full = counts_from_document(text);
  EXPECT_EQ(describe(full), describe(expected)) << "the table is wrong for " << text;
  EXPECT_EQ(describe(scan_show_counts(text)), describe(full)) << text;
}

std::string nested(int depth) {
  // The outer object is itself one level, so depth - 1 lists go inside it: nested(512) has 511
  // lists and is 512 levels deep. The depth must be at least 1.
  return R"({"version": 1, "fixtures": [], "x": )" + std::string(depth - 1, '[') +
         std::string(depth - 1, ']') + "}";
}

TEST(ShowScan, CountsAsTheDocumentDoes) {
  // Zero counts are not the same as no counts: this is a show whose lists are empty, while nullopt
  // is a text that is no show at all.
  const ShowCounts none{};
  // An executor counts only if its cues are a list with something in it, so three executors of
  // which one has a cue give 1. The version must be written as the integer 1: 1.0 and 1e0 are
  // refused. 18446744073709551617 is 2^64 + 1, which would pass for 1 if it wrapped around in 64
  // bits. Nesting is accepted to 512 levels and refused at 513.
  const struct {
    std::string text;
    std::optional<ShowCounts> counts;
  } cases[] = {
      {R"({"version": 1, "fixtures": []})", none},
      {R"({"version": 1, "fixtures": [], "scenes": [], "executors": []})", none},
      {R"({"version": 1, "fixtures": [{"id": 1}, {"id": 2}], "scenes": [{}], "executors": [)"
       R"({"id": 1, "cues": [{"scene": 1}]}, {"id": 2, "cues": []}, {"id": 3}]})",
       ShowCounts{2, 1, 1}},
      // The names of the counted lists inside fixtures, scenes and cues count for nothing.
      {R"({"fixtures": [{"fixtures": [1, 2, 3], "scenes": [1], "version": 2,)"
       R"( "executors": [{"cues": [1]}]}], "scenes": [{"executors": [{"cues": [1]}]}],)"
       R"( "version": 1, "executors": [{"cues": [{"cues": []}], "x": {"cues": []}}],)"
       R"( "other": {"fixtures": [1], "version": 3}})",
       ShowCounts{1, 1, 1}},
      {" \t\r\n{\n\t\"version\" :1 ,\"fixtures\"\r\n:\t[ 1 ,[ ] , { } ,\"x\",null,true,-2.5e3 ]"
       " }\n\r\t ",
       ShowCounts{7, 0, 0}},
      // A repeated member counts by its last value, as the document keeps it.
      {R"({"version": 1, "fixtures": [1, 2], "fixtures": [3]})", ShowCounts{1, 0, 0}},
      {R"({"version": 1, "fixtures": [1], "fixtures": {}})", std::nullopt},
      {R"({"version": 2, "version": 1, "fixtures": []})", none},
      {R"({"version": 1, "version": "1", "fixtures": []})", std::nullopt},
      {R"({"version": 1, "fixtures": [], "executors": [{"cues": [1], "cues": []},)"
       R"( {"cues": [], "cues": [1]}, {"cues": [1], "cues": {}}]})",
       ShowCounts{0, 0, 1}},
      {R"({"version": 1, "fixtures": [], "executors": [{"cues": [1]}], "executors": 5})", none},
      {R"({"version": 1, "fixtures": [], "scenes": [1], "scenes": "x"})", none},
      // Lists of the wrong kind, and executors that are not objects.
      {R"({"version": 1, "fixtures": [], "scenes": {"a": 1}, "executors": {"cues": [1]}})", none},
      {R"({"version": 1, "fixtures": [], "executors": [[{"cues": [1]}], 1, null, "cues"]})", none},
      {R"({"version": 1, "fixtures": [], "executors": [{"cues": {"a": 1}}, {"cues": "ab"}]})",
       none},
      // Not a show document.
      {R"({"fixtures": []})", std::nullopt},
      {R"({"version": 1})", std::nullopt},
      {R"({"version": 1, "fixtures": null})", std::nullopt},
      {R"({"version": 1.0, "fixtures": []})", std::nullopt},
      {R"({"version": 1e0, "fixtures": []})", std::nullopt},
      {R"({"version": -0, "fixtures": []})", std::nullopt},
      {R"({"version": 18446744073709551617, "fixtures": []})", std::nullopt},
      {R"({"version": [1], "fixtures": []})", std::nullopt},
      {R"({"version": {"version": 1}, "fixtures": []})", std::nullopt},
      {R"([{"version": 1, "fixtures": []}])", std::nullopt},
      {"1", std::nullopt},
      {R"("show")", std::nullopt},
      {"null", std::nullopt},
      // Not JSON as the file reader takes it.
      {"", std::nullopt},
      {"{", std::nullopt},
      {R"({"version": 1, "fixtures": [1, 2)", std::nullopt},
      {R"({"version": 1, "fixtures": []} {})", std::nullopt},
      {R"({"version": 1, "fixtures": []} x)", std::nullopt},
      {"\xEF\xBB\xBF{\"version\": 1, \"fixtures\": []}", std::nullopt},
      {"{\"version\": 1, \"fixtures\": []}\f", std::nullopt},
      {"{\"version\": 1, \"fixtures\": [\"\xFF\"]}", std::nullopt},
      {R"({"version": 1, "fixtures": [] /* note */})", std::nullopt},
      {R"({"version": 1, "fixtures": [1,]})", std::nullopt},
      {nested(512), none},
      {nested(513), std::nullopt},
  };
  for (const auto& c : cases) expect_same_as_document(c.text, c.counts);
}

// Documents drawn from the names and kinds that matter, each compared with the full read.
class ShowTexts {
 public:
  // A fixed seed makes the draw repeatable, so a failing text comes up again on the next run with
  // the same standard library.
  explicit ShowTexts(unsigned seed) : random_(seed) {}

  // Mostly a show document, its members among others, repeated or of the wrong kind.
  std::string document() {
    std::vector<std::string> members = random_members(0);
    // Three times in four a valid version and fixtures list are put in at random places. A drawn
    // member of the same name may come after them and win, so even these texts are not all shows.
    if (below(4) != 0) {
      members.insert(members.begin() + below(static_cast<int>(members.size()) + 1),
                     R"("version": 1)");
      members.insert(members.begin() + below(static_cast<int>(members.size()) + 1),
                     R"("fixtures": )" + array(1));
    }
    if (below(2) != 0) {
      std::string executors = R"("executors": [)";
      // Zero to three executors, drawn at depth 2 because that is where object() often makes one
      // with cues.
      for (int n = below(4), i = 0; i < n; ++i) executors += (i ? ", " : "") + object(2);
      members.insert(members.begin() + below(static_cast<int>(members.size()) + 1),
                     executors + "]");
    }
    return joined(members);
  }

 private:
  // Gives 0 to n - 1, so n must be at least 1; callers that pick a place in a list pass its size
  // plus one.
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  std::string value(int depth) {
    // Beyond depth 4 only the first four cases can be drawn. They hold no further values, which is
    // what ends the recursion. Above that, two draws in seven give a list and one an object.
    switch (depth > 4 ? below(4) : below(7)) {
      case 0:
        return "1";
      case 1:
        return below(2) ? "1.0" : "\"1\"";
      case 2:
        return below(2) ? "null" : "-1";
      case 3:
        return "[]";
      case 4:
        return object(depth + 1);
      default:
        return array(depth + 1);
    }
  }
  std::string array(int depth) {
    std::string out = "[";
    for (int n = below(4), i = 0; i < n; ++i) out += (i ? ", " : "") + value(depth);
    return out + "]";
  }
  std::vector<std::string> random_members(int depth) {
    static constexpr const char* kNames[] = {"version", "fixtures", "scenes", "executors",
                                             "cues",    "id",       "x"};
    std::vector<std::string> members;
    // Names are drawn independently, so one object may repeat a name, as the rule of the last
    // value needs. The bound 7 must match the length of kNames.
    for (int n = below(6), i = 0; i < n; ++i) {
      members.push_back(std::string("\"") + kNames[below(7)] + "\": " + value(depth));
    }
    return members;
  }
  std::string object(int depth) {
    // Objects in a list below the top are often executors with cues, as a show holds them.
    if (depth == 2 && below(2)) return R"({"id": 1, "cues": )" + array(depth + 1) + "}";
    return joined(random_members(depth));
  }
  // Joining plain text keeps repeated members and their order, which a document built in memory
  // would lose.
  static std::string joined(const std::vector<std::string>& members) {
    std::string out = "{";
    for (std::size_t i = 0; i < members.size(); ++i) out += (i ? ", " : "") + members[i];
    return out + "}";
  }

  std::mt19937 random_;
};

TEST(ShowScan, DrawnDocumentsCountAsTheDocumentDoes) {
  ShowTexts texts(18);
  // About 15000 of the 20000 texts are given the required members, and some of those are
  // overridden later, so the floor of 5000 shows leaves ample room.
  int shows = 0, with_executors = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string text = texts.document();
    const auto full = counts_from_document(text);
    if (full) ++shows;
    if (full && full->executors > 0) ++with_executors;
    // The first mismatch ends the test and prints its text, instead of reporting thousands of
    // them.
    ASSERT_EQ(describe(scan_show_counts(text)), describe(full)) << text;
  }
  // The draw reaches show documents, and counted executors, often enough to mean something.
  EXPECT_GT(shows, 5000);
  EXPECT_GT(with_executors, 500);
}

}  // namespace
}  // namespace tembrin
