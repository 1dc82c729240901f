// Bringing the core up: files, engine, sockets, threads, registration.
#pragma once

#include "app/app_state.hpp"

namespace tembrin {

// Never fails: every missing or damaged file gives its built-in default.
void setup_application(Application& app);

}  // namespace tembrin
