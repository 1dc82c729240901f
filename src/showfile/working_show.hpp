// The working show: "show.json" at start-up and the name of its safety copy.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "json/json.hpp"

namespace tembrin {

// Start-up: "show.json" as the initial snapshot (none when missing or not JSON); a show with
// content is first copied to "show.prev.json" beside it (a failed copy is ignored).
std::optional<Json> load_working_show(const std::optional<std::filesystem::path>& show_path);

// Copies "show.json" under a fresh safety-copy name beside it, then keeps the 30 newest safety
// copies. Every failure is ignored: the show is then applied without the copy.
void keep_safety_copy(const std::filesystem::path& show_path);

// "show.avant-vide-{seconds}.json" in `folder`, or "-2", "-3"... when that name is taken.
std::filesystem::path safety_copy_path(
    const std::filesystem::path& folder, std::uint64_t seconds,
    const std::function<bool(const std::filesystem::path&)>& taken);

}  // namespace tembrin
