// Show installation: patch check, channel tables, slots, cue lists matched by executor id.
#include "playback/show_install.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <string>

#include "playback/value_computation.hpp"

namespace tembrin {
namespace {

// Turns a patch, its aim records and the executors' cue lists into tables addressed by slot
// number, then swaps them into the playback state. prepare_show does the checking, building and
// compiling without touching that state, and keeps the previous slots when patch and aiming are
// unchanged. install_show takes its result, carries over what still applies and leaves the
// displaced tables in the PreparedShow, to be freed with it. Slot numbers mean something only for
// the ShowSlots they came from; the generation drawn here, which starts at 1, tells one build from
// another.
std::uint64_t next_generation() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

std::optional<std::string> check_patch(const std::vector<FixtureOut>& fixtures) {
  for (const auto& f : fixtures) {
    // Address 0 marks a fixture without a place in a universe: its universe is not looked at, and
    // the render loop skips it. Only the start address is tested here; channels that run past byte
    // 512 are dropped in that loop.
    if (f.address == 0) continue;
    if (f.universe < 1 || f.universe > kUniverseCount || f.address > kUniverseSize) {
      return "Adresse impossible pour l'appareil " + std::to_string(f.id) + " : univers " +
             std::to_string(f.universe) + ", adresse " + std::to_string(f.address);
    }
  }
  return std::nullopt;
}

bool has_channel(const FixtureOut& f, std::string_view attr) {
  return std::any_of(f.channels.begin(), f.channels.end(),
                     [&](const ChannelOut& c) { return c.attr == attr; });
}

std::uint8_t flag_bits(ChannelFlags f) {
  return static_cast<std::uint8_t>((f.intensity ? kSlotIntensity : 0) | (f.fade ? kSlotFade : 0));
}

// Bit for bit, so that equal inputs are known to give equal slots and aiming.
bool same_bits(float a, float b) {
  // Comparing with == would never match a record holding a not-a-number, and would take 0 and -0
  // for equal. Here a difference in bits costs at most a rebuild.
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

bool same_channel(const ChannelOut& a, const ChannelOut& b) {
  return a.attr == b.attr && a.fine == b.fine && a.default_value == b.default_value &&
         a.intensity == b.intensity && a.fade == b.fade;
}

bool same_fixture(const FixtureOut& a, const FixtureOut& b) {
  return a.id == b.id && a.universe == b.universe && a.address == b.address &&
         a.colors == b.colors &&
         std::equal(a.channels.begin(), a.channels.end(), b.channels.begin(), b.channels.end(),
                    same_channel);
}

bool same_aim(const AimFixture& a, const AimFixture& b) {
  return a.id == b.id && same_bits(a.x, b.x) && same_bits(a.y, b.y) && same_bits(a.h, b.h) &&
         same_bits(a.pan_deg, b.pan_deg) && same_bits(a.tilt_deg, b.tilt_deg) &&
         same_bits(a.pan_off, b.pan_off) && same_bits(a.tilt_off, b.tilt_off) &&
         same_bits(a.pan_sign, b.pan_sign) && same_bits(a.tilt_sign, b.tilt_sign) &&
         same_bits(a.pan_ref, b.pan_ref) && a.calibrated == b.calibrated && a.window == b.window &&
         a.home == b.home;
}

bool same_patch(const ShowSlots& installed, const std::vector<FixtureOut>& patch,
                const std::unordered_map<std::uint32_t, AimFixture>& aim_fixtures) {
  // Order counts, for fixtures as for their channels: it decides slot numbers, DMX positions and
  // which entry wins a shared byte. A field the slots are built from must be part of these
  // comparisons, or an edit to it would keep the old slots.
  if (!std::equal(installed.patch.begin(), installed.patch.end(), patch.begin(), patch.end(),
                  same_fixture)) {
    return false;
  }
  if (installed.aim_fixtures.size() != aim_fixtures.size()) return false;
  for (const auto& [id, a] : aim_fixtures) {
    auto it = installed.aim_fixtures.find(id);
    if (it == installed.aim_fixtures.end() || !same_aim(it->second, a)) return false;
  }
  return true;
}

// The resolved crossfade of a cue holds its values where they do not fade: it stays valid
// only for the same values on the same slots.
bool same_slots(const CompiledCue& a, const CompiledCue& b) {
  return std::equal(a.values.begin(), a.values.end(), b.values.begin(), b.values.end(),
                    [](const CueSlot& x, const CueSlot& y) {
                      return x.slot == y.slot && x.flags == y.flags && same_bits(x.value, y.value);
                    });
}

}  // namespace

std::shared_ptr<const ShowSlots> build_show_slots(
    const std::vector<FixtureOut>& patch,
    const std::unordered_map<std::uint32_t, AimFixture>& aim_fixtures,
    KeyMap<ChannelFlags>* flags_out, KeyMap<std::uint16_t>* defaults_out) {
  auto show = std::make_shared<ShowSlots>();
  show->generation = next_generation();
  std::size_t channel_count = 0;
  for (const auto& f : patch) channel_count += f.channels.size() + 1;
  show->keys.reserve(channel_count);
  show->fixture_index.reserve(patch.size());

  // A fixture has a few attributes: they are found by a short scan, never by hashing names.
  std::vector<std::vector<std::uint32_t>> owned;
  // show->slot_of reads the attribute ranges, which are filled only after the patch loop. Until
  // then keys are looked up through `owned`.
  auto find = [&](std::uint32_t fi, std::string_view attr) {
    for (const std::uint32_t slot : owned[fi]) {
      if (show->keys[slot].attr == attr) return slot;
    }
    return kNoSlot;
  };
  // The first channel of a key decides its flags and default.
  auto insert_key = [&](std::uint32_t fi, std::uint32_t fixture, const std::string& attr,
                        ChannelFlags flags, std::uint16_t def, bool replace) {
    // A key already present keeps its flags and default unless `replace` is set. Only the "aim"
    // key added for pan and tilt sets it, so that key overrides a patched channel of the same
    // name.
    std::uint32_t slot = find(fi, attr);
    if (slot == kNoSlot) {
      slot = static_cast<std::uint32_t>(show->keys.size());
      owned[fi].push_back(slot);
      show->keys.push_back(ValueKey{fixture, attr});
      show->flags.push_back(flag_bits(flags));
      show->defaults.push_back(static_cast<float>(def));
    } else if (replace) {
      show->flags[slot] = flag_bits(flags);
      show->defaults[slot] = static_cast<float>(def);
    }
    return slot;
  };

  for (const auto& f : patch) {
    // Patch entries with the same id share one fixture: a later entry finds the index of the first
    // and only adds the attributes still lacking.
    auto [it, fresh] =
        show->fixture_index.try_emplace(f.id, static_cast<std::uint32_t>(show->fixtures.size()));
    const std::uint32_t fi = it->second;
    if (fresh) {
      show->fixtures.push_back(FixtureSlots{f.id});
      owned.emplace_back();
    }
    for (const auto& c : f.channels) {
      if (c.attr.empty()) continue;
      insert_key(fi, f.id, c.attr, ChannelFlags{c.intensity, c.fade}, c.default_value, false);
    }
    if (has_channel(f, "pan") && has_channel(f, "tilt")) {
      std::uint16_t home = 0;
      if (auto a = aim_fixtures.find(f.id); a != aim_fixtures.end() && a->second.calibrated) {
        home = a->second.home;
      }
      insert_key(fi, f.id, "aim", ChannelFlags{false, false}, home, true);
    }
    if (fresh) {
      // Intensity effects on a fixture without a dimmer scale the intensity channels of its
      // first patch entry, each name once.
      auto& slots = show->fixtures[fi];
      slots.intensity_begin = static_cast<std::uint32_t>(show->intensity_channels.size());
      for (const auto& c : f.channels) {
        if (!c.intensity || c.attr.empty()) continue;
        const std::uint32_t slot = find(fi, c.attr);
        // Taken anew for each channel, because push_back may move the vector and leave an older
        // iterator dangling.
        const auto begin = show->intensity_channels.begin() + slots.intensity_begin;
        if (std::find(begin, show->intensity_channels.end(), slot) ==
            show->intensity_channels.end()) {
          show->intensity_channels.push_back(slot);
        }
      }
      slots.intensity_end = static_cast<std::uint32_t>(show->intensity_channels.size());
    }
  }
  show->attribute_slots.reserve(show->keys.size());
  for (std::size_t fi = 0; fi < show->fixtures.size(); ++fi) {
    auto& fx = show->fixtures[fi];
    // A second patch entry can give an early fixture slots far from its first ones, so they are
    // gathered here into one range. Two fixtures with 3 and 2 slots get [0, 3) and [3, 5). From
    // here on slot_of works.
    fx.attributes_begin = static_cast<std::uint32_t>(show->attribute_slots.size());
    show->attribute_slots.insert(show->attribute_slots.end(), owned[fi].begin(), owned[fi].end());
    fx.attributes_end = static_cast<std::uint32_t>(show->attribute_slots.size());
  }

  for (auto& fx : show->fixtures) {
    fx.dimmer = show->slot_of(fx.id, "dimmer");
    fx.pan = show->slot_of(fx.id, "pan");
    fx.tilt = show->slot_of(fx.id, "tilt");
    fx.color = show->slot_of(fx.id, "color");
    fx.aim = show->slot_of(fx.id, "aim");
    if (fx.aim == kNoSlot) continue;
    if (auto a = aim_fixtures.find(fx.id); a != aim_fixtures.end()) {
      fx.aimer = static_cast<std::uint32_t>(show->aimers.size());
      show->aimers.push_back(a->second);
      // The position in show->fixtures, which no longer grows at this point.
      show->home_aim.push_back(static_cast<std::uint32_t>(&fx - show->fixtures.data()));
    }
  }

  // Later patch entries win on shared bytes. The coarse byte of a level is its high byte.
  static_assert(RenderMap::kUniverses == kUniverseCount && RenderMap::kBytes == kUniverseSize);
  const std::uint32_t n = static_cast<std::uint32_t>(show->size());
  const std::uint32_t high = std::endian::native == std::endian::little ? 1 : 0;
  // The byte offset of level 2n, the one that stays 0. Each level takes 2 bytes: with n = 10 the
  // plain levels start at byte 0, the scaled ones at byte 20, and the zero level is at byte 40.
  const std::uint32_t unpatched = 2 * (2 * n);
  auto& render = show->render;
  for (const auto& f : patch) {
    if (f.universe < 1 || f.universe > kUniverseCount || f.address == 0) continue;
    for (std::size_t i = 0; i < f.channels.size(); ++i) {
      const auto& c = f.channels[i];
      const std::size_t channel = f.address - 1 + i;
      if (channel >= kUniverseSize || c.attr.empty()) continue;
      // The map is allocated at the first channel that has a place, so a patch without any leaves
      // it empty and rendering just zeroes the universes. A range starts as [512, 0), which reads
      // as empty until a channel widens it.
      if (render.empty()) {
        render.source.assign(kUniverseCount * kUniverseSize, unpatched);
        render.range.assign(kUniverseCount, {std::uint16_t{kUniverseSize}, std::uint16_t{0}});
      }
      const std::uint32_t level = show->slot_of(f.id, c.attr) + (c.intensity ? n : 0);
      const std::size_t u = f.universe - 1;
      // With n = 10 on a little-endian machine, an intensity in slot 3 reads level 13: byte 27 for
      // the coarse channel, byte 26 for the fine one. Bytes between two fixtures fall inside the
      // range but still point at the zero level.
      render.source[u * kUniverseSize + channel] = 2 * level + (c.fine ? 1 - high : high);
      auto& [first, end] = render.range[u];
      first = std::min(first, static_cast<std::uint16_t>(channel));
      end = std::max(end, static_cast<std::uint16_t>(channel + 1));
    }
  }

  for (const auto& [id, a] : aim_fixtures) {
    const std::uint32_t fi = show->fixture_of(id);
    if (fi == kNoSlot) continue;
    const auto& fx = show->fixtures[fi];
    // A window whose low end is not below its high end sets no limit. The first pair is for pan,
    // the second for tilt.
    if (fx.pan != kNoSlot && a.window[0] < a.window[1]) {
      show->windows.push_back(WindowLimit{fx.pan, a.window[0], a.window[1]});
    }
    if (fx.tilt != kNoSlot && a.window[2] < a.window[3]) {
      show->windows.push_back(WindowLimit{fx.tilt, a.window[2], a.window[3]});
    }
  }

  show->patch = patch;
  show->aim_fixtures = aim_fixtures;
  if (flags_out || defaults_out) {
    KeyMap<ChannelFlags> flags;
    KeyMap<std::uint16_t> defaults;
    flags.reserve(show->size());
    defaults.reserve(show->size());
    for (std::size_t s = 0; s < show->size(); ++s) {
      flags.emplace(show->keys[s], ChannelFlags{(show->flags[s] & kSlotIntensity) != 0,
                                                (show->flags[s] & kSlotFade) != 0});
      // A float holds every 16-bit whole number exactly, so the default comes back unchanged.
      defaults.emplace(show->keys[s], static_cast<std::uint16_t>(show->defaults[s]));
    }
    if (flags_out) *flags_out = std::move(flags);
    if (defaults_out) *defaults_out = std::move(defaults);
  }
  return show;
}

std::vector<std::uint32_t> compile_effect_fixtures(const ShowSlots& show,
                                                   const EffectSpec& effect) {
  std::vector<std::uint32_t> out;
  out.reserve(effect.fixtures.size());
  // Ids outside the patch stay in the list as kNoSlot, so it keeps the length and order of
  // effect.fixtures.
  for (auto id : effect.fixtures) out.push_back(show.fixture_of(id));
  return out;
}

CompiledCue compile_cue(const ShowSlots& show, const CueOut& cue) {
  CompiledCue out;
  out.values.reserve(cue.values.size());
  for (const auto& v : cue.values) {
    const std::uint32_t slot = show.slot_of(v.fixture, v.attr);
    out.values.push_back(CueSlot{slot, static_cast<float>(v.value),
                                 slot == kNoSlot ? std::uint8_t{0} : show.flags[slot]});
    if (slot != kNoSlot && v.attr == "aim") out.aims.push_back(show.fixture_of(v.fixture));
  }
  out.effects.reserve(cue.effects.size());
  for (const auto& e : cue.effects) out.effects.push_back(compile_effect_fixtures(show, e));
  out.plain = cue.effects.empty();
  if (out.plain) {
    std::vector<std::uint32_t> slots;
    slots.reserve(out.values.size());
    for (const auto& v : out.values) {
      // Values outside the patch are left out, or two of them would look like one key given twice.
      // Slots 4, 7, 4 sort to 4, 4, 7, and the neighbours show the repeat, so the cue is not
      // plain.
      if (v.slot != kNoSlot) slots.push_back(v.slot);
    }
    std::sort(slots.begin(), slots.end());
    out.plain = std::adjacent_find(slots.begin(), slots.end()) == slots.end();
  }
  return out;
}

Result<PreparedShow> prepare_show(std::vector<FixtureOut> fixtures,
                                  std::vector<ExecutorOut> executors, const AimSetup& aim,
                                  std::shared_ptr<const ShowSlots> previous) {
  if (auto err = check_patch(fixtures)) return make_error(std::move(*err));
  PreparedShow show;
  // Of two records with the same id, the later one stays.
  for (const auto& a : aim.fixtures) show.aim_fixtures.insert_or_assign(a.id, a);
  for (const auto& p : aim.points) show.aim_points.insert_or_assign(p.id, AimXY{p.x, p.y});
  // While the operator edits cues the patch stays as it is: the installed slots then serve.
  show.reuse =
      previous && previous->generation != 0 && same_patch(*previous, fixtures, show.aim_fixtures);
  // On reuse the patch, flag and default tables of `show` stay empty, since the engine already
  // holds equal ones. Otherwise the fixtures are moved only after the slots are built from them.
  if (show.reuse) {
    show.slots = previous;
  } else {
    show.slots =
        build_show_slots(fixtures, show.aim_fixtures, &show.channel_flags, &show.channel_defaults);
    show.patch = std::move(fixtures);
  }
  const ShowSlots& slots = *show.slots;

  // Only the first record of an id is ever installed.
  std::array<bool, 256> seen{};
  show.compiled.resize(executors.size());
  for (std::size_t j = 0; j < executors.size(); ++j) {
    // A later record of the same id keeps an empty compiled list, which install_show skips if it
    // has to compile again.
    if (seen[executors[j].id]) continue;
    seen[executors[j].id] = true;
    auto& compiled = show.compiled[j];
    compiled.reserve(executors[j].cues.size());
    for (const auto& cue : executors[j].cues) compiled.push_back(compile_cue(slots, cue));
  }
  show.executors = std::move(executors);

  // Slot numbers also keep their meaning across a rebuild that yields the same keys in the same
  // order, for example when only an address changed. install_show can then carry running
  // crossfades over.
  show.same_layout = show.reuse || (previous && previous->keys == slots.keys);
  show.previous = std::move(previous);
  return show;
}

void install_show(PlaybackState& playback, PreparedShow& show) {
  // A reused patch is installed only if it is still the engine's.
  if (show.reuse && show.slots != playback.dense.show) {
    // The engine runs other slots than the ones reused, so its tables cannot be relied on to
    // match. Everything is built again from the patch stored in the slots, each cue is recompiled
    // for the new numbering, and no resolved crossfade is kept.
    show.reuse = false;
    show.same_layout = false;
    show.patch = show.slots->patch;
    show.channel_flags.clear();
    show.channel_defaults.clear();
    auto rebuilt = build_show_slots(show.patch, show.aim_fixtures, &show.channel_flags,
                                    &show.channel_defaults);
    for (std::size_t j = 0; j < show.executors.size(); ++j) {
      if (show.compiled[j].empty()) continue;
      for (std::size_t c = 0; c < show.executors[j].cues.size(); ++c) {
        show.compiled[j][c] = compile_cue(*rebuilt, show.executors[j].cues[c]);
      }
    }
    show.slots = std::move(rebuilt);
  }
  if (!show.reuse) std::swap(playback.aim_fixtures, show.aim_fixtures);
  std::swap(playback.aim_points, show.aim_points);

  // Programmer values, fades and pulses of vanished fixtures go, and stay gone.
  const ShowSlots& slots = *show.slots;
  // Judged by fixture id alone: a value whose fixture is still patched stays, even when that
  // attribute is gone.
  auto vanished = [&](std::uint32_t id) { return slots.fixture_of(id) == kNoSlot; };
  std::erase_if(playback.programmer_values,
                [&](const auto& e) { return vanished(e.first.fixture); });
  std::erase_if(playback.programmer_fades,
                [&](const auto& e) { return vanished(e.first.fixture); });
  std::erase_if(playback.pulses, [&](const Pulse& p) { return vanished(p.fixture); });

  if (!show.reuse) {
    std::swap(playback.channel_flags, show.channel_flags);
    std::swap(playback.channel_defaults, show.channel_defaults);
    std::swap(playback.patch, show.patch);
  }

  for (const auto& out : show.executors) {
    const bool known = std::any_of(playback.executors.begin(), playback.executors.end(),
                                   [&](const Executor& e) { return e.id == out.id; });
    if (!known) playback.executors.push_back(Executor::fresh(out.id));
  }
  // The levels only grow, so executors that were there before keep theirs.
  if (playback.executor_levels.size() < playback.executors.size()) {
    playback.executor_levels.resize(playback.executors.size(), 0.0f);
  }

  // Index of the first record for each id, -1 when the show has none. Ids 5, 2, 5 give 0 for id 5,
  // and the third record is ignored.
  std::array<std::ptrdiff_t, 256> first{};
  first.fill(-1);
  for (std::size_t j = 0; j < show.executors.size(); ++j) {
    auto& f = first[show.executors[j].id];
    if (f < 0) f = static_cast<std::ptrdiff_t>(j);
  }
  const bool keep_layout =
      show.same_layout && show.previous && show.previous == playback.dense.show;
  for (auto& e : playback.executors) {
    const std::optional<std::size_t> old_current = e.current;
    // Read before the cues and the generation are replaced below: it asks whether the crossfade
    // was resolved against the show being left.
    const bool was_resolved =
        keep_layout && !e.dense.fades_stale && e.dense.generation == show.previous->generation;
    std::vector<CompiledCue> old_compiled;
    if (const auto j = first[e.id]; j >= 0) {
      auto& out = show.executors[static_cast<std::size_t>(j)];
      std::swap(e.cues, out.cues);
      e.priority = out.priority;
      old_compiled = std::move(e.dense.cues);
      e.dense.cues = std::move(show.compiled[static_cast<std::size_t>(j)]);
    } else {
      // An executor the new show does not name stays in the list with its level, but loses its
      // cues and drops to priority 0.
      show.retired_cues.push_back(std::move(e.cues));
      e.cues.clear();
      e.priority = 0;
      old_compiled = std::move(e.dense.cues);
      e.dense.cues.clear();
    }
    const std::size_t n = e.cues.size();
    // A current cue past the end falls back to the last one, while `next` returns to the start:
    // going from 5 cues to 3, current 4 becomes 2 and next 4 becomes 0. With no cues left, nothing
    // is current.
    if (e.current && *e.current >= n) {
      e.current = n > 0 ? std::optional<std::size_t>(n - 1) : std::nullopt;
    }
    if (e.next >= n) e.next = 0;
    e.dense.generation = slots.generation;

    // With the same slots, the crossfade resolved for the old cue still holds when the
    // current cue names the same keys in the same order.
    const bool keep = was_resolved && e.current == old_current && e.current &&
                      *e.current < old_compiled.size() &&
                      same_slots(old_compiled[*e.current], e.dense.cues[*e.current]);
    if (!keep) note_fades_changed(e);
    show.retired_compiled.push_back(std::move(old_compiled));
  }

  // Done after the loop, which still compares with the old show through show.previous. The
  // displaced show goes into `show`, so the playback state no longer holds it here.
  show.previous = std::exchange(playback.dense.show, show.slots);
  show.retired_layout = playback.values.take_retired();

  // The programmer's and pulses' slot lists carry numbers of the old show, so they are noted as
  // changed before the dense state is refreshed.
  note_programmer_values_changed(playback);
  note_programmer_effects_changed(playback);
  note_pulses_changed(playback);
  refresh_dense_state(playback);
}

}  // namespace tembrin
