// Effect generators: per-fixture pan/tilt offsets, intensity waves and colour steps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/show_records.hpp"

// How the value computation applies one EffectSpec at level L (1.0 for the programmer's effects,
// the executor's effective level for a cue's effects) to a target map (the frame's values, or an
// executor's own intensity map):
//
//   if (!effect_runs(L, effect.fixtures.size())) skip;
//   EffectFrame fr = prepare_effect(effect, playback.beats, playback.bpm, playback.masters);
//   for (i, f) in effect.fixtures (list order, repeats processed once per appearance):
//     EffectPoint p = effect_point(fr, i, f, L);
//     Movement:  if the map holds (f,"pan")  -> v = offset_position(v, p.pan_offset);
//                then if it holds (f,"tilt") -> v = offset_position(v, p.tilt_offset);
//     Intensity: if the map holds (f,"dimmer") -> v = modulate_dimmer(v, p.wave, fr.depth, L);
//                else for each distinct non-empty intensity-flagged channel name a of the first
//                patch fixture with id f (channel order) that the map holds:
//                v *= intensity_factor(p.wave, fr.depth) (resolve those slots once per show,
//                never by scanning the patch per tick);
//     Colour:    if p.color_index >= 0 and the map holds (f,"color") ->
//                v = float(effect.colors[p.color_index]).
//
// An effect only changes values the map already holds: a missing key is passed over, never added.
// is_intensity_kind tells which cue effects also feed an executor's own intensity map.
// Nothing here keeps state or allocates; the position is a pure function of the beat position.

namespace tembrin {

enum class EffectFamily : std::uint8_t { Movement, Intensity, Colour };

constexpr EffectFamily effect_family(EffectKind kind) noexcept {
  if (kind <= EffectKind::Stab) return EffectFamily::Movement;
  if (kind == EffectKind::Colors) return EffectFamily::Colour;
  return EffectFamily::Intensity;
}

constexpr bool is_intensity_kind(EffectKind kind) noexcept {
  return effect_family(kind) == EffectFamily::Intensity;
}

// Steps of the 0..65535 scale per unit of movement output: 60° of a 540° pan, 40° of a 270° tilt.
inline constexpr float kPanUnit = 7282.0f;
inline constexpr float kTiltUnit = 9709.0f;

// Everything about one effect application that does not depend on the fixture.
struct EffectFrame {
  EffectKind kind = EffectKind::Circle;
  std::size_t count = 0;           // listed fixtures, repeats included
  float size = 0;                  // amplitude after the size master and (movement) the speed limit
  float depth = 0;                 // intensity depth, min(size, 1)
  double cycles = 0;               // effect cycles elapsed at the beat position
  double spread = 0;               // phase master as a fraction of a cycle
  std::int64_t chase_step = 0;     // already reduced modulo count
  std::int64_t bounce_span = 1;    // 2n - 2, or 1
  std::int64_t bounce_step = 0;    // reduced modulo bounce_span
  std::int64_t center_span = 1;    // n - floor(n / 2)
  std::int64_t center_step = 0;    // reduced modulo center_span
  std::uint32_t sparkle_step = 0;  // four per cycle, wrapping at 2^32
  float sparkle_decay = 0;
  std::size_t color_count = 0;
};

// One fixture's share of an effect. Only the fields of the effect's family are meaningful.
struct EffectPoint {
  float pan_offset = 0;  // movement: level × size × component × unit, added to "pan"
  float tilt_offset = 0;
  float wave = 0;                 // intensity: 0..1
  std::int32_t color_index = -1;  // colour: entry of the effect's colors, -1 for none
};

// False when the level is not above 0 (NaN included) or no fixture is listed: the map stays as it
// is.
bool effect_runs(float level, std::size_t fixture_count) noexcept;

EffectFrame prepare_effect(EffectKind kind, float beats, float size, std::size_t fixture_count,
                           std::size_t color_count, double beat_position, float bpm,
                           const Masters& masters) noexcept;

inline EffectFrame prepare_effect(const EffectSpec& effect, double beat_position, float bpm,
                                  const Masters& masters) noexcept {
  return prepare_effect(effect.kind, effect.beats, effect.size, effect.fixtures.size(),
                        effect.colors.size(), beat_position, bpm, masters);
}

// The fixture at position `index` (0-based) of the list, with id `fixture`.
EffectPoint effect_point(const EffectFrame& frame, std::size_t index, std::uint32_t fixture,
                         float level) noexcept;

// Movement: the offset added to an underlying pan or tilt, stopping at 0 and 65535.
float offset_position(float value, float offset) noexcept;

// Intensity on a dimmer: a dimmer at 0 is driven up to the level, one that is up is modulated
// between (1 - depth) × value and value.
float modulate_dimmer(float value, float wave, float depth, float level) noexcept;

// Intensity on a fixture without a dimmer: the factor its intensity channels are multiplied by.
float intensity_factor(float wave, float depth) noexcept;

// The sparkle draw of a fixture at a step, 0..1; the fixture flashes when it is below 0.3.
float sparkle_draw(std::uint32_t fixture, std::uint32_t step) noexcept;

}  // namespace tembrin
