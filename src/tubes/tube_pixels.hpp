// The LED-tube frame: three bytes per mapped LED, in the order of the engine's tube addresses.
#pragma once

#include <cstdint>
#include <vector>

#include "fixtures/engine_state.hpp"

namespace tembrin {

// Red, green, blue for every LED of `tube_addresses`, tube after tube, already scaled by the
// tube brightness and the master level; colour order and gamma are left to the output.
// Called with the engine lock held.
std::vector<std::uint8_t> render_tube_pixels(const EngineState& state);

}  // namespace tembrin
