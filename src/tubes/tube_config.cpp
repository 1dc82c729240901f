// Reading, writing and defaulting the tube configuration; "tubes.json" at start-up.
#include "tubes/tube_config.hpp"

#include "platform/atomic_file.hpp"
#include "tubes/tube_generator.hpp"
#include "tubes/tube_validation.hpp"

namespace tembrin {

// Turns the tube configuration into JSON text and back, and supplies the built-in one when no
// usable file exists. At start-up load_tubes_config goes through read_tubes_file to
// checked_file_config, which reads, parses and validates in that order; a failure at any of these
// steps ends in the default. Saving goes the other way, from the record through the pretty text to
// an atomic file write.
Generator default_generator() {
  Generator g;
  g.count = 26;
  g.led = 120;
  g.order = TubeOrder::LeftToRight;
  g.dir = RunDirection::Up;
  g.extra_count = 0;
  g.extra_led = 120;
  g.extra_dir = TubeDirection::Up;
  g.addressing = TubeAddressing::Continuous;
  g.universe = 0;
  g.address = 1;
  return g;
}

TubesConfig default_tubes_config() {
  TubesConfig config;
  config.node_id = "tubes";
  config.brightness = 1.0f;
  config.color_order = ColorOrder::RGB;
  config.gamma = 1.0f;
  config.px_per_universe = kDefaultPxPerUniverse;
  // The table is derived from the generator stored just above, so the two agree: 26 tubes of 120
  // LEDs, 3,120 in all.
  config.generator = default_generator();
  // Far below the generator's limits, so the table always comes.
  config.tubes = std::move(generate_tube_list(config.generator, kDefaultPxPerUniverse)).value();
  return config;
}

Result<TubesConfig> tubes_config_from_value(const Json& value) {
  return read_as<TubesConfig>(value);
}

Result<Generator> generator_from_value(const Json& value) {
  return read_as<Generator>(value);
}

Result<TubesConfig> tubes_config_from_text(std::string_view text) {
  auto doc = parse_json(text, kFileParse);
  if (!doc) return std::move(doc).take_error();
  return read_as<TubesConfig>(*doc);
}

namespace {

Result<TubesConfig> checked_file_config(const std::filesystem::path& path) {
  std::string text;
  // read_whole_file gives a value on failure, so a true test here means that text cannot be used.
  if (auto failure = read_whole_file(path, text)) return make_error(std::move(failure->text));
  auto config = tubes_config_from_text(text);
  if (!config) return config;
  // Only whether the file validates matters here; its warnings are shown to nobody.
  if (auto summary = validate_tubes_config(*config); !summary) {
    return std::move(summary).take_error();
  }
  return config;
}

}  // namespace

TubesConfig read_tubes_file(const std::filesystem::path& path) {
  auto config = checked_file_config(path);
  // The reason for a failure is dropped here, so a caller cannot tell a default from a file that
  // holds the same values.
  return config ? std::move(config).value() : default_tubes_config();
}

TubesConfig load_tubes_config(const std::optional<std::filesystem::path>& path) {
  return path ? read_tubes_file(*path) : default_tubes_config();
}

std::string tubes_config_pretty(const TubesConfig& config) {
  return to_json_text(config, true);
}

std::string tubes_config_compact(const TubesConfig& config) {
  return to_json_text(config, false);
}

std::string write_tube_list(const std::vector<Tube>& tubes) {
  return to_json_text(tubes, false);
}

std::optional<std::string> write_tubes_file(const std::filesystem::path& path,
                                            const TubesConfig& config) {
  // A value means failure here too; the empty optional returned below means that the file was
  // written.
  if (auto failure = write_file_atomically(path, tubes_config_pretty(config))) {
    return std::move(failure->text);
  }
  return std::nullopt;
}

TubesConfig clone_tubes_config(const TubesConfig& config) {
  return config;
}

}  // namespace tembrin
