// Versions, release dates and manifests of the updater.
#include <gtest/gtest.h>

#include "update/updater.hpp"

namespace tembrin {
namespace {

// Checks three text functions of the updater against fixed inputs: version order, release date
// text and manifest reading. They refuse in different ways: comparing and dating give an empty
// optional on malformed text, while a manifest gives an error, or success without an update when
// it names the version already running.
TEST(Updater, ComparesSemanticVersions) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {{"0.3.0", "0.2.0", 1},
               {"0.2.0", "0.2.0", 0},
               {"0.2.0-rc.1", "0.2.0", -1},
               {"0.10.0", "0.9.9", 1},
               {"v1.0.0", "0.2.0", 1},
               {"0.2.0+build.5", "0.2.0", 0},
               {"1.0.0-alpha", "1.0.0-alpha.1", -1},
               {"1.0.0-2", "1.0.0-10", -1},
               {"1.0.0-beta", "1.0.0-11", 1}};
  for (const auto& c : cases) EXPECT_EQ(compare_versions(c.a, c.b), c.order) << c.a << " " << c.b;
  for (const char* bad : {"", "1", "1.2", "01.2.3", "1.2.3-", "a.b.c", "1.2.3.4"}) {
    EXPECT_FALSE(compare_versions(bad, "0.2.0").has_value()) << bad;
  }
}

TEST(Updater, WritesReleaseDates) {
  // The hour loses its leading zero, the fraction its trailing ones, and the offset gains seconds;
  // the time is not converted to UTC.
  EXPECT_EQ(update_date_text("2025-03-01T09:30:00+01:00"), "2025-03-01 9:30:00.0 +01:00:00");
  EXPECT_EQ(update_date_text("2025-03-01T19:05:07.120Z"), "2025-03-01 19:05:07.12 +00:00:00");
  EXPECT_EQ(update_date_text("2025-12-31T00:00:00-05:30"), "2025-12-31 0:00:00.0 -05:30:00");
  for (const char* bad :
       {"2025-03-01", "2025-13-01T00:00:00Z", "2025-03-01T09:30:00", "yesterday"}) {
    EXPECT_FALSE(update_date_text(bad).has_value()) << bad;
  }
}

TEST(Updater, ReadsManifests) {
  UpdaterSettings s;
  s.current_version = "0.2.0";
  auto newer = read_update_manifest(
      R"({"version":"0.3.0","platforms":{"linux-x86_64":{"url":"https://x/a.gz","signature":"s"}}})",
      s);
  ASSERT_TRUE(newer.ok()) << newer.error();
  ASSERT_TRUE(newer->has_value());
  EXPECT_EQ((*newer)->url, "https://x/a.gz");
  EXPECT_FALSE((*newer)->notes.has_value());
  // No platforms are listed, yet this succeeds: they matter only once the version is newer, as the
  // last case below shows.
  auto same = read_update_manifest(R"({"version":"0.2.0"})", s);
  ASSERT_TRUE(same.ok());
  EXPECT_FALSE(same->has_value());
  EXPECT_FALSE(read_update_manifest("not json", s).ok());
  EXPECT_FALSE(read_update_manifest(R"({"version":"0.3.0","platforms":{}})", s).ok());
}

}  // namespace
}  // namespace tembrin
