// The frame renderer: per-tube values looked up once, per-LED work arithmetic only.
#include "tubes/tube_pixels.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "tubes/tube_test.hpp"

namespace tembrin {
namespace {

// Turns the engine state into three bytes per mapped LED. render_tube_pixels_into sizes the buffer
// from the address map, then either draws the running tube test or goes tube by tube: column
// values, a look colour for each LED, a blend with the tube's own fixture colour, then brightness
// and master. The look and its followed colours are worked out once, before the tube loop. Fixture
// values are read on the scale 0..65535, which this constant brings to 0..1.
constexpr float kFullLevel = 65535.0f;

// NaN reads as 0.
float clamp01(float v) {
  return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f;
}

// Halves away from zero, limited to 0..255 (NaN gives 0). From 0.5 on, v + 0.5 is exact or
// rounds within the same whole number, so truncating it rounds v.
std::uint8_t to_byte(float v) {
  if (!(v >= 0.5f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<std::uint8_t>(v + 0.5f);
}

std::optional<float> find_value(const FrameValues& values, std::uint32_t fixture,
                                std::string_view attr) {
  if (const float* v = values.find(fixture, attr)) return *v;
  return std::nullopt;
}

// A tube's own level, mix and colour from its fixture.
struct TubeOwn {
  // The defaults stand in for values the frame lacks: full dimmer and no mix leave the look as it
  // is.
  float dimmer = 1;
  float mix = 0;
  Colour colour{0, 0, 0};
};

TubeOwn read_tube_own(const FrameValues& values, std::uint32_t fixture) {
  TubeOwn own;
  if (auto v = find_value(values, fixture, "dimmer")) own.dimmer = *v / kFullLevel;
  if (auto v = find_value(values, fixture, "mix")) own.mix = *v / kFullLevel;
  // Scaled to 0..255 so that it can be blended directly with a look's Colour; limiting is left to
  // to_byte at the end.
  if (auto v = find_value(values, fixture, "red")) own.colour[0] = *v / kFullLevel * 255.0f;
  if (auto v = find_value(values, fixture, "green")) own.colour[1] = *v / kFullLevel * 255.0f;
  if (auto v = find_value(values, fixture, "blue")) own.colour[2] = *v / kFullLevel * 255.0f;
  return own;
}

// 257 is 65535 / 255, so 65535 gives 255 and 32768 gives 127.5, rounded to 128. The limits come
// before the cast, because converting a double outside the byte's range is undefined; NaN gives 0.
std::uint8_t mixed_channel(double v, double scale) {
  const double r = std::round(v * scale / 257.0);
  return static_cast<std::uint8_t>(r >= 0.0 ? (r <= 255.0 ? r : 255.0) : 0.0);
}

Colour as_colour(const Rgb& rgb) {
  return {static_cast<float>(rgb[0]), static_cast<float>(rgb[1]), static_cast<float>(rgb[2])};
}

// Needs state.tube_test to be set and `out` to have room for three bytes per mapped LED. Only the
// gain is applied: the tubes' own dimmer, mix and colour play no part in a test.
void render_test(const EngineState& state, Instant now, float gain, std::uint8_t* out) {
  const auto& running = *state.tube_test;
  // A reading earlier than the start counts as 0, since a negative value could not be converted to
  // the unsigned step.
  const double elapsed = std::max(0.0, seconds_between(running.started, now));
  // Instants span a few hundred years at most, so the step fits in 64 bits.
  const auto step = static_cast<std::uint64_t>(std::floor(elapsed * kTubeTestStepsPerSecond));
  const std::size_t tube_count = state.tube_addresses.size();
  for (std::size_t i = 0; i < tube_count; ++i) {
    const std::size_t n = state.tube_addresses[i].size();
    for (std::size_t j = 0; j < n; ++j) {
      const Rgb c = tube_test_colour(running.test, i, j, n, tube_count, step);
      *out++ = to_byte(c[0] * gain);
      *out++ = to_byte(c[1] * gain);
      *out++ = to_byte(c[2] * gain);
    }
  }
}

}  // namespace

std::uint32_t tube_fixture_id(std::size_t tube_index) {
  return kTubeFixtureBase + static_cast<std::uint32_t>(tube_index);
}

std::size_t tube_led_count(const EngineState& state) {
  std::size_t total = 0;
  for (const auto& tube : state.tube_addresses) total += tube.size();
  return total;
}

std::optional<Rgb> followed_fixture_colour(std::uint32_t fixture_id,
                                           const std::vector<FixtureOut>& patch,
                                           const FrameValues& values) {
  const auto fixture = std::find_if(patch.begin(), patch.end(),
                                    [&](const FixtureOut& f) { return f.id == fixture_id; });
  if (fixture == patch.end()) return std::nullopt;
  // A colour table decides alone: when the "color" value is missing the fixture has no colour,
  // even if red, green and blue are present.
  if (!fixture->colors.empty()) {
    const auto v = find_value(values, fixture_id, "color");
    if (!v) return std::nullopt;
    const float level = std::round(*v);
    // The high byte of the value picks the entry: 768..1023 gives entry 3, and an index past the
    // table gives its last colour. Negative values and NaN are made 0 before the cast.
    const auto index = static_cast<std::size_t>(level >= 0.0f ? std::min(level, kFullLevel) : 0.0f);
    return fixture->colors[std::min<std::size_t>(index >> 8, fixture->colors.size() - 1)];
  }
  const auto red = find_value(values, fixture_id, "red");
  const auto green = find_value(values, fixture_id, "green");
  const auto blue = find_value(values, fixture_id, "blue");
  if (!red || !green || !blue) return std::nullopt;
  // Unlike red, green and blue, these three are optional and add nothing when absent.
  const double white = find_value(values, fixture_id, "white").value_or(0.0f);
  const double amber = find_value(values, fixture_id, "amber").value_or(0.0f);
  const double uv = find_value(values, fixture_id, "uv").value_or(0.0f);
  const double r = *red + white + amber + 0.45 * uv;
  const double g = *green + white + 0.55 * amber;
  const double b = *blue + white + uv;
  const double top = std::max({r, g, b, 0.0});
  // One common factor keeps the proportions when a sum passes full level. Red and white at 65535,
  // the rest at 0, give sums 131070, 65535, 65535; the scale is 0.5 and the result 255, 128, 128.
  const double scale = top > kFullLevel ? kFullLevel / top : 1.0;
  return Rgb{mixed_channel(r, scale), mixed_channel(g, scale), mixed_channel(b, scale)};
}

LookColours follow_look_colours(const MatrixLook& look, const std::vector<FixtureOut>& patch,
                                const FrameValues& values) {
  // Only entries 0 and 1 of the working list are ever read, so only they are kept, with its length.
  std::array<Colour, 2> entries{Colour{0, 0, 0}, Colour{0, 0, 0}};
  std::size_t length = look.colors.size();
  for (std::size_t k = 0; k < std::min<std::size_t>(length, 2); ++k) {
    entries[k] = as_colour(look.colors[k]);
  }
  // In each slot the first fixture with a readable colour replaces the entry of the same index. A
  // slot that yields none leaves both the entry and the list length alone.
  for (std::size_t k = 0; k < look.follow.size(); ++k) {
    const auto& slot = look.follow[k];
    if (!slot || slot->empty()) continue;
    for (const auto id : *slot) {
      const auto colour = followed_fixture_colour(id, patch, values);
      if (!colour) continue;
      // A slot past the end first pads the list with black.
      for (std::size_t e = length; e < std::min<std::size_t>(k, 2); ++e) entries[e] = {0, 0, 0};
      // With no colours of its own and only slot 1 answering, the list grows to length 2 with a
      // black entry 0, so A becomes black instead of its default white.
      length = std::max(length, k + 1);
      if (k < 2) entries[k] = as_colour(*colour);
      break;
    }
  }
  LookColours out;
  if (length >= 1) out.a = entries[0];
  if (length >= 2) out.b = entries[1];
  return out;
}

void render_tube_pixels_into(const EngineState& state, Instant now,
                             std::vector<std::uint8_t>& out) {
  // The loops write through a bare pointer, three bytes for each entry of tube_addresses, so this
  // size must be counted from the same lists.
  out.resize(3 * tube_led_count(state));
  const float gain = clamp01(state.tube_config.brightness) * master_level(state);
  if (state.tube_test) {
    render_test(state, now, gain, out.data());
    return;
  }

  const auto& playback = state.playback;
  std::optional<LookValues> look;
  LookColours colours;
  // Without a cue look each LED starts from black, and the tube's own colour shows in proportion
  // to its mix.
  if (playback.cue_look) {
    const auto& [matrix, level] = *playback.cue_look;
    colours = follow_look_colours(matrix, playback.patch, playback.values);
    look = look_values(matrix, level, playback.beats);
  }

  std::uint8_t* bytes = out.data();
  for (std::size_t i = 0; i < state.tube_addresses.size(); ++i) {
    const TubeOwn own = read_tube_own(playback.values, tube_fixture_id(i));
    const std::size_t n = state.tube_addresses[i].size();
    const std::vector<LedPoint>* points =
        look && i < state.tube_layout.size() ? &state.tube_layout[i] : nullptr;
    // The layout may hold fewer or more points than the tube has addresses (one point for a tube
    // of 0 LEDs). LEDs without a point start from black but still get the tube's own colour.
    const std::size_t drawn = points ? std::min(n, points->size()) : 0;
    ColumnValues column;
    // The first point's column serves the whole tube, as the layout gives all its LEDs the same
    // one; only x can change along it.
    if (drawn > 0) column = column_values(*look, (*points)[0].column, (*points)[0].x);
    const bool by_x = look && uses_x_values(look->pattern);
    for (std::size_t j = 0; j < n; ++j) {
      Colour p{0, 0, 0};
      if (j < drawn) {
        const LedPoint& point = (*points)[j];
        // A matrix tube has one x, so this does not run for it. On a tube apart x moves from LED
        // to LED, and the values computed for the previous x would be stale.
        if (by_x && point.x != column.x) refresh_x_values(*look, column, point.x);
        p = look_colour(*look, column, colours.a, colours.b, point);
      }
      for (int c = 0; c < 3; ++c) {
        // Mix 0 keeps the look and 1 gives the tube's own colour. Look 200, own 100, mix 0.5 and
        // dimmer 0.5 give 150 x 0.5 = 75, before the gain.
        const float lit = (p[c] + (own.colour[c] - p[c]) * own.mix) * own.dimmer;
        *bytes++ = to_byte(lit * gain);
      }
    }
  }
}

std::vector<std::uint8_t> render_tube_pixels(const EngineState& state, Instant now) {
  std::vector<std::uint8_t> out;
  render_tube_pixels_into(state, now, out);
  return out;
}

}  // namespace tembrin
