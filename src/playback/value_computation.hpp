// The six layers of a frame's values, computed on the dense slots of the installed show.
#pragma once

#include "playback/engine_state.hpp"

namespace tembrin {

// Executor terms shared by the commands, the computation and the status report.
// Active: a current cue, and the flash held or the level above 0.001.
bool executor_active(const Executor& e);
// 1 with the flash or a level above 1, else the level (at least 0).
float effective_level(const Executor& e);
// 1 without a current cue inside the list or with a fade not above 0; else the elapsed share.
float crossfade_progress(const Executor& e, double clock);

// Brings every stale part of the dense view up to date with the members it mirrors. Cheap
// when nothing is stale; the engine commands call it before releasing the lock.
void refresh_dense_state(PlaybackState& playback);

// One tick's values into playback.dense.scratch.frame (slot order of playback.dense.show):
// defaults, default aiming, executors, programmer values, programmer effects, pulses. Replaces
// executor_levels and cue_look and drops expired programmer fades and pulses. Never fails.
void compute_attribute_values(PlaybackState& playback);

}  // namespace tembrin
