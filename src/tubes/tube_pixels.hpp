// One frame of the tubes: tests, matrix looks with colour follow, and each tube's own fixture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/clock.hpp"
#include "playback/engine_state.hpp"
#include "tubes/tube_looks.hpp"

namespace tembrin {

// Each tube's own fixture ("dimmer", "mix", "red", "green", "blue") has id 100000 + its index.
inline constexpr std::uint32_t kTubeFixtureBase = 100000;

std::uint32_t tube_fixture_id(std::size_t tube_index);

// Number of LEDs the frame holds: the length of every list of `tube_addresses`.
std::size_t tube_led_count(const EngineState& state);

// Three bytes (red, green, blue) per mapped LED, tube after tube, LED 1 first; brightness, grand
// master and blackout included, colour order and gamma not. Reads the state only; the caller
// holds the engine lock. `now` is the engine clock's reading for the tube test.
std::vector<std::uint8_t> render_tube_pixels(const EngineState& state, Instant now);

// The same frame into a buffer the caller keeps (resized to the frame's length).
void render_tube_pixels_into(const EngineState& state, Instant now, std::vector<std::uint8_t>& out);

// Colours A and B of a look after the colour follow of its `follow` slots.
struct LookColours {
  Colour a{255, 255, 255};
  Colour b{0, 0, 0};
};

LookColours follow_look_colours(const MatrixLook& look, const std::vector<FixtureOut>& patch,
                                const FrameValues& values);

// A patched fixture's live colour: its colour table at the "color" value, else its mixed
// red, green, blue (with white, amber and uv); none when the values are missing.
std::optional<Rgb> followed_fixture_colour(std::uint32_t fixture_id,
                                           const std::vector<FixtureOut>& patch,
                                           const FrameValues& values);

}  // namespace tembrin
