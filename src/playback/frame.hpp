// One tick's work under the engine lock: masters, clocks, values, windows, universes.
#pragma once

#include "base/clock.hpp"
#include "playback/engine_state.hpp"

namespace tembrin {

// Called with the engine lock held. The engine's first tick has dt 0; later ones advance the
// clocks by the time since the previous one (at most 0.5 s) unless frozen.
void compute_frame(EngineState& state, Instant now);

}  // namespace tembrin
