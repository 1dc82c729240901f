// "show.json", its start-up copy and the safety copy kept before an empty show replaces it.
#include "showfile/working_show.hpp"

#include <chrono>

#include "platform/atomic_file.hpp"
#include "playback/show_install.hpp"
#include "showfile/show_file_state.hpp"

namespace tembrin {
namespace {

std::uint64_t unix_seconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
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
  (void)write_file_atomically(target, bytes);
}

std::filesystem::path safety_copy_path(
    const std::filesystem::path& folder, std::uint64_t seconds,
    const std::function<bool(const std::filesystem::path&)>& taken) {
  const std::string stem = "show.avant-vide-" + std::to_string(seconds);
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
  if (show_has_content(*parsed)) {
    // A plain copy of the file, bytes and permissions, straight onto the target: no temporary
    // file beside it, and nothing written when the target is not a regular file. A failure is
    // ignored.
    std::error_code ec;
    std::filesystem::copy_file(*show_path, show_path->parent_path() / "show.prev.json",
                               std::filesystem::copy_options::overwrite_existing, ec);
  }
  return std::move(parsed).value();
}

}  // namespace tembrin
