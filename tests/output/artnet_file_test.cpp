// The file "artnet.json": byte-exact round trip, and the silent default for a damaged file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cerrno>
#include <filesystem>

#include "base/system_error.hpp"
#include "output/output_config.hpp"
#include "support/temp_folder.hpp"

namespace fs = std::filesystem;

namespace tembrin {
namespace {

using testkit::file_bytes;
using testkit::put_file;
using testkit::TempFolder;

// Differs from the default in every record, so falling back to the default shows.
ArtNetConfig sample_config() {
  ArtNetConfig c;
  c.fps = 30;
  NodeConfig face;
  face.id = "face";
  // The quotes and the line feed must be escaped in the file, which puts the writer's escaping
  // under the byte-exact check.
  face.name = "Face \"jardin\"\n";
  face.mode = NodeMode::Broadcast;
  face.broadcast = "192.0.2.255";
  face.universe_start = 1;
  face.universe_count = 4;
  // The port is not set on this node, so the 6454 in the expected text is the default, written out
  // in full.
  face.artnet_start = 16;
  NodeConfig fond;
  fond.id = "fond";
  // A letter outside ASCII, expected in the file as plain UTF-8 and not as an escape.
  fond.name = "Fond é";
  fond.enabled = false;
  fond.ip = "192.0.2.20";
  fond.universe_start = 5;
  fond.universe_count = 1;
  fond.artnet_start = 0;
  fond.port = 6455;
  c.nodes = {face, fond};
  c.usb = UsbConfig{false, "/dev/ttyUSB0", UsbKind::OpenDmx, 2};
  return c;
}

// The exact bytes expected for `sample_config()`: two-space indent, keys in this order and no line
// feed at the end. The two must change together, since the tests compare them in both directions.
const char* const kSamplePretty = R"({
  "fps": 30,
  "nodes": [
    {
      "id": "face",
      "name": "Face \"jardin\"\n",
      "enabled": true,
      "mode": "broadcast",
      "ip": "",
      "broadcast": "192.0.2.255",
      "universeStart": 1,
      "universeCount": 4,
      "artnetStart": 16,
      "port": 6454
    },
    {
      "id": "fond",
      "name": "Fond é",
      "enabled": false,
      "mode": "unicast",
      "ip": "192.0.2.20",
      "broadcast": "",
      "universeStart": 5,
      "universeCount": 1,
      "artnetStart": 0,
      "port": 6455
    }
  ],
  "usb": {
    "enabled": false,
    "port": "/dev/ttyUSB0",
    "kind": "openDmx",
    "universe": 2
  }
})";

class ArtNetFileTest : public ::testing::Test {
 protected:
  // Only builds the path. Nothing exists there until a test puts it there, which the test for a
  // missing file relies on.
  fs::path target() const { return folder_.path() / "artnet.json"; }
  TempFolder folder_;
};

TEST_F(ArtNetFileTest, RoundTripIsByteExact) {
  // Neither `a` nor `b` exists yet, so the write has to create the parent folders too.
  const auto nested = folder_.path() / "a" / "b" / "artnet.json";
  ASSERT_EQ(write_artnet_file(nested, sample_config()), std::nullopt);
  EXPECT_EQ(file_bytes(nested), kSamplePretty);
  // A single entry in the folder shows that the write left no temporary file beside the target.
  EXPECT_EQ(std::distance(fs::directory_iterator(nested.parent_path()), fs::directory_iterator()),
            1);

  const auto back = read_artnet_file(nested);
  EXPECT_EQ(back, sample_config());
  // Writing back what was read must give the same bytes, so loading and saving an untouched file
  // does not alter it.
  ASSERT_EQ(write_artnet_file(nested, back), std::nullopt);
  EXPECT_EQ(file_bytes(nested), kSamplePretty);
}

TEST_F(ArtNetFileTest, EmptyNodeListOnOneLine) {
  ArtNetConfig c;
  // Cleared explicitly, so the case does not depend on which nodes a new config starts with. The
  // other values in the expected text are the defaults of the type.
  c.nodes.clear();
  ASSERT_EQ(write_artnet_file(target(), c), std::nullopt);
  EXPECT_EQ(file_bytes(target()),
            "{\n  \"fps\": 40,\n  \"nodes\": [],\n  \"usb\": {\n    \"enabled\": true,\n"
            "    \"port\": \"\",\n    \"kind\": \"auto\",\n    \"universe\": 1\n  }\n}");
  EXPECT_EQ(read_artnet_file(target()), c);
}

TEST_F(ArtNetFileTest, NoPathOrNoFileGivesTheDefault) {
  EXPECT_EQ(load_artnet_config(std::nullopt), default_artnet_config());
  EXPECT_EQ(load_artnet_config(target()), default_artnet_config());
  // Falling back to the default must not write it out: the folder is still empty after both loads.
  EXPECT_TRUE(fs::is_empty(folder_.path()));
  put_file(target(), kSamplePretty);
  EXPECT_EQ(load_artnet_config(target()), sample_config());
}

TEST_F(ArtNetFileTest, HandEditedFileInEitherForm) {
  // Records may also be arrays, with their values in field order: frame rate, nodes, USB. The node
  // gives nine values and stops before the port, which then takes its default. The USB record is
  // an object with an unknown key, which is ignored, and with most of its fields left out. White
  // space around the document is allowed.
  put_file(target(),
           "\r\n\t[30, [[\"a\", \"A\", true, \"unicast\", \"\", \"\", 1, 1, 0]], {\"kind\": "
           "\"pro\", \"note\": \"mine\"}] \n");
  const auto c = read_artnet_file(target());
  ASSERT_EQ(c.nodes.size(), 1u);
  EXPECT_EQ(c.fps, 30u);
  EXPECT_EQ(c.nodes[0].port, kArtNetPort);
  EXPECT_EQ(c.usb.kind, UsbKind::Pro);
}

// Changes the first occurrence only: replacing the empty `ip`, for example, touches the node
// `face`. If `from` is not found, the test fails but goes on with the text unchanged, so a case
// that no longer matches the sample is noticed.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

struct DamagedCase {
  const char* what;
  std::string content;
  std::string reason;  // why the content is refused, checked so each case fails where it means to
};

TEST_F(ArtNetFileTest, DamagedFileGivesTheDefaultAndStaysAsItIs) {
  const std::string good = kSamplePretty;
  // Each text but the hand-written ones is the good sample with one thing changed, so no other
  // damage can explain the refusal. The last two are well-formed JSON with values of the right
  // types, and are refused for what the values say.
  const DamagedCase cases[] = {
      {"empty", "", "EOF while parsing a value at line 1 column 1"},
      {"truncated", good.substr(0, good.size() / 2), "EOF"},
      {"not JSON", "fps = 40\n", "invalid JSON"},
      {"trailing comma", replaced(good, "\"universe\": 2", "\"universe\": 2,"), "invalid JSON"},
      {"trailing text", good + "\n}", "invalid JSON"},
      {"byte order mark", "\xEF\xBB\xBF" + good, "expected value"},
      {"repeated key", replaced(good, "\"fps\": 30,", "\"fps\": 30,\n  \"fps\": 30,"),
       "duplicate field `fps`"},
      {"neither object nor array", "40",
       "invalid type: integer `40`, expected struct ArtNetConfig"},
      {"frame rate as text", replaced(good, "\"fps\": 30", "\"fps\": \"30\""),
       "invalid type: string \"30\", expected u32"},
      {"null address", replaced(good, "\"ip\": \"\"", "\"ip\": null"),
       "invalid type: unit value, expected a string"},
      {"unknown kind", replaced(good, "\"openDmx\"", "\"opendmx\""), "unknown variant `opendmx`"},
      {"fraction", replaced(good, "\"universe\": 2", "\"universe\": 2.0"),
       "invalid type: floating point `2.0`, expected u32"},
      {"no nodes", "{\"fps\": 30}", "missing field `nodes`"},
      {"fps 60", replaced(good, "\"fps\": 30", "\"fps\": 60"),
       "La fréquence d'envoi doit être entre 1 et 50 trames par seconde"},
      {"duplicate id", replaced(good, "\"id\": \"fond\"", "\"id\": \"face\""),
       "Identifiant de boîtier en double : face"},
  };
  for (const auto& c : cases) {
    auto config = artnet_config_from_text(c.content);
    // Takes the parse error if there is one, else the validation error. `<accepted>` matches none
    // of the reasons, so content that passes both steps fails the test.
    const std::string why = config.ok() ? (validate_artnet_config(*config).ok()
                                               ? std::string("<accepted>")
                                               : validate_artnet_config(*config).error())
                                        : config.error();
    // The reason only has to occur somewhere in the message, so a case can give as little as
    // `EOF`.
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;

    put_file(target(), c.content);
    struct stat before {};
    ASSERT_EQ(::stat(target().c_str(), &before), 0);
    EXPECT_EQ(read_artnet_file(target()), default_artnet_config()) << c.what;
    struct stat after {};
    ASSERT_EQ(::stat(target().c_str(), &after), 0);
    EXPECT_EQ(file_bytes(target()), c.content) << c.what;
    // The inode would change if the file were replaced by a renamed copy, and the modification
    // time below would change if it were rewritten in place, even with equal bytes.
    EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << c.what;
    // No backup or temporary file may appear next to the damaged one either.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()), 1)
        << c.what;
  }
}

TEST_F(ArtNetFileTest, DirectoryInPlaceOfTheFile) {
  fs::create_directory(target());
  // The file inside lets the test see that neither reading nor writing empties or replaces the
  // folder.
  put_file(target() / "inside", "x");
  EXPECT_EQ(read_artnet_file(target()), default_artnet_config());
  EXPECT_TRUE(fs::is_directory(target()));
  EXPECT_EQ(file_bytes(target() / "inside"), "x");

  // Writing cannot replace a folder: the system's text alone.
  EXPECT_EQ(write_artnet_file(target(), sample_config()), system_error_text(EISDIR));
  EXPECT_TRUE(fs::is_directory(target()));
}

TEST_F(ArtNetFileTest, WriteFailureWhenTheFolderIsAFile) {
  // A regular file stands where the parent folder should be, so the target's folder can be neither
  // used nor created.
  put_file(folder_.path() / "plain", "x");
  const auto failure = write_artnet_file(folder_.path() / "plain" / "artnet.json", sample_config());
  ASSERT_TRUE(failure.has_value());
  // Only the form of a system error is checked, not which error number the failing step gave.
  EXPECT_NE(failure->find(" (os error "), std::string::npos) << *failure;
  EXPECT_EQ(file_bytes(folder_.path() / "plain"), "x");
}

}  // namespace
}  // namespace tembrin
