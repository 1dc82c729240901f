// Applying a show: prepare off the lock, install under it, then write and publish.
#include "app/show_application.hpp"

#include "platform/atomic_file.hpp"
#include "playback/show_install.hpp"
#include "showfile/working_show.hpp"

namespace tembrin {
namespace {

bool snapshot_has_content(AppState& state) {
  auto snapshot = state.show_snapshot.lock();
  return snapshot->has_value() && show_has_content(**snapshot);
}

}  // namespace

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
  state.after_reply.keep(std::move(replaced));  // the previous snapshot, off its lock
  return {};
}

}  // namespace tembrin
