// The value computation: defaults, aiming, executors by precedence, programmer, effects, pulses.
#include "playback/value_computation.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "playback/aiming.hpp"
#include "playback/effects.hpp"
#include "playback/show_install.hpp"

namespace tembrin {
namespace {

// The comparison in executor_active is strict, so a level of exactly 0.001 still counts as
// inactive. A flashed executor passes without this test.
constexpr float kActiveLevel = 0.001f;

// The larger of two values, passing over one that is not a number: std::max(a, b) when both
// are numbers.
inline float max_number(float a, float b) {
  // `a != a` holds for NaN alone, so a NaN in `a` gives way to a number in `b`, while a NaN in `b`
  // is ignored. With NaN on both sides the result stays NaN.
  const bool take_b = (a < b || a != a) && b == b;
  return take_b ? b : a;
}

// A value on its way from `from` to `to` at progress p.
inline float crossfade(float from, float to, float p) {
  // At p = 1 the rounding of the sum can leave a result slightly off `to`. refresh_executor
  // therefore builds `settled` with this same formula, so a value does not step when the fade
  // ends.
  return from + p * (to - from);
}

// ---- dense view upkeep ----

void refresh_executor(const ShowSlots& show, Executor& e) {
  // Brings one executor's compiled cues and resolved crossfade up to date, and returns early when
  // neither the show, the cue nor the fades changed. The cue test sees a new generation or another
  // number of cues; a cue edited in place changes neither.
  auto& d = e.dense;
  if (d.generation != show.generation || d.cues.size() != e.cues.size()) {
    d.cues.clear();
    d.cues.reserve(e.cues.size());
    for (const auto& cue : e.cues) d.cues.push_back(compile_cue(show, cue));
    d.generation = show.generation;
    // `from` and `settled` run parallel to the compiled values, so recompiling the cues means
    // resolving the fades again.
    d.fades_stale = true;
  }
  const bool cue_moved = e.current && d.fades_cue != *e.current;
  if (!d.fades_stale && !cue_moved) return;
  // All four lists are emptied before the range check, so an executor without a valid current cue
  // keeps no start values from an earlier one.
  d.from.clear();
  d.settled.clear();
  d.fade_out.clear();
  d.fade_out_unpatched.clear();
  if (e.current && *e.current < e.cues.size()) {
    const auto& cue = e.cues[*e.current];
    const auto& compiled = d.cues[*e.current];
    d.from.resize(cue.values.size());
    for (std::size_t j = 0; j < cue.values.size(); ++j) {
      const auto& v = cue.values[j];
      // The cue's own value is the starting default. A key with no recorded start then fades from
      // a value to itself and stays flat at any progress.
      d.from[j] = compiled.values[j].value;
      // A key flagged neither fade nor intensity jumps to its cue value at once.
      if (e.fade_from.empty() || !(compiled.values[j].flags & (kSlotFade | kSlotIntensity))) {
        continue;
      }
      if (auto it = e.fade_from.find(ValueKey{v.fixture, v.attr}); it != e.fade_from.end()) {
        d.from[j] = it->second;
      }
    }
    // The end values are worked out once here, so run_executors can read them directly for as long
    // as the cue stays finished.
    d.settled.resize(d.from.size());
    for (std::size_t j = 0; j < d.from.size(); ++j) {
      d.settled[j] = crossfade(d.from[j], compiled.values[j].value, 1.0f);
    }
    d.fades_cue = *e.current;
  }
  // Outgoing keys are split by whether the show still patches them. Those without a slot cannot
  // reach the frame but still count in the executor's reported level.
  for (const auto& [key, w] : e.fade_to) {
    const std::uint32_t slot = show.slot_of(key);
    if (slot != kNoSlot) {
      d.fade_out.push_back(SlotValue{slot, w});
    } else {
      d.fade_out_unpatched.emplace_back(key, w);
    }
  }
  d.fades_stale = false;
}

// Rebuilds the flat programmer lists from the keyed maps. Each value carries the index of its fade
// in `prog.fades`, or kNoSlot when it has none, so run_programmer needs no map lookup per value.
void refresh_programmer_values(PlaybackState& ps, const ShowSlots& show) {
  auto& prog = ps.dense.programmer;
  prog.values.clear();
  prog.aims.clear();
  prog.fades.clear();
  for (const auto& [key, value] : ps.programmer_values) {
    std::uint32_t fade = kNoSlot;
    if (auto f = ps.programmer_fades.find(key); f != ps.programmer_fades.end()) {
      fade = static_cast<std::uint32_t>(prog.fades.size());
      // The slot stores the address of the key inside `programmer_fades`. It may be followed only
      // while that map entry exists, which is why run_programmer clears `live` right after erasing
      // the entry.
      prog.fades.push_back(
          ProgrammerFadeSlot{&f->first, f->second.start, f->second.duration, f->second.from, true});
    }
    const std::uint32_t slot = show.slot_of(key);
    // An unpatched key is dropped only after its fade was recorded, so the fade still expires and
    // leaves the map.
    if (slot == kNoSlot) continue;
    prog.values.push_back(ProgrammerEntry{slot, static_cast<float>(value), fade});
    if (key.attr == "aim") prog.aims.push_back(show.fixture_of(key.fixture));
  }
  // A fade without its value still runs out on time.
  for (const auto& [key, f] : ps.programmer_fades) {
    if (ps.programmer_values.contains(key)) continue;
    prog.fades.push_back(ProgrammerFadeSlot{&key, f.start, f.duration, f.from, true});
  }
  prog.values_stale = false;
}

// Resizes the per-slot arrays when the show generation changes and otherwise does nothing. Base
// and epoch restart at 0, and next_merge_base and next_epoch both step past that before an entry
// is read.
void size_scratch(FrameScratch& s, const ShowSlots& show) {
  if (s.generation == show.generation) return;
  const std::size_t n = show.size();
  s.frame.assign(n, 0.0f);
  s.merged.assign(n, 0);
  s.merge_base = 0;
  s.own.assign(n, FrameScratch::Cell{});
  s.own_epoch = 0;
  s.own_touched.clear();
  // own_set lists a slot at most once per epoch, so a capacity of one entry per slot is enough to
  // avoid allocating during a tick.
  s.own_touched.reserve(n);
  s.order.reserve(256);
  s.generation = show.generation;
}

// Marks make clearing the per-slot maps free; a wrap of the epoch resets them once.
template <class Cell>
void next_epoch(std::uint32_t& epoch, std::vector<Cell>& cells) {
  // The epoch skips 0 because 0 is the cleared mark. If it were used as an epoch, the slots just
  // cleared would all look as if they were held.
  if (++epoch == 0) {
    for (auto& c : cells) c.mark = 0;
    epoch = 1;
  }
}

// ---- merging ----

// Empties the priority map for a tick of `executors` executors: their ranks stay below the step,
// so every entry of earlier ticks lies below the new base. A wrap clears the map once.
void next_merge_base(FrameScratch& s, std::size_t executors) {
  const auto step = static_cast<std::uint32_t>(executors + 1);
  // The margin of two steps covers the addition below plus the largest rank, so base + rank cannot
  // overflow. After a clear the tags are 0, which lies below the new base.
  if (s.merge_base > std::numeric_limits<std::uint32_t>::max() - 2 * step) {
    std::fill(s.merged.begin(), s.merged.end(), 0u);
    s.merge_base = 0;
  }
  s.merge_base += step;
}

// Whether the priority map holds the slot with a rank strictly below `rank` (then the merge
// overwrites); an entry below the base is none and wraps to a large difference.
inline bool merged_lower(std::uint32_t tag, std::uint32_t base, std::uint32_t rank) {
  // With base 8 and rank 2, a tag of 9 gives 1 and is lower, so the merge overwrites. A tag of 10
  // gives 2, an equal rank, and the brighter value wins. A tag of 5 wraps to 4294967293, and the
  // value is compared with what the frame already holds.
  return tag - base < rank;
}

// A higher priority takes the key even when darker; otherwise the brighter value wins.
inline void merge_intensity(FrameScratch& s, std::uint32_t slot, float t, std::uint32_t rank) {
  float& m = s.frame[slot];
  std::uint32_t& tag = s.merged[slot];
  // If rank 0 left 50000 in the slot, 20000 at rank 1 replaces it, while 20000 at rank 0 leaves
  // 50000 standing. The tag is raised in both cases; since ranks ascend within a tick, it never
  // falls.
  m = merged_lower(tag, s.merge_base, rank) ? t : max_number(m, t);
  tag = s.merge_base + rank;
}

// The kNoSlot test must come first, as that value is no index into `own`. A cell whose mark is
// from an earlier executor counts as absent, whatever value it still holds.
bool own_holds(const FrameScratch& s, std::uint32_t slot) {
  return slot != kNoSlot && s.own[slot].mark == s.own_epoch;
}

// The first write in an epoch also lists the slot in `own_touched`, which lets the level scan
// visit just the slots this executor wrote.
void own_set(FrameScratch& s, std::uint32_t slot, float t) {
  FrameScratch::Cell& cell = s.own[slot];
  if (cell.mark != s.own_epoch) {
    cell.mark = s.own_epoch;
    s.own_touched.push_back(slot);
  }
  cell.value = t;
}

// A slot not yet held counts as 0, so a negative or NaN contribution is recorded as 0.
void own_max(FrameScratch& s, std::uint32_t slot, float c) {
  own_set(s, slot, max_number(own_holds(s, slot) ? s.own[slot].value : 0.0f, c));
}

// ---- aiming and effects on a target map ----

void aim_fixture(const PlaybackState& ps, const ShowSlots& show, float* values,
                 std::uint32_t fixture) {
  // `fixture` is an index into `show.fixtures`, not a fixture id. Each early return leaves pan and
  // tilt as they were: no aim slot, no aiming model, point id 0, an unknown point or no solution
  // from aim_at.
  if (fixture == kNoSlot) return;
  const auto& fx = show.fixtures[fixture];
  if (fx.aim == kNoSlot || fx.aimer == kNoSlot) return;
  const std::uint16_t id = aim_point_id(values[fx.aim]);
  if (id == 0) return;
  const auto point = ps.aim_points.find(id);
  if (point == ps.aim_points.end()) return;
  const auto aimed = aim_at(show.aimers[fx.aimer], point->second.x, point->second.y);
  if (!aimed) return;
  // Pan and tilt are written straight into the map without a priority test, so the last aiming
  // call of a tick decides.
  if (fx.pan != kNoSlot) values[fx.pan] = aimed->pan;
  if (fx.tilt != kNoSlot) values[fx.tilt] = aimed->tilt;
}

// The frame's value map: holds every slot.
struct FrameTarget {
  float* values;
  float* at(std::uint32_t slot) const { return slot == kNoSlot ? nullptr : values + slot; }
  bool has_unpatched() const { return false; }
  float* unpatched(std::uint32_t, std::string_view) const { return nullptr; }
};

// One executor's own intensity map; may hold keys of fixtures the show no longer patches.
struct OwnTarget {
  FrameScratch& s;
  // Yields a pointer only for slots the executor has already written. An effect therefore cannot
  // add a slot here by itself, and run_executors seeds the dimmers beforehand.
  float* at(std::uint32_t slot) const { return own_holds(s, slot) ? &s.own[slot].value : nullptr; }
  bool has_unpatched() const { return !s.own_unpatched.empty(); }
  float* unpatched(std::uint32_t fixture, std::string_view attr) const {
    // The keys are pointers into the executor's `fade_out_unpatched`, and the list is refilled for
    // each executor. The returned pointer must not be kept beyond the current effect.
    for (auto& [key, value] : s.own_unpatched) {
      if (key->fixture == fixture && key->attr == attr) return &value;
    }
    return nullptr;
  }
};

// Kinds whose output depends on a fixture's place in the list only through the phase spread:
// without a spread every fixture gets the same point.
bool one_point_without_spread(EffectKind kind) {
  // An unlisted kind falls to the default and is evaluated for each fixture, so a kind belongs in
  // this list only if the fixture's place and id do not alter its point.
  switch (kind) {
    case EffectKind::Circle:
    case EffectKind::Eight:
    case EffectKind::Wave:
    case EffectKind::Sweep:
    case EffectKind::Stab:
    case EffectKind::Pulse:
    case EffectKind::Hit:
    case EffectKind::Colors:
      return true;
    default:
      return false;
  }
}

// Applies one effect in place to either the frame or an executor's own map, with `Target` deciding
// which values can be reached. `fixtures` holds the show index for each entry of `spec.fixtures`,
// so the two must have equal length; otherwise nothing is applied.
template <class Target>
void apply_effect_to(const PlaybackState& ps, const ShowSlots& show, const Target& target,
                     const EffectSpec& spec, const std::vector<std::uint32_t>& fixtures,
                     float level) {
  const std::size_t n = spec.fixtures.size();
  if (!effect_runs(level, n) || fixtures.size() != n) return;
  const EffectFrame frame = prepare_effect(spec, ps.beats, ps.bpm, ps.masters);
  const EffectFamily family = effect_family(spec.kind);
  const bool shared = one_point_without_spread(spec.kind) && (n == 1 || frame.spread == 0.0);
  std::optional<EffectPoint> common;
  // The point is computed on first demand. When it is shared, later fixtures reuse it, and an
  // effect that reaches no value computes none.
  auto point_of = [&](std::size_t i, std::uint32_t id) {
    if (!shared) return effect_point(frame, i, id, level);
    if (!common) common = effect_point(frame, i, id, level);
    return *common;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t id = spec.fixtures[i];
    const std::uint32_t fi = fixtures[i];
    const FixtureSlots* fx = fi == kNoSlot ? nullptr : &show.fixtures[fi];
    if (!fx && !target.has_unpatched()) continue;
    // A patched fixture is reached through its slot, an unpatched one by id and attribute name.
    // Null means that this target does not hold the attribute, and the branches below then leave
    // it alone.
    auto reach = [&](std::uint32_t FixtureSlots::*member, std::string_view attr) {
      return fx ? target.at(fx->*member) : target.unpatched(id, attr);
    };
    switch (family) {
      case EffectFamily::Movement: {
        float* pan = reach(&FixtureSlots::pan, "pan");
        float* tilt = reach(&FixtureSlots::tilt, "tilt");
        if (!pan && !tilt) break;
        const EffectPoint p = point_of(i, id);
        if (pan) *pan = offset_position(*pan, p.pan_offset);
        if (tilt) *tilt = offset_position(*tilt, p.tilt_offset);
        break;
      }
      case EffectFamily::Intensity: {
        // A reachable dimmer takes the whole modulation and the loop below is skipped, so the
        // effect is not applied twice to one fixture. Without one, the fixture's intensity
        // channels are all scaled by the same factor.
        if (float* dimmer = reach(&FixtureSlots::dimmer, "dimmer")) {
          const EffectPoint p = point_of(i, id);
          *dimmer = modulate_dimmer(*dimmer, p.wave, frame.depth, level);
          break;
        }
        if (!fx) break;
        float factor = 0;
        bool computed = false;
        for (std::uint32_t k = fx->intensity_begin; k < fx->intensity_end; ++k) {
          float* v = target.at(show.intensity_channels[k]);
          if (!v) continue;
          if (!computed) {
            factor = intensity_factor(point_of(i, id).wave, frame.depth);
            computed = true;
          }
          *v *= factor;
        }
        break;
      }
      case EffectFamily::Colour: {
        float* color = reach(&FixtureSlots::color, "color");
        if (!color) break;
        const EffectPoint p = point_of(i, id);
        // An index outside the effect's colour list leaves the fixture's present colour unchanged.
        if (p.color_index >= 0 && static_cast<std::size_t>(p.color_index) < spec.colors.size()) {
          *color = static_cast<float>(spec.colors[static_cast<std::size_t>(p.color_index)]);
        }
        break;
      }
    }
  }
}

// ---- the layers ----

struct LookCandidate {
  // Points into the executor's cue without owning it, so choose_look must copy it before the cues
  // can change.
  const MatrixLook* look = nullptr;
  float level = 0;
};

// Orders executors by ascending priority and, within one priority, by ascending stamp. Later
// entries overwrite earlier ones in the merge, so the highest priority and then the newest stamp
// wins. Equal stamps keep their list order.
void sort_by_precedence(const std::vector<Executor>& executors, std::vector<std::uint32_t>& order) {
  // Insertion sort: stable, and it allocates nothing (std::stable_sort takes a buffer).
  auto before = [&](std::uint32_t a, std::uint32_t b) {
    const auto& x = executors[a];
    const auto& y = executors[b];
    return x.priority < y.priority || (x.priority == y.priority && x.stamp < y.stamp);
  };
  for (std::size_t i = 1; i < order.size(); ++i) {
    const std::uint32_t v = order[i];
    std::size_t j = i;
    for (; j > 0 && before(v, order[j - 1]); --j) order[j] = order[j - 1];
    order[j] = v;
  }
}

// The values of a plain cue (no effects, no key twice) merged into the frame, `value_at(j)`
// giving value j before the level; returns the largest intensity it gave. The same steps as
// merge_intensity, with the arrays held in locals for the hot loop.
template <class ValueAt>
float merge_plain(const CueSlot* values, std::size_t count, ValueAt value_at, float level,
                  std::uint32_t rank, FrameScratch& s) {
  float* frame = s.frame.data();
  std::uint32_t* merged = s.merged.data();
  const std::uint32_t base = s.merge_base;
  const std::uint32_t mine = base + rank;
  float largest = 0.0f;
  for (std::size_t j = 0; j < count; ++j) {
    const std::uint32_t slot = values[j].slot;
    if (slot == kNoSlot) continue;
    float t = value_at(j);
    // Keys without the intensity flag are neither scaled by the level nor compared: the last
    // executor in order sets them.
    if (!(values[j].flags & kSlotIntensity)) {
      frame[slot] = t;
      continue;
    }
    t = level * t;
    frame[slot] = merged_lower(merged[slot], base, rank) ? t : max_number(frame[slot], t);
    merged[slot] = mine;
    // Tracks what this executor contributes, even where a brighter value from another executor
    // stays in the frame.
    largest = max_number(largest, t);
  }
  return largest;
}

// Merges the active executors into the frame in order of precedence, records each one's level and
// returns the look of the last one that has a matrix cue. The frame must already hold the
// defaults, and refresh_executor must have run.
LookCandidate run_executors(PlaybackState& ps, const ShowSlots& show, FrameScratch& s) {
  LookCandidate candidate;
  float* frame = s.frame.data();
  s.order.clear();
  for (std::size_t i = 0; i < ps.executors.size(); ++i) {
    // executor_active is true only with a current cue, which makes the dereference of `e.current`
    // in the loop below valid.
    if (executor_active(ps.executors[i])) s.order.push_back(static_cast<std::uint32_t>(i));
  }
  sort_by_precedence(ps.executors, s.order);
  next_merge_base(s, ps.executors.size());
  // Inactive executors and those skipped for an out-of-range cue keep this 0 as their reported
  // level.
  ps.executor_levels.assign(ps.executors.size(), 0.0f);

  // Executors come by ascending priority: the rank goes up with each new priority.
  std::uint32_t rank = 0;
  for (std::size_t place = 0; place < s.order.size(); ++place) {
    const std::uint32_t index = s.order[place];
    Executor& e = ps.executors[index];
    // Executors of equal priority share a rank: priorities 5, 5, 7 get ranks 0, 0, 1. The first
    // two then compete by brightness and the third overrides them.
    if (place > 0 && e.priority != ps.executors[s.order[place - 1]].priority) ++rank;
    const std::size_t current = *e.current;
    if (current >= e.cues.size() || current >= e.dense.cues.size()) continue;
    const CueOut& cue = e.cues[current];
    const CompiledCue& compiled = e.dense.cues[current];
    const float level = effective_level(e);
    if (cue.matrix) candidate = LookCandidate{&*cue.matrix, level};
    const float p = crossfade_progress(e, ps.clock);
    next_epoch(s.own_epoch, s.own);
    s.own_touched.clear();
    s.own_unpatched.clear();

    const auto& d = e.dense;
    const std::size_t count = compiled.values.size();
    const CueSlot* values = compiled.values.data();
    // Start values are used only if they were resolved for this very cue and match its length.
    // Otherwise `from` stays null and the cue values apply at once.
    const bool resolved = d.fades_cue == current && d.from.size() == count;
    const float* from = resolved ? d.from.data() : nullptr;
    // A finished crossfade reads its values as the crossfade left them, without the sums.
    const float* settled =
        resolved && p == 1.0f && d.settled.size() == count ? d.settled.data() : nullptr;
    // Without effects or repeated keys the executor's own map is only ever read for its
    // largest value, which a running maximum gives.
    const bool plain = compiled.plain;
    float largest = 0.0f;
    if (plain) {
      if (settled) {
        largest = merge_plain(
            values, count, [&](std::size_t j) { return settled[j]; }, level, rank, s);
      } else if (from) {
        largest = merge_plain(
            values, count, [&](std::size_t j) { return crossfade(from[j], values[j].value, p); },
            level, rank, s);
      } else {
        largest = merge_plain(
            values, count, [&](std::size_t j) { return values[j].value; }, level, rank, s);
      }
    } else {
      for (std::size_t j = 0; j < count; ++j) {
        const CueSlot& v = values[j];
        if (v.slot == kNoSlot) continue;
        float t = v.value;
        if (from) t = crossfade(from[j], t, p);
        if (v.flags & kSlotIntensity) {
          t = level * t;
          merge_intensity(s, v.slot, t, rank);
          own_set(s, v.slot, t);
        } else {
          frame[v.slot] = t;
        }
      }
    }
    for (const auto& out : d.fade_out) {
      // Keys that leave with the cue change sink to zero as progress rises. With level 0.5, p =
      // 0.25 and a value of 40000, the contribution is 0.5 * (0.75 * 40000) = 15000.
      const float c = level * ((1.0f - p) * out.value);
      merge_intensity(s, out.slot, c, rank);
      if (plain) {
        largest = max_number(largest, c);
      } else {
        own_max(s, out.slot, c);
      }
    }
    for (const auto& [key, w] : d.fade_out_unpatched) {
      const float c = max_number(0.0f, level * ((1.0f - p) * w));
      if (plain) {
        largest = max_number(largest, c);
      } else {
        s.own_unpatched.emplace_back(&key, c);
      }
    }
    // Aiming follows the value merge because it reads the aim slot from the frame, and precedes
    // the effects so that movement offsets add to the aimed position.
    for (const std::uint32_t fixture : compiled.aims) aim_fixture(ps, show, frame, fixture);

    for (std::size_t k = 0; k < cue.effects.size() && k < compiled.effects.size(); ++k) {
      const EffectSpec& spec = cue.effects[k];
      const auto& fixtures = compiled.effects[k];
      // The effect works on the merged frame, so it also modulates values that executors earlier
      // in the order left there.
      apply_effect_to(ps, show, FrameTarget{frame}, spec, fixtures, level);
      // The executor's own map records the dimmer values its intensity effects produce.
      if (is_intensity_kind(spec.kind) && !spec.fixtures.empty()) {
        for (const std::uint32_t fi : fixtures) {
          if (fi == kNoSlot) continue;
          const std::uint32_t dimmer = show.fixtures[fi].dimmer;
          // OwnTarget gives no pointer for a slot it does not hold. Seeding the missing dimmers
          // with 0 lets the second application below reach them without altering values already
          // recorded.
          if (dimmer != kNoSlot && !own_holds(s, dimmer)) own_set(s, dimmer, 0.0f);
        }
      }
      apply_effect_to(ps, show, OwnTarget{s}, spec, fixtures, level);
    }

    for (const std::uint32_t slot : s.own_touched) largest = max_number(largest, s.own[slot].value);
    for (const auto& u : s.own_unpatched) largest = max_number(largest, u.second);
    // A largest value of 13107 gives a level of 0.2. For a plain cue both scans above are empty
    // and the running maximum is used as it stands.
    ps.executor_levels[index] = largest / 65535.0f;
  }
  return candidate;
}

// choose_look relies on this to skip the copy, so a field left out of the comparison would not
// reach `cue_look` when it alone changes.
bool same_look(const MatrixLook& a, const MatrixLook& b) {
  return a.pattern == b.pattern && a.colors == b.colors && a.motion == b.motion &&
         a.beats == b.beats && a.size == b.size && a.dir == b.dir && a.level == b.level &&
         a.follow == b.follow;
}

// Copies the look only when it changed, so a steady look costs no allocation.
void choose_look(PlaybackState& ps, const LookCandidate& candidate) {
  const MatrixLook* look = candidate.look;
  float level = candidate.level;
  // A programmer look replaces the executors' candidate entirely and runs at full level, whatever
  // the faders say.
  if (ps.programmer_look) {
    look = &*ps.programmer_look;
    level = 1.0f;
  }
  if (!look) {
    ps.cue_look.reset();
  } else if (ps.cue_look && same_look(ps.cue_look->first, *look)) {
    // Only the level is updated for an unchanged look, so a fader move does not copy the look.
    ps.cue_look->second = level;
  } else {
    ps.cue_look = std::make_pair(*look, level);
  }
}

// Writes the programmer over the executors' result regardless of their priority, then aims, then
// applies the programmer's effects at full level. Finished fades are retired first, so their
// values are written in full in the same tick.
void run_programmer(PlaybackState& ps, const ShowSlots& show, float* frame) {
  auto& prog = ps.dense.programmer;
  for (auto& f : prog.fades) {
    // A fade with duration 0 is retired once the clock reaches its start, so the division below is
    // not made with 0 / 0.
    if (!f.live || ps.clock - f.start < f.duration) continue;
    if (auto it = ps.programmer_fades.find(*f.key); it != ps.programmer_fades.end()) {
      ps.programmer_fades.erase(it);
    }
    f.live = false;
  }
  for (const auto& v : prog.values) {
    float t = v.value;
    if (v.fade != kNoSlot && prog.fades[v.fade].live) {
      const auto& f = prog.fades[v.fade];
      const double share = std::clamp((ps.clock - f.start) / f.duration, 0.0, 1.0);
      // A fade from 10000 to 30000 that started at 4 with duration 2 gives, at clock 5, a share of
      // 0.5 and a value of 20000.
      t = f.from + (t - f.from) * static_cast<float>(share);
    }
    frame[v.slot] = t;
  }
  for (const std::uint32_t fixture : prog.aims) aim_fixture(ps, show, frame, fixture);

  for (std::size_t k = 0; k < ps.programmer_effects.size() && k < prog.effects.size(); ++k) {
    apply_effect_to(ps, show, FrameTarget{frame}, ps.programmer_effects[k], prog.effects[k], 1.0f);
  }
}

// Drops expired pulses and writes the remaining ones last, over all other layers. `slots` must run
// parallel to `ps.pulses`, so both lists are compacted in the same step.
void run_pulses(PlaybackState& ps, float* frame) {
  auto& pulses = ps.pulses;
  auto& slots = ps.dense.programmer.pulses;
  std::size_t kept = 0;
  for (std::size_t r = 0; r < pulses.size(); ++r) {
    // A pulse is over once the clock equals its end. The negated test also drops a pulse whose end
    // is NaN.
    if (!(pulses[r].end > ps.clock)) continue;
    if (kept != r) {
      pulses[kept] = std::move(pulses[r]);
      slots[kept] = slots[r];
    }
    ++kept;
  }
  pulses.erase(pulses.begin() + static_cast<std::ptrdiff_t>(kept), pulses.end());
  slots.resize(kept);
  for (std::size_t i = 0; i < kept; ++i) {
    // When two pulses share a slot, the later one in the list wins. An unpatched pulse writes
    // nothing but stays listed until it ends.
    if (slots[i] != kNoSlot) frame[slots[i]] = static_cast<float>(pulses[i].value);
  }
}

}  // namespace

bool executor_active(const Executor& e) {
  return e.current.has_value() && (e.flash || std::max(e.level, 0.0f) > kActiveLevel);
}

float effective_level(const Executor& e) {
  if (e.flash || e.level > 1.0f) return 1.0f;
  return std::max(e.level, 0.0f);
}

float crossfade_progress(const Executor& e, double clock) {
  // With no valid cue there is nothing to fade, so progress counts as finished. The same holds
  // below for a fade time that is zero, negative or NaN.
  if (!e.current || *e.current >= e.cues.size()) return 1.0f;
  const float fade = e.cues[*e.current].fade;
  if (!(fade > 0.0f)) return 1.0f;
  // A fade of 4 that started at 10 gives 0.25 at clock 11. Before the start the quotient is
  // negative and is held at 0.
  const double p = (clock - e.fade_start) / static_cast<double>(fade);
  // NaN counts as the start of the fade.
  return static_cast<float>(p >= 1 ? 1.0 : (p > 0 ? p : 0.0));
}

// Runs on each tick and rebuilds only what is out of date. `ps.dense.show` must be set. Code that
// changes programmer values, fades or effects has to raise the matching stale flag, since those
// lists are not compared here.
void refresh_dense_state(PlaybackState& ps) {
  const ShowSlots& show = *ps.dense.show;
  for (auto& e : ps.executors) refresh_executor(show, e);
  auto& prog = ps.dense.programmer;
  if (prog.values_stale) refresh_programmer_values(ps, show);
  if (prog.effects_stale) {
    prog.effects.clear();
    for (const auto& spec : ps.programmer_effects) {
      prog.effects.push_back(compile_effect_fixtures(show, spec));
    }
    prog.effects_stale = false;
  }
  // The size comparison catches added or removed pulses without a flag; replacing one pulse by
  // another needs `pulses_stale`.
  if (prog.pulses_stale || prog.pulses.size() != ps.pulses.size()) {
    prog.pulses.clear();
    for (const auto& p : ps.pulses)
      prog.pulses.push_back(show.slot_of(ValueKey{p.fixture, p.attr}));
    prog.pulses_stale = false;
  }
}

// Computes one tick into the scratch frame. The layers run from weakest to strongest, and each
// reads or overwrites what the earlier ones left, so their order decides the result.
void compute_attribute_values(PlaybackState& ps) {
  refresh_dense_state(ps);
  const ShowSlots& show = *ps.dense.show;
  FrameScratch& s = ps.dense.scratch;
  size_scratch(s, show);
  // The buffer `values` handed back may be the previous show's.
  s.frame.resize(show.size());
  // Taken after the resize, which may move the buffer; nothing called below changes the frame's
  // size.
  float* frame = s.frame.data();
  std::copy(show.defaults.begin(), show.defaults.end(), s.frame.begin());
  // Fixtures listed in `home_aim` are aimed from the default values first, so executors and the
  // programmer can still override their pan and tilt.
  for (const std::uint32_t fixture : show.home_aim) aim_fixture(ps, show, frame, fixture);
  const LookCandidate candidate = run_executors(ps, show, s);
  choose_look(ps, candidate);
  run_programmer(ps, show, frame);
  run_pulses(ps, frame);
}

}  // namespace tembrin
