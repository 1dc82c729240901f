// Applying a show sent by the interface: engine, "show.json", dirty flag and snapshot.
#pragma once

#include <vector>

#include "app/app_state.hpp"
#include "json/json.hpp"

namespace tembrin {

// Checks the patch, installs the show in the engine, keeps a safety copy when an empty show
// replaces one with content, writes "show.json", then updates the dirty flag and the snapshot.
// A refused patch changes nothing; a failed write keeps the engine on the new show and replies
// the system's text.
Status apply_show(AppState& state, Json document, std::vector<FixtureOut> fixtures,
                  std::vector<ExecutorOut> executors, const AimSetup& aim);

}  // namespace tembrin
