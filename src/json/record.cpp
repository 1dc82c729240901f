// Reader messages shared by every record.
#include "json/record.hpp"

#include <cfloat>

namespace tembrin {

// Builds the error texts that the record codecs return, and narrows doubles to floats for them.
// The message functions only compose strings: describe_value names what was found, and the caller
// supplies the phrase for what was expected, which is inserted unchanged.
std::string describe_value(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "unit value";
    case Json::value_t::boolean:
      return v.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float:
      return "floating point `" + format_display_f64(v.get<double>()) + "`";
    case Json::value_t::string: {
      std::string out = "string ";
      append_json_string(out, v.get_ref<const std::string&>());
      return out;
    }
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "unit value";
  }
}

std::string invalid_type(const Json& v, std::string_view expected) {
  return "invalid type: " + describe_value(v) + ", expected " + std::string(expected);
}

std::string invalid_value(const Json& v, std::string_view expected) {
  return "invalid value: " + describe_value(v) + ", expected " + std::string(expected);
}

std::string invalid_length(std::size_t n, std::string_view expected) {
  return "invalid length " + std::to_string(n) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view key) {
  return "missing field `" + std::string(key) + "`";
}

std::string unknown_variant(std::string_view name, std::string_view expected_list) {
  return "unknown variant `" + std::string(name) + "`, expected " + std::string(expected_list);
}

// The list may be empty, so names is not touched until the count is known to be above zero.
std::string one_of(const std::string_view* names, std::size_t count) {
  auto quoted = [](std::string_view s) { return "`" + std::string(s) + "`"; };
  if (count == 0) return "there are no variants";
  if (count == 1) return quoted(names[0]);
  if (count == 2) return quoted(names[0]) + " or " + quoted(names[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += ", ";
    out += quoted(names[i]);
  }
  return out;
}

float to_f32(double v) {
  // NaN fails every comparison below and would otherwise reach the final cast.
  if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
  // Halfway between FLT_MAX and the next power of two: beyond it round-to-nearest gives infinity.
  constexpr double kOverflow = 3.4028235677973366e38;
  // The halfway value itself also becomes infinity, because FLT_MAX has an odd last bit and ties
  // round to even.
  if (v >= kOverflow) return std::numeric_limits<float>::infinity();
  if (v <= -kOverflow) return -std::numeric_limits<float>::infinity();
  // Values between FLT_MAX and the halfway point round down to FLT_MAX. They are handled here
  // because converting a double outside the float range is undefined; after this line the cast is
  // in range.
  if (v > FLT_MAX) return FLT_MAX;
  if (v < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(v);
}

}  // namespace tembrin
