// "show.json", its start-up copy and the safety copy kept before an empty show replaces it.
#include "showfile/working_show.hpp"

#include <sys/stat.h>

#include <chrono>

#include "platform/atomic_file.hpp"
#include "playback/show_install.hpp"
#include "showfile/backups.hpp"
#include "showfile/show_file_state.hpp"

namespace tembrin {
namespace {

std::uint64_t unix_seconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

// The bytes and permissions of "show.json" as "show.prev.json", through a temporary file so that
// an interrupted start leaves the previous copy whole. Nothing is written when something other
// than a file stands in its place; a failure is ignored.
void keep_start_copy(const std::filesystem::path& show_path, std::string_view bytes) {
  const auto target = show_path.parent_path() / "show.prev.json";
  struct stat show {};
  struct stat existing {};
  if (::stat(show_path.c_str(), &show) != 0) return;
  if (::stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) return;
  (void)write_file_atomically(target, bytes, {.permissions = show.st_mode & 07777});
}

}  // namespace

void keep_safety_copy(const std::filesystem::path& show_path) {
  std::string bytes;
  if (read_whole_file(show_path, bytes)) return;
  const auto target =
      safety_copy_path(show_path.parent_path(), unix_seconds(), [](const std::filesystem::path& p) {
        std::error_code ec;
        return std::filesystem::exists(p, ec);
      });
  if (write_file_atomically(target, bytes)) return;
  rotate_safety_copies(target.parent_path(), target.filename().native());
}

std::filesystem::path safety_copy_path(
    const std::filesystem::path& folder, std::uint64_t seconds,
    const std::function<bool(const std::filesystem::path&)>& taken) {
  const std::string stem = std::string(kSafetyCopyPrefix) + std::to_string(seconds);
  auto path = folder / (stem + ".json");
  for (unsigned n = 2; taken(path); ++n) path = folder / (stem + "-" + std::to_string(n) + ".json");
  return path;
}

std::optional<Json> load_working_show(const std::optional<std::filesystem::path>& show_path) {
  if (!show_path) return std::nullopt;
  std::string bytes;
  if (read_whole_file(*show_path, bytes)) return std::nullopt;
  auto parsed = parse_json(bytes, kArgsParse);
  if (!parsed) return std::nullopt;
  if (show_has_content(*parsed)) keep_start_copy(*show_path, bytes);
  return std::move(parsed).value();
}

}  // namespace tembrin
