// The show-file state: start-up reading, the private fallback folder, and the commands.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "showfile/backups.hpp"
#include "showfile/data_files.hpp"
#include "showfile/show_files.hpp"
#include "showfile/show_state_support.hpp"
#include "support/file_size_limit.hpp"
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

// Checks the show-file state at two levels: by loading ShowFileState values from files laid out by
// hand, and by sending named commands to a test application. The first group looks at the current
// path, the dirty flag and the save time that come out of the files. The command tests compare
// replies with the bytes on disk. Where a command must fail, they note the status and the stored
// lists first and expect them unchanged after it. Commands in one test share a single state, so
// their order counts: a save attaches the file that later calls rely on.
std::size_t files_in(const fs::path& folder) {
  std::error_code ec;
  std::size_t n = 0;
  // An error ends the loop, so a folder that does not exist counts as 0 entries instead of
  // throwing.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++n;
  return n;
}

class StartUpTest : public ::testing::Test {
 protected:
  // Each call builds a fresh state, so successive calls in a test share nothing but the files on
  // disk. Without a working show the loader gets a null pointer, not an empty document.
  ShowFileState start(const std::optional<std::string>& working_show) {
    ShowFileState s;
    s.base_dir = folder.path();
    std::optional<Json> show;
    if (working_show) show = parse(*working_show);
    load_current_show_file(s, show ? &*show : nullptr);
    return s;
  }
  // The path goes through a JSON dump so that any quote or backslash in it is escaped and
  // files.json stays valid.
  void name_current(const fs::path& p) {
    put_file(folder.path() / "files.json", R"({"current": )" + Json(p.native()).dump() + "}");
  }
  TempFolder folder;
};

TEST_F(StartUpTest, CurrentFileAndDirtyFlag) {
  const auto show = folder.path() / "Gala.tembrin";
  put_file(show, R"({"version": 1, "fixtures": [{"id": 1}]})");

  name_current(show);
  // The members stand in another order than in the file and the state is still clean: the
  // comparison is by content, not by text.
  auto same = start(R"({"fixtures": [{"id": 1}], "version": 1})");
  ASSERT_TRUE(same.current_path);
  EXPECT_EQ(*same.current_path, show);
  EXPECT_EQ(same.saved_at, file_mtime_ms(show));
  EXPECT_FALSE(same.dirty);
  // The kind of a number counts: 1.0 against a saved 1 is a change. Without a working show there
  // is nothing to differ, so the state is clean.
  EXPECT_TRUE(start(R"({"fixtures": [{"id": 1.0}], "version": 1})").dirty);
  EXPECT_FALSE(start(std::nullopt).dirty);

  // Whatever JSON the file holds is the saved document.
  put_file(show, "[1]");
  EXPECT_TRUE(start("[1]").current_path);
  EXPECT_FALSE(start("[1]").dirty);

  // files.json still names the deleted file. The state then starts detached, and the working
  // show's content alone decides: one scene makes it dirty, empty lists do not.
  fs::remove(show);
  auto gone = start(R"({"fixtures": [], "scenes": [1]})");
  EXPECT_FALSE(gone.current_path || gone.saved_document || gone.saved_at);
  EXPECT_TRUE(gone.dirty);
  EXPECT_FALSE(start(R"({"fixtures": [], "scenes": []})").dirty);

  // A current of the wrong type, a top level that is no object, broken JSON and an explicit null
  // all end the same way, with no current file and no failure.
  for (const char* files : {R"({"current": 5})", R"(["x"])", "{", R"({"current": null})"}) {
    put_file(folder.path() / "files.json", files);
    EXPECT_FALSE(start("{}").current_path) << files;
  }
  EXPECT_EQ(files_in(folder.path()), 1u);  // only files.json: start-up writes nothing
}

class FallbackFolderTest : public ::testing::Test {
 protected:
  ShowFileState fallback() {
    const std::string tmp = folder.path().native();
    // The lookup answers for TMPDIR alone, so the base folder lands in the test's own folder
    // whatever the real environment holds.
    return base_folder_state(std::nullopt, [tmp](const char* name) -> std::optional<std::string> {
      if (std::string_view(name) == "TMPDIR") return tmp;
      return std::nullopt;
    });
  }
  fs::path dir() const { return folder.path() / "tembrin-dmx"; }
  TempFolder folder;
};

TEST_F(FallbackFolderTest, IsCreatedPrivate) {
  EXPECT_FALSE(base_folder_state(fs::path("/d/fr.tembrin.dmx/artnet.json"), process_env)
                   .base_must_be_private);
  const auto state = fallback();
  EXPECT_EQ(state.base_dir, dir());
  EXPECT_TRUE(state.base_must_be_private);
  // A folder that does not exist yet counts as readable, and neither working out the state nor
  // asking this question creates it.
  EXPECT_TRUE(base_folder_readable(state));
  EXPECT_FALSE(fs::exists(dir()));

  // With the umask at 0 no permission bit is masked, so the 0700 found below can only come from
  // the code that creates the folder. The umask belongs to the whole process, so it is put back
  // before the assertions, which may leave the test early.
  const mode_t old = ::umask(0);
  const auto made = prepare_base_folder(state);
  ::umask(old);
  ASSERT_TRUE(made.ok()) << made.error();
  struct stat st {};
  ASSERT_EQ(::lstat(dir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(write_autosave(state, "avant-vidage", show_with(1)).ok());
}

TEST_F(FallbackFolderTest, ForeignOrOpenFolderIsUnreadableAndUnwritable) {
  fs::create_directories(folder.path() / "elsewhere");
  // The show exists and files.json names it correctly, so an empty current path below can only
  // mean that the folder was refused, not that there was nothing to find.
  const auto current = folder.path() / "Gala.tembrin";
  put_file(current, R"({"version": 1, "fixtures": []})");
  const std::string files = R"({"current": )" + Json(current.native()).dump() + "}";

  // Permissions are set with chmod after creation because the umask would trim a mode given at
  // creation. The 0770 case shows that access for the group is enough for a refusal, even with
  // others shut out.
  const std::function<void()> spoilers[] = {
      [&] { fs::create_directory(dir()), ::chmod(dir().c_str(), 0777); },
      [&] { fs::create_directory(dir()), ::chmod(dir().c_str(), 0770); },
      [&] { fs::create_directory(dir()), (void)::chown(dir().c_str(), 65534, 65534); },
      [&] { fs::create_directory_symlink(folder.path() / "elsewhere", dir()); },
  };
  for (const auto& spoil : spoilers) {
    // Each round starts with nothing at the folder's place. For a link, remove_all takes away the
    // link itself and leaves its target alone.
    fs::remove_all(dir());
    spoil();
    // The files go where a careless read would end up: for the link that is its target, otherwise
    // the folder itself.
    const fs::path target = fs::is_symlink(dir()) ? folder.path() / "elsewhere" : dir();
    put_file(target / "files.json", files);
    put_file(target / "recent.json", R"(["/x.tembrin"])");

    ShowFileState state = fallback();
    load_current_show_file(state, nullptr);
    EXPECT_FALSE(state.current_path);
    EXPECT_FALSE(base_folder_readable(state));
    EXPECT_TRUE(read_recent_list(state).empty());
    auto refused = write_autosave(state, "avant-vidage", show_with(1));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Permission denied (os error 13)");
    // This call gives no result to check, so the refusal is read from recent.json, which must keep
    // its old bytes.
    push_recent_show(state, "/y.tembrin");
    EXPECT_EQ(file_bytes(target / "recent.json"), R"(["/x.tembrin"])");
    EXPECT_FALSE(fs::exists(target / kBackupFolder));
  }
}

class ShowCommandsTest : public ShowStateFixture {
 protected:
  Json status() { return ok("show_file_status"); }
  // The reply is kept as raw text, so that a comparison before and after a command covers every
  // member of the status at once.
  std::string status_text() { return call("show_file_status").text; }
  fs::path autosaves() const { return base() / kBackupFolder; }
};

TEST_F(ShowCommandsTest, SaveNeedsAPathAndAppliesTheExtension) {
  // A path left out, an empty one and a null one are the same when no file is attached. The
  // refusal comes before anything is written, so even the base folder is not created.
  const std::string no_file = "Aucun fichier : utilise « Enregistrer sous… ».";
  EXPECT_EQ(error("save_show_file", {{"show", show_with(1)}}), no_file);
  EXPECT_EQ(error("save_show_file", {{"path", ""}, {"show", show_with(1)}}), no_file);
  EXPECT_EQ(error("save_show_file", {{"path", nullptr}, {"show", show_with(1)}}), no_file);
  EXPECT_FALSE(fs::exists(base()));

  const auto json_path = folder.path() / "Gala.json";
  const Json saved = ok("save_show_file", {{"path", json_path.native()}, {"show", show_with(2)}});
  // The extension is added, not swapped: Gala.json becomes Gala.json.tembrin. The file name in the
  // reply drops only the last extension and so reads Gala.json.
  const auto written = folder.path() / "Gala.json.tembrin";
  EXPECT_EQ(saved["path"], written.native());
  EXPECT_EQ(saved["fileName"], "Gala.json");
  EXPECT_EQ(saved["dirty"], false);
  EXPECT_TRUE(saved["savedAt"].is_number_unsigned());
  EXPECT_EQ(file_bytes(written), write_pretty(show_with(2)));
  EXPECT_EQ(file_bytes(base() / "files.json"),
            "{\n  \"current\": " + Json(written.native()).dump() + "\n}");

  // Path null while attached: the current file, name kept.
  const Json again = ok("save_show_file", {{"show", show_with(3)}});
  EXPECT_EQ(again["path"], written.native());
  EXPECT_EQ(file_bytes(written), write_pretty(show_with(3)));
  // Both saves went to the same file, and the recent list holds it once.
  EXPECT_EQ(parse(file_bytes(base() / "recent.json")), Json::array({written.native()}));
}

TEST_F(ShowCommandsTest, FailedSaveChangesNothing) {
  const auto gala = folder.path() / "Gala.tembrin";
  ok("save_show_file", {{"path", gala.native()}, {"show", show_with(1)}});
  const std::string before = status_text();
  const std::string recent = file_bytes(base() / "recent.json");
  std::string err;
  {
    // The limit covers the failing save alone. The inner block ends it before the checks, and err
    // is declared outside so that it outlives the block.
    testkit::FileSizeLimit cut_short(1);
    err = error("save_show_file",
                {{"path", (folder.path() / "Other.tembrin").native()}, {"show", show_with(2)}});
  }
  // Searching backwards from position 0 can match only at the start, so this tests a prefix; the
  // rest of the message is left open.
  EXPECT_EQ(err.rfind("Écriture impossible (", 0), 0u) << err;
  EXPECT_EQ(status_text(), before);
  EXPECT_EQ(file_bytes(base() / "recent.json"), recent);
}

TEST_F(ShowCommandsTest, OpenBacksUpThePreviousShowBeforeSwitching) {
  const auto gala = folder.path() / "Gala.tembrin";
  put_file(gala, R"({"fixtures": [], "version": 1, "x": 2.0})");
  // The show being left holds a fixture and is marked dirty, so opening another file has something
  // to back up.
  set_snapshot(show_with(1));
  state().show_file.lock()->dirty = true;
  const Json opened = ok("open_show_file", {{"path", gala.native()}});
  // The reply is the opened document itself, and 2.0 keeps its decimal part on the way through.
  EXPECT_EQ(write_compact(opened), R"({"fixtures":[],"version":1,"x":2.0})");
  const Json s = status();
  EXPECT_EQ(s["path"], gala.native());
  EXPECT_EQ(s["dirty"], true);  // left for "mark_show_clean"
  EXPECT_EQ(s["savedAt"], file_mtime_ms(gala));
  ASSERT_EQ(files_in(autosaves()), 1u);
  EXPECT_EQ(
      fs::directory_iterator(autosaves())->path().filename().native().rfind("avant-ouverture-", 0),
      0u);
  EXPECT_EQ(ok("mark_show_clean", {{"show", opened}})["dirty"], false);
}

TEST_F(ShowCommandsTest, OpenWhoseBackupFailsChangesNothing) {
  const auto first = folder.path() / "First.tembrin";
  ok("save_show_file", {{"path", first.native()}, {"show", show_with(1)}});
  const auto gala = folder.path() / "Gala.tembrin";
  put_file(gala, R"({"version": 1, "fixtures": [{"id": 9}]})");
  set_snapshot(show_with(1));
  // A plain file stands where the backup folder should be, so the backup of the open show cannot
  // be written.
  put_file(autosaves(), "not a folder");
  const std::string before = status_text();
  const std::string files = file_bytes(base() / "files.json");
  const std::string recent = file_bytes(base() / "recent.json");

  const std::string err = error("open_show_file", {{"path", gala.native()}});
  EXPECT_NE(err.find("(os error "), std::string::npos) << err;
  EXPECT_EQ(status_text(), before);
  EXPECT_EQ(file_bytes(base() / "files.json"), files);
  EXPECT_EQ(file_bytes(base() / "recent.json"), recent);
  // The plain save that follows still goes to the first file.
  ok("save_show_file", {{"show", show_with(1)}});
  // Had the failed open left Gala attached, the save without a path would have replaced these
  // bytes.
  EXPECT_EQ(file_bytes(gala), R"({"version": 1, "fixtures": [{"id": 9}]})");
}

TEST_F(ShowCommandsTest, OpenRefusalsChangeNothing) {
  const auto v2 = folder.path() / "v2.tembrin";
  put_file(v2, R"({"version": 2, "fixtures": []})");
  const auto text = folder.path() / "notes.txt";
  put_file(text, "{\"version\": 1, \"fixtures\": [");
  // The snapshot has content, so the missing base folder at the end shows that a refused file does
  // not even lead to a backup. The three refusals differ: valid JSON of another version, cut-off
  // JSON, and a file that is not there.
  set_snapshot(show_with(1));
  const std::string before = status_text();
  EXPECT_EQ(error("open_show_file", {{"path", v2.native()}}),
            v2.native() + " n'est pas un show Tembrin DMX.");
  EXPECT_EQ(error("open_show_file", {{"path", text.native()}}),
            text.native() + " n'est pas un show lisible.");
  EXPECT_EQ(error("open_show_file", {{"path", "/nope/x.tembrin"}}),
            "Lecture impossible (/nope/x.tembrin) : No such file or directory (os error 2)");
  EXPECT_EQ(status_text(), before);
  EXPECT_FALSE(fs::exists(base()));
}

TEST_F(ShowCommandsTest, ForgetAndMarkCleanFollowTheDirtyRule) {
  // After a forget there is no file to compare with, so this snapshot decides: its scene makes the
  // state dirty. Further down, a snapshot with empty lists, or none at all, gives a clean state.
  set_snapshot(parse(R"({"fixtures": [], "scenes": [{"n": 1}]})"));
  ok("save_show_file", {{"path", (folder.path() / "A.tembrin").native()}, {"show", show_with(1)}});
  EXPECT_EQ(call("forget_show_file").text,
            R"({"path":null,"fileName":null,"dirty":true,"savedAt":null})");
  // Forgetting writes an explicit null instead of deleting files.json, and the recent list stays.
  EXPECT_EQ(file_bytes(base() / "files.json"), "{\n  \"current\": null\n}");
  EXPECT_TRUE(fs::exists(base() / "recent.json"));
  set_snapshot(parse(R"({"fixtures": [], "scenes": []})"));
  EXPECT_EQ(ok("forget_show_file")["dirty"], false);
  set_snapshot(std::nullopt);
  EXPECT_EQ(ok("forget_show_file")["dirty"], false);

  // Detached and without a saved document: content decides.
  EXPECT_EQ(ok("mark_show_clean", {{"show", show_with(0)}})["dirty"], false);
  EXPECT_EQ(ok("mark_show_clean", {{"show", show_with(1)}})["dirty"], true);
  // Attached: always clean, and the show becomes the saved document.
  ok("save_show_file", {{"path", (folder.path() / "B.tembrin").native()}, {"show", show_with(1)}});
  // The file was saved with 1 fixture and the show given here has 5, yet the answer is clean: the
  // given show is taken as saved without a comparison.
  EXPECT_EQ(ok("mark_show_clean", {{"show", show_with(5)}})["dirty"], false);
  EXPECT_TRUE(json_equal(*state().show_file.lock()->saved_document, show_with(5)));
}

class RecordingDialogs final : public FileDialogs {
 public:
  // The answer is given before this returns, so the command has its reply by the time the dispatch
  // ends. An empty answer stands for a cancelled dialog and comes back as null.
  void choose(FileDialogRequest request, FileDialogDone done) override {
    last = request;
    done(answer);
  }
  std::optional<FileDialogRequest> last;
  std::optional<fs::path> answer;
};

TEST_F(ShowCommandsTest, ChooseShowPathAsksTheDialogs) {
  EXPECT_EQ(call("choose_show_path", {{"save", true}}).text, "null");  // no dialogs
  RecordingDialogs dialogs;
  app.dialogs_ = &dialogs;
  // The colon is dropped from the first name. A null name, one of dots only and none at all fall
  // back to Show.
  const struct {
    std::optional<Json> name;  // none: left out
    const char* proposed;
  } cases[] = {{Json("Mon show: été"), "Mon show été.tembrin"},
               {Json(nullptr), "Show.tembrin"},
               {Json("..."), "Show.tembrin"},
               {std::nullopt, "Show.tembrin"}};
  for (const auto& c : cases) {
    Json args = {{"save", true}};
    if (c.name) args["name"] = *c.name;
    EXPECT_EQ(call("choose_show_path", args).text, "null");
    ASSERT_TRUE(dialogs.last);
    EXPECT_TRUE(dialogs.last->save);
    EXPECT_EQ(dialogs.last->proposed_name, c.proposed);
    EXPECT_EQ(dialogs.last->filter_name, "Show Tembrin DMX");
    EXPECT_EQ(dialogs.last->filter_extension, "tembrin");
    // No file is attached yet, so there is no folder to propose. The save below attaches one, and
    // the next dialog starts in that file's folder.
    EXPECT_FALSE(dialogs.last->start_folder);
  }
  ok("save_show_file", {{"path", (folder.path() / "A.tembrin").native()}, {"show", show_with(1)}});
  // The byte FF is not valid UTF-8. The reply has to be JSON text, so it carries the replacement
  // character EF BF BD in its place.
  dialogs.answer = fs::path("/Shows/Gala\xFF.tembrin");
  EXPECT_EQ(call("choose_show_path", {{"save", false}, {"name", "x"}}).text,
            "\"/Shows/Gala\xEF\xBF\xBD.tembrin\"");
  EXPECT_FALSE(dialogs.last->save);
  EXPECT_EQ(dialogs.last->start_folder, folder.path());
  EXPECT_EQ(error("choose_show_path", {{"name", "x"}}),
            "invalid args `save` for command `choose_show_path`: "
            "command choose_show_path missing required key save");
}

}  // namespace
}  // namespace tembrin
