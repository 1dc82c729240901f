// A small engine on a hand-driven clock for the playback tests: install a show, tick, read.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "playback/frame.hpp"
#include "playback/show_install.hpp"

namespace tembrin::testkit {

inline ChannelOut channel(std::string attr, bool intensity = false, bool fade = false,
                          std::uint16_t def = 0, bool fine = false) {
  ChannelOut c;
  c.attr = std::move(attr);
  c.intensity = intensity;
  c.fade = fade;
  c.default_value = def;
  c.fine = fine;
  return c;
}

inline FixtureOut fixture(std::uint32_t id, std::vector<ChannelOut> channels,
                          std::uint32_t universe = 0, std::uint32_t address = 0) {
  FixtureOut f;
  f.id = id;
  f.universe = universe;
  f.address = address;
  f.channels = std::move(channels);
  return f;
}

// A dimmer (intensity), a red (intensity, fades), a colour wheel (fades) and a pan and tilt
// (fade) on each fixture.
inline FixtureOut par(std::uint32_t id) {
  return fixture(
      id, {channel("dimmer", true), channel("red", true, true), channel("color", false, true),
           channel("pan", false, true), channel("tilt", false, true), channel("gobo")});
}

inline CueOut cue(std::vector<CueValue> values, float fade = 0) {
  CueOut c;
  c.values = std::move(values);
  c.fade = fade;
  return c;
}

inline ExecutorOut executor(std::uint8_t id, std::vector<CueOut> cues, std::int32_t priority = 0) {
  ExecutorOut e;
  e.id = id;
  e.cues = std::move(cues);
  e.priority = priority;
  return e;
}

struct Rig {
  EngineState engine{Instant{}};
  Instant now{};

  PlaybackState& playback() { return engine.playback; }

  void install(std::vector<FixtureOut> fixtures, std::vector<ExecutorOut> executors = {},
               const AimSetup& aim = {}) {
    auto prepared =
        prepare_show(std::move(fixtures), std::move(executors), aim, engine.playback.dense.show);
    if (!prepared) throw std::runtime_error(prepared.error());
    install_show(engine.playback, *prepared);
  }

  // One tick `seconds` after the previous one (the very first tick has dt 0 anyway).
  void tick(double seconds = 0) {
    now += std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9 + 0.5));
    compute_frame(engine, now);
  }
  // Ticks every `step` for `seconds`; the default step keeps the clock's sums exact.
  void run(double seconds, double step = 0.25) {
    const int n = static_cast<int>(seconds / step + 0.5);
    for (int i = 0; i < n; ++i) tick(step);
  }

  float value(std::uint32_t fixture, const std::string& attr) const {
    const float* v = engine.playback.values.find(fixture, attr);
    if (!v) throw std::runtime_error("no value for " + attr);
    return *v;
  }
  bool has(std::uint32_t fixture, const std::string& attr) const {
    return engine.playback.values.contains(ValueKey{fixture, attr});
  }
  float level(std::uint8_t id) const {
    for (std::size_t i = 0; i < engine.playback.executors.size(); ++i) {
      if (engine.playback.executors[i].id == id) return engine.playback.executor_levels[i];
    }
    throw std::runtime_error("no executor");
  }
  Executor& exec(std::uint8_t id) {
    for (auto& e : engine.playback.executors) {
      if (e.id == id) return e;
    }
    throw std::runtime_error("no executor");
  }
};

}  // namespace tembrin::testkit
