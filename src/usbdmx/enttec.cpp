// Building the DMX frames and spotting the Pro's answer to the probe.
#include "usbdmx/enttec.hpp"

#include <algorithm>

namespace tembrin {

// Converts a universe into the byte frames of the two interface kinds and looks for the Pro's
// reply in received bytes, with plain functions that keep no state.
bool contains_probe_answer(std::span<const std::uint8_t> received) {
  constexpr std::array<std::uint8_t, 2> answer = {kEnttecStart, kEnttecGetParameters};
  return std::search(received.begin(), received.end(), answer.begin(), answer.end()) !=
         received.end();
}

ProFrame build_pro_frame(const Universe& slots) {
  ProFrame frame{};
  frame[0] = kEnttecStart;
  frame[kProLabel] = kEnttecSendDmx;
  // The length counts the start code as well as the slots: 513 is 0x0201, sent as 0x01 then 0x02.
  frame[kProLengthLsb] = static_cast<std::uint8_t>(kProDataLength & 0xFF);
  frame[kProLengthMsb] = static_cast<std::uint8_t>(kProDataLength >> 8);
  frame[kProStartCode] = kDmxStartCode;
  std::copy(slots.begin(), slots.end(), frame.begin() + kProSlots);
  frame[kProEnd] = kEnttecEnd;
  return frame;
}

OpenDmxFrame build_open_dmx_frame(const Universe& slots) {
  OpenDmxFrame frame{};
  frame[0] = kDmxStartCode;
  std::copy(slots.begin(), slots.end(), frame.begin() + kOpenDmxSlots);
  return frame;
}

}  // namespace tembrin
