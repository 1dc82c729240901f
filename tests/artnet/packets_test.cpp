// Art-Net wire layouts: golden bytes, and one valid reply corrupted one field at a time.
#include "artnet/packets.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>

namespace tembrin {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Fixes the bytes that the Art-Net builders produce and how the parsers read them, for the poll,
// the DMX frame and the poll reply. The poll and the DMX header are compared with bytes written
// out by hand, so an error shared by a builder and its parser still shows. For replies,
// valid_fields gives one good packet, which later tests damage at fixed offsets counted from its
// start. A refused packet parses to an empty optional, while a reply cut after its address still
// parses with what arrived.
TEST(ArtPoll, GoldenBytes) {
  const ArtPollPacket want = {
      'A',  'r',  't', '-', 'N', 'e', 't', 0x00,  // 0: ID
      0x00, 0x20,                                 // 8: OpPoll, little-endian
      0x00, 0x0E,                                 // 10: ProtVer 14
      0x02,                                       // 12: Flags, reply on change
      0x00,                                       // 13: DiagPriority
  };
  EXPECT_EQ(build_art_poll(), want);
  auto parsed = parse_art_poll_packet(want.data(), want.size());
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->prot_ver_lo, 14);
  EXPECT_EQ(parsed->flags, 0x02);
  // One byte short of the 14 is refused.
  EXPECT_FALSE(parse_art_poll_packet(want.data(), 13));
}

TEST(ArtDmx, GoldenHeaderAndData) {
  std::array<std::uint8_t, kDmxSlots> slots{};
  // The byte counter wraps after 255, so slot 511 holds 511 - 256 = 255, the value checked at the
  // end.
  std::iota(slots.begin(), slots.end(), std::uint8_t{0});
  ArtDmxPacket p{};
  // Art-Net universe 301 = Net 1, SubUni 45; bit 15 is dropped.
  build_art_dmx(p, 7, 0x8000 | 301, slots);
  const Bytes header = {
      'A',  'r',  't', '-', 'N', 'e', 't', 0x00,  // 0: ID
      0x00, 0x50,                                 // 8: OpDmx, little-endian
      0x00, 0x0E,                                 // 10: ProtVer 14
      0x07,                                       // 12: Sequence
      0x00,                                       // 13: Physical
      0x2D,                                       // 14: SubUni (301 & 0xFF = 45)
      0x01,                                       // 15: Net (bits 8-14)
      0x02, 0x00,                                 // 16: Length 512, high byte first
  };
  ASSERT_EQ(p.size(), 530u);
  EXPECT_EQ(Bytes(p.begin(), p.begin() + 18), header);
  EXPECT_TRUE(std::equal(slots.begin(), slots.end(), p.begin() + 18));

  auto view = parse_art_dmx_packet(p.data(), p.size());
  ASSERT_TRUE(view);
  EXPECT_EQ(view->sequence, 7);
  // Bit 15 was already gone from the packet, as its Net byte of 0x01 shows, so 301 comes back and
  // not 0x8000 | 301.
  EXPECT_EQ(view->universe, 301);
  EXPECT_EQ(view->slots.size(), 512u);
  EXPECT_EQ(view->slots[511], 255);
}

TEST(ArtDmx, ParserChecksLengthField) {
  std::array<std::uint8_t, kDmxSlots> slots{};
  ArtDmxPacket p{};
  build_art_dmx(p, 1, 0, slots);
  EXPECT_FALSE(parse_art_dmx_packet(p.data(), 529));  // shorter than its length field says
  // Ends inside the 18-byte header, before the length field is complete.
  EXPECT_FALSE(parse_art_dmx_packet(p.data(), 17));
  // Zero, two odd lengths, and 514, which is even but above the 512 slots of a full frame.
  for (std::uint16_t bad : {0, 1, 3, 514}) {
    ArtDmxPacket q = p;
    q[kArtDmxLengthHi] = static_cast<std::uint8_t>(bad >> 8);
    q[kArtDmxLengthLo] = static_cast<std::uint8_t>(bad & 0xFF);
    EXPECT_FALSE(parse_art_dmx_packet(q.data(), q.size())) << bad;
  }
  ArtDmxPacket shorter = p;
  shorter[kArtDmxLengthHi] = 0;
  shorter[kArtDmxLengthLo] = 24;
  // 18 header bytes plus 24 slots are all that is passed, so a frame shorter than 512 is valid
  // when its length field agrees.
  auto view = parse_art_dmx_packet(shorter.data(), 18 + 24);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->slots.size(), 24u);
}

// A node at 10.0.0.9 with two output ports of four.
ArtPollReplyFields valid_fields() {
  ArtPollReplyFields f;
  f.ip = 0x0A000009;
  f.net_switch = 0x01;
  f.sub_switch = 0x02;
  f.short_name = "Node A";
  f.long_name = "Scene left node";
  f.num_ports = 4;
  // Bit 7 marks an output: the first two ports have it, the third has only 0x40, which is an
  // input, and the fourth has neither.
  f.port_types = {0x80, 0x80, 0x40, 0x00};
  f.sw_out = {0x00, 0x01, 0x02, 0x03};
  return f;
}

TEST(ArtPollReply, BuilderPutsFieldsAtTheirOffsets) {
  const Bytes p = build_art_poll_reply(valid_fields());
  ASSERT_EQ(p.size(), 239u);
  EXPECT_EQ(Bytes(p.begin() + 8, p.begin() + 10), (Bytes{0x00, 0x21}));  // OpPollReply
  EXPECT_EQ(Bytes(p.begin() + 10, p.begin() + 14), (Bytes{10, 0, 0, 9}));
  // 6454 is 0x1936, sent low byte first, unlike the length in a DMX frame.
  EXPECT_EQ(Bytes(p.begin() + 14, p.begin() + 16), (Bytes{0x36, 0x19}));  // port 6454
  EXPECT_EQ(p[18], 0x01);
  EXPECT_EQ(p[19], 0x02);
  EXPECT_EQ(p[26], 'N');
  EXPECT_EQ(p[44], 'S');
  EXPECT_EQ(p[173], 4);
  EXPECT_EQ(p[174], 0x80);
  // The output switches start at 190, so this is the second port's.
  EXPECT_EQ(p[191], 0x01);
}

TEST(ArtPollReply, ValidReplyParses) {
  const Bytes p = build_art_poll_reply(valid_fields());
  auto r = parse_art_poll_reply_packet(p.data(), p.size());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->ip, 0x0A000009u);
  EXPECT_EQ(r->short_name, "Node A");
  EXPECT_EQ(r->long_name, "Scene left node");
  // Net 1, sub-net 2 and the port's switch join as 0x01 << 8 | 0x02 << 4 | 0x00 = 0x0120; the
  // second port's switch adds 1.
  EXPECT_EQ(r->outputs, (std::vector<std::uint16_t>{0x0120, 0x0121}));
}

// Each case corrupts one thing of a fresh copy of the valid reply.
TEST(ArtPollReply, SingleFieldCorruptions) {
  struct Case {
    const char* what;
    std::function<void(Bytes&)> corrupt;
    bool parses;
    // Compared only when the packet parses, so refused cases leave it empty.
    std::vector<std::uint16_t> outputs;
  };
  const std::vector<std::uint16_t> normal = {0x0120, 0x0121};
  // 14 bytes are enough for the address; the ports need all 194, up to the last output switch, so
  // at 193 every output is lost and not just the fourth. A port count of 7 is limited to the four
  // that exist. In the last case the switches are masked to 7, 4 and 4 bits: 0x85 gives 5, 0x3F
  // gives 0xF and 0xF2 gives 2, so 0x05F2.
  const std::vector<Case> cases = {
      {"ID letter", [](Bytes& p) { p[3] = '_'; }, false, {}},
      {"ID zero byte", [](Bytes& p) { p[7] = 1; }, false, {}},
      {"opcode ArtPoll", [](Bytes& p) { p[9] = 0x20; }, false, {}},
      {"opcode byte order", [](Bytes& p) { p[8] = 0x21, p[9] = 0x00; }, false, {}},
      {"13 bytes", [](Bytes& p) { p.resize(13); }, false, {}},
      {"14 bytes", [](Bytes& p) { p.resize(14); }, true, {}},
      {"193 bytes", [](Bytes& p) { p.resize(193); }, true, {}},
      {"194 bytes", [](Bytes& p) { p.resize(194); }, true, normal},
      {"1500 bytes", [](Bytes& p) { p.resize(1500, 0xEE); }, true, normal},
      {"NumPortsLo 0", [](Bytes& p) { p[173] = 0; }, true, {}},
      {"NumPortsLo 1", [](Bytes& p) { p[173] = 1; }, true, {0x0120}},
      {"NumPortsLo 7, all outputs",
       [](Bytes& p) { p[173] = 7, p[176] = 0x80, p[177] = 0xC5; },
       true,
       {0x0120, 0x0121, 0x0122, 0x0123}},
      {"NumPortsHi ignored", [](Bytes& p) { p[172] = 0xFF, p[173] = 0; }, true, {}},
      {"PortTypes input only", [](Bytes& p) { p[174] = 0x40; }, true, {0x0121}},
      {"switch high bits dropped",
       [](Bytes& p) { p[18] = 0x85, p[19] = 0x3F, p[190] = 0xF2, p[175] = 0; },
       true,
       {0x05F2}},
  };
  for (const auto& c : cases) {
    Bytes p = build_art_poll_reply(valid_fields());
    c.corrupt(p);
    auto r = parse_art_poll_reply_packet(p.data(), p.size());
    ASSERT_EQ(r.has_value(), c.parses) << c.what;
    if (r) {
      EXPECT_EQ(r->outputs, c.outputs) << c.what;
    }
  }
}

TEST(ArtPollReply, NameFields) {
  // A short name filling all 18 bytes with no zero, trimmed; invalid UTF-8 replaced.
  Bytes p = build_art_poll_reply(valid_fields());
  // Two spaces and 16 letters fill bytes 26 to 43 exactly, so reading must stop at the field's end
  // and not run into the long name at 44.
  const std::string full = "  ABCDEFGHIJKLMNOP";
  std::copy(full.begin(), full.end(), p.begin() + 26);
  // 0xC3 opens a two-byte UTF-8 sequence that 'x' cannot complete. It becomes the replacement
  // character, EF BF BD, and the 'x' is kept; the zero after it hides the rest of the old name.
  p[44] = 0xC3;
  p[45] = 'x';
  p[46] = 0;
  auto r = parse_art_poll_reply_packet(p.data(), p.size());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->short_name, "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(r->long_name, "\xEF\xBF\xBDx");

  // Cut off inside the long name: the part received.
  Bytes cut = build_art_poll_reply(valid_fields());
  cut.resize(44 + 5);
  r = parse_art_poll_reply_packet(cut.data(), cut.size());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->long_name, "Scene");

  // Shorter than the start of the field.
  EXPECT_EQ(read_name_field(cut.data(), 20, 26, 44), "");
  // A packet ending exactly where the field starts holds no byte of it either.
  EXPECT_EQ(read_name_field(cut.data(), 26, 26, 44), "");
}

}  // namespace
}  // namespace tembrin
