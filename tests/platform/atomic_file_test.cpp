// The atomic write: folder creation, temporary name, failures with the system's text.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "base/system_error.hpp"
#include "platform/atomic_file.hpp"

namespace fs = std::filesystem;

namespace tembrin {
namespace {

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tembrin-atomic-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(AtomicFileTest, CreatesFolderAndReplacesTarget) {
  const auto target = dir_ / "a" / "b" / "show.json";
  EXPECT_FALSE(write_file_atomically(target, "one"));
  EXPECT_FALSE(write_file_atomically(target, "two"));
  std::string back;
  ASSERT_FALSE(read_whole_file(target, back));
  EXPECT_EQ(back, "two");
  EXPECT_FALSE(fs::exists(dir_ / "a" / "b" / "show.tmp"));
}

TEST_F(AtomicFileTest, TemporaryNameReplacesExtension) {
  EXPECT_EQ(temporary_path_for("/x/show.json"), fs::path("/x/show.tmp"));
  EXPECT_EQ(temporary_path_for("/x/files"), fs::path("/x/files.tmp"));
  EXPECT_EQ(temporary_path_for("/x/my.show.tembrin"), fs::path("/x/my.show.tmp"));
}

TEST_F(AtomicFileTest, NeverWritesThroughALink) {
  const auto victim = dir_ / "victim";
  { std::ofstream(victim) << "keep"; }
  fs::create_symlink(victim, dir_ / "show.tmp");
  auto failure = write_file_atomically(dir_ / "show.json", "new");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->step, WriteStep::Write);
  std::string back;
  ASSERT_FALSE(read_whole_file(victim, back));
  EXPECT_EQ(back, "keep");
}

TEST_F(AtomicFileTest, ReportsStepAndSystemText) {
  // A file where the folder should be.
  { std::ofstream(dir_ / "plain") << "x"; }
  auto failure = write_file_atomically(dir_ / "plain" / "show.json", "x");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->step, WriteStep::CreateFolder);
  EXPECT_NE(failure->text.find("(os error"), std::string::npos);

  std::string ignored;
  auto missing = read_whole_file(dir_ / "nope", ignored);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->text, "No such file or directory (os error 2)");
  std::string out;
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  auto fifo = read_whole_file(dir_ / "fifo", out);
  ASSERT_TRUE(fifo);
  EXPECT_EQ(fifo->error_number, EINVAL);
  auto directory = read_whole_file(dir_, out);
  ASSERT_TRUE(directory);
  EXPECT_EQ(directory->text, system_error_text(EISDIR));
}

}  // namespace
}  // namespace tembrin
