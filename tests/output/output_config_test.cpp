// The output configuration records: both forms, reader messages, writers, default and validation.
#include <gtest/gtest.h>

#include "output/output_config.hpp"

namespace tembrin {
namespace {

// Checks the output configuration as text and as a record: JSON is read into an ArtNetConfig,
// written back, and validated. Read-back cases compare the compact text, so each one runs reader
// and writer together, while failure cases compare the whole message, which fixes its wording and
// which of several faults is reported. Validation cases skip the reader: two small builders make
// the records in memory, and the result is either one error text or a list of overlap warnings.
// The tests share constant strings and builders but no changing state, so their order does not
// matter.
const std::string kDefaultCompact =
    R"({"fps":40,"nodes":[)"
    R"({"id":"lumieres","name":"Lumières","enabled":true,"mode":"unicast","ip":"","broadcast":"",)"
    R"("universeStart":1,"universeCount":2,"artnetStart":0,"port":6454},)"
    R"({"id":"tubes","name":"Tubes LED","enabled":true,"mode":"unicast","ip":"","broadcast":"",)"
    R"("universeStart":3,"universeCount":19,"artnetStart":0,"port":6454}],)"
    R"("usb":{"enabled":true,"port":"","kind":"auto","universe":1}})";

// The same values and key order as the compact text, with two spaces per level, one space after
// each colon and no newline at the end. The comparison is byte for byte, so the accented letter
// must be written as it is and not as an escape.
const std::string kDefaultPretty = R"({
  "fps": 40,
  "nodes": [
    {
      "id": "lumieres",
      "name": "Lumières",
      "enabled": true,
      "mode": "unicast",
      "ip": "",
      "broadcast": "",
      "universeStart": 1,
      "universeCount": 2,
      "artnetStart": 0,
      "port": 6454
    },
    {
      "id": "tubes",
      "name": "Tubes LED",
      "enabled": true,
      "mode": "unicast",
      "ip": "",
      "broadcast": "",
      "universeStart": 3,
      "universeCount": 19,
      "artnetStart": 0,
      "port": 6454
    }
  ],
  "usb": {
    "enabled": true,
    "port": "",
    "kind": "auto",
    "universe": 1
  }
})";

// Besides both written forms, this holds the default to its own validation rules. Its nodes cover
// software universes 1 to 2 and 3 to 21, which touch without overlapping. Both start at Art-Net
// universe 0, but both are unicast, so that shared range gives no warning either.
TEST(OutputConfig, DefaultIsWrittenInDeclaredOrder) {
  const auto config = default_artnet_config();
  EXPECT_EQ(to_json_text(config), kDefaultCompact);
  // The second argument selects the indented form; left out, the writer gives the compact one.
  EXPECT_EQ(to_json_text(config, true), kDefaultPretty);
  auto warnings = validate_artnet_config(config);
  // An ASSERT leaves the test on failure, so the warning list below is read only when validation
  // has succeeded.
  ASSERT_TRUE(warnings.ok()) << warnings.error();
  EXPECT_TRUE(warnings->empty());
}

// A record may be an object or an array whose values stand in declared order. Both texts must give
// a record equal to the built-in default, so a positional value taken one place too early or too
// late shows up here.
TEST(OutputConfig, BothFormsReadToTheSameDefault) {
  auto from_object = artnet_config_from_text(kDefaultPretty);
  ASSERT_TRUE(from_object.ok()) << from_object.error();
  EXPECT_EQ(*from_object, default_artnet_config());
  // The first node lists all ten values, the second stops after nine and must get port 6454 by
  // default, so equality also covers a left-out last value.
  auto from_array = artnet_config_from_text(
      R"([40, [["lumieres", "Lumières", true, "unicast", "", "", 1, 2, 0, 6454],
               ["tubes", "Tubes LED", true, "unicast", "", "", 3, 19, 0]],
          [true, "", "auto", 1]])");
  ASSERT_TRUE(from_array.ok()) << from_array.error();
  EXPECT_EQ(*from_array, default_artnet_config());
}

// One text for the reader, in either form, paired with the text expected back. The output names
// each key even when the input left it out, which makes the defaults visible.
struct FormCase {
  const char* input;
  const char* compact;  // what the read configuration writes back
};

// Reads each input and writes it back in compact form. Order, spacing and unknown keys of the
// input must leave no trace in the output; only the values count.
TEST(OutputConfig, FormsAndDefaults) {
  const FormCase cases[] = {
      // Only the node list: frame rate and USB take their defaults.
      {R"({"nodes": []})",
       R"({"fps":40,"nodes":[],"usb":{"enabled":true,"port":"","kind":"auto","universe":1}})"},
      {R"([25, []])",
       R"({"fps":25,"nodes":[],"usb":{"enabled":true,"port":"","kind":"auto","universe":1}})"},
      // An empty positional USB record and one cut short.
      {R"([25, [], []])",
       R"({"fps":25,"nodes":[],"usb":{"enabled":true,"port":"","kind":"auto","universe":1}})"},
      {R"([25, [], [false, "/dev/ttyUSB0"]])",
       R"({"fps":25,"nodes":[],"usb":{"enabled":false,"port":"/dev/ttyUSB0","kind":"auto","universe":1}})"},
      {R"({"usb": {"kind": {"openDmx": null}, "universe": 0}, "nodes": [], "extra": [1, 2]})",
       R"({"fps":40,"nodes":[],"usb":{"enabled":true,"port":"","kind":"openDmx","universe":0}})"},
      // A node object in any key order, extra keys ignored, the left-out keys defaulted.
      {R"({"nodes": [{"artnetStart": 7, "universeCount": 2, "universeStart": 5, "mode": "broadcast",
                      "name": "Face", "id": "face", "colour": "red"}]})",
       R"({"fps":40,"nodes":[{"id":"face","name":"Face","enabled":true,"mode":"broadcast","ip":"",)"
       R"("broadcast":"","universeStart":5,"universeCount":2,"artnetStart":7,"port":6454}],)"
       R"("usb":{"enabled":true,"port":"","kind":"auto","universe":1}})"},
      // A positional node of nine values takes the default port.
      {R"([50, [["a", "A", false, {"unicast": null}, "10.0.0.9", "", 64, 1, 32767]], [true, "", "pro", 2]])",
       R"({"fps":50,"nodes":[{"id":"a","name":"A","enabled":false,"mode":"unicast","ip":"10.0.0.9",)"
       R"("broadcast":"","universeStart":64,"universeCount":1,"artnetStart":32767,"port":6454}],)"
       R"("usb":{"enabled":true,"port":"","kind":"pro","universe":2}})"},
      // Texts keep their bytes and take the standard escapes.
      {R"({"nodes": [["q\"\n", "Scène \u00e9\t", true, "unicast", "", "", 1, 1, 0, 0]]})",
       R"({"fps":40,"nodes":[{"id":"q\"\n","name":"Scène é\t","enabled":true,"mode":"unicast",)"
       R"("ip":"","broadcast":"","universeStart":1,"universeCount":1,"artnetStart":0,"port":0}],)"
       R"("usb":{"enabled":true,"port":"","kind":"auto","universe":1}})"},
  };
  // The input is added to each failure message because the table is the only way to tell the cases
  // apart.
  for (const auto& c : cases) {
    auto config = artnet_config_from_text(c.input);
    ASSERT_TRUE(config.ok()) << c.input << " -> " << config.error();
    EXPECT_EQ(to_json_text(*config), c.compact) << c.input;
  }
}

// A text the reader must refuse, with the complete message expected, compared for equality and not
// as a fragment.
struct ErrorCase {
  const char* input;
  const char* message;
};

// Fixes the reader's messages word for word. "Invalid type" means the wrong kind of JSON value,
// "invalid value" the right kind out of range: 4294967296 is one more than a u32 holds, 65536 one
// more than a u16. A number written with a fraction or an exponent counts as floating point even
// when whole, so 4e1 is refused and shown as 40.0.
TEST(OutputConfig, ReaderMessages) {
  // In an array that is too short, the number is the zero-based place of the first missing value
  // that has no default. Both [] and [40] give 1, because the frame rate may be left out and the
  // node list may not; a node of two values gives 3, because the enabled flag has a default and
  // the mode has none. In an array that is too long, the number is the actual count, such as 11
  // for a node.
  const ErrorCase cases[] = {
      {"{}", "missing field `nodes`"},
      {R"({"fps": 40, "usb": {}})", "missing field `nodes`"},
      {"[]", "invalid length 1, expected struct ArtNetConfig with 3 elements"},
      {"[40]", "invalid length 1, expected struct ArtNetConfig with 3 elements"},
      {"[40, [], {}, 1]", "invalid length 4, expected fewer elements in array"},
      {"5", "invalid type: integer `5`, expected struct ArtNetConfig"},
      {R"("x")", R"(invalid type: string "x", expected struct ArtNetConfig)"},
      {"null", "invalid type: unit value, expected struct ArtNetConfig"},
      {R"({"nodes": {}})", "invalid type: map, expected a sequence"},
      {R"({"nodes": [1]})", "invalid type: integer `1`, expected struct NodeConfig"},
      {R"({"nodes": [], "usb": true})", "invalid type: boolean `true`, expected struct UsbConfig"},
      // Null is refused for optional keys too.
      {R"({"nodes": [], "fps": null})", "invalid type: unit value, expected u32"},
      {R"({"nodes": [], "usb": null})", "invalid type: unit value, expected struct UsbConfig"},
      {R"({"nodes": [], "fps": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"nodes": [], "fps": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"nodes": [], "fps": 40.0})", "invalid type: floating point `40.0`, expected u32"},
      {R"({"nodes": [], "fps": 4e1})", "invalid type: floating point `40.0`, expected u32"},
      {R"({"nodes": [], "fps": "40"})", R"(invalid type: string "40", expected u32)"},
      // Present keys are read in ascending byte order: "fps" before "nodes".
      {R"({"nodes": 1, "fps": "x"})", R"(invalid type: string "x", expected u32)"},
      // Missing required keys are reported in declared order.
      {R"({"nodes": [{"id": "a"}]})", "missing field `name`"},
      {R"({"nodes": [{"id": "a", "name": "A", "universeCount": 1, "artnetStart": 0}]})",
       "missing field `mode`"},
      {R"({"nodes": [{"id": "a", "name": "A", "mode": "unicast", "universeStart": 1}]})",
       "missing field `universeCount`"},
      {R"({"nodes": [["a", "A", true, "unicast", "", "", 1, 1]]})",
       "invalid length 8, expected struct NodeConfig with 10 elements"},
      {R"({"nodes": [["a", "A"]]})",
       "invalid length 3, expected struct NodeConfig with 10 elements"},
      {R"({"nodes": [["a", "A", true, "unicast", "", "", 1, 1, 0, 6454, 0]]})",
       "invalid length 11, expected fewer elements in array"},
      {R"({"nodes": [], "usb": [true, "", "auto", 1, 0]})",
       "invalid length 5, expected fewer elements in array"},
      {R"({"nodes": [["a", "A", true, "unicast", null, "", 1, 1, 0]]})",
       "invalid type: unit value, expected a string"},
      {R"({"nodes": [["a", "A", "yes", "unicast", "", "", 1, 1, 0]]})",
       R"(invalid type: string "yes", expected a boolean)"},
      {R"({"nodes": [["a", "A", true, "unicast", "", "", 1, 1, 0, 65536]]})",
       "invalid value: integer `65536`, expected u16"},
      {R"({"nodes": [["a", "A", true, "multicast", "", "", 1, 1, 0]]})",
       "unknown variant `multicast`, expected `unicast` or `broadcast`"},
      {R"({"nodes": [["a", "A", true, 0, "", "", 1, 1, 0]]})",
       "invalid type: integer `0`, expected string or map"},
      {R"({"nodes": [], "usb": {"kind": "Pro"}})",
       "unknown variant `Pro`, expected one of `auto`, `openDmx`, `pro`"},
      {R"({"nodes": [], "usb": {"kind": {"pro": 1}}})", "invalid type: integer `1`, expected unit"},
      {R"({"nodes": [], "usb": {"kind": {"pro": null, "auto": null}}})",
       "invalid value: map, expected map with a single key"},
      {R"({"nodes": [], "usb": {"universe": 1.5}})",
       "invalid type: floating point `1.5`, expected u32"},
      // Text input refuses a repeated key, at any level.
      {R"({"nodes": [], "nodes": []})", "duplicate field `nodes`"},
      {R"({"nodes": [], "usb": {"port": "a", "port": "b"}})", "duplicate field `port`"},
  };
  for (const auto& c : cases) {
    auto config = artnet_config_from_text(c.input);
    // The message is read only after a refusal is certain. An input accepted by mistake ends the
    // whole test, so later cases are not tried in that run.
    ASSERT_FALSE(config.ok()) << c.input;
    EXPECT_EQ(config.error(), c.message) << c.input;
  }
}

TEST(OutputConfig, TextMustHoldExactlyOneValue) {
  // In turn: nothing, blanks only, text after the value, a trailing comma, a byte order mark, and
  // an object left open. The byte order mark needs an ordinary literal, since a raw one would keep
  // \xEF as four characters. Only the refusal is checked here, not its wording.
  for (const char* text : {"", "   ", R"({"nodes": []} x)", R"({"nodes": [],})",
                           "\xEF\xBB\xBF{\"nodes\": []}", R"({"nodes": [])"}) {
    EXPECT_FALSE(artnet_config_from_text(text).ok()) << text;
  }
  // The four JSON blanks (space, tab, carriage return and newline) are accepted on both sides of
  // the value.
  EXPECT_TRUE(artnet_config_from_text(" \t\r\n{\"nodes\": []}\n\t ").ok());
}

// ---- validation ----

NodeConfig node(std::string id, std::string name, std::uint32_t start, std::uint32_t count,
                std::uint32_t artnet, NodeMode mode = NodeMode::Unicast, bool enabled = true) {
  // The address, broadcast address and port have no parameter and keep the record's own defaults;
  // a test that needs others sets them on the returned node.
  NodeConfig n;
  n.id = std::move(id);
  n.name = std::move(name);
  n.universe_start = start;
  n.universe_count = count;
  n.artnet_start = artnet;
  n.mode = mode;
  n.enabled = enabled;
  return n;
}

// The USB record keeps its defaults, and a frame rate of 40 lies within the limits, so unless a
// case passes another rate only its nodes can cause a refusal.
ArtNetConfig with_nodes(std::vector<NodeConfig> nodes, std::uint32_t fps = 40) {
  ArtNetConfig c;
  c.fps = fps;
  c.nodes = std::move(nodes);
  return c;
}

// This text and the next name no node, so several cases can share them. The other messages quote a
// name or an id and are spelled out in the table.
const std::string kFpsText = "La fréquence d'envoi doit être entre 1 et 50 trames par seconde";
// Expected when a name holds nothing but Unicode white space, which includes U+00A0, U+2003,
// U+3000, U+2029 and U+0085. Bytes that are not valid UTF-8 count as content, even \xC0\xA0, an
// overlong spelling of a space.
const std::string kNameText = "Chaque boîtier doit avoir un nom";

// A record built in memory and its expected outcome; the label is printed on failure, since the
// record itself has no short text form.
struct ValidationCase {
  const char* what;
  ArtNetConfig config;
  std::string error;  // empty: valid
};

// Validation reports one error, the first it meets. Cases with two faults at once fix the order of
// the checks: the frame rate is judged before any node, so a bad rate hides a bad node.
TEST(OutputConfig, ValidationTexts) {
  // Universes 64 to 65, one past the last. Used alone, and also with a bad frame rate to show
  // which error wins.
  const auto bad_range = node("x", "X", 64, 2, 0);
  ArtNetConfig usb_zero = with_nodes({});
  usb_zero.usb.universe = 0;
  // A node that is otherwise valid, with odd values in the fields validation leaves alone. An
  // empty error therefore shows that none of them is examined.
  ArtNetConfig odd_addresses = with_nodes({node("a", "A", 1, 1, 0)});
  odd_addresses.nodes[0].ip = "not an address";
  odd_addresses.nodes[0].broadcast = "999.1.1.1";
  odd_addresses.nodes[0].port = 0;
  odd_addresses.usb = UsbConfig{false, "/nowhere", UsbKind::Pro, 4000};

  // The last universe of a range is start + count - 1: 64 + 1 - 1 = 64 passes, 64 + 2 - 1 = 65
  // does not, and for Art-Net 32766 + 3 - 1 = 32768 exceeds 32767. The cases near 4294967295 guard
  // the addition itself: in 32 bits 4294967295 + 2 comes out as 1, and the range would look valid.
  const ValidationCase cases[] = {
      {"empty list", with_nodes({}), ""},
      {"fps 1", with_nodes({}, 1), ""},
      {"fps 50", with_nodes({}, 50), ""},
      {"fps 0 before a bad node", with_nodes({bad_range}, 0), kFpsText},
      {"fps 51 before a bad node", with_nodes({node("x", " ", 0, 0, 0)}, 51), kFpsText},
      {"empty name", with_nodes({node("a", "", 1, 1, 0)}), kNameText},
      {"spaces only", with_nodes({node("a", "   ", 1, 1, 0)}), kNameText},
      {"Unicode white space only",
       with_nodes({node("a", "\t\u00a0\u2003\u3000\u2029\u0085", 1, 1, 0)}), kNameText},
      {"padded name", with_nodes({node("a", " x ", 1, 1, 0)}), ""},
      {"zero-width space is not white space", with_nodes({node("a", "\u200b", 1, 1, 0)}), ""},
      {"stray bytes are a name", with_nodes({node("a", "\xC2 \xC0\xA0", 1, 1, 0)}), ""},
      {"start 0", with_nodes({node("a", "Par", 0, 1, 0)}),
       "« Par » : au moins un univers, à partir de 1"},
      {"count 0, name untrimmed", with_nodes({node("a", " Par ", 1, 0, 0)}),
       "«  Par  » : au moins un univers, à partir de 1"},
      {"last universe", with_nodes({node("a", "A", 64, 1, 0)}), ""},
      {"past the last universe", with_nodes({bad_range}),
       "« X » : le logiciel gère les univers 1 à 64"},
      {"start sum does not wrap", with_nodes({node("a", "A", 4294967295u, 2, 0)}),
       "« A » : le logiciel gère les univers 1 à 64"},
      {"count sum does not wrap", with_nodes({node("a", "A", 1, 4294967295u, 0)}),
       "« A » : le logiciel gère les univers 1 à 64"},
      {"last Art-Net universe", with_nodes({node("a", "A", 1, 1, 32767)}), ""},
      {"past the last Art-Net universe", with_nodes({node("a", "A", 1, 3, 32766)}),
       "« A » : l'univers Art-Net dépasse 32767"},
      {"Art-Net sum does not wrap", with_nodes({node("a", "A", 1, 2, 4294967295u)}),
       "« A » : l'univers Art-Net dépasse 32767"},
      {"duplicate id", with_nodes({node("a", "A", 1, 1, 0), node("a", "B", 2, 1, 1)}),
       "Identifiant de boîtier en double : a"},
      {"ids differ by case and by a trailing space",
       with_nodes({node("a", "A", 1, 1, 0), node("A", "B", 2, 1, 1), node("a ", "C", 3, 1, 2)}),
       ""},
      {"disabled node validated too",
       with_nodes({node("a", "A", 1, 1, 0), node("b", "B", 0, 1, 0, NodeMode::Unicast, false)}),
       "« B » : au moins un univers, à partir de 1"},
      {"USB universe 0", usb_zero, ""},
      {"addresses and USB are not checked", odd_addresses, ""},
      // Within one node: name, universes, software range, Art-Net range, id.
      {"name before universes", with_nodes({node("a", " ", 0, 0, 0)}), kNameText},
      {"universes before ranges", with_nodes({node("a", "A", 0, 0, 4294967295u)}),
       "« A » : au moins un univers, à partir de 1"},
      {"software range before Art-Net range", with_nodes({node("a", "A", 64, 2, 32767)}),
       "« A » : le logiciel gère les univers 1 à 64"},
      {"Art-Net range before duplicate id",
       with_nodes({node("a", "A", 1, 1, 0), node("a", "B", 1, 2, 32767)}),
       "« B » : l'univers Art-Net dépasse 32767"},
      // Nodes in list order: the second node's duplicate id before the third node's name.
      {"nodes in list order",
       with_nodes({node("a", "A", 1, 1, 0), node("a", "B", 1, 1, 0), node("c", "", 1, 1, 0)}),
       "Identifiant de boîtier en double : a"},
  };
  for (const auto& c : cases) {
    auto result = validate_artnet_config(c.config);
    // An empty text selects the success branch. Warnings are not looked at here, because a
    // configuration that has some is still valid.
    if (c.error.empty()) {
      EXPECT_TRUE(result.ok()) << c.what << ": " << result.error();
    } else {
      ASSERT_FALSE(result.ok()) << c.what;
      EXPECT_EQ(result.error(), c.error) << c.what;
    }
  }
}

// Builds the expected software-universe warning. The node earlier in the list comes first, and
// names go in untrimmed, so " A " ends up with two spaces on each side inside the quotes.
std::string software(const char* a, const char* b) {
  return std::string("« ") + a + " » et « " + b + " » reçoivent les mêmes univers du logiciel";
}

// The Art-Net counterpart, expected only when the two ranges meet and at least one of the two
// nodes broadcasts.
std::string artnet(const char* a, const char* b) {
  return std::string("« ") + a + " » et « " + b +
         " » utilisent les mêmes univers Art-Net en diffusion : chaque boîtier recevra aussi les "
         "trames de l'autre";
}

// Nodes for an otherwise default configuration and the full list of warnings they must give, in
// order.
struct WarningCase {
  const char* what;
  std::vector<NodeConfig> nodes;
  std::vector<std::string> warnings;
};

// Pairs are taken in list order (first with second, first with third, second with third), and
// within a pair the software warning precedes the Art-Net one.
TEST(OutputConfig, OverlapWarningsInPairOrder) {
  constexpr auto B = NodeMode::Broadcast;
  // In the first case the first two nodes also share Art-Net universes 0 to 1, but both are
  // unicast, so only the software warning appears. The third covers software universe 2 and
  // Art-Net universe 1 and broadcasts, so it gets both warnings with each of the others. In the
  // last case universe 5 lies wholly inside 1 to 10, which counts as an overlap.
  const WarningCase cases[] = {
      {"three on the same universes, the third broadcasting",
       {node("1", "Un", 1, 2, 0), node("2", "Deux", 1, 2, 0), node("3", "Trois", 2, 1, 1, B)},
       {software("Un", "Deux"), software("Un", "Trois"), artnet("Un", "Trois"),
        software("Deux", "Trois"), artnet("Deux", "Trois")}},
      {"two unicast nodes at one address never share Art-Net",
       [] {
         auto a = node("a", "A", 1, 1, 0), b = node("b", "B", 2, 1, 0);
         // Software universes 1 and 2 differ, so a shared Art-Net universe 0 at the same address
         // is all that could give a warning here.
         a.ip = b.ip = "192.0.2.7";
         return std::vector{a, b};
       }(),
       {}},
      {"one broadcasting node is enough",
       {node("a", "A", 1, 1, 0, B), node("b", "B", 2, 1, 0)},
       {artnet("A", "B")}},
      {"adjacent ranges do not overlap",
       {node("a", "A", 1, 2, 0, B), node("b", "B", 3, 2, 2, B)},
       {}},
      {"a disabled node takes no part",
       {node("a", "A", 1, 2, 0, B), node("b", "B", 1, 2, 0, B, false), node("c", "C", 2, 1, 5)},
       {software("A", "C")}},
      {"the names as stored",
       {node("a", " A ", 5, 1, 0), node("b", "B", 1, 10, 9)},
       {software(" A ", "B")}},
  };
  for (const auto& c : cases) {
    auto result = validate_artnet_config(with_nodes(c.nodes));
    ASSERT_TRUE(result.ok()) << c.what << ": " << result.error();
    // Comparing whole lists makes an extra, missing or misplaced warning fail.
    EXPECT_EQ(*result, c.warnings) << c.what;
  }
}

// The first two nodes overlap in both ranges and one broadcasts, so alone they would give two
// warnings. The third node's start of 0 refuses the configuration, and the caller gets the error
// instead.
TEST(OutputConfig, NoWarningsWhenRefused) {
  auto result =
      validate_artnet_config(with_nodes({node("a", "A", 1, 2, 0, NodeMode::Broadcast),
                                         node("b", "B", 1, 2, 0), node("c", "C", 0, 1, 0)}));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "« C » : au moins un univers, à partir de 1");
}

}  // namespace
}  // namespace tembrin
