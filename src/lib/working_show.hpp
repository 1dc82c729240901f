// The working show: "show.json" at start-up, and applying a show sent by the interface.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "json/json.hpp"
#include "lib/app_state.hpp"

namespace tembrin {

// Start-up: "show.json" as the initial snapshot (none when missing or not JSON); a show with
// content is first copied to "show.prev.json" beside it (a failed copy is ignored).
std::optional<Json> load_working_show(const std::optional<std::filesystem::path>& show_path);

// Checks the patch, installs the show in the engine, keeps a safety copy when an empty show
// replaces one with content, writes "show.json", then updates the dirty flag and the snapshot.
// A refused patch changes nothing; a failed write keeps the engine on the new show and replies
// the system's text.
Status apply_show(AppState& state, Json document, std::vector<FixtureOut> fixtures,
                  std::vector<ExecutorOut> executors, const AimSetup& aim);

// "show.avant-vide-{seconds}.json" in `folder`, or "-2", "-3"... when that name is taken.
std::filesystem::path safety_copy_path(
    const std::filesystem::path& folder, std::uint64_t seconds,
    const std::function<bool(const std::filesystem::path&)>& taken);

}  // namespace tembrin
