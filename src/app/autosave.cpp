// The autosave thread and the host's hand-driven passes.
#include "app/autosave.hpp"

#include <limits>

#include "showfile/backups.hpp"
#include "showfile/data_files.hpp"

namespace tembrin {

std::uint64_t autosave_period_secs(const std::optional<std::string>& value) {
  if (!value) return kDefaultAutosaveSecs;
  std::string_view digits = *value;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return kDefaultAutosaveSecs;
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return kDefaultAutosaveSecs;
    const auto d = static_cast<std::uint64_t>(c - '0');
    if (n > (kMax - d) / 10) return kDefaultAutosaveSecs;
    n = n * 10 + d;
  }
  return n == 0 ? kDefaultAutosaveSecs : n;
}

namespace {

BackupBase backup_base(AppState& state) {
  auto files = state.show_file.lock();
  return BackupBase{files->base_dir, files->base_must_be_private};
}

// A failure is neither reported nor retried: the next try comes with the next change.
void write_auto_backup(AppState& state, const BackupBase& base, const Json& document) {
  ShowFileState folder;
  folder.base_dir = base.dir;
  folder.base_must_be_private = base.must_be_private;
  if (!prepare_base_folder(folder)) return;
  // The provisional name only names the temporary file; place_backup gives the real one.
  TemporaryFile file(base.dir / kBackupFolder / "auto.json");
  if (file.write(write_pretty(document))) return;
  // Not under show_file: the status report waits for that one with the engine lock held.
  std::lock_guard<std::mutex> placing(state.backups);
  (void)place_backup(base.dir, "auto", file, unix_now_ms());
}

}  // namespace

AutosaveRun autosave_run_for(const Application& app, AppState& state) {
  return AutosaveRun{autosave_period_secs(app.env("TEMBRIN_AUTOSAVE_SECS")),
                     *state.show_snapshot.lock(), backup_base(state)};
}

void autosave_pass(AppState& state, const BackupBase& base, std::optional<Json>& last) {
  std::optional<Json> copy = *state.show_snapshot.lock();
  if (!copy) return;
  if (last && json_equal(*copy, *last)) return;
  if (!show_has_content(*copy)) return;
  write_auto_backup(state, base, *copy);
  last = std::move(copy);
}

void autosave_pass(AppState& state, std::optional<Json>& last) {
  autosave_pass(state, backup_base(state), last);
}

bool wait_seconds(Clock& clock, std::uint64_t seconds, StopSignal& stop) {
  constexpr std::uint64_t kStep = 3600;
  while (seconds > 0) {
    const std::uint64_t step = seconds < kStep ? seconds : kStep;
    if (clock.wait_for(std::chrono::seconds(step), stop)) return true;
    seconds -= step;
  }
  return stop.requested();
}

void run_autosave_loop(AppState& state, AutosaveRun run, Clock& clock, StopSignal& stop) {
  while (!wait_seconds(clock, run.period_secs, stop)) {
    try {
      autosave_pass(state, run.base, run.last);
    } catch (...) {
      // A pass that cannot copy or write is skipped; the thread lives on.
    }
  }
}

WorkerHandle start_autosave_thread(AppState& state, AutosaveRun run, Clock& clock) {
  return start_worker("autosave", [&state, run = std::move(run), &clock](StopSignal& stop) {
    run_autosave_loop(state, run, clock, stop);
  });
}

void AutosaveSteps::advance(AppState& state, Duration step) {
  elapsed_ += step;
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed_).count();
  if (whole < 0 || static_cast<std::uint64_t>(whole) < run_.period_secs) return;
  elapsed_ = Duration::zero();
  autosave_pass(state, run_.base, run_.last);
}

}  // namespace tembrin
