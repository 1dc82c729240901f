// Everything behind the engine lock: universes, tube runtime, tests and the playback state.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/clock.hpp"
#include "base/locked.hpp"
#include "playback/playback_slots.hpp"
#include "records/show_records.hpp"
#include "records/tube_records.hpp"
#include "records/value_key.hpp"

namespace tembrin {

inline constexpr std::size_t kUniverseCount = 64;
inline constexpr std::size_t kUniverseSize = 512;
inline constexpr std::size_t kInitialExecutors = 10;

using Universe = std::array<std::uint8_t, kUniverseSize>;

enum class TestPattern : std::uint8_t { Rainbow, White, RedGreenBlue, Chase };

template <>
struct EnumNames<TestPattern> {
  static constexpr std::array<std::string_view, 4> names = {"rainbow", "white", "rgb", "chase"};
};

struct ChannelFlags {
  bool intensity = false;
  bool fade = false;
};

struct ProgrammerFade {
  double start = 0;
  double duration = 0;
  float from = 0;
};

struct Pulse {
  std::string attr;
  double end = 0;
  std::uint32_t fixture = 0;
  std::uint16_t value = 0;
};

struct Executor {
  std::uint8_t id = 0;
  std::vector<CueOut> cues;
  std::optional<std::size_t> current;
  std::size_t next = 0;
  float level = 0;
  bool flash = false;
  std::int32_t priority = 0;
  std::uint64_t stamp = 0;
  double fade_start = 0;
  KeyMap<float> fade_from;
  KeyMap<float> fade_to;
  // Derived from the members above for the installed show (playback_slots.hpp).
  ExecutorSlots dense;

  static Executor fresh(std::uint8_t executor_id) {
    Executor e;
    e.id = executor_id;
    return e;
  }
};

struct AimXY {
  float x = 0;
  float y = 0;
};

struct PlaybackState {
  std::vector<FixtureOut> patch;
  KeyMap<ChannelFlags> channel_flags;
  KeyMap<std::uint16_t> channel_defaults;
  KeyMap<std::uint16_t> programmer_values;
  KeyMap<ProgrammerFade> programmer_fades;
  std::vector<EffectSpec> programmer_effects;
  std::vector<Pulse> pulses;
  std::vector<Executor> executors;
  FrameValues values;
  std::vector<float> executor_levels;
  std::unordered_map<std::uint32_t, AimFixture> aim_fixtures;
  std::unordered_map<std::uint16_t, AimXY> aim_points;
  std::optional<MatrixLook> programmer_look;
  std::optional<std::pair<MatrixLook, float>> cue_look;
  std::optional<Instant> last_tick;
  Masters masters;
  double clock = 0;
  double beats = 0;
  std::uint64_t activation_counter = 0;
  float bpm = 120;
  bool frozen = false;
  // Derived from the members above for the hot path (playback_slots.hpp).
  PlaybackSlots dense;

  PlaybackState();
};

// Whoever changes one of these members outside the tick marks the dense view stale with these.
inline void note_programmer_values_changed(PlaybackState& p) {
  p.dense.programmer.values_stale = true;
}
inline void note_programmer_effects_changed(PlaybackState& p) {
  p.dense.programmer.effects_stale = true;
}
inline void note_pulses_changed(PlaybackState& p) {
  p.dense.programmer.pulses_stale = true;
}
// After a change of `current`, `fade_from` or `fade_to`.
inline void note_fades_changed(Executor& e) {
  e.dense.fades_stale = true;
}

struct RunningTubeTest {
  TubeTest test;
  Instant started;
};

struct EngineState {
  std::vector<Universe> universes;
  std::unordered_map<std::string, TestPattern> output_tests;
  TubesConfig tube_config;
  std::vector<std::vector<LedAddress>> tube_addresses;
  std::vector<std::vector<LedPoint>> tube_layout;
  PlaybackState playback;
  Instant started;
  std::optional<RunningTubeTest> tube_test;
  float grand_master = 1;
  bool blackout = false;

  explicit EngineState(Instant now);
};

// The factor every output level is scaled by: 0 under blackout, else the grand master limited to
// 0..1 (NaN counts as 0).
float master_level(const EngineState& state);

// The one engine of the process, shared by the command thread, "artnet-tx" and "usb-dmx".
using Engine = Locked<EngineState>;
using EngineHandle = std::shared_ptr<Engine>;

// Timed overrides; a new pulse on a (fixture, attribute) replaces the running one.
void add_pulses(Engine& engine, const std::vector<std::uint32_t>& fixtures, const std::string& attr,
                std::uint16_t value, std::uint64_t ms);

}  // namespace tembrin
