// The tagged reader and writer of TubeTest, and the test colours.
#include "tubes/tube_test.hpp"

#include <algorithm>
#include <cmath>

namespace tembrin {
namespace {

// Reads a tube test from JSON, writes it back, and gives each LED its colour while a test runs.
// Input may be an object with a "type" key or an array that starts with the tag; output is written
// as an object. Codec::read finds the tag, read_variant turns it into a kind, and read_field takes
// the single value that Identify and Color carry. A ReadError is empty on success, and the first
// one found ends the read.
constexpr std::string_view kIdentifyExpected = "struct variant TubeTest::Identify with 1 element";
constexpr std::string_view kColorExpected = "struct variant TubeTest::Color with 1 element";

ReadError read_variant(const Json& tag, TubeTestKind& kind) {
  if (!tag.is_string()) return invalid_type(tag, "variant identifier");
  auto parsed = tube_test_variant_from_str(tag.get_ref<const std::string&>());
  if (!parsed) return parsed.error();
  kind = *parsed;
  return std::nullopt;
}

// The one field of "identify" or "color", from the object by key or after the tag by position.
template <class T>
ReadError read_field(const Json& v, std::string_view key, std::string_view expected, T& out) {
  if (v.is_object()) {
    auto it = v.find(std::string(key));
    if (it == v.end()) return missing_field(key);
    return Codec<T>::read(*it, out);
  }
  // Past the object case `v` must be a non-empty array, which Codec::read has ensured. Lengths are
  // reported without the tag: a tag alone counts 0, a tag with two values counts 2. The surplus is
  // checked last, so a bad value is reported before it.
  if (v.size() < 2) return invalid_length(0, expected);
  if (auto err = Codec<T>::read(v[1], out)) return err;
  if (v.size() > 2) return invalid_length(v.size() - 1, "1 element in sequence");
  return std::nullopt;
}

}  // namespace

Result<TubeTestKind> tube_test_variant_from_str(std::string_view text) {
  if (auto kind = enum_from_name<TubeTestKind>(text)) return *kind;
  return make_error(enum_unknown<TubeTestKind>(text));
}

ReadError Codec<TubeTest>::read(const Json& v, TubeTest& out) {
  const Json* tag = nullptr;
  if (v.is_object()) {
    auto it = v.find("type");
    if (it != v.end()) tag = &*it;
  } else if (v.is_array()) {
    if (!v.empty()) tag = &v[0];
  } else {
    return invalid_type(v, "internally tagged enum TubeTest");
  }
  if (!tag) return missing_field("type");
  TubeTest test;
  if (auto err = read_variant(*tag, test.kind)) return err;
  ReadError err;
  // The other kinds carry no field, so anything beside their tag is left unread.
  if (test.kind == TubeTestKind::Identify) {
    err = read_field(v, "tube", kIdentifyExpected, test.tube);
  } else if (test.kind == TubeTestKind::Color) {
    err = read_field(v, "rgb", kColorExpected, test.rgb);
  }
  if (err) return err;
  // Assigned only after everything was read, so a failed read leaves the caller's value untouched.
  out = test;
  return std::nullopt;
}

void Codec<TubeTest>::write(JsonWriter& w, const TubeTest& v) {
  w.begin_object();
  w.key("type").string(enum_name(v.kind));
  if (v.kind == TubeTestKind::Identify) w.key("tube").unsigned_integer(v.tube);
  if (v.kind == TubeTestKind::Color) {
    w.key("rgb");
    write_value(w, v.rgb);
  }
  w.end_object();
}

Rgb tube_test_colour(const TubeTest& test, std::size_t tube, std::size_t led, std::size_t led_count,
                     std::size_t tube_count, std::uint64_t step) {
  switch (test.kind) {
    case TubeTestKind::Identify:
      if (tube != test.tube) return {0, 0, 0};
      // Tested before the last LED, so a tube of one LED shows red.
      if (led == 0) return {255, 0, 0};
      if (led + 1 == led_count) return {0, 0, 255};
      return {60, 60, 60};
    case TubeTestKind::Chase:
      // The zero check guards the modulo. With 3 tubes, step 7 lights tube 1.
      if (tube_count != 0 && tube == step % tube_count) return {200, 200, 200};
      return {0, 0, 0};
    case TubeTestKind::Gradient: {
      // Taking at least 2 avoids dividing by zero; a single LED gets f = 0, pure red. LED 2 of 5
      // gives f = 0.5, and 127.5 is floored to 127 for both red and blue.
      const double f =
          static_cast<double>(led) / static_cast<double>(std::max<std::size_t>(led_count, 2) - 1);
      const auto level = [](double x) {
        return static_cast<std::uint8_t>(std::clamp(std::floor(x * 255.0), 0.0, 255.0));
      };
      return {level(1.0 - f), 0, level(f)};
    }
    case TubeTestKind::Color:
      return test.rgb;
  }
  return {0, 0, 0};
}

}  // namespace tembrin
