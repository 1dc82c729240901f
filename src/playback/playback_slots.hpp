// The hot path's dense view of the playback state: keys resolved to slot numbers at show install.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "records/show_records.hpp"
#include "records/value_key.hpp"

namespace tembrin {

inline constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;

// Bits of ShowSlots::flags, copied from the key's ChannelFlags.
inline constexpr std::uint8_t kSlotIntensity = 1;
inline constexpr std::uint8_t kSlotFade = 2;

// The slots one patched fixture id owns that effects, aiming and windows reach by name.
struct FixtureSlots {
  std::uint32_t id = 0;
  std::uint32_t dimmer = kNoSlot;
  std::uint32_t pan = kNoSlot;
  std::uint32_t tilt = kNoSlot;
  std::uint32_t color = kNoSlot;
  std::uint32_t aim = kNoSlot;
  std::uint32_t aimer = kNoSlot;  // index into ShowSlots::aimers
  // Range of ShowSlots::intensity_channels: the intensity channels of the fixture's first
  // patch entry, which intensity effects scale when there is no dimmer.
  std::uint32_t intensity_begin = 0;
  std::uint32_t intensity_end = 0;
  // Range of ShowSlots::attribute_slots: every slot of the fixture.
  std::uint32_t attributes_begin = 0;
  std::uint32_t attributes_end = 0;
};

struct RenderChannel {
  std::uint32_t slot = 0;
  std::uint16_t universe = 0;  // 0-based
  std::uint16_t channel = 0;   // 0..511
  bool fine = false;
  bool intensity = false;  // the channel's own flag, not the key's
};

struct WindowLimit {
  std::uint32_t slot = 0;
  std::uint16_t lo = 0;
  std::uint16_t hi = 0;
};

// Everything the tick needs of an installed patch, built once per "set_show". Immutable once
// built, so a get_output copy can keep it after the lock is released.
struct ShowSlots {
  std::uint64_t generation = 0;  // unique per build; 0 only for the empty start-up show
  std::vector<ValueKey> keys;    // slot -> key, in channel_defaults insertion order
  std::vector<float> defaults;
  std::vector<std::uint8_t> flags;
  std::vector<FixtureSlots> fixtures;  // one per distinct patched id, first appearance order
  std::unordered_map<std::uint32_t, std::uint32_t> fixture_index;  // id -> fixtures
  std::vector<std::uint32_t> intensity_channels;
  std::vector<std::uint32_t> attribute_slots;  // grouped by fixture (a fixture has a few)
  std::vector<AimFixture> aimers;       // the aim records of patched fixtures with an "aim" key
  std::vector<std::uint32_t> home_aim;  // fixtures aimed at their default point, patch order
  std::vector<RenderChannel> render;    // patch order, channel order
  std::vector<WindowLimit> windows;
  // What the slots were built from, to tell whether a new show can keep them.
  std::vector<FixtureOut> patch;
  std::unordered_map<std::uint32_t, AimFixture> aim_fixtures;

  std::size_t size() const { return keys.size(); }
  std::uint32_t fixture_of(std::uint32_t id) const {
    auto it = fixture_index.find(id);
    return it == fixture_index.end() ? kNoSlot : it->second;
  }
  std::uint32_t slot_of(std::uint32_t fixture, std::string_view attr) const {
    const std::uint32_t fi = fixture_of(fixture);
    if (fi == kNoSlot) return kNoSlot;
    const FixtureSlots& fx = fixtures[fi];
    for (std::uint32_t k = fx.attributes_begin; k < fx.attributes_end; ++k) {
      if (keys[attribute_slots[k]].attr == attr) return attribute_slots[k];
    }
    return kNoSlot;
  }
  std::uint32_t slot_of(const ValueKey& key) const { return slot_of(key.fixture, key.attr); }
};

// One cue resolved against a ShowSlots: slots of its values, its aimed fixtures and the dense
// fixture of every id its effects list (kNoSlot for ids outside the patch).
struct CueSlot {
  std::uint32_t slot = kNoSlot;
  float value = 0;
  std::uint8_t flags = 0;  // the slot's flags
};

struct CompiledCue {
  std::vector<CueSlot> values;                      // parallel to CueOut::values
  std::vector<std::uint32_t> aims;                  // fixtures given an "aim" value, in order
  std::vector<std::vector<std::uint32_t>> effects;  // parallel to CueOut::effects
  // No effects and no key twice: the executor's output level is then a running maximum.
  bool plain = true;
};

struct SlotValue {
  std::uint32_t slot = 0;
  float value = 0;
};

// Per executor: its cues compiled for the show, and fade_from/fade_to of the current cue.
struct ExecutorSlots {
  std::uint64_t generation = ~std::uint64_t{0};  // of the ShowSlots `cues` was built for
  std::vector<CompiledCue> cues;                 // parallel to Executor::cues
  bool fades_stale = true;
  std::size_t fades_cue = 0;  // the cue `from` lines up with
  // Parallel to that cue's values: where each one's crossfade starts, or the value itself when
  // it does not fade (then from + p x (value - from) is the value exactly).
  std::vector<float> from;
  std::vector<SlotValue> fade_out;
  std::vector<std::pair<ValueKey, float>> fade_out_unpatched;  // keys the show no longer has
};

struct ProgrammerEntry {
  std::uint32_t slot = 0;
  float value = 0;
  std::uint32_t fade = kNoSlot;  // index into ProgrammerSlots::fades
};

struct ProgrammerFadeSlot {
  const ValueKey* key = nullptr;  // the node's key in programmer_fades (stable across rehash)
  double start = 0;
  double duration = 0;
  float from = 0;
  bool live = true;
};

// The programmer maps and lists resolved to slots; each part rebuilt when marked stale.
struct ProgrammerSlots {
  bool values_stale = true;
  std::vector<ProgrammerEntry> values;
  std::vector<std::uint32_t> aims;
  std::vector<ProgrammerFadeSlot> fades;
  bool effects_stale = true;
  std::vector<std::vector<std::uint32_t>> effects;  // parallel to programmer_effects
  bool pulses_stale = true;
  std::vector<std::uint32_t> pulses;  // parallel to pulses
};

// Working arrays of one computation, sized once per show so a tick allocates nothing.
struct FrameScratch {
  std::uint64_t generation = ~std::uint64_t{0};
  struct Cell {
    float value = 0;  // priority map: unused
    std::int32_t priority = 0;
    std::uint32_t mark = 0;  // == the epoch: the entry is set
  };
  std::vector<float> frame;  // the value map being built, then the last frame's values
  std::vector<Cell> priority;
  std::uint32_t priority_epoch = 0;
  std::vector<Cell> own;  // one executor's intensity map
  std::uint32_t own_epoch = 0;
  std::vector<std::uint32_t> own_touched;
  std::vector<std::pair<const ValueKey*, float>> own_unpatched;
  std::vector<std::uint32_t> order;  // active executors by precedence
};

// `values` as a map for its readers, written by the tick through cell pointers. A new show's
// map is built off the lock and swapped in by the first tick that computes that show, so
// between ticks `values` keeps the keys of the show its values were computed for.
struct ValueView {
  ValueView() = default;
  ValueView(const ValueView&) = delete;
  ValueView& operator=(const ValueView&) = delete;
  ValueView(ValueView&&) = default;
  ValueView& operator=(ValueView&&) = default;

  std::shared_ptr<const ShowSlots> layout;  // the show `values` holds the keys of
  std::vector<float*> cells;                // slot -> its entry in `values`
  std::shared_ptr<const ShowSlots> next_layout;
  ValueMap next;  // after the swap: the retired map, freed by the next install
  std::vector<float*> next_cells;
};

struct PlaybackSlots {
  std::shared_ptr<const ShowSlots> show;
  ProgrammerSlots programmer;
  FrameScratch scratch;
  ValueView view;
};

}  // namespace tembrin
