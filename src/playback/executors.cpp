// Executor lookup, cue starts with their crossfade records, and the eight executor commands.
#include "playback/executors.hpp"

#include <algorithm>

#include "playback/value_computation.hpp"

namespace tembrin {
namespace {

// Carries out the operator commands on executors, moving `current` and `next` through the cue list
// and setting level, flash and crossfade. Crossfades go through start_cue, which works out what
// the running cue gives at this moment before it replaces fade_from and fade_to; starts by fader
// or flash go through snap_next_cue, which leaves no fade. The counter behind stamp makes the
// latest executor stamped hold the highest number. executor_levels is parallel to executors, so
// appending or swapping in one means doing the same in the other.
constexpr float kRaisedLevel = 0.001f;
// A start this far in the past makes every fade under a million seconds complete at once.
constexpr double kSnapSeconds = 1'000'000.0;

Executor* find_executor(PlaybackState& ps, std::uint8_t id) {
  if (id == 0) return nullptr;
  for (auto& e : ps.executors) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

void stamp(PlaybackState& ps, Executor& e) {
  ++ps.activation_counter;
  e.stamp = ps.activation_counter;
}

void clear_fades(Executor& e) {
  e.fade_from.clear();
  e.fade_to.clear();
  note_fades_changed(e);
}

void snap_start(PlaybackState& ps, Executor& e) {
  clear_fades(e);
  e.fade_start = ps.clock - kSnapSeconds;
}

// The next cue becomes current without a crossfade.
void snap_next_cue(PlaybackState& ps, Executor& e) {
  // The list must not be empty: with n = 0, n - 1 wraps and `current` would name a cue that does
  // not exist. Both callers test for that first.
  const std::size_t n = e.cues.size();
  e.current = std::min(e.next, n - 1);
  snap_start(ps, e);
}

// What one value of the current cue gives before the level: its crossfade at progress p.
float in_flight(const Executor& e, const ValueKey& key, float v, float p) {
  auto it = e.fade_from.find(key);
  // A value with no recorded start is its own start, so it does not move. From 100 to 300 at p =
  // 0.25 the result is 150.
  const float f = it == e.fade_from.end() ? v : it->second;
  return f + p * (v - f);
}

bool is_intensity(const PlaybackState& ps, const ValueKey& key) {
  auto it = ps.channel_flags.find(key);
  return it != ps.channel_flags.end() && it->second.intensity;
}

}  // namespace

Executor* find_or_create_executor(PlaybackState& ps, std::uint8_t id) {
  if (id == 0) return nullptr;
  if (Executor* e = find_executor(ps, id)) return e;
  ps.executors.push_back(Executor::fresh(id));
  ps.executor_levels.resize(ps.executors.size(), 0.0f);
  return &ps.executors.back();
}

void start_cue(PlaybackState& ps, std::uint8_t id, std::size_t index) {
  Executor* e = find_or_create_executor(ps, id);
  if (!e || index >= e->cues.size()) return;
  // Progress, activity and the flight values describe the cue still running, so they are taken
  // before `current`, the fade maps and fade_start change below.
  const float p = crossfade_progress(*e, ps.clock);
  const bool active = executor_active(*e);

  KeyMap<float> flight;
  if (e->current && *e->current < e->cues.size()) {
    for (const auto& v : e->cues[*e->current].values) {
      ValueKey key{v.fixture, v.attr};
      const float x = in_flight(*e, key, static_cast<float>(v.value), p);
      flight.insert_or_assign(std::move(key), x);
    }
  }

  KeyMap<float> from;
  for (const auto& v : e->cues[index].values) {
    ValueKey key{v.fixture, v.attr};
    float f = 0;
    if (is_intensity(ps, key)) {
      // Intensities start from what this executor itself gives, from 0 when it gives nothing.
      if (active) {
        if (auto it = flight.find(key); it != flight.end()) f = it->second;
      }
    } else if (const float* last = ps.values.find(key)) {
      f = *last;
    } else if (auto d = ps.channel_defaults.find(key); d != ps.channel_defaults.end()) {
      f = static_cast<float>(d->second);
    }
    from.insert_or_assign(std::move(key), f);
  }

  // Only an executor that was giving light has anything to fade out.
  KeyMap<float> to;
  if (active) {
    for (auto& [key, x] : flight) {
      if (is_intensity(ps, key) && !from.contains(key)) to.emplace(key, x);
    }
  }

  e->fade_from = std::move(from);
  e->fade_to = std::move(to);
  e->current = index;
  e->fade_start = ps.clock;
  note_fades_changed(*e);
}

bool exec_go(PlaybackState& ps, std::uint8_t id) {
  Executor* e = find_executor(ps, id);
  if (!e || e->cues.empty()) return false;
  const std::size_t n = e->cues.size();
  const std::size_t target = std::min(e->next, n - 1);
  // Decided before the level changes. start_cue also runs first, so its executor_active call sees
  // the level from before the GO. With 3 cues and `next` at 2, cue 2 starts and `next` wraps to 0.
  const bool raise = e->level <= kRaisedLevel && !e->flash;
  start_cue(ps, id, target);
  e->next = (target + 1) % n;
  if (raise) e->level = 1.0f;
  stamp(ps, *e);
  return raise;
}

void exec_back(PlaybackState& ps, std::uint8_t id) {
  Executor* e = find_executor(ps, id);
  if (!e || !e->current) return;
  const std::size_t n = e->cues.size();
  const std::size_t m = std::max<std::size_t>(n, 1);
  // Adding n first keeps the unsigned sum from wrapping: of 4 cues, cue 0 goes back to (4 + 0 - 1)
  // % 4 = 3. For an empty list m keeps the divisor at 1, and start_cue then does nothing.
  const std::size_t target = (n + *e->current - 1) % m;
  start_cue(ps, id, target);
  e->next = target + 1 == m ? 0 : target + 1;
  stamp(ps, *e);
}

void exec_goto(PlaybackState& ps, std::uint8_t id, std::uint64_t index) {
  start_cue(ps, id, static_cast<std::size_t>(index));
  Executor* e = find_or_create_executor(ps, id);
  if (!e) return;
  const std::size_t n = e->cues.size();
  if (index < n) e->next = index == n - 1 ? 0 : static_cast<std::size_t>(index) + 1;
  stamp(ps, *e);
}

void exec_cue(PlaybackState& ps, std::uint8_t id, std::uint64_t index) {
  Executor* e = find_or_create_executor(ps, id);
  if (e && index < e->cues.size()) e->next = static_cast<std::size_t>(index);
}

void exec_swap(PlaybackState& ps, std::uint8_t a, std::uint8_t b) {
  if (a == b) return;
  if (!find_or_create_executor(ps, a) || !find_or_create_executor(ps, b)) return;
  auto position = [&](std::uint8_t id) {
    return static_cast<std::size_t>(std::find_if(ps.executors.begin(), ps.executors.end(),
                                                 [&](const Executor& e) { return e.id == id; }) -
                                    ps.executors.begin());
  };
  // Positions are taken once both executors exist, since creating the second may move the first in
  // memory. The ids are put back after the swap, so the contents change owner while each id keeps
  // its place.
  const std::size_t ia = position(a);
  const std::size_t ib = position(b);
  std::swap(ps.executors[ia], ps.executors[ib]);
  ps.executors[ia].id = a;
  ps.executors[ib].id = b;
  std::swap(ps.executor_levels[ia], ps.executor_levels[ib]);
}

void exec_level(PlaybackState& ps, std::uint8_t id, float level) {
  Executor* e = find_or_create_executor(ps, id);
  if (!e) return;
  const float v = std::clamp(level, 0.0f, 1.0f);
  // Already up: only the level moves. Lowering it to 0 keeps `current`, so a later raise stamps
  // the executor on the same cue instead of moving on.
  if (e->level > kRaisedLevel) {
    e->level = v;
    return;
  }
  e->level = v;
  if (v > kRaisedLevel && !e->flash) {
    // A fader raised from zero starts the next cue like a GO, without a crossfade.
    const std::size_t n = e->cues.size();
    if (!e->current && n > 0) {
      snap_next_cue(ps, *e);
      e->next = (*e->current + 1) % n;
    }
    stamp(ps, *e);
  }
}

void exec_flash(PlaybackState& ps, std::uint8_t id, bool on) {
  Executor* e = find_or_create_executor(ps, id);
  if (!e) return;
  e->flash = on;
  if (on) {
    // `next` is not advanced here, so a flash that ends at level 0 and is pressed again shows the
    // same cue.
    if (!e->current && !e->cues.empty()) snap_next_cue(ps, *e);
    stamp(ps, *e);
  } else if (e->level <= kRaisedLevel) {
    e->current.reset();
    clear_fades(*e);
  }
}

void exec_release(PlaybackState& ps, std::uint8_t id) {
  Executor* e = find_or_create_executor(ps, id);
  if (!e) return;
  // The released cue becomes `next`, so the following GO starts it again.
  if (e->current) e->next = *e->current;
  e->current.reset();
  e->level = 0.0f;
  e->flash = false;
  clear_fades(*e);
}

}  // namespace tembrin
