// What other subsystems use of the LED tubes.
#pragma once

#include "records/tube_records.hpp"
#include "tubes/tube_config.hpp"
#include "tubes/tube_generator.hpp"
#include "tubes/tube_install.hpp"
#include "tubes/tube_looks.hpp"
#include "tubes/tube_map.hpp"
#include "tubes/tube_pixels.hpp"
#include "tubes/tube_test.hpp"
#include "tubes/tube_validation.hpp"
