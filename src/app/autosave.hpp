// The "autosave" thread: its period, one pass, the loop on the application's clock, and the
// passes the test host runs itself when it drives time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/app_state.hpp"
#include "base/clock.hpp"
#include "base/worker.hpp"
#include "json/json.hpp"

namespace tembrin {

inline constexpr std::uint64_t kDefaultAutosaveSecs = 600;

// TEMBRIN_AUTOSAVE_SECS: an optional "+" then ASCII digits ("007" is 7) that fit in 64 bits.
// Anything else gives 600, and so does 0, which would make the thread spin.
std::uint64_t autosave_period_secs(const std::optional<std::string>& value);

// The base folder as start-up fixed it (it never changes afterwards), so that a pass need not
// wait for the show-file lock before writing.
struct BackupBase {
  std::filesystem::path dir;
  bool must_be_private = false;
};

// What autosave carries from pass to pass.
struct AutosaveRun {
  std::uint64_t period_secs = kDefaultAutosaveSecs;
  std::optional<Json> last;  // the document last written or tried
  BackupBase base;
};

// The period from the environment, the snapshot at start-up as already saved, the base folder.
AutosaveRun autosave_run_for(const Application& app, AppState& state);

// One pass: copies the snapshot and writes an "auto" backup when it changed and has content.
// `last` becomes the copy once a write was tried, whether it worked or not. The file is written
// and flushed with no lock held; only its naming, rename and rotation take the show-file lock.
void autosave_pass(AppState& state, const BackupBase& base, std::optional<Json>& last);
// The same with the base folder read from the state.
void autosave_pass(AppState& state, std::optional<Json>& last);

// Waits in steps of at most an hour, so no period overflows the clock's deadline; true when
// stopped.
bool wait_seconds(Clock& clock, std::uint64_t seconds, StopSignal& stop);

// The body of "autosave": a period on `clock`, then a pass, until stopped.
void run_autosave_loop(AppState& state, AutosaveRun run, Clock& clock, StopSignal& stop);

WorkerHandle start_autosave_thread(AppState& state, AutosaveRun run, Clock& clock);

// Autosave when the test host moves the clock by hand: a pass once a whole period has gone by
// since the last one, as the thread would do.
class AutosaveSteps {
 public:
  explicit AutosaveSteps(AutosaveRun run) : run_(std::move(run)) {}
  void advance(AppState& state, Duration step);

 private:
  AutosaveRun run_;
  Duration elapsed_{};
};

}  // namespace tembrin
