// The frame: master level, frame time, clocks, values, windows, rendering, stored values.
#include "playback/frame.hpp"

#include <algorithm>
#include <cmath>

#include "playback/render.hpp"
#include "playback/value_computation.hpp"

namespace tembrin {
namespace {

constexpr double kMaxFrameSeconds = 0.5;

void advance_clocks(PlaybackState& ps, Instant now) {
  double dt = 0;
  if (ps.last_tick && now >= *ps.last_tick) {
    dt = std::min(seconds_between(*ps.last_tick, now), kMaxFrameSeconds);
  }
  ps.last_tick = now;
  if (ps.frozen) return;
  const float tempo = std::isnan(ps.bpm) ? 1.0f : std::max(ps.bpm, 1.0f);
  const float speed =
      std::isnan(ps.masters.speed) ? 0.05f : std::clamp(ps.masters.speed, 0.05f, 8.0f);
  ps.clock += dt;
  ps.beats += static_cast<double>(tempo * speed) * dt / 60.0;
}

}  // namespace

void compute_frame(EngineState& state, Instant now) {
  auto& ps = state.playback;
  const float master = master_level(state);
  advance_clocks(ps, now);
  compute_attribute_values(ps);
  apply_windows(*ps.dense.show, ps.dense.scratch.frame);
  render_universes(*ps.dense.show, ps.dense.scratch.frame, master, ps.dense.scratch.levels,
                   state.universes);
  // `values` takes the new show's keys at the first tick that computes that show.
  ps.values.take_frame(ps.dense.show, ps.dense.scratch.frame);
}

}  // namespace tembrin
