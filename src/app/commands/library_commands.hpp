// The replies of "library_status", "library_search" and "library_profile".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fixture_library/library_state.hpp"
#include "json/record.hpp"

namespace tembrin {

struct LibraryStatus {
  bool available = false;
  std::uint64_t count = 0;
  std::string built;
  std::string dir;
  Json sources;  // null when the index does not load
  std::string message;
};

template <>
struct RecordFields<LibraryStatus> {
  static constexpr std::string_view name = "LibraryStatus";
  static constexpr auto fields = std::tuple{
      req("available", &LibraryStatus::available), req("count", &LibraryStatus::count),
      req("built", &LibraryStatus::built),         req("dir", &LibraryStatus::dir),
      req("sources", &LibraryStatus::sources),     req("message", &LibraryStatus::message)};
};

// One device of a search reply, with the row's own texts.
struct LibraryDevice {
  std::string id;
  std::string maker;
  std::string model;
  std::string kind;
  std::string modes;
  bool parts = false;
};

template <>
struct RecordFields<LibraryDevice> {
  static constexpr std::string_view name = "LibraryDevice";
  static constexpr auto fields =
      std::tuple{req("id", &LibraryDevice::id),       req("maker", &LibraryDevice::maker),
                 req("model", &LibraryDevice::model), req("kind", &LibraryDevice::kind),
                 req("modes", &LibraryDevice::modes), req("parts", &LibraryDevice::parts)};
};

// Each under the library lock, which the caller holds for the whole call. Never fails.
LibraryStatus library_status(LibraryState& state);

// The failure of the index as an error; otherwise the best devices, copied out of the index.
Result<std::vector<LibraryDevice>> library_search(
    LibraryState& state, std::string_view query,
    const std::optional<std::vector<std::string>>& kinds, std::optional<std::uint64_t> limit);

}  // namespace tembrin
