// Rendering a frame's values into the 64 DMX universes.
#pragma once

#include <cstdint>
#include <vector>

#include "playback/engine_state.hpp"

namespace tembrin {

// A computed value as a 16-bit level: nearest whole number, halves away from zero, limited to
// 0..65535; not a number gives 0.
std::uint16_t whole_level(float x);

// Zeroes every universe, then writes each patched channel: the high byte of its value, or the
// low byte for a fine channel; intensity channels scaled by `master` first. Later patch entries
// win on shared bytes.
void render_universes(const ShowSlots& show, const std::vector<float>& frame, float master,
                      std::vector<Universe>& universes);

// Limits pan and tilt to the windows of the aiming records.
void apply_windows(const ShowSlots& show, std::vector<float>& frame);

}  // namespace tembrin
