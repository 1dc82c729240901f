// Fixture profiles read by position from "profiles.dat", inflated when the index says so.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "fixture_library/library_index.hpp"
#include "json/json.hpp"

namespace tembrin {

inline constexpr std::uint64_t kMaxProfileBlock = 64ull * 1024 * 1024;
// A block of at most 64 MiB may still inflate without end; beyond this it is damaged.
inline constexpr std::size_t kMaxInflatedProfile = 256ull * 1024 * 1024;

inline constexpr std::string_view kProfileEmptyOrTooBigText = "Profil vide ou trop grand.";
inline constexpr std::string_view kProfileInflateText = "Profil abîmé (décompression).";
inline constexpr std::string_view kProfileWrongDeviceText = "Profil abîmé (mauvais appareil).";

// Raw DEFLATE (no header, no trailer) decoded whole; none when the stream does not decode or
// decodes to more than `limit` bytes. Bytes after the end of the stream are not looked at.
std::optional<std::string> inflate_raw(std::string_view block,
                                       std::size_t limit = kMaxInflatedProfile);

// Exactly `length` bytes from `offset` of the file, with the texts of the failing step.
Result<std::string> read_profile_block(const std::filesystem::path& file, std::uint64_t offset,
                                       std::uint64_t length);

// The block's bytes (inflated when `deflate`) as the profile of device `id`.
Result<Json> profile_from_block(std::string_view block, bool deflate, std::string_view id);

// Under the library lock: the profile of the first row whose id is `id`.
Result<Json> load_profile(LibraryState& state, std::string_view id);

}  // namespace tembrin
