// The table of named commands, gathered from the subsystems.
#include "app/commands.hpp"

namespace tembrin {

// Builds the table once, on the first call, by passing one local vector through the subsystems in
// turn; later calls return the same const vector, and threads arriving during that first call wait
// for it.
const std::vector<CommandEntry>& command_table() {
  static const std::vector<CommandEntry> table = [] {
    std::vector<CommandEntry> t;
    append_output_config_commands(t);
    append_update_commands(t);
    append_show_file_commands(t);
    append_backup_commands(t);
    append_template_commands(t);
    append_plan_commands(t);
    append_artnet_commands(t);
    append_status_commands(t);
    append_usb_commands(t);
    append_tube_commands(t);
    append_library_commands(t);
    append_playback_commands(t);
    return t;
  }();
  return table;
}

}  // namespace tembrin
