// Output test patterns: what a node under test receives instead of the show.
#pragma once

#include <span>
#include <string_view>

#include "base/result.hpp"
#include "playback/engine_state.hpp"

namespace tembrin {

// "rainbow", "white", "rgb", "chase", matched exactly; otherwise the reader's unknown-variant
// message listing the four.
Result<TestPattern> test_pattern_from_str(std::string_view name);

// Every buffer holds 170 RGB pixels (bytes 0..509; 510 and 511 are 0); pixel k of buffer j is
// the node-wide pixel 170·j + k. `t` is the engine's real time in seconds, `master` the limited
// master level (0 under blackout).
void fill_test_pattern(TestPattern pattern, float t, float master, std::span<Universe> buffers);

}  // namespace tembrin
