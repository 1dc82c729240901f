// The JSON document type, its parser, strict equality and the two writers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace tembrin {

// Object keys are held in ascending byte order (std::map with char_traits<char> ordering).
using Json = nlohmann::json;

struct ParseOptions {
  // Files refuse a repeated key; command arguments keep its last occurrence.
  bool refuse_duplicate_keys = false;
  std::size_t max_depth = 512;
};

inline constexpr ParseOptions kFileParse{true, 512};
inline constexpr ParseOptions kArgsParse{false, 512};

Result<Json> parse_json(std::string_view text, ParseOptions options = kArgsParse);

// The events of one JSON text handed to `events` as they are read, under the rules of
// parse_json (no byte-order mark, four white-space characters, the depth limit), without
// building a document. True when the text is exactly one JSON value and no handler call refused.
bool scan_json(std::string_view text, nlohmann::json_sax<Json>& events,
               std::size_t max_depth = kArgsParse.max_depth);

// Equal only with the same kinds at every level: 1 and 1.0 differ.
bool json_equal(const Json& a, const Json& b);

// Shortest digits that read back as the same value; plain for decimal exponents -5..15
// (with ".0" when whole), otherwise "1e16" / "1.5e-7"; non-finite gives "null".
std::string format_f32(float v);
std::string format_f64(double v);

// Plain decimal display used inside reader messages: the shortest digits, never an exponent,
// ".0" when whole; "NaN", "inf" and "-inf" for the non-finite values.
std::string format_display_f64(double v);

void append_json_string(std::string& out, std::string_view text);

// Streaming writer: compact (replies) or pretty (files, two-space indent, no final line feed).
class JsonWriter {
 public:
  explicit JsonWriter(bool pretty = false) : pretty_(pretty) {}

  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  JsonWriter& key(std::string_view name);

  JsonWriter& null();
  JsonWriter& boolean(bool v);
  JsonWriter& integer(std::int64_t v);
  JsonWriter& unsigned_integer(std::uint64_t v);
  JsonWriter& f32(float v);
  JsonWriter& f64(double v);
  JsonWriter& string(std::string_view v);
  // An untyped document, keys in their held (sorted) order.
  JsonWriter& document(const Json& v);
  // Already written compact JSON text, placed as one value.
  JsonWriter& raw(std::string_view json_text);

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();
  void newline();

  struct Level {
    bool array;
    bool empty;
  };
  std::string out_;
  std::vector<Level> levels_;
  bool pretty_;
  bool after_key_ = false;
};

std::string write_compact(const Json& v);
std::string write_pretty(const Json& v);

}  // namespace tembrin
