// Values of the application configuration; the version and updater settings come from CMake.
#include "app/app_config.hpp"

#include "platform/paths.hpp"

#if !defined(TEMBRIN_UPDATE_ENDPOINT) || !defined(TEMBRIN_UPDATE_PUBKEY)
#error "the build sets TEMBRIN_UPDATE_ENDPOINT and TEMBRIN_UPDATE_PUBKEY"
#endif

namespace tembrin {

namespace {
// Holds the application's identity, window and updater values in one constant object, built on
// first use, and derives the updater's starting settings from it. The endpoint list sits at
// namespace scope because the configuration keeps only a span over it, which needs storage that
// outlives every reader.
constexpr std::string_view kEndpoints[] = {TEMBRIN_UPDATE_ENDPOINT};
}  // namespace

const AppConfig& app_config() {
  // A function-local static is initialised once even with concurrent first calls, and the returned
  // reference stays valid until static destruction at exit.
  static const AppConfig config{
      .product_name = "Tembrin DMX",
      .version = TEMBRIN_VERSION,
      .package_name = "tembrin-dmx",
      .identifier = kAppIdentifier,
      .description =
          "Tembrin DMX : le logiciel lumière de Tembrin Sonorisation, pour vos soirées, "
          "concerts et cérémonies.",
      .publisher = "Tembrin Sonorisation",
      .window =
          {
              .label = "main",
              .start_page = "index.html",
              .title = "Tembrin DMX",
              .width = 1440,
              .height = 900,
              .min_width = 1200,
              .min_height = 760,
              .background = {8, 8, 12, 255},
              .file_drop = false,
              .resizable = true,
              .fullscreen = false,
          },
      .updater = {.endpoints = kEndpoints, .pubkey = TEMBRIN_UPDATE_PUBKEY},
  };
  return config;
}

UpdaterSettings default_updater_settings() {
  UpdaterSettings s;
  const auto& updater = app_config().updater;
  // Only the first endpoint is used; with an empty list the field keeps its default.
  if (!updater.endpoints.empty()) s.endpoint = std::string(updater.endpoints.front());
  // Copied into the settings, so a caller can change its own without touching the shared
  // configuration.
  s.pubkey = std::string(updater.pubkey);
  s.current_version = std::string(app_config().version);
  return s;
}

}  // namespace tembrin
