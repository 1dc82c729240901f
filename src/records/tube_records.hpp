// LED-tube configuration records: the wiring table, its generator parameters and the tube test.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace tembrin {

// Gives the LED-tube settings their in-memory shape and their JSON form side by side. The enums
// and structs hold plain values; an EnumNames table spells the values of each enum, and for
// Generator, Tube and TubesConfig a RecordFields tuple ties JSON keys to members. TubeTest has a
// Codec of its own instead. A new enumerator or member therefore needs its table changed too.
// LedAddress and LedPoint have neither table nor Codec here.
enum class ColorOrder : std::uint8_t { RGB, RBG, GRB, GBR, BRG, BGR };
enum class TubeZone : std::uint8_t { Matrix, Apart };
enum class TubeDirection : std::uint8_t { Up, Down };
// Serpentine needs several tubes to mean anything, so it is missing from TubeDirection, which a
// single Tube and the generator's extra_dir use.
enum class RunDirection : std::uint8_t { Up, Down, Serpentine };
enum class TubeOrder : std::uint8_t { LeftToRight, RightToLeft };
enum class TubeAddressing : std::uint8_t { Continuous, OnePerUniverse };

struct Generator {
  std::uint32_t count = 0;
  std::uint32_t led = 0;
  TubeOrder order = TubeOrder::LeftToRight;
  RunDirection dir = RunDirection::Up;
  std::uint32_t extra_count = 0;
  std::uint32_t extra_led = 0;
  TubeDirection extra_dir = TubeDirection::Up;
  TubeAddressing addressing = TubeAddressing::Continuous;
  std::uint32_t universe = 0;
  std::uint32_t address = 0;
};

struct Tube {
  std::string name;
  TubeZone zone = TubeZone::Matrix;
  // Counts from 1, since LedPoint::column is pos - 1: pos 1 is column 0. The default 0 names no
  // column.
  std::uint32_t pos = 0;
  std::uint32_t led = 0;
  TubeDirection dir = TubeDirection::Up;
  std::uint32_t universe = 0;
  std::uint32_t address = 0;
};

struct TubesConfig {
  std::string node_id;
  float brightness = 1;
  ColorOrder color_order = ColorOrder::RGB;
  float gamma = 1;
  // 170 pixels of 3 channels take 510 of the 512 channels of a DMX universe; a 171st would need
  // 513.
  std::uint32_t px_per_universe = 170;
  Generator generator;
  std::vector<Tube> tubes;
};

enum class TubeTestKind : std::uint8_t { Identify, Chase, Gradient, Color };

struct TubeTest {
  // Decides which member below counts; Chase and Gradient use neither.
  TubeTestKind kind = TubeTestKind::Identify;
  std::uint64_t tube = 0;             // identify
  std::array<std::uint8_t, 3> rgb{};  // color
};

// One LED's place in the output: Art-Net universe and 0-based offset of its first channel.
struct LedAddress {
  std::uint32_t universe = 0;
  // Offset 0 is DMX channel 1. In a universe filled from offset 0 with 170 pixels, the last one
  // has offset 169 * 3 = 507 and takes channels 508 to 510.
  std::uint32_t offset = 0;
};

// One LED's place in the normalised picture: x 0 (left) to 1 (right), y 0 (bottom) to 1 (top).
struct LedPoint {
  float x = 0;
  float y = 0;
  std::size_t column = 0;  // the tube's pos - 1
  std::size_t index = 0;   // the LED's index in its tube
};

// Tagged by "type"; the object and the positional form, with the reader's own texts.
template <>
struct Codec<TubeTest> {
  static ReadError read(const Json& v, TubeTest& out);
  static void write(JsonWriter& w, const TubeTest& v);
};

template <>
struct EnumNames<ColorOrder> {
  // Listed in the order of the enumerators, so names[3] is the text of GBR. The array size must
  // follow the enum: a surplus string does not compile, but a missing one leaves an empty
  // string_view at the end.
  static constexpr std::array<std::string_view, 6> names = {"RGB", "RBG", "GRB",
                                                            "GBR", "BRG", "BGR"};
};
template <>
struct EnumNames<TubeZone> {
  static constexpr std::array<std::string_view, 2> names = {"matrix", "apart"};
};
template <>
struct EnumNames<TubeDirection> {
  static constexpr std::array<std::string_view, 2> names = {"up", "down"};
};
template <>
struct EnumNames<RunDirection> {
  static constexpr std::array<std::string_view, 3> names = {"up", "down", "serpentine"};
};
template <>
struct EnumNames<TubeOrder> {
  // The JSON spelling is independent of the C++ names: renaming LeftToRight changes nothing in the
  // JSON, changing the string here does.
  static constexpr std::array<std::string_view, 2> names = {"leftToRight", "rightToLeft"};
};
template <>
struct EnumNames<TubeAddressing> {
  static constexpr std::array<std::string_view, 2> names = {"continuous", "onePerUniverse"};
};
template <>
struct EnumNames<TubeTestKind> {
  static constexpr std::array<std::string_view, 4> names = {"identify", "chase", "gradient",
                                                            "color"};
};

// Every field of the tube records is required.
template <>
struct RecordFields<Generator> {
  static constexpr std::string_view name = "Generator";
  // As no key may be missing, the member defaults of Generator serve objects built in code, not
  // gaps in the JSON.
  static constexpr auto fields = std::tuple{req("count", &Generator::count),
                                            req("led", &Generator::led),
                                            req("order", &Generator::order),
                                            req("dir", &Generator::dir),
                                            req("extraCount", &Generator::extra_count),
                                            req("extraLed", &Generator::extra_led),
                                            req("extraDir", &Generator::extra_dir),
                                            req("addressing", &Generator::addressing),
                                            req("universe", &Generator::universe),
                                            req("address", &Generator::address)};
};

template <>
struct RecordFields<Tube> {
  static constexpr std::string_view name = "Tube";
  static constexpr auto fields = std::tuple{
      req("name", &Tube::name),      req("zone", &Tube::zone), req("pos", &Tube::pos),
      req("led", &Tube::led),        req("dir", &Tube::dir),   req("universe", &Tube::universe),
      req("address", &Tube::address)};
};

template <>
struct RecordFields<TubesConfig> {
  static constexpr std::string_view name = "TubesConfig";
  // The generator and each tube are records themselves, with their keys in the two specialisations
  // above.
  static constexpr auto fields = std::tuple{req("nodeId", &TubesConfig::node_id),
                                            req("brightness", &TubesConfig::brightness),
                                            req("colorOrder", &TubesConfig::color_order),
                                            req("gamma", &TubesConfig::gamma),
                                            req("pxPerUniverse", &TubesConfig::px_per_universe),
                                            req("generator", &TubesConfig::generator),
                                            req("tubes", &TubesConfig::tubes)};
};

}  // namespace tembrin
