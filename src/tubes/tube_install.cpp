// The engine's copy of the tube configuration and the stored one, replaced one after the other.
#include "tubes/tube_install.hpp"

#include "tubes/tube_config.hpp"

namespace tembrin {

PreparedTubes prepare_tubes_config(TubesConfig config) {
  PreparedTubes prepared;
  prepared.addresses = map_tube_addresses(config);
  prepared.layout = layout_tube_pixels(config.tubes);
  prepared.config = std::move(config);
  return prepared;
}

void install_tubes(EngineState& state, PreparedTubes prepared) {
  state.tube_addresses = std::move(prepared.addresses);
  state.tube_layout = std::move(prepared.layout);
  if (state.tube_test && state.tube_test->test.kind == TubeTestKind::Identify &&
      state.tube_test->test.tube >= prepared.config.tubes.size()) {
    state.tube_test.reset();
  }
  state.tube_config = std::move(prepared.config);
}

void apply_tubes_config(EngineState& state, TubesConfig config) {
  install_tubes(state, prepare_tubes_config(std::move(config)));
}

Result<TubesSummary> store_tubes_config(TubesConfig next, Engine& engine,
                                        Locked<TubesConfig>& stored,
                                        const std::optional<std::filesystem::path>& tubes_path) {
  auto summary = validate_tubes_config(next);
  if (!summary) return summary;
  // The maps are built outside the lock so that a large table does not hold up a tick.
  PreparedTubes prepared = prepare_tubes_config(clone_tubes_config(next));
  {
    auto state = engine.lock();
    install_tubes(*state, std::move(prepared));
  }
  const TubesConfig written = clone_tubes_config(next);
  *stored.lock() = std::move(next);
  if (tubes_path) {
    if (auto failure = write_tubes_file(*tubes_path, written)) {
      return make_error(std::move(*failure));
    }
  }
  return summary;
}

}  // namespace tembrin
