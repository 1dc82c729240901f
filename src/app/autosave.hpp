// The "autosave" thread: its period, one pass, the loop and its start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/app_state.hpp"
#include "base/clock.hpp"
#include "json/json.hpp"

namespace tembrin {

inline constexpr std::uint64_t kDefaultAutosaveSecs = 600;

// TEMBRIN_AUTOSAVE_SECS: an optional "+" then ASCII digits ("007" is 7) that fit in 64 bits.
// Anything else gives 600, and so does 0, which would make the thread spin.
std::uint64_t autosave_period_secs(const std::optional<std::string>& value);

// One pass: copies the snapshot and writes an "auto" backup when it changed and has content.
// `last` becomes the copy once a write was tried, whether it worked or not.
void autosave_pass(AppState& state, std::optional<Json>& last);

// Sleeps in steps of at most an hour, so no period overflows the clock's deadline.
void sleep_seconds(Clock& clock, std::uint64_t seconds);

[[noreturn]] void run_autosave_loop(Application& app, std::uint64_t period_secs,
                                    std::optional<Json> last, Clock& clock);

// Start-up's last steps: the period, the snapshot copied as the last document, the thread.
void start_autosave(Application& app);

}  // namespace tembrin
