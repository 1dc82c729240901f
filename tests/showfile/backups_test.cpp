// Backups: the writer's rotation, the listing with labels and order, the commands, autosave.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "app/autosave.hpp"
#include "showfile/backups.hpp"
#include "showfile/data_files.hpp"
#include "showfile/show_state_support.hpp"
#include "support/parse.hpp"

namespace fs = std::filesystem;

namespace tembrin {
namespace {

using testkit::file_bytes;
using testkit::put_file;
using testkit::show_with;
using testkit::ShowStateFixture;
using testkit::TempFolder;

using testkit::parse;

// Runs the backup code against real files in temporary folders: writing and rotating autosaves,
// labelling and listing them, the commands that back up, list and restore, and the autosave pass.
// Age comes from modification times, so tests write files and then set those times by hand to make
// order and ties repeatable. The command tests work through the fixture's state and its snapshot,
// the show a backup is made from. The autosave period and the wait are checked apart, the wait on
// a fake clock that records each sleep instead of sleeping.
void set_mtime_ms(const fs::path& p, std::uint64_t ms) {
  // UTIME_OMIT leaves the access time alone. The milliseconds are split for timespec: 1234 becomes
  // 1 second and 234000000 nanoseconds.
  const timespec times[2] = {
      {0, UTIME_OMIT}, {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

// The error_code overloads keep a missing folder from throwing; it simply gives an empty set. A
// set also makes comparisons independent of the order in which the directory is read.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    names.insert(it->path().filename().native());
  }
  return names;
}

// One fixture is enough for the show to have content; without any, the autosave writer would skip
// it and the rotation tests would write nothing.
const std::string kShow = R"({"version": 1, "fixtures": [{"id": 1}]})";

// The label depends on the file name, not its folder: show.prev.json keeps its label inside
// autosaves/x. Matching is case-sensitive and covers the whole name, so Auto-1.json and
// show.prev.json.json fall back to the general label.
TEST(BackupLabel, Table) {
  const struct {
    const char* id;
    const char* label;
  } cases[] = {
      {"show.prev.json", "Copie au démarrage"},
      {"show.prev.json.json", "Sauvegarde"},
      {"show.avant-maj-1.json", "Avant une mise à jour"},
      {"autosaves/auto-1.json", "Automatique (toutes les 10 min)"},
      {"autosaves/avant-modele-1.json", "Avant un show à partir d'un modèle"},
      {"autosaves/avant-vidage-1.json", "Avant de vider les exécuteurs"},
      {"show.avant-vide-1.json", "Avant un show vide"},
      {"show.sauvegarde.json", "Sauvegarde de secours"},
      {"autosaves/avant-ouverture-1.json", "Avant d'ouvrir un autre show"},
      {"autosaves/avant-restauration-1.json", "Avant une restauration"},
      {"autosaves/avant-generation-1.json", "Avant une programmation automatique"},
      {"autosaves/Auto-1.json", "Sauvegarde"},
      {"autosaves/x/show.prev.json", "Copie au démarrage"},
  };
  for (const auto& c : cases) EXPECT_EQ(backup_label(c.id), c.label) << c.id;
}

class RotationTest : public ::testing::Test {
 protected:
  fs::path dir() const { return folder.path() / kBackupFolder; }
  // n backups with times 1000, 2000, ... (ms), named by their time.
  void fill(int n, std::uint64_t first_ms = 1'000'000) {
    fs::create_directories(dir());
    for (int i = 0; i < n; ++i) {
      // With the default start, fill(30) makes auto-1000000.json to auto-1029000.json, one second
      // apart, so the lowest number is also the oldest file.
      const auto p = dir() / ("auto-" + std::to_string(first_ms + i * 1000) + ".json");
      put_file(p, kShow);
      set_mtime_ms(p, first_ms + i * 1000);
    }
  }
  TempFolder folder;
};

TEST_F(RotationTest, KeepsThirtyAndBreaksTiesByName) {
  fill(30);
  // Two oldest files with the same time: the lower name goes.
  put_file(dir() / "b-old.json", kShow);
  put_file(dir() / "a-old.json", kShow);
  set_mtime_ms(dir() / "b-old.json", 5);
  set_mtime_ms(dir() / "a-old.json", 5);
  // Never counted or deleted.
  for (const char* other : {"notes.txt", "UPPER.JSON", ".json", "auto-1.tmp"}) {
    put_file(dir() / other, kShow);
    // Time 1 makes these older than every real backup, so they would be the first to go if the
    // rotation counted them.
    set_mtime_ms(dir() / other, 1);
  }
  // The 30 filled files, the two old ones and this write make 33 backups, so three go: a-old,
  // b-old and then auto-1000000. The 30 kept and the four other files give the 34 names below.
  ASSERT_TRUE(write_autosave_at(folder.path(), "auto", parse(kShow), unix_now_ms()).ok());
  auto names = names_in(dir());
  EXPECT_EQ(names.size(), 34u);
  EXPECT_FALSE(names.count("a-old.json"));
  EXPECT_FALSE(names.count("b-old.json"));
  EXPECT_FALSE(names.count("auto-1000000.json"));
  EXPECT_TRUE(names.count("auto-1001000.json"));
  for (const char* other : {"notes.txt", "UPPER.JSON", ".json", "auto-1.tmp"}) {
    EXPECT_TRUE(names.count(other)) << other;
  }

  // 28 left, the two equal ones make 30, the next write 31: only the lower name goes.
  fs::remove(dir() / "auto-1001000.json");
  fs::remove(dir() / "auto-1002000.json");
  put_file(dir() / "b-old.json", kShow);
  put_file(dir() / "a-old.json", kShow);
  set_mtime_ms(dir() / "b-old.json", 5);
  set_mtime_ms(dir() / "a-old.json", 5);
  // The extra millisecond keeps this name apart from the first write's. With the same name the
  // file would be replaced, the count would stay at 30 and nothing would be rotated out.
  ASSERT_TRUE(write_autosave_at(folder.path(), "auto", parse(kShow), unix_now_ms() + 1).ok());
  names = names_in(dir());
  EXPECT_FALSE(names.count("a-old.json"));
  EXPECT_TRUE(names.count("b-old.json"));
}

// The new file is named for time 42 while the others are dated nearly three hours ahead. It is the
// oldest of 31, so rotating by age alone would delete it; the next oldest has to go instead.
TEST_F(RotationTest, NeverDeletesTheFileJustWritten) {
  // A clock that went back: every other backup looks newer than the new one.
  fill(30, unix_now_ms() + 10'000'000);
  ASSERT_TRUE(write_autosave_at(folder.path(), "auto", parse(kShow), 42).ok());
  const auto names = names_in(dir());
  EXPECT_EQ(names.size(), 30u);
  EXPECT_TRUE(names.count("auto-42.json"));
}

TEST_F(RotationTest, EmptyShowsAreNotWrittenAndTheSameMillisecondReplaces) {
  // Skipping an empty show counts as success, and it happens before the autosave folder is
  // created.
  EXPECT_TRUE(write_autosave_at(folder.path(), "auto", parse(R"({"fixtures": []})"), 7).ok());
  EXPECT_FALSE(fs::exists(dir()));
  ASSERT_TRUE(write_autosave_at(folder.path(), "auto", show_with(1), 7).ok());
  // The name is built from the reason and the millisecond, so a second write at 7 lands on the
  // same file and its content wins.
  ASSERT_TRUE(write_autosave_at(folder.path(), "auto", show_with(2), 7).ok());
  EXPECT_EQ(names_in(dir()), std::set<std::string>{"auto-7.json"});
  EXPECT_EQ(file_bytes(dir() / "auto-7.json"), write_pretty(show_with(2)));
}

// Rows run from newest to oldest. At the equal time 5000 the copy in the data folder comes before
// the one in autosaves, although its id sorts later. The files that must be left out are dated
// 9000, so one let in by mistake would show up at the top.
TEST_F(RotationTest, ListingOrderLabelsAndFilters) {
  const auto base = folder.path();
  fs::create_directories(dir());
  const struct {
    fs::path path;
    std::string content;
    std::uint64_t ms;
  } files[] = {
      {base / "show.json", kShow, 9000},
      {base / "show.prev.json", kShow, 5000},
      {base / "show.avant-vide-3.json", R"({"version": 1, "fixtures": [1, 2], "scenes": [1]})",
       7000},
      {base / "other.json", kShow, 9000},
      {dir() / "auto-5000.json", kShow, 5000},
      {dir() / "avant-restauration-1.json", kShow, 6000},
      {dir() / "odd \xFF name.json", kShow, 4000},
      {dir() / "version-float.json", R"({"version": 1.0, "fixtures": []})", 9000},
      {dir() / "no-fixtures.json", R"({"version": 1})", 9000},
      {dir() / "broken.json", "{", 9000},
      {dir() / "notes.txt", kShow, 9000},
      {dir() / "UPPER.JSON", kShow, 9000},
      {dir() / "executors.json",
       R"({"version": 1, "fixtures": [], "executors": [{"cues": [1]}, {"cues": []}]})", 3000},
  };
  for (const auto& f : files) {
    put_file(f.path, f.content);
    set_mtime_ms(f.path, f.ms);
  }
  // Left out are show.json and other.json, which are not backup names, files without a lowercase
  // .json ending, and files whose content is not a show: broken text, no fixtures, or version 1.0
  // instead of the integer 1. The executor count takes those with cues, one of the two here, and
  // the invalid byte in a name is listed as U+FFFD.
  const auto entries = list_backup_entries(base);
  std::string rows;
  for (const auto& e : entries) rows += to_json_text(e) + "\n";
  EXPECT_EQ(
      rows,
      R"j({"id":"show.avant-vide-3.json","label":"Avant un show vide","time":7000,"fixtures":2,"scenes":1,"executors":0})j"
      "\n"
      R"j({"id":"autosaves/avant-restauration-1.json","label":"Avant une restauration","time":6000,"fixtures":1,"scenes":0,"executors":0})j"
      "\n"
      R"j({"id":"show.prev.json","label":"Copie au démarrage","time":5000,"fixtures":1,"scenes":0,"executors":0})j"
      "\n"
      R"j({"id":"autosaves/auto-5000.json","label":"Automatique (toutes les 10 min)","time":5000,"fixtures":1,"scenes":0,"executors":0})j"
      "\n"
      "{\"id\":\"autosaves/odd \xEF\xBF\xBD "
      "name.json\",\"label\":\"Sauvegarde\",\"time\":4000,\"fixtures\":1,\"scenes\":0,"
      "\"executors\":0}\n"
      R"j({"id":"autosaves/executors.json","label":"Sauvegarde","time":3000,"fixtures":0,"scenes":0,"executors":1})j"
      "\n");
  // A data folder that does not exist gives an empty list, not an error.
  EXPECT_TRUE(list_backup_entries(base / "missing").empty());
}

class BackupCommandsTest : public ShowStateFixture {
 protected:
  fs::path autosaves() const { return base() / kBackupFolder; }
};

// The command takes fewer reasons than there are labels: avant-ouverture has a label but is
// refused here. Having no snapshot, or one without content, is not an error; the reply is null and
// no folder is made.
TEST_F(BackupCommandsTest, BackupShowReasonsAndSnapshot) {
  for (const char* reason : {"avant-ouverture", "Avant-vidage", "auto", ""}) {
    EXPECT_EQ(error("backup_show", {{"reason", reason}}), "raison inconnue") << reason;
  }
  EXPECT_EQ(call("backup_show", {{"reason", "avant-vidage"}}).text, "null");
  set_snapshot(parse(R"({"version": 1, "fixtures": []})"));
  EXPECT_EQ(call("backup_show", {{"reason", "avant-vidage"}}).text, "null");
  EXPECT_FALSE(fs::exists(autosaves()));
  set_snapshot(show_with(1));
  EXPECT_EQ(call("backup_show", {{"reason", "avant-generation"}}).text, "null");
  const auto names = names_in(autosaves());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names.begin()->rfind("avant-generation-", 0), 0u);

  put_file(base() / "blocker", "");
  // A plain file now stands where the data folder should be, so the autosave folder cannot be
  // created and the system's error text must reach the caller.
  state().show_file.lock()->base_dir = base() / "blocker";
  EXPECT_NE(error("backup_show", {{"reason", "avant-vidage"}}).find("(os error "),
            std::string::npos);
}

// An id must match a row of the listing exactly. The path through .. is refused even though
// show.json exists and is a valid show, and bad.json is refused because its version is a float,
// which keeps it out of the listing.
TEST_F(BackupCommandsTest, RestoreOnlyListedIds) {
  fs::create_directories(autosaves());
  put_file(base() / "show.json", kShow);
  put_file(autosaves() / "auto-1.json", R"({"version": 1, "fixtures": [], "x": 1.0})");
  put_file(autosaves() / "bad.json", R"({"version": 1.0, "fixtures": []})");
  for (const char* id : {"show.json", "autosaves/../show.json", "autosaves/bad.json",
                         "autosaves/none.json", "auto-1.json", "/autosaves/auto-1.json"}) {
    EXPECT_EQ(error("restore_backup", {{"id", id}}), "Cette sauvegarde n'existe plus.") << id;
  }
  // No snapshot: no safety backup.
  EXPECT_EQ(call("restore_backup", {{"id", "autosaves/auto-1.json"}}).text,
            R"({"fixtures":[],"version":1,"x":1.0})");
  EXPECT_EQ(names_in(autosaves()).size(), 2u);
}

// The safety backup of the current show is the 31st file, so rotation deletes auto-1000.json, the
// very backup being restored. The answer still holds its content, with n equal to 0, so the file
// has to be read before the safety backup is written.
TEST_F(BackupCommandsTest, RestoringTheOldestOfThirtyStillAnswersIt) {
  fs::create_directories(autosaves());
  for (int i = 0; i < 30; ++i) {
    const auto p = autosaves() / ("auto-" + std::to_string(1000 + i) + ".json");
    put_file(p, R"({"version": 1, "fixtures": [], "n": )" + std::to_string(i) + "}");
    set_mtime_ms(p, 1'000'000 + i * 1000);
  }
  set_snapshot(show_with(1));
  EXPECT_EQ(call("restore_backup", {{"id", "autosaves/auto-1000.json"}}).text,
            R"({"fixtures":[],"n":0,"version":1})");
  const auto names = names_in(autosaves());
  EXPECT_EQ(names.size(), 30u);
  EXPECT_FALSE(names.count("auto-1000.json"));
  EXPECT_EQ(
      std::count_if(names.begin(), names.end(),
                    [](const std::string& n) { return n.starts_with("avant-restauration-"); }),
      1);
}

// The rows keep the order id, label, time and then the counts, unlike show documents, whose keys
// come out sorted. The first call runs before the data folder is created here.
TEST_F(BackupCommandsTest, ListRepliesRowsInDeclaredOrder) {
  EXPECT_EQ(call("list_backups").text, "[]");
  fs::create_directories(base());
  put_file(base() / "show.prev.json", kShow);
  set_mtime_ms(base() / "show.prev.json", 1234);
  EXPECT_EQ(
      call("list_backups").text,
      R"([{"id":"show.prev.json","label":"Copie au démarrage","time":1234,"fixtures":1,"scenes":0,"executors":0}])");
}

TEST_F(BackupCommandsTest, AutosavePassWritesOnlyOnChange) {
  const Json loaded = parse(R"({"version": 1, "fixtures": [{"id": 1, "a": 2}], "b": 1})");
  set_snapshot(loaded);
  std::optional<Json> last = loaded;  // the show read at start-up
  // The pass compares the snapshot with the last document, so a show unchanged since start-up
  // produces no file.
  autosave_pass(state(), last);
  EXPECT_FALSE(fs::exists(autosaves()));

  // The same values with the keys in another order count as the same show.
  set_snapshot(parse(R"({"b": 1, "fixtures": [{"a": 2, "id": 1}], "version": 1})"));
  autosave_pass(state(), last);
  EXPECT_FALSE(fs::exists(autosaves()));

  // Changing 1 to 1.0 does count as a change, because integers and floats are told apart. The pass
  // then remembers this document, which is why repeating it adds no second file.
  set_snapshot(parse(R"({"b": 1.0, "fixtures": [{"a": 2, "id": 1}], "version": 1})"));
  autosave_pass(state(), last);
  EXPECT_EQ(names_in(autosaves()).size(), 1u);
  EXPECT_EQ(names_in(autosaves()).begin()->rfind("auto-", 0), 0u);
  autosave_pass(state(), last);
  EXPECT_EQ(names_in(autosaves()).size(), 1u);

  // Without content nothing is written and the last document stays.
  set_snapshot(parse(R"({"version": 1, "fixtures": []})"));
  autosave_pass(state(), last);
  // Keeping the earlier document means that going back to that show after an empty one would not
  // write it again.
  EXPECT_TRUE(
      json_equal(*last, parse(R"({"b": 1.0, "fixtures": [{"a": 2, "id": 1}], "version": 1})")));
  set_snapshot(std::nullopt);
  autosave_pass(state(), last);
  EXPECT_EQ(names_in(autosaves()).size(), 1u);

  // A failed write is not retried for the same show.
  put_file(base() / "blocker", "");
  state().show_file.lock()->base_dir = base() / "blocker";
  set_snapshot(show_with(3));
  autosave_pass(state(), last);
  EXPECT_TRUE(json_equal(*last, show_with(3)));
}

// A valid value is an optional single plus sign followed by ASCII digits, above zero and within 64
// bits. Leading zeros are fine, so 007 gives 7. Anything else gives 600 rather than an error:
// spaces, units, a minus sign, zero, or 18446744073709551616, one past the largest value.
TEST(AutosavePeriod, Table) {
  const struct {
    std::optional<std::string> value;
    std::uint64_t secs;
  } cases[] = {
      {std::nullopt, 600},
      {"+30", 30},
      {"0030", 30},
      {"30", 30},
      {"007", 7},
      {"1", 1},
      {"18446744073709551615", 18446744073709551615u},
      {" 30", 600},
      {"30 ", 600},
      {"30s", 600},
      {"-5", 600},
      {"-30", 600},
      {"+", 600},
      {"-", 600},
      {"", 600},
      {"1e3", 600},
      {"++3", 600},
      {"18446744073709551616", 600},
      {"99999999999999999999", 600},
      {"\xD9\xA3", 600},  // an Arabic-Indic digit three
      {"3\xFF", 600},
      {"0", 600},
      {"+000", 600},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(autosave_period_secs(c.value), c.secs) << c.value.value_or("<unset>");
  }
}

// Records each wait; a huge period must stay a sequence of bounded waits.
class CountingClock final : public Clock {
 public:
  // Time stands still at the zero instant, so a deadline minus that instant is the length of the
  // wait asked for.
  Instant now() const override { return Instant{}; }
  void sleep_until(Instant deadline) override {
    sleeps.push_back(deadline - Instant{});
    // The wait is recorded before the throw, so a limit of 3 leaves three entries. The exception
    // is the way out of a wait that would otherwise go on practically without end.
    if (sleeps.size() >= limit) throw std::runtime_error("enough");
  }
  std::vector<Duration> sleeps;
  std::size_t limit = 1000;
};

TEST(AutosaveSleep, StepsAreBoundedAndAddUp) {
  CountingClock clock;
  StopSignal stop;
  // 7205 seconds split into 3600, 3600 and 5. The result is false here, where the stop signal is
  // not raised.
  EXPECT_FALSE(wait_seconds(clock, 7200 + 5, stop));
  ASSERT_EQ(clock.sleeps.size(), 3u);
  EXPECT_EQ(clock.sleeps[0], std::chrono::seconds(3600));
  EXPECT_EQ(clock.sleeps[2], std::chrono::seconds(5));

  CountingClock huge;
  huge.limit = 3;
  // This many seconds does not fit a signed 64-bit count, so turning the whole period into one
  // deadline could overflow. Steps of an hour avoid that.
  EXPECT_THROW(wait_seconds(huge, std::numeric_limits<std::uint64_t>::max(), stop),
               std::runtime_error);
  for (auto d : huge.sleeps) EXPECT_EQ(d, std::chrono::seconds(3600));
}

}  // namespace
}  // namespace tembrin
