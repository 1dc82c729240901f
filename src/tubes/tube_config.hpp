// The tube configuration's readers and writers, its built-in default and the file "tubes.json".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "json/json.hpp"
#include "records/tube_records.hpp"

namespace tembrin {

inline constexpr std::uint32_t kDefaultPxPerUniverse = 170;

// 26 row tubes of 120 LEDs on node "tubes", packed from universe 0 address 1.
TubesConfig default_tubes_config();
Generator default_generator();

// Argument readers: the value the bridge parsed (a repeated key already kept its last value).
Result<TubesConfig> tubes_config_from_value(const Json& value);
Result<Generator> generator_from_value(const Json& value);

// The file reader: a repeated key or trailing text is refused.
Result<TubesConfig> tubes_config_from_text(std::string_view text);

// The file's configuration when it reads and validates, else the default; never reports.
TubesConfig read_tubes_file(const std::filesystem::path& path);
TubesConfig load_tubes_config(const std::optional<std::filesystem::path>& path);

// Pretty form through a temporary file; the system's text on failure.
std::optional<std::string> write_tubes_file(const std::filesystem::path& path,
                                            const TubesConfig& config);

std::string tubes_config_pretty(const TubesConfig& config);
std::string tubes_config_compact(const TubesConfig& config);
std::string write_tube_list(const std::vector<Tube>& tubes);

TubesConfig clone_tubes_config(const TubesConfig& config);

}  // namespace tembrin
