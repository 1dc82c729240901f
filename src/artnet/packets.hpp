// Art-Net wire layouts of ArtPoll, ArtPollReply and ArtDmx: offsets, builders, parsers.
// Nothing here knows about sockets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tembrin {

inline constexpr std::array<std::uint8_t, 8> kArtNetId = {'A', 'r', 't', '-', 'N', 'e', 't', 0};
inline constexpr std::uint16_t kOpPoll = 0x2000;
inline constexpr std::uint16_t kOpPollReply = 0x2100;
inline constexpr std::uint16_t kOpDmx = 0x5000;
inline constexpr std::uint8_t kProtocolVersion = 14;
// The UDP port every Art-Net packet goes to and every node listens on.
inline constexpr std::uint16_t kArtNetPort = 6454;

// Common header.
inline constexpr std::size_t kArtId = 0;
inline constexpr std::size_t kArtOpCode = 8;  // little-endian
inline constexpr std::size_t kArtHeaderSize = 10;

// ArtPoll.
inline constexpr std::size_t kArtPollProtVerHi = 10;
inline constexpr std::size_t kArtPollProtVerLo = 11;
inline constexpr std::size_t kArtPollFlags = 12;
inline constexpr std::size_t kArtPollDiagPriority = 13;
inline constexpr std::size_t kArtPollSize = 14;
// Ask for a reply whenever the node's conditions change.
inline constexpr std::uint8_t kArtPollReplyOnChange = 0x02;

// ArtPollReply: the fields we read, and those the builder fills for a complete packet.
inline constexpr std::size_t kArtPollReplyIp = 10;    // 4 bytes, first octet first
inline constexpr std::size_t kArtPollReplyPort = 14;  // little-endian
// The shortest reply taken: up to the end of the IP field.
inline constexpr std::size_t kArtPollReplyMinSize = 14;
inline constexpr std::size_t kArtPollReplyNetSwitch = 18;
inline constexpr std::size_t kArtPollReplySubSwitch = 19;
inline constexpr std::size_t kArtPollReplyShortName = 26;
inline constexpr std::size_t kArtPollReplyShortNameEnd = 44;
inline constexpr std::size_t kArtPollReplyLongName = 44;
inline constexpr std::size_t kArtPollReplyLongNameEnd = 108;
inline constexpr std::size_t kArtPollReplyNumPortsHi = 172;
inline constexpr std::size_t kArtPollReplyNumPortsLo = 173;
inline constexpr std::size_t kArtPollReplyPortTypes = 174;  // 4 bytes
inline constexpr std::size_t kArtPollReplySwOut = 190;      // 4 bytes
// Shorter replies carry no usable port fields.
inline constexpr std::size_t kArtPollReplyPortsMinSize = 194;
inline constexpr std::size_t kArtPollReplySize = 239;
inline constexpr std::size_t kArtPollReplyMaxPorts = 4;
inline constexpr std::uint8_t kPortTypeOutput = 0x80;

// ArtDmx.
inline constexpr std::size_t kArtDmxProtVerHi = 10;
inline constexpr std::size_t kArtDmxProtVerLo = 11;
inline constexpr std::size_t kArtDmxSequence = 12;
inline constexpr std::size_t kArtDmxPhysical = 13;
inline constexpr std::size_t kArtDmxSubUni = 14;
inline constexpr std::size_t kArtDmxNet = 15;
inline constexpr std::size_t kArtDmxLengthHi = 16;
inline constexpr std::size_t kArtDmxLengthLo = 17;
inline constexpr std::size_t kArtDmxData = 18;
inline constexpr std::size_t kDmxSlots = 512;
inline constexpr std::size_t kArtDmxSize = kArtDmxData + kDmxSlots;

using ArtPollPacket = std::array<std::uint8_t, kArtPollSize>;
using ArtDmxPacket = std::array<std::uint8_t, kArtDmxSize>;

// ---- ArtPoll ----
ArtPollPacket build_art_poll();

struct ArtPollInfo {
  std::uint8_t prot_ver_hi = 0;
  std::uint8_t prot_ver_lo = 0;
  std::uint8_t flags = 0;
  std::uint8_t diag_priority = 0;
};
std::optional<ArtPollInfo> parse_art_poll_packet(const std::uint8_t* data, std::size_t size);

// ---- ArtPollReply ----
struct ArtPollReplyInfo {
  std::uint32_t ip = 0;  // host byte order
  std::string short_name;
  std::string long_name;
  std::vector<std::uint16_t> outputs;  // 15-bit port-addresses of the output ports, at most 4
};

// What a node puts in its reply; the builder writes a complete 239-byte packet.
struct ArtPollReplyFields {
  std::uint32_t ip = 0;
  std::uint16_t port = kArtNetPort;
  std::uint8_t net_switch = 0;
  std::uint8_t sub_switch = 0;
  std::string short_name;  // cut to 17 bytes plus a zero
  std::string long_name;   // cut to 63 bytes plus a zero
  std::uint16_t num_ports = 0;
  std::array<std::uint8_t, 4> port_types{};
  std::array<std::uint8_t, 4> sw_out{};
};
std::vector<std::uint8_t> build_art_poll_reply(const ArtPollReplyFields& fields);

// Drops (none) anything shorter than the header, with another ID or another opcode. Port fields
// count only in a datagram of at least 194 bytes; names are read as far as the datagram goes.
std::optional<ArtPollReplyInfo> parse_art_poll_reply_packet(const std::uint8_t* data,
                                                            std::size_t size);

// One fixed-width name field [start, end): cut at the datagram's end and at the first zero,
// decoded as lossy UTF-8, white space trimmed. Empty when the datagram ends before `start`.
std::string read_name_field(const std::uint8_t* data, std::size_t size, std::size_t start,
                            std::size_t end);

// ---- ArtDmx ----
// 530 bytes: header, the sequence (1..255), the 15-bit universe (bit 15 dropped), 512 slots.
void build_art_dmx(ArtDmxPacket& out, std::uint8_t sequence, std::uint16_t universe,
                   std::span<const std::uint8_t, kDmxSlots> slots);

struct ArtDmxView {
  std::uint8_t sequence = 0;
  std::uint8_t physical = 0;
  std::uint16_t universe = 0;  // SubUni | Net << 8
  std::span<const std::uint8_t> slots;
};
// The length field must be even, 2..512, and covered by the datagram.
std::optional<ArtDmxView> parse_art_dmx_packet(const std::uint8_t* data, std::size_t size);

}  // namespace tembrin
