// What other subsystems use of the output configuration.
#pragma once

#include "artnet/config_commands.hpp"
#include "artnet/output_config.hpp"
