// The application's fixed configuration: identity, the one window, the updater settings.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "update/updater.hpp"

namespace tembrin {

struct WindowConfig {
  std::string_view label;
  std::string_view start_page;  // served from the embedded pages
  std::string_view title;
  int width;
  int height;
  int min_width;
  int min_height;
  std::array<std::uint8_t, 4> background;  // RGBA, shown before the page paints
  bool file_drop;
  bool resizable;
  bool fullscreen;
};

struct UpdaterConfig {
  std::span<const std::string_view> endpoints;  // one HTTPS URL ending in /latest.json
  std::string_view pubkey;  // base64 of a minisign public-key file, 152 characters
};

struct AppConfig {
  std::string_view product_name;
  std::string_view version;
  std::string_view package_name;  // also the fallback data folder's name
  std::string_view identifier;    // names the per-user data folder
  std::string_view description;
  std::string_view publisher;
  WindowConfig window;
  UpdaterConfig updater;
};

// Compiled in; the updater settings come from the build's cache settings.
const AppConfig& app_config();

// The build's endpoint, public key and version.
UpdaterSettings default_updater_settings();

}  // namespace tembrin
