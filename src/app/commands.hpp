// Each subsystem adds its commands to the one table.
#pragma once

#include <vector>

#include "app/dispatch.hpp"

namespace tembrin {

// Declares the functions that fill the command table. Each takes the vector being built by
// reference and returns nothing, so there is no status to check after a call. command_table() runs
// them one after another on the same vector, before the table becomes const.
void append_output_config_commands(std::vector<CommandEntry>& table);
void append_update_commands(std::vector<CommandEntry>& table);
void append_show_file_commands(std::vector<CommandEntry>& table);
void append_backup_commands(std::vector<CommandEntry>& table);
void append_template_commands(std::vector<CommandEntry>& table);
void append_plan_commands(std::vector<CommandEntry>& table);
void append_artnet_commands(std::vector<CommandEntry>& table);
void append_status_commands(std::vector<CommandEntry>& table);
void append_usb_commands(std::vector<CommandEntry>& table);
void append_tube_commands(std::vector<CommandEntry>& table);
void append_library_commands(std::vector<CommandEntry>& table);
void append_playback_commands(std::vector<CommandEntry>& table);

}  // namespace tembrin
