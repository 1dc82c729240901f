// Making the application context.
#include "shell/app_context.hpp"

namespace tembrin {

// Checks that the configured start page is among the embedded pages before building the context,
// which only points at the configuration and the table, so both must outlive it.
Result<AppContext> app_context_with(const EmbeddedTable& pages) {
  const AppConfig& config = app_config();
  const std::string start = "/" + std::string(config.window.start_page);
  if (!pages.find(start)) {
    return make_error("la page de départ " + start + " manque dans les pages intégrées");
  }
  return AppContext{&config, &pages, shell_operations()};
}

Result<AppContext> app_context() {
  return app_context_with(ui_assets());
}

}  // namespace tembrin
