// The atomic write: folder creation, temporary names of its own, permissions before the rename,
// failures with the system's text and nothing left behind.
#include <gtest/gtest.h>

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <set>

#include "base/system_error.hpp"
#include "platform/atomic_file.hpp"
#include "support/file_size_limit.hpp"

namespace fs = std::filesystem;

namespace tembrin {
namespace {

// Each test gets a folder of its own, so names_in can be compared with an exact set of names, and
// a temporary file left behind shows up as an extra one.
class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X characters, so the template has to be a
    // writable array and not a string literal. dir_ takes a copy before the array goes out of
    // scope.
    char tmpl[] = "/tmp/tembrin-atomic-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The file functions return something that tests true on failure, so EXPECT_FALSE here means
  // that the read went well. After a failed read the caller still gets whatever is in out.
  static std::string bytes_of(const fs::path& p) {
    std::string out;
    EXPECT_FALSE(read_whole_file(p, out)) << p;
    return out;
  }
  static std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename());
    return names;
  }
  // st_mode also holds the file type. The mask 07777 leaves the permission bits with setuid,
  // setgid and sticky, so the result compares directly with a value such as 0755.
  static mode_t permissions_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
  }

  fs::path dir_;
};

// The first write has to make both "a" and "b"; the second finds the folders and an older file in
// place.
TEST_F(AtomicFileTest, CreatesFolderAndReplacesTarget) {
  const auto target = dir_ / "a" / "b" / "show.json";
  EXPECT_FALSE(write_file_atomically(target, "one"));
  EXPECT_FALSE(write_file_atomically(target, "two"));
  EXPECT_EQ(bytes_of(target), "two");
  EXPECT_EQ(names_in(target.parent_path()), std::set<std::string>{"show.json"});
}

TEST_F(AtomicFileTest, TemporaryNamesAreTheirOwnInTheFolder) {
  // "show" and "show.json" in one folder, and two writers of one target, each have their own.
  TemporaryFile bare(dir_ / "show");
  // These two share one target, so a name derived from the target alone would make them collide.
  TemporaryFile json(dir_ / "show.json");
  TemporaryFile again(dir_ / "show.json");
  ASSERT_FALSE(bare.write("bare"));
  ASSERT_FALSE(json.write("json"));
  ASSERT_FALSE(again.write("again"));
  // A set drops duplicates, so a size of 3 proves that the three paths differ.
  const std::set<fs::path> names{bare.path(), json.path(), again.path()};
  EXPECT_EQ(names.size(), 3u);
  for (const auto& p : names) {
    EXPECT_EQ(p.parent_path(), dir_);
    EXPECT_EQ(p.extension(), ".tmp") << p;
  }
  EXPECT_EQ(bytes_of(bare.path()), "bare");
  // All three files are complete before the first rename. The last rename onto "show.json" wins,
  // which is why "again" is expected there and not "json".
  ASSERT_FALSE(bare.replace_target());
  ASSERT_FALSE(json.replace_target());
  ASSERT_FALSE(again.replace_target());
  EXPECT_EQ(bytes_of(dir_ / "show"), "bare");
  EXPECT_EQ(bytes_of(dir_ / "show.json"), "again");
  EXPECT_EQ(names_in(dir_), (std::set<std::string>{"show", "show.json"}));

  // A name at the length limit still finds room for its temporary one.
  const std::string longest(NAME_MAX, 'x');
  // The name already fills the limit for one path component, so a temporary name made by adding
  // ".tmp" to the whole of it would be refused by the system.
  EXPECT_FALSE(write_file_atomically(dir_ / longest, "long"));
  EXPECT_EQ(bytes_of(dir_ / longest), "long");
}

TEST_F(AtomicFileTest, PermissionsAreGivenBeforeTheRename) {
  const auto target = dir_ / "program";
  ASSERT_FALSE(write_file_atomically(target, "old"));
  // umask can only be read by setting it, so it is set to 0 and put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const mode_t umask_default = permissions_of(target);
  // Without requested permissions, a new file gets the usual default: a mask of 022 gives 0644.
  EXPECT_EQ(umask_default, 0666 & ~mask);

  TemporaryFile next(target);
  ASSERT_FALSE(next.write("new", {.permissions = 0755}));
  // Between write and replace_target the new mode is already on the temporary file, while the
  // target keeps its old mode. The rename then brings content and permissions into place in one
  // step.
  EXPECT_EQ(permissions_of(next.path()), 0755u);
  EXPECT_EQ(permissions_of(target), umask_default);
  // The name is noted before the rename so that the last check can look for a file still lying
  // under it.
  const fs::path temporary = next.path();
  ASSERT_FALSE(next.replace_target());
  EXPECT_EQ(permissions_of(target), 0755u);
  EXPECT_EQ(bytes_of(target), "new");
  EXPECT_FALSE(fs::exists(temporary));
}

TEST_F(AtomicFileTest, NeverWritesThroughALink) {
  const auto victim = dir_ / "victim";
  { std::ofstream(victim) << "keep"; }
  // A rename replaces the link itself, whereas opening "show.json" for writing would follow it and
  // overwrite the victim.
  fs::create_symlink(victim, dir_ / "show.json");
  EXPECT_FALSE(write_file_atomically(dir_ / "show.json", "new"));
  EXPECT_EQ(bytes_of(victim), "keep");
  EXPECT_FALSE(fs::is_symlink(dir_ / "show.json"));
  EXPECT_EQ(bytes_of(dir_ / "show.json"), "new");
}

TEST_F(AtomicFileTest, AFailedWriteLeavesTheTargetAndNoTemporaryFile) {
  const auto target = dir_ / "show.json";
  ASSERT_FALSE(write_file_atomically(target, "old"));
  {
    // The new text has 14 bytes and the limit is 2, so the write itself fails. The inner block
    // ends the limit's lifetime before the checks on what is left in the folder.
    testkit::FileSizeLimit cut_short(2);
    auto failure = write_file_atomically(target, "new and longer");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->step, WriteStep::Write);
    EXPECT_EQ(failure->text, system_error_text(EFBIG));
  }
  EXPECT_EQ(bytes_of(target), "old");
  EXPECT_EQ(names_in(dir_), std::set<std::string>{"show.json"});

  // A folder in the target's place: the rename fails, and its temporary file goes.
  const auto blocked = dir_ / "blocked.json";
  // A file cannot be renamed over a folder. The inner folder shows that the one in the way was not
  // cleared to make room.
  fs::create_directories(blocked / "inside");
  auto rename_failure = write_file_atomically(blocked, "x");
  ASSERT_TRUE(rename_failure);
  EXPECT_EQ(rename_failure->step, WriteStep::Rename);
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
  EXPECT_EQ(names_in(dir_), (std::set<std::string>{"blocked.json", "show.json"}));
}

TEST_F(AtomicFileTest, ReportsStepAndSystemText) {
  // A file where the folder should be.
  { std::ofstream(dir_ / "plain") << "x"; }
  // "plain" is a regular file, so it cannot serve as a parent folder and the failure belongs to
  // the step before any file is written.
  auto failure = write_file_atomically(dir_ / "plain" / "show.json", "x");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->step, WriteStep::CreateFolder);
  EXPECT_NE(failure->text.find("(os error"), std::string::npos);

  std::string ignored;
  auto missing = read_whole_file(dir_ / "nope", ignored);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->text, "No such file or directory (os error 2)");
  std::string out;
  // Nobody opens the other end of this FIFO, so an ordinary blocking open for reading would wait
  // for a writer. The expected result is an immediate EINVAL.
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  auto fifo = read_whole_file(dir_ / "fifo", out);
  ASSERT_TRUE(fifo);
  EXPECT_EQ(fifo->error_number, EINVAL);
  // Linux lets a folder be opened for reading and refuses the read, so success in opening is not
  // enough to call the path a file.
  auto directory = read_whole_file(dir_, out);
  ASSERT_TRUE(directory);
  EXPECT_EQ(directory->text, system_error_text(EISDIR));
}

}  // namespace
}  // namespace tembrin
