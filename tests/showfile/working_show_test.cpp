// "show.json" at start-up with its copy "show.prev.json", and the safety copies with their
// rotation.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "showfile/backups.hpp"
#include "showfile/working_show.hpp"
#include "support/file_size_limit.hpp"
#include "support/temp_folder.hpp"

namespace fs = std::filesystem;

namespace tembrin {
namespace {

using testkit::file_bytes;
using testkit::put_file;
using testkit::TempFolder;

// Checks what loading show.json does to its copy show.prev.json, and which safety copies survive
// when a new one is made. Each test lays out a folder by hand, makes the call and compares names,
// contents and permissions. Loading must succeed even when the copy cannot be written, and must
// then leave the old copy whole. The lists of names also reveal temporary files left behind.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename());
  return names;
}

mode_t permissions_of(const fs::path& p) {
  struct stat st {};
  // This follows links, so the caller checks first that the path is not one.
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

void set_mtime_s(const fs::path& p, time_t seconds) {
  // The access time is left alone and only the modification time is set, to a whole second.
  const timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0) << p;
}

// A show with content, long enough for a write to be cut in its middle.
std::string show_text(int fixtures) {
  std::string text = R"({"version": 1, "fixtures": [)";
  for (int i = 1; i <= fixtures; ++i) {
    if (i > 1) text += ", ";
    text += R"({"id": )" + std::to_string(i) + R"(, "name": "Lyre )" + std::to_string(i) + "\"}";
  }
  return text + "]}";
}

class WorkingShowTest : public ::testing::Test {
 protected:
  fs::path show() const { return folder.path() / "show.json"; }
  fs::path prev() const { return folder.path() / "show.prev.json"; }
  TempFolder folder;
};

TEST_F(WorkingShowTest, AnInterruptedStartLeavesThePreviousCopyWhole) {
  const std::string previous = show_text(5);
  put_file(prev(), previous);
  // A fixture takes at least 27 bytes, so 200 of them come to more than 5000, far beyond the limit
  // of 300. The old copy of 5 fixtures differs from it, so a partial overwrite would show.
  put_file(show(), show_text(200));
  {
    // The copy stops a few hundred bytes in, as a start killed in its middle would.
    testkit::FileSizeLimit cut_short(300);
    EXPECT_TRUE(load_working_show(show()).has_value());
  }
  EXPECT_EQ(file_bytes(prev()), previous);
  // No half-written file may stay beside the two. With the limit gone, the next load brings the
  // copy up to date.
  EXPECT_EQ(names_in(folder.path()), (std::set<std::string>{"show.json", "show.prev.json"}));

  ASSERT_TRUE(load_working_show(show()).has_value());
  EXPECT_EQ(file_bytes(prev()), file_bytes(show()));
}

TEST_F(WorkingShowTest, WhatStandsAtTheCopysPlace) {
  const auto elsewhere = folder.path() / "elsewhere";
  const struct {
    const char* what;
    void (*place)(const fs::path& prev, const fs::path& elsewhere);
    bool written;
  } cases[] = {
      {"nothing", [](const fs::path&, const fs::path&) {}, true},
      {"an older copy", [](const fs::path& p, const fs::path&) { put_file(p, "ancienne"); }, true},
      {"a folder",
       [](const fs::path& p, const fs::path&) {
         fs::create_directories(p);
         put_file(p / "dedans", "x");
       },
       false},
      // The link is replaced; what it points to is never written through.
      {"a link to a file",
       [](const fs::path& p, const fs::path& e) {
         put_file(e, "à garder");
         fs::create_symlink(e, p);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // If the last case left a link, this removes the link and not its target, which the next line
    // clears.
    fs::remove_all(prev());
    fs::remove_all(elsewhere);
    put_file(show(), show_text(3));
    ::chmod(show().c_str(), 0604);
    c.place(prev(), elsewhere);
    // Taken before the load and completed with the copy's name, so any other new file makes the
    // comparison fail.
    auto expected = names_in(folder.path());
    expected.insert("show.prev.json");

    ASSERT_TRUE(load_working_show(show()).has_value());
    EXPECT_EQ(names_in(folder.path()), expected);
    if (c.written) {
      EXPECT_FALSE(fs::is_symlink(prev()));
      EXPECT_EQ(file_bytes(prev()), show_text(3));
      // 0604 is an unusual mode, set on show.json above, so finding it here means the copy took
      // its permissions from there.
      EXPECT_EQ(permissions_of(prev()), 0604u);
    } else {
      EXPECT_EQ(file_bytes(prev() / "dedans"), "x");
    }
    if (fs::exists(elsewhere)) {
      EXPECT_EQ(file_bytes(elsewhere), "à garder");
    }
  }
}

TEST_F(WorkingShowTest, SafetyCopiesKeepTheNewestThirty) {
  // Forty copies from earlier runs, one second apart, and files that are no safety copies.
  for (int i = 0; i < 40; ++i) {
    const auto p = folder.path() / ("show.avant-vide-" + std::to_string(1000 + i) + ".json");
    put_file(p, show_text(1));
    set_mtime_s(p, 1000 + i);
  }
  // Near misses of the pattern: another middle part, another ending, or no match at all. Their
  // times are set to 1, older than every copy, so a rotation that went by age alone would remove
  // them first.
  const std::set<std::string> others{"show.json", "show.prev.json", "show.avant-maj-1.json",
                                     "show.avant-vide-1.txt", "notes.json"};
  for (const auto& name : others) {
    put_file(folder.path() / name, show_text(1));
    set_mtime_s(folder.path() / name, 1);
  }
  put_file(show(), show_text(2));

  keep_safety_copy(show());
  const auto names = names_in(folder.path());
  std::set<std::string> copies;
  for (const auto& n : names) {
    if (n.starts_with("show.avant-vide-") && n.ends_with(".json")) copies.insert(n);
  }
  // The new copy makes 41, so 11 must go: 1000 to 1010 are removed, and 1011 to 1039 stay as 29
  // beside the new one.
  EXPECT_EQ(copies.size(), kBackupsKept);
  for (int i = 0; i < 11; ++i) {
    EXPECT_FALSE(copies.count("show.avant-vide-" + std::to_string(1000 + i) + ".json")) << i;
  }
  for (int i = 11; i < 40; ++i) {
    EXPECT_TRUE(copies.count("show.avant-vide-" + std::to_string(1000 + i) + ".json")) << i;
  }
  for (const auto& name : others) EXPECT_TRUE(names.count(name)) << name;
  // The 30 copies and the 5 other files are all there is, so nothing else was left in the folder.
  EXPECT_EQ(names.size(), kBackupsKept + others.size());
}

}  // namespace
}  // namespace tembrin
