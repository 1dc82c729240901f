// The JSON files of the data folder: pretty write, read with its French texts, times and names.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "json/json.hpp"

namespace tembrin {

// Pretty form (sorted keys, two-space indent, no final line feed) through a flushed temporary file
// of its own beside the target (never opened through a link, removed on failure), then a rename.
// Texts: a folder that cannot be made or a failed rename give the system's text alone; a failed
// write of the temporary file gives "Écriture impossible ({target}) : {system text}".
Status write_json_file(const std::filesystem::path& target, const Json& value);

// "Lecture impossible ({path}) : {system text}", or "{path} n'est pas un show lisible." for
// anything that is not exactly one JSON value.
Result<Json> read_json_file(const std::filesystem::path& path);

// Modification time (links followed) in Unix milliseconds; 0 when unknown or before 1970.
std::uint64_t file_mtime_ms(const std::filesystem::path& path);

// Unix milliseconds (sub-second part truncated); 0 before 1970.
std::uint64_t unix_ms(std::chrono::system_clock::time_point t);
std::uint64_t unix_now_ms();

// A free text made into a safe file name (may be empty): control characters and \/:*?"<>| become
// spaces, white space collapses, full stops are taken off both ends, at most 60 characters.
std::string sanitize_file_name(std::string_view text);

// The text after the last full stop of the last path component, that full stop not being the
// component's first character; none without one.
std::optional<std::string> file_extension(const std::filesystem::path& p);
bool has_extension(const std::filesystem::path& p, std::string_view extension);

}  // namespace tembrin
