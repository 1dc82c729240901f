// The executor commands: GO, back, go-to, next cue, swap, fader, flash, release.
#pragma once

#include <cstddef>
#include <cstdint>

#include "playback/engine_state.hpp"

namespace tembrin {

// All run with the engine lock held. Id 0 names no executor: every command leaves it alone.

// The first executor with this id, created (with a 0 output level) when there is none.
// Nothing for id 0. The reference stays valid until the next executor is appended.
Executor* find_or_create_executor(PlaybackState& playback, std::uint8_t id);

// Makes cue `index` of executor `id` current and records where each of its values fades from;
// the previous cue's intensities it lacks fade out, when the executor was active.
void start_cue(PlaybackState& playback, std::uint8_t id, std::size_t index);

// True when this GO raised the level of a stopped executor to full.
bool exec_go(PlaybackState& playback, std::uint8_t id);
void exec_back(PlaybackState& playback, std::uint8_t id);
void exec_goto(PlaybackState& playback, std::uint8_t id, std::uint64_t index);
void exec_cue(PlaybackState& playback, std::uint8_t id, std::uint64_t index);
void exec_swap(PlaybackState& playback, std::uint8_t a, std::uint8_t b);
void exec_level(PlaybackState& playback, std::uint8_t id, float level);
void exec_flash(PlaybackState& playback, std::uint8_t id, bool on);
void exec_release(PlaybackState& playback, std::uint8_t id);

}  // namespace tembrin
