// Each subsystem adds its commands to the one table.
#pragma once

#include <vector>

#include "lib/dispatch.hpp"

namespace tembrin {

void append_output_config_commands(std::vector<CommandEntry>& table);
void append_playback_commands(std::vector<CommandEntry>& table);

}  // namespace tembrin
