// Parser with kinds kept and the policies of files and arguments; writers with the number rules.
#include "json/json.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace tembrin {
namespace {

// Reads JSON text through SAX events, compares documents kind by kind, and writes values back
// under fixed number and string rules. parse_json and scan_json share the byte-order-mark check
// and sax_parse_text, so they accept the same grammar; the first fills a document through
// DomBuilder, the second passes events to the caller's handler through DepthLimit. JsonWriter
// appends to one buffer and decides commas and line breaks from its stack of open containers and
// its after-key flag. Its callers must balance each begin with an end and follow each key with one
// value.
std::string position_text(std::string_view text, std::size_t offset) {
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "at line " + std::to_string(line) + " column " + std::to_string(column);
}

// Builds the document ourselves so a repeated key and the depth limit can be refused.
class DomBuilder final : public nlohmann::json_sax<Json> {
 public:
  DomBuilder(Json& root, ParseOptions options) : root_(root), options_(options) {}

  bool null() override { return put(Json(nullptr)); }
  bool boolean(bool v) override { return put(Json(v)); }
  bool number_integer(number_integer_t v) override { return put(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return put(Json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return put(Json(v)); }
  bool string(string_t& v) override { return put(Json(std::move(v))); }
  bool binary(binary_t&) override { return fail("binary values are not JSON"); }

  bool start_object(std::size_t) override {
    if (!open(Json::object())) return false;
    return true;
  }
  // The check runs before the value is read, so a repeated key stops the parse at once. When
  // repeats are allowed, place assigns to the same slot again: {"a":1,"a":2} leaves 2.
  bool key(string_t& v) override {
    Json& obj = *stack_.back();
    if (options_.refuse_duplicate_keys && obj.contains(v)) {
      return fail("duplicate field `" + v + "`");
    }
    pending_key_ = std::move(v);
    return true;
  }
  bool end_object() override {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_array() override {
    stack_.pop_back();
    return true;
  }
  // The position counts the bytes read, including the one that failed; parse_json turns it into an
  // offset. Returning false ends the parse.
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    error_position_ = position;
    syntax_message_ = ex.what();
    return false;
  }

  const std::string& message() const { return message_; }
  bool has_message() const { return !message_.empty(); }
  std::size_t error_position() const { return error_position_; }

 private:
  bool fail(std::string text) {
    message_ = std::move(text);
    return false;
  }
  // Stores a value under the innermost open container and returns where it now lives. Pointers on
  // the stack stay valid because a container gains a new element only while it is on top, after
  // its earlier children have been popped; growing its storage then moves nothing the stack still
  // points to.
  Json* place(Json v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(v));
      return &parent.back();
    }
    Json& slot = parent[pending_key_];
    slot = std::move(v);
    return &slot;
  }
  bool put(Json v) {
    place(std::move(v));
    return true;
  }
  bool open(Json v) {
    // Only open containers count, not scalars. With a limit of 2, [[1]] passes and the third
    // bracket of [[[1]]] is refused.
    if (stack_.size() >= options_.max_depth) return fail("recursion limit exceeded");
    stack_.push_back(place(std::move(v)));
    return true;
  }

  Json& root_;
  ParseOptions options_;
  std::vector<Json*> stack_;
  std::string pending_key_;
  std::string message_;
  std::string syntax_message_;
  std::size_t error_position_ = 0;
};

// Passes every event on, and refuses a container nested deeper than the limit.
class DepthLimit final : public nlohmann::json_sax<Json> {
 public:
  DepthLimit(nlohmann::json_sax<Json>& events, std::size_t max_depth)
      : events_(events), max_depth_(max_depth) {}

  bool null() override { return events_.null(); }
  bool boolean(bool v) override { return events_.boolean(v); }
  bool number_integer(number_integer_t v) override { return events_.number_integer(v); }
  bool number_unsigned(number_unsigned_t v) override { return events_.number_unsigned(v); }
  bool number_float(number_float_t v, const string_t& s) override {
    return events_.number_float(v, s);
  }
  bool string(string_t& v) override { return events_.string(v); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t n) override { return open() && events_.start_object(n); }
  bool key(string_t& v) override { return events_.key(v); }
  bool end_object() override {
    --depth_;
    return events_.end_object();
  }
  bool start_array(std::size_t n) override { return open() && events_.start_array(n); }
  bool end_array() override {
    --depth_;
    return events_.end_array();
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // Compares before counting, so exactly max_depth_ nested containers pass, the same bound as in
  // DomBuilder. The count also rises on a refusal, which does not matter because false ends the
  // parse.
  bool open() { return depth_++ < max_depth_; }

  nlohmann::json_sax<Json>& events_;
  std::size_t max_depth_;
  std::size_t depth_ = 0;
};

// The library's lexer skips a leading mark by itself, so it has to be looked for before the text
// is handed over.
bool has_byte_order_mark(std::string_view text) {
  return text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0;
}

// Strict (one value, then only white space), comments refused.
bool sax_parse_text(std::string_view text, nlohmann::json_sax<Json>& events) {
  return Json::sax_parse(text.begin(), text.end(), &events, nlohmann::json::input_format_t::json,
                         true, false);
}

// Puts signed and unsigned integers in one class, since the library may hold the same number as
// either. Anything that is not a number gets 0.
int kind_rank(const Json& v) {
  switch (v.type()) {
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return 1;
    case Json::value_t::number_float:
      return 2;
    default:
      return 0;
  }
}

// The signs are compared first because a negative number read as unsigned wraps: -1 would equal
// 18446744073709551615. Two non-negative values are then compared as unsigned, which covers the
// whole range of both kinds.
bool integers_equal(const Json& a, const Json& b) {
  const bool an = a.is_number_integer() && !a.is_number_unsigned() && a.get<std::int64_t>() < 0;
  const bool bn = b.is_number_integer() && !b.is_number_unsigned() && b.get<std::int64_t>() < 0;
  if (an != bn) return false;
  if (an) return a.get<std::int64_t>() == b.get<std::int64_t>();
  return a.get<std::uint64_t>() == b.get<std::uint64_t>();
}

// Splits the shortest scientific form into sign, digits and decimal exponent.
template <class F>
std::string format_fraction(F v, bool plain_always) {
  if (!std::isfinite(v)) {
    if (!plain_always) return "null";
    if (std::isnan(v)) return "NaN";
    return v < 0 ? "-inf" : "inf";
  }
  char buf[64];
  // Without a precision, to_chars gives the shortest digits that read back as the same F. This is
  // why the function is a template: 0.1f widened to double first would need many more digits.
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
  std::string out;
  if (s.front() == '-') {
    out.push_back('-');
    s.remove_prefix(1);
  }
  const auto e = s.find('e');
  std::string digits;
  // Dropping the point leaves bare digits and an exponent: 12.5 arrives as 1.25e+01 and becomes
  // "125" with exponent 1.
  for (char c : s.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  std::string_view exp_text = s.substr(e + 1);
  // from_chars does not accept a leading plus sign; left in place, it would leave the exponent at
  // 0.
  if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  if (plain_always || (exponent >= -5 && exponent <= 15)) {
    if (exponent >= 0) {
      const auto int_len = static_cast<std::size_t>(exponent) + 1;
      // All digits lie before the point, so zeros fill the gap: 1500 has digits "15" and exponent
      // 3, giving int_len 4, two zeros and "1500.0". Zero itself comes out as "0.0".
      if (digits.size() <= int_len) {
        out += digits;
        out.append(int_len - digits.size(), '0');
        out += ".0";
      } else {
        // The point falls inside the digits: "125" with exponent 1 splits after two digits into
        // "12.5".
        out += digits.substr(0, int_len);
        out.push_back('.');
        out += digits.substr(int_len);
      }
    } else {
      out += "0.";
      // The first digit stands at decimal place -exponent, so one zero fewer goes before it:
      // 0.0015 has exponent -3 and gets two zeros after the point.
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    }
    return out;
  }
  out.push_back(digits[0]);
  if (digits.size() > 1) {
    out.push_back('.');
    out += digits.substr(1);
  }
  out.push_back('e');
  out += std::to_string(exponent);
  return out;
}

}  // namespace

Result<Json> parse_json(std::string_view text, ParseOptions options) {
  if (has_byte_order_mark(text)) return make_error("expected value " + position_text(text, 0));
  Json root;
  DomBuilder builder(root, options);
  bool ok = false;
  try {
    ok = sax_parse_text(text, builder);
  } catch (const std::exception& ex) {
    // Exceptions raised while the document is built, such as running out of memory, become an
    // error result instead of leaving this function.
    return make_error(std::string("invalid JSON: ") + ex.what());
  }
  if (!ok) {
    // A refusal by the builder carries its own text and is reported without a position; only
    // syntax errors go on to the lines below.
    if (builder.has_message()) return make_error(builder.message());
    // The reported position counts the failing byte, so one less is its offset. Reading past the
    // end counts too: "[1," reports 4, which gives offset 3, equal to the size, and is named as an
    // early end.
    const std::size_t at = builder.error_position() > 0 ? builder.error_position() - 1 : 0;
    if (at >= text.size())
      return make_error("EOF while parsing a value " + position_text(text, at));
    return make_error("invalid JSON " + position_text(text, at));
  }
  return root;
}

// Syntax errors are not forwarded to the handler's parse_error; they show only as a false result.
// The handler may already have received events by then, so a caller must discard what it gathered
// when this returns false.
bool scan_json(std::string_view text, nlohmann::json_sax<Json>& events, std::size_t max_depth) {
  if (has_byte_order_mark(text)) return false;
  DepthLimit limited(events, max_depth);
  try {
    return sax_parse_text(text, limited);
  } catch (const std::exception&) {
    return false;
  }
}

bool json_equal(const Json& a, const Json& b) {
  const int ra = kind_rank(a), rb = kind_rank(b);
  // Numbers are settled before the types are compared, because signed and unsigned integers have
  // different types but may be equal.
  if (ra != 0 || rb != 0) {
    if (ra != rb) return false;
    if (ra == 1) return integers_equal(a, b);
    return a.get<double>() == b.get<double>();
  }
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Json::value_t::array: {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!json_equal(a[i], b[i])) return false;
      }
      return true;
    }
    case Json::value_t::object: {
      if (a.size() != b.size()) return false;
      auto ia = a.begin();
      auto ib = b.begin();
      // Both objects hold their keys sorted, so walking them in step pairs equal keys; the sizes
      // were checked above, so ib cannot run past its end.
      for (; ia != a.end(); ++ia, ++ib) {
        if (ia.key() != ib.key() || !json_equal(ia.value(), ib.value())) return false;
      }
      return true;
    }
    default:
      return a == b;
  }
}

// Passes the float on unwidened, so the digits are the shortest for 32 bits: 0.1f gives "0.1".
std::string format_f32(float v) {
  return format_fraction(v, false);
}
std::string format_f64(double v) {
  return format_fraction(v, false);
}
std::string format_display_f64(double v) {
  return format_fraction(v, true);
}

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  // The unsigned type keeps bytes from 0x80 up out of the control-character branch. They are
  // copied as they are, so UTF-8 text passes through unescaped and its validity is not checked.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 15]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

// Indents by the containers open at this moment, so the end methods pop their level before calling
// it.
void JsonWriter::newline() {
  out_.push_back('\n');
  out_.append(levels_.size() * 2, ' ');
}

// Runs before each key and value and writes what separates it from the one before. A value after a
// key needs nothing, since the key has already written the comma and the line break; a value
// outside any container needs nothing either.
void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& top = levels_.back();
  if (!top.empty) out_.push_back(',');
  top.empty = false;
  if (pretty_) newline();
}

JsonWriter& JsonWriter::begin_object() {
  // This must come before the push: the comma and line break belong to the parent's level, not to
  // the new one.
  before_value();
  out_.push_back('{');
  levels_.push_back({false, true});
  return *this;
}

// Needs an open object, since back() on an empty stack is undefined. The flag is read before the
// level is popped, and an empty object stays "{}" in the pretty form too.
JsonWriter& JsonWriter::end_object() {
  const bool empty = levels_.back().empty;
  levels_.pop_back();
  if (pretty_ && !empty) newline();
  out_.push_back('}');
  return *this;
}

JsonWriter& JsonWriter::begin_array() {
  before_value();
  out_.push_back('[');
  levels_.push_back({true, true});
  return *this;
}

JsonWriter& JsonWriter::end_array() {
  const bool empty = levels_.back().empty;
  levels_.pop_back();
  if (pretty_ && !empty) newline();
  out_.push_back(']');
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  before_value();
  append_json_string(out_, name);
  out_ += pretty_ ? ": " : ":";
  // Set last, so the next value skips its separator: key a, 1, key b, 2 gives "a":1,"b":2 between
  // the braces.
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::null() {
  before_value();
  out_ += "null";
  return *this;
}

JsonWriter& JsonWriter::boolean(bool v) {
  before_value();
  out_ += v ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::integer(std::int64_t v) {
  before_value();
  out_ += std::to_string(v);
  return *this;
}

JsonWriter& JsonWriter::unsigned_integer(std::uint64_t v) {
  before_value();
  out_ += std::to_string(v);
  return *this;
}

JsonWriter& JsonWriter::f32(float v) {
  before_value();
  out_ += format_f32(v);
  return *this;
}

JsonWriter& JsonWriter::f64(double v) {
  before_value();
  out_ += format_f64(v);
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view v) {
  before_value();
  append_json_string(out_, v);
  return *this;
}

// The text is neither checked nor laid out again, so in a pretty document it keeps its own form.
JsonWriter& JsonWriter::raw(std::string_view json_text) {
  before_value();
  out_ += json_text;
  return *this;
}

// Calls itself for each nested value, so the call depth follows the nesting of the document. Going
// through the public methods keeps separators and number rules the same as for typed values. Kinds
// with no JSON text, binary and discarded, are written as null.
JsonWriter& JsonWriter::document(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return null();
    case Json::value_t::boolean:
      return boolean(v.get<bool>());
    case Json::value_t::number_integer:
      return integer(v.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return unsigned_integer(v.get<std::uint64_t>());
    case Json::value_t::number_float:
      return f64(v.get<double>());
    case Json::value_t::string:
      return string(v.get_ref<const std::string&>());
    case Json::value_t::array:
      begin_array();
      for (const auto& e : v) document(e);
      return end_array();
    case Json::value_t::object:
      begin_object();
      for (auto it = v.begin(); it != v.end(); ++it) {
        key(it.key());
        document(it.value());
      }
      return end_object();
    case Json::value_t::binary:
      return null();
  }
  return *this;
}

std::string write_compact(const Json& v) {
  return JsonWriter(false).document(v).take();
}
std::string write_pretty(const Json& v) {
  return JsonWriter(true).document(v).take();
}

}  // namespace tembrin
