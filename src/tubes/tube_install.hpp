// Installing a tube configuration into the engine, and the whole work of "set_tubes_config".
#pragma once

#include <filesystem>
#include <optional>

#include "base/locked.hpp"
#include "playback/engine_state.hpp"
#include "tubes/tube_map.hpp"
#include "tubes/tube_validation.hpp"

namespace tembrin {

// A configuration with its address map and layout, built before the engine lock is taken.
struct PreparedTubes {
  TubesConfig config;
  TubeAddressMap addresses;
  TubeLayout layout;
};

PreparedTubes prepare_tubes_config(TubesConfig config);

// Replaces the three tube members together; an identify test of a tube that no longer exists
// is cancelled. The caller holds the engine lock.
void install_tubes(EngineState& state, PreparedTubes prepared);

// prepare_tubes_config then install_tubes. Cannot fail.
void apply_tubes_config(EngineState& state, TubesConfig config);

// "set_tubes_config" once its argument is read: validate (nothing changes on a refusal), install
// into the engine, replace the stored copy, write "tubes.json" when there is a path, and give the
// summary. A failed write gives the system's text; the new configuration then stays in force.
// Each lock is held for its one step only and the file is written with no lock held.
Result<TubesSummary> store_tubes_config(TubesConfig next, Engine& engine,
                                        Locked<TubesConfig>& stored,
                                        const std::optional<std::filesystem::path>& tubes_path);

}  // namespace tembrin
