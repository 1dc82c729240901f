// The playback stress rig the benchmarks share: its show, and the running state they measure.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "playback/engine_state.hpp"
#include "playback/executors.hpp"
#include "playback/programmer.hpp"
#include "playback/show_install.hpp"

// A namespace of its own: these short names must never meet a core function of the same name.
namespace tembrin::bench {

// Every cue's fade: long enough that every measured tick still crossfades.
inline constexpr float kCueFadeSeconds = 100;

inline ChannelOut ch(std::string attr, bool intensity = false, bool fade = false,
                     bool fine = false) {
  ChannelOut c;
  c.attr = std::move(attr);
  c.intensity = intensity;
  c.fade = fade;
  c.fine = fine;
  return c;
}

// Per universe: 6 moving heads of 24 channels (fine pan, tilt and dimmer, aimed), 12 RGBW pars
// of 8 channels and 10 dimmerless pixel bars of 9 RGB cells: 510 channels, 28 fixtures.
struct StressShow {
  std::vector<FixtureOut> fixtures;
  std::vector<ExecutorOut> executors;
  AimSetup aim;
  std::vector<std::uint32_t> heads, pars, bars;
  std::vector<std::pair<std::uint32_t, std::string>> keys;  // every (fixture, attr), patch order
  double scale = 1;  // of the cues, effects, programmer values and pulses
};

inline FixtureOut moving_head(std::uint32_t id, std::uint32_t universe, std::uint32_t address) {
  FixtureOut f;
  f.id = id;
  f.universe = universe;
  f.address = address;
  f.channels = {ch("pan", false, true),
                ch("pan", false, true, true),
                ch("tilt", false, true),
                ch("tilt", false, true, true),
                ch("dimmer", true),
                ch("dimmer", true, false, true),
                ch("shutter"),
                ch("color", false, true),
                ch("cyan", false, true),
                ch("magenta", false, true),
                ch("yellow", false, true),
                ch("cto", false, true),
                ch("gobo"),
                ch("goborot"),
                ch("prism"),
                ch("focus", false, true),
                ch("zoom", false, true),
                ch("iris", false, true),
                ch("frost", false, true),
                ch("speed"),
                ch("control"),
                ch("macro"),
                ch("fx1"),
                ch("fx2")};
  return f;
}

inline FixtureOut rgbw_par(std::uint32_t id, std::uint32_t universe, std::uint32_t address) {
  FixtureOut f;
  f.id = id;
  f.universe = universe;
  f.address = address;
  f.channels = {ch("dimmer", true),
                ch("red", false, true),
                ch("green", false, true),
                ch("blue", false, true),
                ch("white", false, true),
                ch("strobe"),
                ch("mode"),
                ch("speed")};
  return f;
}

inline FixtureOut pixel_bar(std::uint32_t id, std::uint32_t universe, std::uint32_t address) {
  FixtureOut f;
  f.id = id;
  f.universe = universe;
  f.address = address;
  for (int cell = 1; cell <= 9; ++cell) {
    for (const char* c : {"r", "g", "b"}) f.channels.push_back(ch(c + std::to_string(cell), true));
  }
  return f;
}

inline EffectSpec effect(EffectKind kind, std::vector<std::uint32_t> fixtures, float beats) {
  EffectSpec e;
  e.kind = kind;
  e.fixtures = std::move(fixtures);
  e.beats = beats;
  e.size = 1;
  return e;
}

inline std::vector<std::uint32_t> first(const std::vector<std::uint32_t>& ids, std::size_t n) {
  return {ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(std::min(n, ids.size()))};
}

inline StressShow stress_show(int universes, double scale) {
  StressShow show;
  show.scale = scale;
  std::uint32_t id = 1;
  for (int u = 1; u <= universes; ++u) {
    std::uint32_t address = 1;
    auto add = [&](FixtureOut f, std::vector<std::uint32_t>& kind) {
      address += static_cast<std::uint32_t>(f.channels.size());
      kind.push_back(f.id);
      for (const auto& c : f.channels) {
        if (!c.fine) show.keys.emplace_back(f.id, c.attr);
      }
      show.fixtures.push_back(std::move(f));
    };
    for (int i = 0; i < 6; ++i) add(moving_head(id++, u, address), show.heads);
    for (int i = 0; i < 12; ++i) add(rgbw_par(id++, u, address), show.pars);
    for (int i = 0; i < 10; ++i) add(pixel_bar(id++, u, address), show.bars);
  }
  for (std::uint16_t p = 1; p <= 8; ++p) {
    show.aim.points.push_back(AimPoint{p, static_cast<float>(p) - 4.0f, 6.0f});
  }
  for (std::size_t i = 0; i < show.heads.size(); ++i) {
    AimFixture a;
    a.id = show.heads[i];
    a.x = static_cast<float>(i % 12) - 6.0f;
    a.y = static_cast<float>(i / 12) * 0.5f;
    a.h = 6;
    a.pan_deg = 540;
    a.tilt_deg = 270;
    a.pan_sign = 1;
    a.tilt_sign = 1;
    a.calibrated = true;
    a.window = {2000, 63000, 1000, 64000};
    a.home = static_cast<std::uint16_t>(1 + i % 8);
    show.aim.fixtures.push_back(a);
  }

  // 32 executors over four priorities, each with two cues of 1,500 values (scaled) taken from
  // its own stretch of the rig; the second cue drops a fifth of the first's keys.
  const std::size_t per_cue = static_cast<std::size_t>(1500 * scale);
  const std::size_t stride = show.keys.size() / 32;
  for (std::uint8_t e = 0; e < 32; ++e) {
    ExecutorOut out;
    out.id = static_cast<std::uint8_t>(e + 1);
    out.priority = e % 4;
    for (int c = 0; c < 2; ++c) {
      CueOut cue;
      cue.fade = kCueFadeSeconds;
      for (std::size_t k = 0; k < per_cue; ++k) {
        const std::size_t at =
            (e * stride + k + (c == 1 && k % 5 == 0 ? per_cue : 0)) % show.keys.size();
        const auto& [fixture, attr] = show.keys[at];
        cue.values.push_back(
            CueValue{fixture, attr, static_cast<std::uint16_t>((k * 977 + c * 30011) % 65536)});
      }
      if (e == 0) cue.effects.push_back(effect(EffectKind::Sparkle, first(show.pars, 100), 2));
      out.cues.push_back(std::move(cue));
    }
    show.executors.push_back(std::move(out));
  }
  return show;
}

// As "set_show" installs a show: prepared against the running one, then installed.
inline void install_stress_show(PlaybackState& playback, const StressShow& show) {
  auto prepared = prepare_show(show.fixtures, show.executors, show.aim, playback.dense.show);
  if (!prepared) throw std::runtime_error(prepared.error());
  install_show(playback, *prepared);
}

// Installs the rig and brings it to the state that is measured: every executor crossfading
// into its second cue, programmer effects on heads, pars and bars, programmer
// values fading in, strobe pulses. `tick()` computes one frame of `engine`, lock held.
template <class Tick>
void start_stress_rig(EngineState& engine, const StressShow& show, Tick&& tick) {
  auto& p = engine.playback;
  const double scale = show.scale;
  install_stress_show(p, show);
  tick();

  for (std::uint8_t e = 1; e <= 32; ++e) exec_go(p, e);
  for (int i = 0; i < 40; ++i) tick();
  for (std::uint8_t e = 1; e <= 32; ++e) exec_go(p, e);

  const auto n = static_cast<std::size_t>(scale * 300);
  set_programmer_effects(p, {effect(EffectKind::Circle, first(show.heads, n + n / 4), 4),
                             effect(EffectKind::Sparkle, first(show.pars, n), 1),
                             effect(EffectKind::Roll, first(show.bars, n), 2)});
  p.masters.fade = 100;
  std::vector<ValueChange> changes;
  for (std::size_t i = 0; i < static_cast<std::size_t>(500 * scale); ++i) {
    changes.push_back(ValueChange{show.pars[i % show.pars.size()],
                                  i < show.pars.size() ? "red" : "blue",
                                  static_cast<std::uint16_t>(i * 131)});
  }
  set_programmer_values(p, changes);
  for (std::size_t i = 0; i < static_cast<std::size_t>(50 * scale); ++i) {
    p.pulses.push_back(Pulse{"strobe", p.clock + 30, show.pars[i], 255});
  }
  note_pulses_changed(p);
  for (int i = 0; i < 20; ++i) tick();
}

}  // namespace tembrin::bench
