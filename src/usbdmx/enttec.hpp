// The bytes on the wire: Enttec DMX USB Pro messages and the raw Open DMX frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "playback/engine_state.hpp"

namespace tembrin {

inline constexpr std::uint8_t kEnttecStart = 0x7E;
inline constexpr std::uint8_t kEnttecEnd = 0xE7;
inline constexpr std::uint8_t kEnttecGetParameters = 3;
inline constexpr std::uint8_t kEnttecSendDmx = 6;
inline constexpr std::uint8_t kDmxStartCode = 0;

// Label 3 (get widget parameters) with its two data bytes 00 00.
inline constexpr std::array<std::uint8_t, 7> kProbeRequest = {
    kEnttecStart, kEnttecGetParameters, 0x02, 0x00, 0x00, 0x00, kEnttecEnd};

// Enttec Pro "send DMX" frame: start, label, data length (LSB first), start code, 512 slots, end.
inline constexpr std::size_t kProLabel = 1;
inline constexpr std::size_t kProLengthLsb = 2;
inline constexpr std::size_t kProLengthMsb = 3;
inline constexpr std::size_t kProStartCode = 4;
inline constexpr std::size_t kProSlots = 5;
inline constexpr std::size_t kProEnd = kProSlots + kUniverseSize;
inline constexpr std::size_t kProFrameSize = kProEnd + 1;  // 518
inline constexpr std::size_t kProDataLength = kUniverseSize + 1;

// Open DMX: the start code and 512 slots, sent after a break and a mark.
inline constexpr std::size_t kOpenDmxSlots = 1;
inline constexpr std::size_t kOpenDmxFrameSize = kUniverseSize + 1;  // 513

using ProFrame = std::array<std::uint8_t, kProFrameSize>;
using OpenDmxFrame = std::array<std::uint8_t, kOpenDmxFrameSize>;

// True once 7E 03 (the start of a label-3 reply) stands anywhere in what was received.
bool contains_probe_answer(std::span<const std::uint8_t> received);

ProFrame build_pro_frame(const Universe& slots);
OpenDmxFrame build_open_dmx_frame(const Universe& slots);

}  // namespace tembrin
