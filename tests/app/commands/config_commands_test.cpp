// The work of "get_artnet_config" and "set_artnet_config" on the shared state and the file.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "app/commands/config_commands.hpp"
#include "base/system_error.hpp"
#include "support/temp_folder.hpp"

namespace fs = std::filesystem;

namespace tembrin {
namespace {

using testkit::file_bytes;
using testkit::put_file;
using testkit::TempFolder;

// Exercises artnet_config_reply and apply_artnet_config against an engine, a locked output
// configuration and a throwaway folder. The fixture starts with the default configuration and
// three output tests; the tests then apply a configuration and look at the reply, what was
// installed, which output tests survive and what is on disk. Together they fix the order of
// effects: a refusal comes before any change, while a write failure comes after the install and
// leaves it in place.
NodeConfig node(std::string id, std::string name, std::uint32_t start, std::uint32_t count) {
  NodeConfig n;
  n.id = std::move(id);
  n.name = std::move(name);
  n.universe_start = start;
  n.universe_count = count;
  return n;
}

class ConfigCommandsTest : public ::testing::Test {
 protected:
  // "old" matches no node of the default configuration. It stays until a configuration is applied,
  // because only an accepted one cancels the tests of unlisted nodes.
  ConfigCommandsTest() : engine(Instant{}), output_config(default_artnet_config()) {
    auto state = engine.lock();
    state->output_tests = {{"lumieres", TestPattern::Rainbow},
                           {"tubes", TestPattern::White},
                           {"old", TestPattern::Chase}};
  }

  // Copies the map while the temporary lock is held and lets go at the end of the statement, so a
  // test can call apply_artnet_config right afterwards.
  std::unordered_map<std::string, TestPattern> tests() { return engine.lock()->output_tests; }
  ArtNetConfig installed() { return *output_config.lock(); }
  // Nothing creates "data" beforehand, so a successful apply to this path also shows that the
  // missing folder gets made.
  fs::path artnet_path() const { return folder.path() / "data" / "artnet.json"; }

  TempFolder folder;
  Engine engine;
  Locked<ArtNetConfig> output_config;
};

TEST_F(ConfigCommandsTest, GetRepliesCompactInDeclaredOrder) {
  EXPECT_EQ(
      artnet_config_reply(installed()),
      R"({"fps":40,"nodes":[)"
      R"({"id":"lumieres","name":"Lumières","enabled":true,"mode":"unicast","ip":"","broadcast":"",)"
      R"("universeStart":1,"universeCount":2,"artnetStart":0,"port":6454},)"
      R"({"id":"tubes","name":"Tubes LED","enabled":true,"mode":"unicast","ip":"","broadcast":"",)"
      R"("universeStart":3,"universeCount":19,"artnetStart":0,"port":6454}],)"
      R"("usb":{"enabled":true,"port":"","kind":"auto","universe":1}})");
}

TEST_F(ConfigCommandsTest, InstallsStoresAndRepliesTheWarnings) {
  ArtNetConfig next;
  next.nodes = {node("lumieres", "Lumières", 1, 2), node("face", "Face", 2, 1)};
  // Addresses are left for the output threads to report.
  next.nodes[1].ip = "not an address";
  // Port 0 is accepted too, so the overlap is the only warning expected below.
  next.nodes[1].port = 0;

  auto reply = apply_artnet_config(next, engine, output_config, artnet_path());
  ASSERT_TRUE(reply.ok()) << reply.error();
  // "Lumières" covers universes 1 and 2, "Face" only 2: they share universe 2, which gives one
  // warning for the pair.
  EXPECT_EQ(*reply, R"(["« Lumières » et « Face » reçoivent les mêmes univers du logiciel"])");
  EXPECT_EQ(installed(), next);
  // The bytes fix the exact layout on disk; reading them back then shows that nothing is lost, the
  // invalid address and port 0 included.
  EXPECT_EQ(file_bytes(artnet_path()), to_json_text(next, true));
  EXPECT_EQ(read_artnet_file(artnet_path()), next);

  // The same configuration again: the same reply and the same file.
  auto again = apply_artnet_config(next, engine, output_config, artnet_path());
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *reply);
  EXPECT_EQ(file_bytes(artnet_path()), to_json_text(next, true));
}

TEST_F(ConfigCommandsTest, NoWarningsReplyAnEmptyList) {
  auto reply = apply_artnet_config(default_artnet_config(), engine, output_config, artnet_path());
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(*reply, "[]");
}

TEST_F(ConfigCommandsTest, RefusedConfigurationChangesNothing) {
  put_file(folder.path() / "artnet.json", "previous");
  ArtNetConfig next;
  // The rate is above the limit of 50, which is enough to refuse the whole configuration although
  // its node is valid.
  next.fps = 60;
  next.nodes = {node("other", "Other", 1, 1)};
  auto reply = apply_artnet_config(next, engine, output_config, folder.path() / "artnet.json");
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "La fréquence d'envoi doit être entre 1 et 50 trames par seconde");
  EXPECT_EQ(installed(), default_artnet_config());
  // The only node is "other", so cancelling tests before validating would have left none of the
  // three.
  EXPECT_EQ(tests().size(), 3u);
  EXPECT_EQ(file_bytes(folder.path() / "artnet.json"), "previous");
  // A single entry in the folder means no temporary file was left beside the old one.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST_F(ConfigCommandsTest, TestsOfVanishedNodesAreCancelled) {
  // "tubes" renamed, "lumieres" disabled, "old" never listed; ids compare byte for byte.
  ArtNetConfig next;
  next.nodes = {node("lumieres", "Lumières", 1, 2), node("Tubes", "Tubes LED", 3, 19),
                node("old ", "Old", 30, 1)};
  // Being listed is what keeps a test running; a disabled node still counts.
  next.nodes[0].enabled = false;
  ASSERT_TRUE(apply_artnet_config(next, engine, output_config, std::nullopt).ok());
  const std::unordered_map<std::string, TestPattern> expected = {
      {"lumieres", TestPattern::Rainbow}};
  EXPECT_EQ(tests(), expected);
}

TEST_F(ConfigCommandsTest, WithoutADataFolderNothingIsWritten) {
  ArtNetConfig next;
  next.nodes = {node("a", "A", 1, 1), node("b", "B", 1, 1)};
  auto reply = apply_artnet_config(next, engine, output_config, std::nullopt);
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(*reply, R"(["« A » et « B » reçoivent les mêmes univers du logiciel"])");
  EXPECT_EQ(installed(), next);
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST_F(ConfigCommandsTest, FailedWriteRepliesTheSystemTextAndKeepsTheNewConfiguration) {
  const auto path = folder.path() / "artnet.json";
  // A directory in the file's place makes the write fail whatever rights the user running the
  // tests has.
  fs::create_directory(path);
  ArtNetConfig next;
  next.nodes = {node("a", "A", 1, 1), node("b", "B", 1, 1)};
  auto reply = apply_artnet_config(next, engine, output_config, path);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), system_error_text(EISDIR));
  EXPECT_EQ(installed(), next);
  // Neither "a" nor "b" has a seeded test, so all three were cancelled even though the write
  // failed.
  EXPECT_TRUE(tests().empty());
  EXPECT_TRUE(fs::is_directory(path));
}

}  // namespace
}  // namespace tembrin
