// The application updater: release manifest, download, signature check, replacement, relaunch.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace tembrin {

struct UpdaterSettings {
  std::string endpoint;                // HTTPS URL of "/latest.json"
  std::string pubkey;                  // base64 text of a minisign public-key file
  std::optional<std::string> ca_file;  // test servers with their own authority
  bool allow_plain_http = false;       // never in the program
  std::string current_version;
  std::string platform = "linux-x86_64";
};

struct UpdateInfo {
  std::string version;
  std::string current;
  std::optional<std::string> notes;
  std::optional<std::string> date;  // "2025-03-01 9:30:00.0 +01:00:00"
  std::string url;
  std::string signature;
};

// -1, 0 or 1; none when either text is not a semantic version.
std::optional<int> compare_versions(std::string_view a, std::string_view b);

// RFC 3339 "2025-03-01T09:30:00+01:00" -> "2025-03-01 9:30:00.0 +01:00:00"; none if unreadable.
std::optional<std::string> update_date_text(std::string_view rfc3339);

// Reads a release manifest; none when it offers nothing newer than the current version.
Result<std::optional<UpdateInfo>> read_update_manifest(std::string_view text,
                                                       const UpdaterSettings& settings);

Result<std::optional<UpdateInfo>> check_for_update(const UpdaterSettings& settings);

// Calls `progress` after every chunk with the chunk's length and the announced total.
using ProgressFn = std::function<void(std::uint64_t chunk, std::optional<std::uint64_t> total)>;
Result<std::vector<std::uint8_t>> download_update(const UpdaterSettings& settings,
                                                  const UpdateInfo& update, ProgressFn progress);

// Verifies the archive before anything else, unpacks it (gzip) beside the target as an executable
// file (0755), flushes it and renames it over the target.
Status install_update(const UpdaterSettings& settings, const UpdateInfo& update,
                      const std::vector<std::uint8_t>& archive,
                      const std::filesystem::path& target);

inline constexpr std::uint64_t kMaxUpdateBytes = 512ull << 20;

}  // namespace tembrin
