// XDG rules for the data folder and the temporary folder.
#include "platform/paths.hpp"

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>
#include <vector>

namespace tembrin {

// Picks the data and temporary folders from environment variables, read through a replaceable
// lookup, with fallbacks when they are unset or empty. The paths are only composed: no folder is
// created or checked for existence.
std::optional<std::string> process_env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

std::optional<std::filesystem::path> app_data_folder(const EnvLookup& env) {
  if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty() && (*xdg)[0] == '/') {
    return std::filesystem::path(*xdg) / kAppIdentifier;
  }
  std::string home;
  if (auto h = env("HOME"); h && !h->empty()) {
    home = *h;
  } else {
    // Backs the strings pw points to, so pw_dir must be copied into home before this block ends.
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    // getpwuid_r returns 0 with a null result when the user has no entry, hence the separate test
    // of found.
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] != '\0') {
      home = found->pw_dir;
    }
  }
  if (home.empty()) return std::nullopt;
  return std::filesystem::path(home) / ".local" / "share" / kAppIdentifier;
}

std::filesystem::path system_temp_folder(const EnvLookup& env) {
  for (const char* name : {"TMPDIR", "XDG_RUNTIME_DIR"}) {
    if (auto v = env(name); v && !v->empty()) return *v;
  }
  return "/tmp";
}

}  // namespace tembrin
