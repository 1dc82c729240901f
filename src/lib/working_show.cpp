// "show.json", its start-up copy, the safety copy before an empty show, and show application.
#include "lib/working_show.hpp"

#include <chrono>

#include "fixtures/show_install.hpp"
#include "json/atomic_file.hpp"

namespace tembrin {
namespace {

std::uint64_t unix_seconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

bool snapshot_has_content(AppState& state) {
  auto snapshot = state.show_snapshot.lock();
  return snapshot->has_value() && show_has_content(**snapshot);
}

// Every failure here is ignored: the show is applied without the copy.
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

}  // namespace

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

Status apply_show(AppState& state, Json document, std::vector<FixtureOut> fixtures,
                  std::vector<ExecutorOut> executors, const AimSetup& aim) {
  std::shared_ptr<const ShowSlots> previous = state.engine->lock()->playback.dense.show;
  auto prepared = prepare_show(std::move(fixtures), std::move(executors), aim, previous);
  previous.reset();
  if (!prepared) return std::move(prepared).take_error();
  {
    PreparedShow show = std::move(prepared).value();
    auto engine = state.engine->lock();
    install_show(engine->playback, show);
  }  // the lock goes first, then what the install replaced is freed

  if (state.show_path) {
    if (!show_has_content(document) && snapshot_has_content(state)) {
      keep_safety_copy(*state.show_path);
    }
    if (auto failure = write_file_atomically(*state.show_path, write_pretty(document))) {
      return make_error(failure->text);
    }
  }
  recompute_dirty(*state.show_file.lock(), &document);
  std::optional<Json> replaced(std::move(document));
  state.show_snapshot.lock()->swap(replaced);
  return {};  // the previous snapshot is freed here, off its lock
}

}  // namespace tembrin
