// The whole life of the program after main's process settings: context, window, start-up, loop.
#pragma once

#include "assets/embedded_files.hpp"
#include "shell/command_bridge.hpp"

namespace tembrin {

inline constexpr int kFatalExitStatus = 101;

struct LaunchOptions {
  const EmbeddedTable* pages = nullptr;  // none: the console's own pages
  ExtraOpHandler extra_ops;              // test builds only
  bool console_to_stdout = false;
};

// Never returns: the process ends once the window is closed and the commands already asked for
// have run, or with status 101.
[[noreturn]] void launch_application(LaunchOptions options = {});

// One line on standard error, then the process ends with status 101.
[[noreturn]] void fatal_error(const std::string& text);

}  // namespace tembrin
