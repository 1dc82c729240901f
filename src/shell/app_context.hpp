// The application context the shell is built from: the configuration and the built-in pages.
#pragma once

#include <span>

#include "app/app_config.hpp"
#include "assets/embedded_files.hpp"
#include "base/result.hpp"
#include "shell/shell_permissions.hpp"

namespace tembrin {

struct AppContext {
  const AppConfig* config;
  const EmbeddedTable* pages;
  std::span<const ShellOpEntry> permissions;
};

// Fails when the pages have no start page, which would leave the window empty.
Result<AppContext> app_context();
Result<AppContext> app_context_with(const EmbeddedTable& pages);

}  // namespace tembrin
