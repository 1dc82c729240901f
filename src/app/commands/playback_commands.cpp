// The playback engine's commands: show, masters, clock, programmer, output, executors.
#include <algorithm>

#include "app/app_state.hpp"
#include "app/commands.hpp"
#include "app/commands/numeric_argument.hpp"
#include "app/show_application.hpp"
#include "playback/executors.hpp"
#include "playback/programmer.hpp"
#include "playback/value_computation.hpp"
#include "showfile/working_show.hpp"

namespace tembrin {
namespace {

// Every engine command reads all its arguments first, then changes the engine under one
// holding of the lock; the dense view is brought up to date before the lock goes.
template <class F>
void with_playback(AppState& state, F&& change) {
  // Held to the end of the function, so other holders of the lock see the change and the refreshed
  // view together. `change` must work on the PlaybackState it is given and not lock the engine
  // again.
  auto engine = state.engine->lock();
  change(engine->playback);
  // Has to follow the change: run before it, the dense view would still describe the values from
  // before the command.
  refresh_dense_state(engine->playback);
}

// Pulls a number into its range instead of refusing it: a master of 1.5 becomes 1.0, a tempo of 10
// becomes 20 and one of 1000 becomes 400.
float limited(float v, float lo, float hi) {
  return std::clamp(v, lo, hi);
}

Reply handle_get_show(AppState& state, const Args&) {
  // The snapshot lock ends with this statement, so the reply is built from the copy without
  // holding up other users of the snapshot. An empty snapshot gives null.
  std::optional<Json> copy = *state.show_snapshot.lock();
  return copy ? Reply::document(*copy) : Reply::null();
}

Reply handle_set_show(AppState& state, const Args& args) {
  // The show stays plain JSON, while the fixtures, executors and aim are read into typed records.
  // All four must be readable before apply_show is called, so a malformed one leaves the state as
  // it was.
  TEMBRIN_ARG(show, args.take("show"));
  TEMBRIN_ARG(fixtures, args.required<std::vector<FixtureOut>>("fixtures"));
  TEMBRIN_ARG(executors, args.required<std::vector<ExecutorOut>>("executors"));
  TEMBRIN_ARG(aim, args.required<AimSetup>("aim"));
  // Called with no lock held here. The show, fixtures and executors are moved in and must not be
  // used afterwards.
  auto status = apply_show(state, std::move(show), std::move(fixtures), std::move(executors), aim);
  return status ? Reply::null() : Reply::error(status.error());
}

Reply handle_set_master(AppState& state, const Args& args) {
  TEMBRIN_ARG(value, parse_f32_argument(args, "value"));
  // The grand master and the blackout sit in the engine state itself, beside `playback`. Setters
  // of one field such as this lock for a single statement and do not refresh the dense view.
  state.engine->lock()->grand_master = limited(value, 0.0f, 1.0f);
  return Reply::null();
}

Reply handle_set_blackout(AppState& state, const Args& args) {
  TEMBRIN_ARG(on, args.required<bool>("on"));
  state.engine->lock()->blackout = on;
  return Reply::null();
}

Reply handle_set_bpm(AppState& state, const Args& args) {
  TEMBRIN_ARG(bpm, parse_f32_argument(args, "bpm"));
  state.engine->lock()->playback.bpm = limited(bpm, 20.0f, 400.0f);
  return Reply::null();
}

Reply handle_set_frozen(AppState& state, const Args& args) {
  TEMBRIN_ARG(frozen, args.required<bool>("frozen"));
  state.engine->lock()->playback.frozen = frozen;
  return Reply::null();
}

Reply handle_set_masters(AppState& state, const Args& args) {
  TEMBRIN_ARG(masters, args.required<Masters>("masters"));
  // The masters are replaced as a whole, so the request must carry the full record and not only
  // the one that moved.
  state.engine->lock()->playback.masters = masters;
  return Reply::null();
}

Reply handle_set_values(AppState& state, const Args& args) {
  TEMBRIN_ARG(changes, args.required<std::vector<ValueChange>>("changes"));
  // The whole list is applied under one holding of the lock and followed by one refresh, so other
  // holders of the lock do not see half of a request.
  with_playback(state, [&](PlaybackState& p) { set_programmer_values(p, changes); });
  return Reply::null();
}

Reply handle_clear_values(AppState& state, const Args& args) {
  TEMBRIN_ARG(fixtures, args.optional<std::vector<std::uint32_t>>("fixtures"));
  // A missing list is passed on as an empty optional, which clear_programmer can tell from a list
  // that is present but has no fixtures.
  with_playback(state, [&](PlaybackState& p) { clear_programmer(p, fixtures); });
  return Reply::null();
}

Reply handle_pulse_attr(AppState& state, const Args& args) {
  TEMBRIN_ARG(fixtures, args.required<std::vector<std::uint32_t>>("fixtures"));
  TEMBRIN_ARG(attr, args.required<std::string>("attr"));
  TEMBRIN_ARG(value, args.required<std::uint16_t>("value"));
  TEMBRIN_ARG(ms, args.required<std::uint64_t>("ms"));
  // add_pulses receives the engine and not its playback state, so this handler neither takes the
  // lock around it nor refreshes the dense view.
  add_pulses(*state.engine, fixtures, attr, value, ms);
  return Reply::null();
}

Reply handle_get_output(AppState& state, const Args&) {
  // The buffer is made before the copy's lock: a large allocation is a system call.
  OutputCopy copy;
  copy.values.reserve(state.engine->lock()->playback.values.cells().size());
  // The lock lasts for this statement only; the JSON is then written from the copy, while the
  // engine is free to go on.
  copy_output(state.engine->lock()->playback, copy);
  return Reply::json_text(write_output(copy));
}

Reply handle_set_points(AppState& state, const Args& args) {
  TEMBRIN_ARG(points, args.required<std::vector<AimPoint>>("points"));
  with_playback(state, [&](PlaybackState& p) { set_aim_points(p, points); });
  return Reply::null();
}

Reply handle_set_effects(AppState& state, const Args& args) {
  TEMBRIN_ARG(effects, args.required<std::vector<EffectSpec>>("effects"));
  // The lambda holds `effects` by reference, so the move empties the local vector. This is right
  // only because with_playback calls the lambda once.
  with_playback(state, [&](PlaybackState& p) { set_programmer_effects(p, std::move(effects)); });
  return Reply::null();
}

Reply handle_set_matrix(AppState& state, const Args& args) {
  TEMBRIN_ARG(look, args.optional<MatrixLook>("look"));
  // The optional is assigned as it is: a look replaces the current one, and a missing look clears
  // it.
  state.engine->lock()->playback.programmer_look = std::move(look);
  return Reply::null();
}

Reply handle_exec_go(AppState& state, const Args& args) {
  TEMBRIN_ARG(id, args.required<std::uint8_t>("id"));
  // with_playback returns nothing, so the result leaves the lambda through this variable. It is
  // read after the lock has been released.
  bool raised = false;
  with_playback(state, [&](PlaybackState& p) { raised = exec_go(p, id); });
  return Reply::boolean(raised);
}

Reply handle_exec_back(AppState& state, const Args& args) {
  TEMBRIN_ARG(id, args.required<std::uint8_t>("id"));
  // Unlike exec_go, the reply is null whatever the call does, so the interface learns nothing from
  // it about the executor.
  with_playback(state, [&](PlaybackState& p) { exec_back(p, id); });
  return Reply::null();
}

Reply handle_exec_goto(AppState& state, const Args& args) {
  TEMBRIN_ARG(id, args.required<std::uint8_t>("id"));
  TEMBRIN_ARG(index, args.required<std::uint64_t>("index"));
  // The index goes on as it was read, with no limit applied at this level; exec_cue below is
  // called in the same way.
  with_playback(state, [&](PlaybackState& p) { exec_goto(p, id, index); });
  return Reply::null();
}

Reply handle_exec_cue(AppState& state, const Args& args) {
  TEMBRIN_ARG(id, args.required<std::uint8_t>("id"));
  TEMBRIN_ARG(index, args.required<std::uint64_t>("index"));
  with_playback(state, [&](PlaybackState& p) { exec_cue(p, id, index); });
  return Reply::null();
}

Reply handle_exec_swap(AppState& state, const Args& args) {
  TEMBRIN_ARG(a, args.required<std::uint8_t>("a"));
  TEMBRIN_ARG(b, args.required<std::uint8_t>("b"));
  // Both ids go into one call under one holding of the lock, so no other command can come between
  // the two halves of the exchange.
  with_playback(state, [&](PlaybackState& p) { exec_swap(p, a, b); });
  return Reply::null();
}

Reply handle_exec_level(AppState& state, const Args& args) {
  TEMBRIN_ARG(id, args.required<std::uint8_t>("id"));
  TEMBRIN_ARG(level, parse_f32_argument(args, "level"));
  // The level is not limited here as the grand master is; exec_level receives the number as read.
  with_playback(state, [&](PlaybackState& p) { exec_level(p, id, level); });
  return Reply::null();
}

Reply handle_exec_flash(AppState& state, const Args& args) {
  TEMBRIN_ARG(id, args.required<std::uint8_t>("id"));
  TEMBRIN_ARG(on, args.required<bool>("on"));
  // The request carries the wanted state and is not a toggle, so press and release are the same
  // command with true and false.
  with_playback(state, [&](PlaybackState& p) { exec_flash(p, id, on); });
  return Reply::null();
}

Reply handle_exec_release(AppState& state, const Args& args) {
  TEMBRIN_ARG(id, args.required<std::uint8_t>("id"));
  with_playback(state, [&](PlaybackState& p) { exec_release(p, id); });
  return Reply::null();
}

}  // namespace

// The names are what requests are matched by, so renaming one here breaks its callers. Each row
// gives a handler that needs the state and leaves the other handler slots at their defaults.
void append_playback_commands(std::vector<CommandEntry>& table) {
  table.push_back({"get_show", handle_get_show});
  table.push_back({"set_show", handle_set_show});
  table.push_back({"set_master", handle_set_master});
  table.push_back({"set_blackout", handle_set_blackout});
  table.push_back({"set_bpm", handle_set_bpm});
  table.push_back({"set_frozen", handle_set_frozen});
  table.push_back({"set_masters", handle_set_masters});
  table.push_back({"set_values", handle_set_values});
  table.push_back({"clear_values", handle_clear_values});
  table.push_back({"pulse_attr", handle_pulse_attr});
  table.push_back({"get_output", handle_get_output});
  table.push_back({"set_points", handle_set_points});
  table.push_back({"set_effects", handle_set_effects});
  table.push_back({"set_matrix", handle_set_matrix});
  table.push_back({"exec_go", handle_exec_go});
  table.push_back({"exec_back", handle_exec_back});
  table.push_back({"exec_goto", handle_exec_goto});
  table.push_back({"exec_cue", handle_exec_cue});
  table.push_back({"exec_swap", handle_exec_swap});
  table.push_back({"exec_level", handle_exec_level});
  table.push_back({"exec_flash", handle_exec_flash});
  table.push_back({"exec_release", handle_exec_release});
}

}  // namespace tembrin
