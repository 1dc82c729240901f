// Loading a compiled show into the running engine without stopping what plays.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "base/result.hpp"
#include "playback/engine_state.hpp"

namespace tembrin {

// Everything a show install puts into the engine, built from the tables alone before the
// engine lock is taken. After install_show it holds what was replaced, so that the caller
// frees it once the lock is released.
struct PreparedShow {
  std::vector<FixtureOut> patch;
  KeyMap<ChannelFlags> channel_flags;
  KeyMap<std::uint16_t> channel_defaults;
  std::unordered_map<std::uint32_t, AimFixture> aim_fixtures;
  std::unordered_map<std::uint16_t, AimXY> aim_points;
  std::vector<ExecutorOut> executors;
  std::vector<std::vector<CompiledCue>> compiled;  // parallel to executors (first of each id)
  std::shared_ptr<const ShowSlots> slots;
  // Slots of the show the engine ran before, read before the lock so that an edit that keeps
  // the patch keeps each executor's resolved crossfade.
  std::shared_ptr<const ShowSlots> previous;
  bool same_layout = false;  // the new show has exactly the keys of `previous`, in slot order
  bool reuse = false;        // same patch and aiming records: `slots` is `previous`, kept as is
  std::shared_ptr<const ShowSlots> retired_layout;  // of `values`, retired by a tick
  std::vector<std::vector<CueOut>> retired_cues;
  std::vector<std::vector<CompiledCue>> retired_compiled;
};

// Refuses a fixture that cannot be output: "Adresse impossible pour l'appareil {} : univers {},
// adresse {}". Pass `previous` = the engine's current dense.show when it can be read.
Result<PreparedShow> prepare_show(std::vector<FixtureOut> fixtures,
                                  std::vector<ExecutorOut> executors, const AimSetup& aim,
                                  std::shared_ptr<const ShowSlots> previous = nullptr);

// Under the engine lock: aiming model, vanished fixtures, flags and defaults, patch, new
// executors, cue lists (running executors keep playing).
void install_show(PlaybackState& playback, PreparedShow& show);

// Slots, flags and defaults of a patch (the first channel of an attribute decides; "aim" for
// fixtures with both "pan" and "tilt").
std::shared_ptr<const ShowSlots> build_show_slots(
    const std::vector<FixtureOut>& patch,
    const std::unordered_map<std::uint32_t, AimFixture>& aim_fixtures,
    KeyMap<ChannelFlags>* flags_out = nullptr, KeyMap<std::uint16_t>* defaults_out = nullptr);

CompiledCue compile_cue(const ShowSlots& show, const CueOut& cue);
std::vector<std::uint32_t> compile_effect_fixtures(const ShowSlots& show, const EffectSpec& effect);

}  // namespace tembrin
