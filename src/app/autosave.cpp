// The autosave thread on the real clock, which a fake clock cannot move.
#include "app/autosave.hpp"

#include <limits>

#include "showfile/backups.hpp"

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

void autosave_pass(AppState& state, std::optional<Json>& last) {
  std::optional<Json> copy = *state.show_snapshot.lock();
  if (!copy) return;
  if (last && json_equal(*copy, *last)) return;
  if (!show_has_content(*copy)) return;
  {
    auto files = state.show_file.lock();
    // A failure is neither reported nor retried: the next try comes with the next change.
    (void)write_autosave(*files, "auto", *copy);
  }
  last = std::move(copy);
}

void sleep_seconds(Clock& clock, std::uint64_t seconds) {
  constexpr std::uint64_t kStep = 3600;
  while (seconds > 0) {
    const std::uint64_t step = seconds < kStep ? seconds : kStep;
    clock.sleep_for(std::chrono::seconds(step));
    seconds -= step;
  }
}

void run_autosave_loop(Application& app, std::uint64_t period_secs, std::optional<Json> last,
                       Clock& clock) {
  for (;;) {
    sleep_seconds(clock, period_secs);
    if (AppState* state = app.state()) {
      try {
        autosave_pass(*state, last);
      } catch (...) {
        // A pass that cannot copy or write is skipped; the thread lives on.
      }
    }
  }
}

void start_autosave(Application& app) {
  const std::uint64_t period = autosave_period_secs(app.env("TEMBRIN_AUTOSAVE_SECS"));
  AppState* state = app.state();
  if (!state) return;
  std::optional<Json> last = *state->show_snapshot.lock();
  start_detached_thread("autosave", [&app, period, last = std::move(last)]() mutable {
    run_autosave_loop(app, period, std::move(last), system_clock());
  });
}

}  // namespace tembrin
