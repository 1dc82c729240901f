// Any bytes as what a USB DMX interface answers to the probe, whole and in the pieces the probe
// reads them in (sizes from the first byte); and any 512 slots framed for both interfaces.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "usbdmx/enttec.hpp"

using namespace tembrin;

namespace {

bool has_answer(std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == kEnttecStart && bytes[i + 1] == kEnttecGetParameters) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (contains_probe_answer(bytes) != has_answer(bytes)) std::abort();

  // The probe looks again after every read, over all it received so far.
  const std::size_t piece = size > 0 ? data[0] % 64 + 1 : 1;
  std::vector<std::uint8_t> received;
  bool seen = false;
  for (std::size_t at = 0; at < size; at += piece) {
    received.insert(received.end(), data + at, data + std::min(size, at + piece));
    if (contains_probe_answer(received)) {
      seen = true;
      break;
    }
  }
  if (seen != has_answer(bytes)) std::abort();

  Universe slots{};
  std::copy_n(data, std::min(size, slots.size()), slots.begin());
  const ProFrame pro = build_pro_frame(slots);
  if (pro.front() != kEnttecStart || pro.back() != kEnttecEnd || pro[kProLabel] != kEnttecSendDmx ||
      pro[kProLengthLsb] + 256 * pro[kProLengthMsb] != kProDataLength ||
      !std::equal(slots.begin(), slots.end(), pro.begin() + kProSlots)) {
    std::abort();
  }
  const OpenDmxFrame open = build_open_dmx_frame(slots);
  if (open.front() != kDmxStartCode ||
      !std::equal(slots.begin(), slots.end(), open.begin() + kOpenDmxSlots)) {
    std::abort();
  }
  return 0;
}
