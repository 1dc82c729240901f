// Any datagram through the Art-Net parsers and, when it is a reply, into a node table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "artnet/discovery_state.hpp"
#include "artnet/packets.hpp"
#include "platform/ipv4.hpp"

using namespace tembrin;

// Feeds each input to the Art-Net parsers and aborts when a result breaks a bound: DMX slots past
// the datagram, too many outputs or an overfull node table.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)parse_art_poll_packet(data, size);
  if (auto dmx = parse_art_dmx_packet(data, size)) {
    if (dmx->slots.data() + dmx->slots.size() > data + size) std::abort();
  }
  if (auto reply = parse_art_poll_reply_packet(data, size)) {
    if (reply->outputs.size() > kArtPollReplyMaxPorts) std::abort();
    // Static, so nodes from successive inputs add up towards the cap.
    static NodeTable table;
    static std::int64_t tick = 0;
    // Time moves on 7 ms per reply, so stored nodes age.
    DiscoveredNode node{format_dotted_quad(reply->ip), reply->short_name, reply->long_name,
                        reply->outputs, Instant(std::chrono::milliseconds(tick += 7))};
    table.store(std::move(node));
    if (table.size() > kMaxDiscoveredNodes) std::abort();
    (void)table.fresh(Instant(std::chrono::milliseconds(tick)));
  }
  // Late starts let the 18-byte field run past the end of the data.
  for (std::size_t start = 0; start < 120 && start <= size; start += 13) {
    (void)read_name_field(data, size, start, start + 18);
  }
  return 0;
}
