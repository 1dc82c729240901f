// The LED-tube commands: configuration, check, generator, tests and the preview frame.
#include "app/app_state.hpp"
#include "app/commands.hpp"
#include "tubes/tubes.hpp"

namespace tembrin {
namespace {

// Reads, stores, checks and generates the LED-tube configuration, starts or stops a tube test and
// renders a preview frame. Storing and checking both answer with a summary or the error text
// through this helper. Checking and generating use only their arguments, so they are registered
// without state; the others reach the shared configuration or the engine under its lock.
Reply respond_tubes_summary(const Result<TubesSummary>& summary) {
  if (!summary) return Reply::error(summary.error());
  return Reply::value(*summary);
}

Reply get_tubes_config(AppState& state, const Args&) {
  // The lock lasts only for this statement; the text is written from the copy afterwards.
  const TubesConfig copy = clone_tubes_config(*state.tubes_config.lock());
  return Reply::json_text(tubes_config_compact(copy));
}

Reply set_tubes_config(AppState& state, const Args& args) {
  TEMBRIN_ARG(config, args.required<TubesConfig>("config"));
  return respond_tubes_summary(
      store_tubes_config(std::move(config), *state.engine, state.tubes_config, state.tubes_path));
}

Reply check_tubes(const Args& args) {
  TEMBRIN_ARG(config, args.required<TubesConfig>("config"));
  return respond_tubes_summary(validate_tubes_config(config));
}

Reply generate_tubes(const Args& args) {
  TEMBRIN_ARG(generator, args.required<Generator>("generator"));
  TEMBRIN_ARG(px_per_universe, args.required<std::uint32_t>("pxPerUniverse"));
  auto tubes = generate_tube_list(generator, px_per_universe);
  if (!tubes) return Reply::error(tubes.error());
  return Reply::json_text(write_tube_list(*tubes));
}

Reply set_tube_test(AppState& state, const Args& args) {
  TEMBRIN_ARG(test, args.optional<TubeTest>("test"));
  auto engine = state.engine->lock();
  // The start is read under the lock so that a tick never sees the test before its start.
  if (test) {
    // A new test replaces the running one and restarts its time from now.
    engine->tube_test = RunningTubeTest{*test, state.clock.now()};
  } else {
    // An absent or null "test" argument stops the running test.
    engine->tube_test.reset();
  }
  return Reply::null();
}

Reply tube_preview(AppState& state, const Args&) {
  std::vector<std::uint8_t> frame;
  {
    // The inner block releases the engine before the reply is built, so the lock covers the
    // rendering alone.
    auto engine = state.engine->lock();
    frame = render_tube_pixels(*engine, state.clock.now());
  }
  return Reply::raw_bytes(std::move(frame));
}

}  // namespace

void append_tube_commands(std::vector<CommandEntry>& table) {
  table.push_back({"get_tubes_config", get_tubes_config});
  table.push_back({"set_tubes_config", set_tubes_config});
  // The entry is filled by position: the null skips the state handler, and the dispatcher then
  // calls the plain one.
  table.push_back({"check_tubes", nullptr, check_tubes});
  table.push_back({"generate_tubes", nullptr, generate_tubes});
  table.push_back({"set_tube_test", set_tube_test});
  table.push_back({"tube_preview", tube_preview});
}

}  // namespace tembrin
