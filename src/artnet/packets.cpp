// Builders and parsers of the Art-Net packets the console sends and reads.
#include "artnet/packets.hpp"

#include <algorithm>
#include <cstring>

#include "platform/unicode_text.hpp"

namespace tembrin {
namespace {

// Writes and reads the byte layouts of ArtPoll, ArtPollReply and ArtDmx. The builders start with
// write_header and then fill the fields; the parsers check the size and has_header before reading
// any field, and return none for a packet they do not take. Byte order varies by field: the opcode
// and the reply's port go low byte first, the port count and the DMX length high byte first. A
// parsed reply owns its texts, while a parsed ArtDmx only points into the caller's buffer.
void write_header(std::uint8_t* out, std::uint16_t opcode) {
  std::copy(kArtNetId.begin(), kArtNetId.end(), out + kArtId);
  out[kArtOpCode] = static_cast<std::uint8_t>(opcode & 0xFF);
  out[kArtOpCode + 1] = static_cast<std::uint8_t>(opcode >> 8);
}

bool has_header(const std::uint8_t* data, std::size_t size, std::uint16_t opcode) {
  // The ID and opcode reads below need all 10 bytes, so the length is checked first.
  if (size < kArtHeaderSize) return false;
  if (!std::equal(kArtNetId.begin(), kArtNetId.end(), data + kArtId)) return false;
  const auto op = static_cast<std::uint16_t>(data[kArtOpCode] | (data[kArtOpCode + 1] << 8));
  return op == opcode;
}

// Writes no terminator: it leaves at least the field's last byte untouched and relies on the
// buffer being zeroed beforehand. The short name field, 26 to 44, takes 44 - 26 - 1 = 17 bytes.
void write_name(std::vector<std::uint8_t>& out, std::size_t start, std::size_t end,
                std::string_view name) {
  const std::size_t n = std::min(name.size(), end - start - 1);
  std::memcpy(out.data() + start, name.data(), n);
}

}  // namespace

ArtPollPacket build_art_poll() {
  ArtPollPacket p{};
  write_header(p.data(), kOpPoll);
  p[kArtPollProtVerHi] = 0;
  p[kArtPollProtVerLo] = kProtocolVersion;
  p[kArtPollFlags] = kArtPollReplyOnChange;
  p[kArtPollDiagPriority] = 0;
  return p;
}

std::optional<ArtPollInfo> parse_art_poll_packet(const std::uint8_t* data, std::size_t size) {
  if (size < kArtPollSize || !has_header(data, size, kOpPoll)) return std::nullopt;
  return ArtPollInfo{data[kArtPollProtVerHi], data[kArtPollProtVerLo], data[kArtPollFlags],
                     data[kArtPollDiagPriority]};
}

std::vector<std::uint8_t> build_art_poll_reply(const ArtPollReplyFields& f) {
  // The zero fill ends the names and gives every field not set below its value.
  std::vector<std::uint8_t> p(kArtPollReplySize, 0);
  write_header(p.data(), kOpPollReply);
  // Highest byte first: 0x0A000001 is written as 10, 0, 0, 1.
  for (int i = 0; i < 4; ++i) {
    p[kArtPollReplyIp + static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(f.ip >> (24 - 8 * i));
  }
  p[kArtPollReplyPort] = static_cast<std::uint8_t>(f.port & 0xFF);
  p[kArtPollReplyPort + 1] = static_cast<std::uint8_t>(f.port >> 8);
  p[kArtPollReplyNetSwitch] = f.net_switch;
  p[kArtPollReplySubSwitch] = f.sub_switch;
  write_name(p, kArtPollReplyShortName, kArtPollReplyShortNameEnd, f.short_name);
  write_name(p, kArtPollReplyLongName, kArtPollReplyLongNameEnd, f.long_name);
  p[kArtPollReplyNumPortsHi] = static_cast<std::uint8_t>(f.num_ports >> 8);
  p[kArtPollReplyNumPortsLo] = static_cast<std::uint8_t>(f.num_ports & 0xFF);
  std::copy(f.port_types.begin(), f.port_types.end(), p.begin() + kArtPollReplyPortTypes);
  std::copy(f.sw_out.begin(), f.sw_out.end(), p.begin() + kArtPollReplySwOut);
  return p;
}

std::string read_name_field(const std::uint8_t* data, std::size_t size, std::size_t start,
                            std::size_t end) {
  if (size < start) return {};
  const std::size_t stop = std::min(end, size);
  const auto* first = data + start;
  // Without a zero the name runs to the end of the field or of the datagram, whichever comes
  // first.
  const auto* last = std::find(first, data + stop, std::uint8_t{0});
  const std::string_view raw(reinterpret_cast<const char*>(first),
                             static_cast<std::size_t>(last - first));
  return std::string(trim_white_space(utf8_lossy(raw)));
}

std::optional<ArtPollReplyInfo> parse_art_poll_reply_packet(const std::uint8_t* data,
                                                            std::size_t size) {
  if (size < kArtPollReplyMinSize || !has_header(data, size, kOpPollReply)) return std::nullopt;
  ArtPollReplyInfo r;
  // The first octet ends up highest: 10, 0, 0, 1 gives 0x0A000001, the form format_dotted_quad is
  // given.
  for (std::size_t i = 0; i < 4; ++i) r.ip = (r.ip << 8) | data[kArtPollReplyIp + i];
  // The last port byte read is at 190 + 3 = 193, hence the 194-byte minimum. A shorter reply still
  // yields its address and names.
  if (size >= kArtPollReplyPortsMinSize && data[kArtPollReplyNumPortsLo] != 0) {
    // Net takes bits 8 to 14, the sub-switch bits 4 to 7 and the port's own switch bits 0 to 3:
    // net 1, sub 2 and port 3 give 0x0123.
    const auto base = static_cast<std::uint16_t>(((data[kArtPollReplyNetSwitch] & 0x7F) << 8) |
                                                 ((data[kArtPollReplySubSwitch] & 0x0F) << 4));
    // The count comes from the network, while the type and switch arrays hold four entries each.
    const std::size_t ports =
        std::min<std::size_t>(data[kArtPollReplyNumPortsLo], kArtPollReplyMaxPorts);
    for (std::size_t p = 0; p < ports; ++p) {
      // Ports without the output bit are skipped, so outputs can be shorter than the port count.
      if (data[kArtPollReplyPortTypes + p] & kPortTypeOutput) {
        r.outputs.push_back(
            static_cast<std::uint16_t>(base | (data[kArtPollReplySwOut + p] & 0x0F)));
      }
    }
  }
  r.short_name = read_name_field(data, size, kArtPollReplyShortName, kArtPollReplyShortNameEnd);
  r.long_name = read_name_field(data, size, kArtPollReplyLongName, kArtPollReplyLongNameEnd);
  return r;
}

// Every byte of the packet is written, so a buffer can be reused without clearing it.
void build_art_dmx(ArtDmxPacket& out, std::uint8_t sequence, std::uint16_t universe,
                   std::span<const std::uint8_t, kDmxSlots> slots) {
  write_header(out.data(), kOpDmx);
  out[kArtDmxProtVerHi] = 0;
  out[kArtDmxProtVerLo] = kProtocolVersion;
  out[kArtDmxSequence] = sequence;
  out[kArtDmxPhysical] = 0;
  // Universe 0x0123 is sent as 0x23 here and 0x01 in the Net byte.
  out[kArtDmxSubUni] = static_cast<std::uint8_t>(universe & 0xFF);
  out[kArtDmxNet] = static_cast<std::uint8_t>((universe >> 8) & 0x7F);
  // 512 slots give the bytes 2 and 0.
  out[kArtDmxLengthHi] = static_cast<std::uint8_t>(kDmxSlots >> 8);
  out[kArtDmxLengthLo] = static_cast<std::uint8_t>(kDmxSlots & 0xFF);
  std::copy(slots.begin(), slots.end(), out.begin() + kArtDmxData);
}

std::optional<ArtDmxView> parse_art_dmx_packet(const std::uint8_t* data, std::size_t size) {
  if (size < kArtDmxData || !has_header(data, size, kOpDmx)) return std::nullopt;
  const std::size_t length =
      (static_cast<std::size_t>(data[kArtDmxLengthHi]) << 8) | data[kArtDmxLengthLo];
  // The declared length must fit the bytes received: 512 slots need 530. Bytes beyond it are
  // ignored.
  if (length < 2 || length > kDmxSlots || length % 2 != 0 || size < kArtDmxData + length) {
    return std::nullopt;
  }
  ArtDmxView v;
  v.sequence = data[kArtDmxSequence];
  v.physical = data[kArtDmxPhysical];
  v.universe = static_cast<std::uint16_t>(data[kArtDmxSubUni] | (data[kArtDmxNet] << 8));
  // No copy is made, so the view is valid only as long as the caller's buffer.
  v.slots = std::span<const std::uint8_t>(data + kArtDmxData, length);
  return v;
}

}  // namespace tembrin
