// The hot path's dense view of the playback state: keys resolved to slot numbers at show install.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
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

// The patch as a map of DMX bytes. Each tick makes every slot's value a 16-bit level twice,
// as it is and scaled by the master (levels 0..n-1 and n..2n-1, level 2n stays 0); every byte
// of a universe's patched range then reads one byte of those levels.
struct RenderMap {
  static constexpr std::size_t kUniverses = 64;
  static constexpr std::size_t kBytes = 512;
  std::vector<std::uint32_t> source;  // universe * kBytes + channel -> byte of the levels
  // Per universe, the patched bytes [first, end); the others are 0. Empty when first == end.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> range;
  bool empty() const { return source.empty(); }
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
  RenderMap render;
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
  // Parallel too: each value once its crossfade is over, from + (value - from) as the crossfade
  // itself computes it at p = 1 (not always the value: the sum rounds).
  std::vector<float> settled;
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
    float value = 0;
    std::uint32_t mark = 0;  // == the epoch: the entry is set
  };
  std::vector<float> frame;           // the value map being built; handed to `values` by the tick
  std::vector<std::uint16_t> levels;  // the frame as 16-bit levels, for rendering
  // The priority map: per slot, merge_base + the rank (by priority, among this tick's active
  // executors) of the executor that last merged an intensity there; below merge_base: none.
  std::vector<std::uint32_t> merged;
  std::uint32_t merge_base = 0;
  std::vector<Cell> own;  // one executor's intensity map
  std::uint32_t own_epoch = 0;
  std::vector<std::uint32_t> own_touched;
  std::vector<std::pair<const ValueKey*, float>> own_unpatched;
  std::vector<std::uint32_t> order;  // active executors by precedence
};

// `values`: the last tick's values by slot of the show they were computed for. The tick hands
// its frame over whole, so between ticks it holds exactly the keys of that show. Values set by
// hand outside a tick (tools, tests) for keys the show lacks are kept by key until the next
// tick replaces everything.
class FrameValues {
 public:
  FrameValues() = default;
  FrameValues(const FrameValues&) = delete;
  FrameValues& operator=(const FrameValues&) = delete;
  FrameValues(FrameValues&&) = default;
  FrameValues& operator=(FrameValues&&) = default;

  const float* find(std::uint32_t fixture, std::string_view attr) const {
    if (const std::uint32_t s = slot_of(fixture, attr); s != kNoSlot) return &cells_[s];
    if (loose_.empty()) return nullptr;
    const auto it = loose_.find(ValueKey{fixture, std::string(attr)});
    return it == loose_.end() ? nullptr : &it->second;
  }
  const float* find(const ValueKey& key) const { return find(key.fixture, key.attr); }
  bool contains(const ValueKey& key) const { return find(key) != nullptr; }
  std::size_t size() const { return cells_.size() + loose_.size(); }

  float& operator[](const ValueKey& key) {
    if (const std::uint32_t s = slot_of(key.fixture, key.attr); s != kNoSlot) return cells_[s];
    return loose_[key];
  }
  // Forgets a value set by hand; the show's own values stay until the next tick.
  void erase(const ValueKey& key) { loose_.erase(key); }

  // The show the values are laid out by (none before the first tick) and the values in its
  // slot order.
  const std::shared_ptr<const ShowSlots>& layout() const { return layout_; }
  const std::vector<float>& cells() const { return cells_; }

  // The tick: takes `frame` (laid out by `layout`) and hands back the previous cells to be
  // reused as the next frame. A layout it replaces is kept for the next show install to free
  // off the lock, so the tick never frees a show.
  void take_frame(const std::shared_ptr<const ShowSlots>& layout, std::vector<float>& frame) {
    if (layout_ != layout) {
      retired_ = std::move(layout_);
      layout_ = layout;
    }
    cells_.swap(frame);
    if (!loose_.empty()) loose_.clear();
  }
  std::shared_ptr<const ShowSlots> take_retired() { return std::move(retired_); }

 private:
  std::uint32_t slot_of(std::uint32_t fixture, std::string_view attr) const {
    if (!layout_ || cells_.size() != layout_->size()) return kNoSlot;
    return layout_->slot_of(fixture, attr);
  }

  std::shared_ptr<const ShowSlots> layout_;
  std::shared_ptr<const ShowSlots> retired_;
  std::vector<float> cells_;
  ValueMap loose_;
};

struct PlaybackSlots {
  std::shared_ptr<const ShowSlots> show;
  ProgrammerSlots programmer;
  FrameScratch scratch;
};

}  // namespace tembrin
