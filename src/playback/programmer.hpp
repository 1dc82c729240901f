// The programmer: values with their fades, effects, matrix look, aim points, and the output read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "playback/engine_state.hpp"

namespace tembrin {

// All with the engine lock held.

// In order: a value sets the key (fading from the current output over the fade master when the
// key's channel fades and the master is above 0, else cancelling a running fade); none
// releases the key and its fade.
void set_programmer_values(PlaybackState& playback, const std::vector<ValueChange>& changes);

// None: every programmer value, fade and effect. A list: those fixtures' values and fades, and
// the fixtures from every effect (an effect left without fixtures goes). Pulses stay.
void clear_programmer(PlaybackState& playback,
                      const std::optional<std::vector<std::uint32_t>>& fixtures);

void set_programmer_effects(PlaybackState& playback, std::vector<EffectSpec> effects);

// A later point with the same id wins.
void set_aim_points(PlaybackState& playback, const std::vector<AimPoint>& points);

// The last tick's values, copied under the lock and written after it is released.
struct OutputCopy {
  std::shared_ptr<const ShowSlots> layout;
  std::vector<float> values;  // slot order of layout
};
// Fills `copy` with the last tick's values; a buffer reserved beforehand is reused, so that the
// copy under the lock allocates nothing.
void copy_output(const PlaybackState& playback, OutputCopy& copy);
// {"12.dimmer":65535,...}: each value made whole and limited to 0..65535.
std::string write_output(const OutputCopy& copy);

}  // namespace tembrin
