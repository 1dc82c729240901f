// Initial engine values, the master level and the pulse list.
#include "playback/engine_state.hpp"

#include <algorithm>

namespace tembrin {

// Builds the starting state, computes the output factor and replaces timed overrides. Executors
// are numbered from 1 while their vector positions start at 0, and each gets a level entry. Pulses
// are edited under the engine lock and then marked stale for the dense view.
PlaybackState::PlaybackState() {
  executors.reserve(kInitialExecutors);
  for (std::size_t i = 1; i <= kInitialExecutors; ++i) {
    executors.push_back(Executor::fresh(static_cast<std::uint8_t>(i)));
  }
  executor_levels.assign(kInitialExecutors, 0.0f);
  // One immutable empty show is shared by all playback states, so the pointer is set from the
  // start.
  static const auto empty_show = std::make_shared<const ShowSlots>();
  dense.show = empty_show;
}

EngineState::EngineState(Instant now) : universes(kUniverseCount), started(now) {
  for (auto& u : universes) u.fill(0);
}

float master_level(const EngineState& state) {
  if (state.blackout || !(state.grand_master > 0.0f)) return 0.0f;
  return std::min(state.grand_master, 1.0f);
}

void add_pulses(Engine& engine, const std::vector<std::uint32_t>& fixtures, const std::string& attr,
                std::uint16_t value, std::uint64_t ms) {
  auto state = engine.lock();
  auto& pulses = state->playback.pulses;
  // Old pulses go first; erasing after the push would remove the new ones too.
  std::erase_if(pulses, [&](const Pulse& p) {
    return p.attr == attr &&
           std::find(fixtures.begin(), fixtures.end(), p.fixture) != fixtures.end();
  });
  // Durations stop at 30 seconds: 45000 ms ends at clock + 30.
  const double end =
      state->playback.clock + static_cast<double>(std::min<std::uint64_t>(ms, 30000)) / 1000.0;
  for (auto id : fixtures) pulses.push_back(Pulse{attr, end, id, value});
  note_pulses_changed(state->playback);
}

}  // namespace tembrin
