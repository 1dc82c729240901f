// The work of the commands "get_artnet_config" and "set_artnet_config", without the bridge.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

#include "base/locked.hpp"
#include "output/output_config.hpp"
#include "playback/engine_state.hpp"

namespace tembrin {

// "get_artnet_config": the compact reply for the configuration in force. Pass a copy taken under
// the output_config lock (`ArtNetConfig copy = *output_config.lock();`); no lock is needed here.
std::string artnet_config_reply(const ArtNetConfig& current);

// Removes the tests of nodes whose id the new configuration no longer lists (byte for byte); a
// listed node keeps its test, enabled or not. `output_tests` is EngineState::output_tests: the
// caller holds the engine lock.
void cancel_vanished_tests(std::unordered_map<std::string, TestPattern>& output_tests,
                           const ArtNetConfig& next);

// "set_artnet_config" once its argument `config` has been read: validate; cancel the tests of
// vanished nodes; install `next`; write it to `artnet_path` when there is one; reply the warnings
// as a compact JSON array.
// Errors: the first validation text (nothing has changed), or the system's text of a failed write
// (the new configuration stays installed and the tests stay cancelled).
// The caller holds no lock. Each lock is taken for its one step only, the engine lock and then the
// output_config lock, never both at once, and the file is written with no lock held.
Result<std::string> apply_artnet_config(ArtNetConfig next, Engine& engine,
                                        Locked<ArtNetConfig>& output_config,
                                        const std::optional<std::filesystem::path>& artnet_path);

}  // namespace tembrin
