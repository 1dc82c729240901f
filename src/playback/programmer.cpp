// Programmer changes and the output report.
#include "playback/programmer.hpp"

#include <algorithm>

#include "json/json.hpp"
#include "playback/render.hpp"

namespace tembrin {
namespace {

// Changes the programmer's values, fades and effects in the playback state and reports the last
// tick's output. Edits of values and effects end by noting the change, because the slot lists used
// by the tick are resolved from the maps edited here. A new fade starts from what the key gives
// now: the last tick's value, else the channel default, else 0. For the report, copy_output takes
// values and layout together, and write_output makes the text from that copy alone.
float current_output(const PlaybackState& ps, const ValueKey& key) {
  if (const float* v = ps.values.find(key)) return *v;
  if (auto d = ps.channel_defaults.find(key); d != ps.channel_defaults.end()) {
    return static_cast<float>(d->second);
  }
  return 0.0f;
}

}  // namespace

void set_programmer_values(PlaybackState& ps, const std::vector<ValueChange>& changes) {
  for (const auto& change : changes) {
    ValueKey key{change.fixture, change.attr};
    if (!change.value) {
      ps.programmer_values.erase(key);
      ps.programmer_fades.erase(key);
      continue;
    }
    const auto flags = ps.channel_flags.find(key);
    if (flags != ps.channel_flags.end() && flags->second.fade && ps.masters.fade > 0.0f) {
      // With the clock at 100 and a fade master of 3, the record holds 100, 3 and the current
      // output. A key set twice in one call starts from the same output both times, as no tick
      // runs in between.
      ps.programmer_fades.insert_or_assign(
          key,
          ProgrammerFade{ps.clock, static_cast<double>(ps.masters.fade), current_output(ps, key)});
    } else {
      ps.programmer_fades.erase(key);
    }
    ps.programmer_values.insert_or_assign(std::move(key), *change.value);
  }
  note_programmer_values_changed(ps);
}

void clear_programmer(PlaybackState& ps,
                      const std::optional<std::vector<std::uint32_t>>& fixtures) {
  if (!fixtures) {
    ps.programmer_values.clear();
    ps.programmer_fades.clear();
    ps.programmer_effects.clear();
  } else {
    auto listed = [&](std::uint32_t id) {
      return std::find(fixtures->begin(), fixtures->end(), id) != fixtures->end();
    };
    std::erase_if(ps.programmer_values, [&](const auto& e) { return listed(e.first.fixture); });
    std::erase_if(ps.programmer_fades, [&](const auto& e) { return listed(e.first.fixture); });
    for (auto& effect : ps.programmer_effects) std::erase_if(effect.fixtures, listed);
    std::erase_if(ps.programmer_effects, [](const EffectSpec& e) { return e.fixtures.empty(); });
  }
  note_programmer_values_changed(ps);
  note_programmer_effects_changed(ps);
}

void set_programmer_effects(PlaybackState& ps, std::vector<EffectSpec> effects) {
  ps.programmer_effects = std::move(effects);
  note_programmer_effects_changed(ps);
}

void set_aim_points(PlaybackState& ps, const std::vector<AimPoint>& points) {
  std::unordered_map<std::uint16_t, AimXY> map;
  for (const auto& p : points) map.insert_or_assign(p.id, AimXY{p.x, p.y});
  ps.aim_points = std::move(map);
}

void copy_output(const PlaybackState& ps, OutputCopy& copy) {
  copy.layout.reset();
  copy.values.clear();
  // Before the first tick there is no layout: the copy stays empty and write_output gives {}.
  if (!ps.values.layout() || ps.values.cells().size() != ps.values.layout()->size()) return;
  copy.layout = ps.values.layout();
  copy.values.assign(ps.values.cells().begin(), ps.values.cells().end());
}

std::string write_output(const OutputCopy& copy) {
  std::string out = "{";
  if (copy.layout) {
    // An entry such as "12.dimmer":65535 with its comma takes 18 bytes, so 20 leaves room to
    // spare; longer names only make the string grow.
    out.reserve(copy.values.size() * 20 + 2);
    for (std::size_t s = 0; s < copy.values.size(); ++s) {
      const ValueKey& key = copy.layout->keys[s];
      if (s) out += ',';
      append_json_string(out, std::to_string(key.fixture) + "." + key.attr);
      out += ':';
      out += std::to_string(whole_level(copy.values[s]));
    }
  }
  out += '}';
  return out;
}

}  // namespace tembrin
