// Declarative records: one field table per record drives reading, writing and the error texts.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "base/result.hpp"
#include "json/json.hpp"

namespace tembrin {

// ---- reader messages ----

// How a found value is named in a message: "integer `5`", "string \"x\"", "map" ...
std::string describe_value(const Json& v);
// For a value of the wrong JSON kind. The expected phrase follows the word "expected" directly, so
// it needs its own article, as in "a string".
std::string invalid_type(const Json& v, std::string_view expected);
// For a value of the right kind that the target cannot hold, such as 300 for a u8.
std::string invalid_value(const Json& v, std::string_view expected);
std::string invalid_length(std::size_t n, std::string_view expected);
std::string missing_field(std::string_view key);
std::string unknown_variant(std::string_view name, std::string_view expected_list);
// "`a`", "`a` or `b`", "one of `a`, `b`, `c`"
std::string one_of(const std::string_view* names, std::size_t count);

// Nearest 32-bit float of a JSON number without undefined conversions: beyond range is ±inf.
float to_f32(double v);

// ---- codecs ----
// Codec<T>::read(const Json&, T&) -> std::optional<std::string> (the error), and
// Codec<T>::write(JsonWriter&, const T&). Specialise for a type with its own rules.
template <class T, class = void>
struct Codec;

using ReadError = std::optional<std::string>;

// Gives none on success. After an error, out may be partly filled for a fixed-length array, whose
// codec reads straight into it; the vector, optional and record codecs change it only on success.
template <class T>
ReadError read_into(const Json& v, T& out) {
  return Codec<T>::read(v, out);
}

// Starts from a value-initialised T, so T must be default constructible. A codec error becomes the
// error of the Result, and the partly read value is dropped.
template <class T>
Result<T> read_as(const Json& v) {
  T out{};
  if (auto err = Codec<T>::read(v, out)) return make_error(std::move(*err));
  return out;
}

template <class T>
void write_value(JsonWriter& w, const T& v) {
  Codec<T>::write(w, v);
}

template <class T>
std::string to_json_text(const T& v, bool pretty = false) {
  JsonWriter w(pretty);
  Codec<T>::write(w, v);
  return w.take();
}

// ---- integers ----
template <class T>
constexpr std::string_view integer_name() {
  // An integral type outside these eight reaches no return, and the constexpr use in the integer
  // codec then does not compile.
  if constexpr (std::is_same_v<T, std::uint8_t>) return "u8";
  if constexpr (std::is_same_v<T, std::uint16_t>) return "u16";
  if constexpr (std::is_same_v<T, std::uint32_t>) return "u32";
  if constexpr (std::is_same_v<T, std::uint64_t>) return "u64";
  if constexpr (std::is_same_v<T, std::int8_t>) return "i8";
  if constexpr (std::is_same_v<T, std::int16_t>) return "i16";
  if constexpr (std::is_same_v<T, std::int32_t>) return "i32";
  if constexpr (std::is_same_v<T, std::int64_t>) return "i64";
}

// bool is an integral type too and is left out here because it has its own codec.
template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static ReadError read(const Json& v, T& out) {
    constexpr auto name = integer_name<T>();
    // Must be tested first: is_number_integer is also true for unsigned values, and one above the
    // int64 maximum would wrap if fetched as signed. The parser stores non-negative integers as
    // unsigned, so the branch below mostly sees negative ones.
    if (v.is_number_unsigned()) {
      const auto u = v.get<std::uint64_t>();
      // The limit is that of T, also when T is signed: 200 for an i8 exceeds 127 and is refused.
      if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
        return invalid_value(v, name);
      }
      out = static_cast<T>(u);
      return std::nullopt;
    }
    if (v.is_number_integer()) {
      const auto s = v.get<std::int64_t>();
      // The negative case is refused before the cast, which would turn -1 into a huge number.
      // Splitting by the signedness of T also avoids comparing signed with unsigned values.
      if constexpr (std::is_unsigned_v<T>) {
        if (s < 0) return invalid_value(v, name);
        if (static_cast<std::uint64_t>(s) > std::numeric_limits<T>::max()) {
          return invalid_value(v, name);
        }
      } else {
        if (s < std::numeric_limits<T>::min() || s > std::numeric_limits<T>::max()) {
          return invalid_value(v, name);
        }
      }
      out = static_cast<T>(s);
      return std::nullopt;
    }
    // Floating-point numbers end here even when whole: 5.0 is not accepted as an integer.
    return invalid_type(v, name);
  }
  static void write(JsonWriter& w, const T& v) {
    if constexpr (std::is_unsigned_v<T>) {
      w.unsigned_integer(v);
    } else {
      w.integer(v);
    }
  }
};

template <>
struct Codec<bool> {
  static ReadError read(const Json& v, bool& out) {
    if (!v.is_boolean()) return invalid_type(v, "a boolean");
    out = v.get<bool>();
    return std::nullopt;
  }
  static void write(JsonWriter& w, bool v) { w.boolean(v); }
};

template <>
struct Codec<float> {
  static ReadError read(const Json& v, float& out) {
    // Integers are accepted as well as floats. A number beyond the float range is not an error;
    // to_f32 makes it an infinity.
    if (!v.is_number()) return invalid_type(v, "f32");
    out = to_f32(v.get<double>());
    return std::nullopt;
  }
  static void write(JsonWriter& w, float v) { w.f32(v); }
};

template <>
struct Codec<double> {
  static ReadError read(const Json& v, double& out) {
    // Integers are accepted too; above 2^53 they may be rounded to the nearest double.
    if (!v.is_number()) return invalid_type(v, "f64");
    out = v.get<double>();
    return std::nullopt;
  }
  static void write(JsonWriter& w, double v) { w.f64(v); }
};

template <>
struct Codec<std::string> {
  static ReadError read(const Json& v, std::string& out) {
    if (!v.is_string()) return invalid_type(v, "a string");
    out = v.get<std::string>();
    return std::nullopt;
  }
  static void write(JsonWriter& w, const std::string& v) { w.string(v); }
};

// Untyped documents pass through as they are.
template <>
struct Codec<Json> {
  static ReadError read(const Json& v, Json& out) {
    out = v;
    return std::nullopt;
  }
  static void write(JsonWriter& w, const Json& v) { w.document(v); }
};

template <class T>
struct Codec<std::vector<T>> {
  static ReadError read(const Json& v, std::vector<T>& out) {
    if (!v.is_array()) return invalid_type(v, "a sequence");
    // Elements are gathered apart, so out keeps its old contents if one fails. The error is that
    // of the first bad element, without its index.
    std::vector<T> items;
    items.reserve(v.size());
    for (const auto& e : v) {
      T item{};
      if (auto err = Codec<T>::read(e, item)) return err;
      items.push_back(std::move(item));
    }
    out = std::move(items);
    return std::nullopt;
  }
  static void write(JsonWriter& w, const std::vector<T>& v) {
    w.begin_array();
    for (const auto& e : v) Codec<T>::write(w, e);
    w.end_array();
  }
};

// Null reads as none; anything else by the inner rules.
template <class T>
struct Codec<std::optional<T>> {
  static ReadError read(const Json& v, std::optional<T>& out) {
    // Null is taken here and never reaches the inner codec, even one that would accept it.
    if (v.is_null()) {
      out.reset();
      return std::nullopt;
    }
    T inner{};
    if (auto err = Codec<T>::read(v, inner)) return err;
    out = std::move(inner);
    return std::nullopt;
  }
  static void write(JsonWriter& w, const std::optional<T>& v) {
    if (v) {
      Codec<T>::write(w, *v);
    } else {
      // None is written as null, which this codec reads back as none.
      w.null();
    }
  }
};

// Fixed-length arrays: an RGB triple, an aiming window.
template <class T, std::size_t N>
struct Codec<std::array<T, N>> {
  static ReadError read(const Json& v, std::array<T, N>& out) {
    // Built once for each T and N, on the first read.
    static const std::string expected = "an array of length " + std::to_string(N);
    if (!v.is_array()) return invalid_type(v, expected);
    // An element error wins over the length error: ["x"] read as three integers complains about
    // the string, not about length 1.
    if (v.size() < N) {
      // Elements before the end are read first, as a sequence reader would.
      for (std::size_t i = 0; i < v.size(); ++i) {
        if (auto err = Codec<T>::read(v[i], out[i])) return err;
      }
      return invalid_length(v.size(), expected);
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (auto err = Codec<T>::read(v[i], out[i])) return err;
    }
    // Checked after the first N elements have been read, so a bad one among them is reported
    // first. Four elements for N = 3 give "invalid length 4".
    if (v.size() > N) return invalid_length(v.size(), "fewer elements in array");
    return std::nullopt;
  }
  static void write(JsonWriter& w, const std::array<T, N>& v) {
    w.begin_array();
    for (const auto& e : v) Codec<T>::write(w, e);
    w.end_array();
  }
};

// ---- enumerations ----
// Specialise EnumNames<E> with `static constexpr std::array<std::string_view, N> names`;
// the enumerator's value is its position.
template <class E>
struct EnumNames;

// Compares names exactly, case included. The cast from the index is right only while the
// enumerators run from 0 in the order of the names.
template <class E>
std::optional<E> enum_from_name(std::string_view name) {
  const auto& names = EnumNames<E>::names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<E>(i);
  }
  return std::nullopt;
}

// A value outside the table gives an empty view, not an out-of-range read.
template <class E>
std::string_view enum_name(E v) {
  const auto i = static_cast<std::size_t>(v);
  const auto& names = EnumNames<E>::names;
  return i < names.size() ? names[i] : std::string_view{};
}

template <class E>
std::string enum_unknown(std::string_view name) {
  const auto& names = EnumNames<E>::names;
  return unknown_variant(name, one_of(names.data(), names.size()));
}

// Accepts two forms, the bare name and an object with that name as its only key and null as its
// value: "a" and {"a":null} read the same. Writing uses the bare name.
template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static ReadError read(const Json& v, E& out) {
    if (v.is_string()) {
      const auto& name = v.get_ref<const std::string&>();
      auto e = enum_from_name<E>(name);
      if (!e) return enum_unknown<E>(name);
      out = *e;
      return std::nullopt;
    }
    if (v.is_object()) {
      // Also makes sure that begin() below points at a member, since an empty object is refused
      // here.
      if (v.size() != 1) return invalid_value(v, "map with a single key");
      const auto it = v.begin();
      auto e = enum_from_name<E>(it.key());
      if (!e) return enum_unknown<E>(it.key());
      // The name is checked before the payload, so an unknown name is reported even when its value
      // is wrong too.
      if (!it.value().is_null()) return invalid_type(it.value(), "unit");
      out = *e;
      return std::nullopt;
    }
    return invalid_type(v, "string or map");
  }
  static void write(JsonWriter& w, E v) { w.string(enum_name(v)); }
};

// ---- records ----
// A field of record R: its JSON key, the member it fills and whether it may be left out
// (a left-out field keeps the member's initial value, which is the record's default).
template <class R, class T>
struct Field {
  std::string_view key;
  T R::*member;
  bool required;             // in the object form
  bool required_positional;  // in the array form
};

// Required in both forms.
template <class R, class T>
constexpr Field<R, T> req(std::string_view key, T R::*member) {
  return {key, member, true, true};
}

// May be left out in both forms. In an array a field is known only by its position, so it can be
// left out only when everything after it is left out too.
template <class R, class T>
constexpr Field<R, T> opt(std::string_view key, T R::*member) {
  return {key, member, false, false};
}

// An optional value that an object may leave out (it reads as none) but an array must hold.
template <class R, class T>
constexpr Field<R, std::optional<T>> nullable(std::string_view key, std::optional<T> R::*member) {
  return {key, member, false, true};
}

// Specialise RecordFields<R> with `static constexpr std::string_view name` and
// `static constexpr auto fields = std::tuple{req(...), opt(...), ...}`.
template <class R>
struct RecordFields;

// Detects whether RecordFields<R> has a fields member, which is what selects the record codec. The
// specialisation must therefore be declared before R is first read or written.
template <class R, class = void>
struct is_record : std::false_type {};
template <class R>
struct is_record<R, std::void_t<decltype(RecordFields<R>::fields)>> : std::true_type {};

namespace detail {

template <class R>
constexpr std::size_t field_count() {
  return std::tuple_size_v<std::remove_cvref_t<decltype(RecordFields<R>::fields)>>;
}

// Works in two passes: the first goes through the document's members and reads each into the field
// with its key, the second looks for required fields that were not seen. Keys that match no field
// are ignored.
template <class R>
ReadError read_record_object(const Json& v, R& out) {
  constexpr auto& fields = RecordFields<R>::fields;
  constexpr std::size_t n = field_count<R>();
  std::array<bool, n> present{};
  for (auto it = v.begin(); it != v.end(); ++it) {
    ReadError err;
    std::size_t index = 0;
    std::apply(
        [&](const auto&... f) {
          (([&] {
             // The lambda runs once per field, in table order, for each member of the document.
             // The err test stops later fields from being read after a failure.
             if (!err && !present[index] && f.key == it.key()) {
               present[index] = true;
               err = Codec<std::remove_cvref_t<decltype(out.*(f.member))>>::read(it.value(),
                                                                                 out.*(f.member));
             }
             // Counts every field, matched or not, so that index stays the field's own slot in
             // present.
             ++index;
           }()),
           ...);
        },
        fields);
    // Json holds its keys sorted, so when several members are bad, the one with the lowest key is
    // reported, whatever the order in the text.
    if (err) return err;
  }
  // Reached only when the members present were all read without error, so a wrong type is reported
  // before a missing field.
  ReadError missing;
  std::size_t index = 0;
  std::apply(
      [&](const auto&... f) {
        (([&] {
           // Keeps the first missing field in table order.
           if (!missing && f.required && !present[index]) missing = missing_field(f.key);
           ++index;
         }()),
         ...);
      },
      fields);
  return missing;
}

// Reads element i into field i of the table, so the order of the table is part of the accepted
// format: moving a field changes how existing arrays are read.
template <class R>
ReadError read_record_array(const Json& v, R& out) {
  constexpr auto& fields = RecordFields<R>::fields;
  constexpr std::size_t n = field_count<R>();
  ReadError err;
  std::size_t index = 0;
  bool ended = false;
  std::apply(
      [&](const auto&... f) {
        (([&] {
           // This return leaves only the lambda for one field; the fold still visits the remaining
           // ones, and each of them stops here as well.
           if (err || ended) return;
           if (index < v.size()) {
             err = Codec<std::remove_cvref_t<decltype(out.*(f.member))>>::read(v[index],
                                                                               out.*(f.member));
           } else if (f.required_positional) {
             // The length given is the position of the field that was not reached: with three
             // required fields, [1,2] fails at index 2 and reports length 2. An optional field
             // past the end takes neither branch and keeps its default.
             err = invalid_length(index, "struct " + std::string(RecordFields<R>::name) + " with " +
                                             std::to_string(n) + " elements");
             ended = true;
           }
           ++index;
         }()),
         ...);
      },
      fields);
  if (err) return err;
  // Surplus elements are refused, unlike unknown keys in the object form, but only after the
  // fields themselves were read without error.
  if (v.size() > n) return invalid_length(v.size(), "fewer elements in array");
  return std::nullopt;
}

}  // namespace detail

template <class R>
struct Codec<R, std::enable_if_t<is_record<R>::value>> {
  static ReadError read(const Json& v, R& out) {
    // Reads into a fresh record, so left-out fields take the record's defaults, not what out held
    // before, and out is unchanged on an error.
    R value{};
    ReadError err;
    if (v.is_object()) {
      err = detail::read_record_object(v, value);
    } else if (v.is_array()) {
      err = detail::read_record_array(v, value);
    } else {
      err = invalid_type(v, "struct " + std::string(RecordFields<R>::name));
    }
    if (err) return err;
    out = std::move(value);
    return std::nullopt;
  }
  // Writes each field in table order, including those equal to their defaults and empty optionals,
  // which appear as null. Output is always the object form, even for a record that was read from
  // an array.
  static void write(JsonWriter& w, const R& v) {
    w.begin_object();
    std::apply(
        [&](const auto&... f) {
          ((w.key(f.key),
            Codec<std::remove_cvref_t<decltype(v.*(f.member))>>::write(w, v.*(f.member))),
           ...);
        },
        RecordFields<R>::fields);
    w.end_object();
  }
};

// Reads the named arguments of a command object one by one, used by the command bridge.
template <class R>
Result<R> read_record(const Json& v) {
  // The record codec decides what is accepted, so the array form works here too, and the first
  // error ends the read.
  return read_as<R>(v);
}

}  // namespace tembrin
