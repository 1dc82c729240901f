// The table of named commands, gathered from the subsystems.
#include "lib/commands.hpp"

namespace tembrin {

const std::vector<CommandEntry>& command_table() {
  static const std::vector<CommandEntry> table = [] {
    std::vector<CommandEntry> t;
    append_output_config_commands(t);
    append_playback_commands(t);
    return t;
  }();
  return table;
}

}  // namespace tembrin
