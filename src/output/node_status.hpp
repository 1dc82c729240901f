// What each Art-Net node's output is doing, as the status report shows it.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "json/record.hpp"

namespace tembrin {

enum class OutputState : std::uint8_t { Off, Unconfigured, Sending, Error };

// Listed in the order of the enumerators, four of each: Sending has the value 2 and names[2] is
// "sending". A new state needs its name at the same position.
template <>
struct EnumNames<OutputState> {
  static constexpr std::array<std::string_view, 4> names = {"off", "unconfigured", "sending",
                                                            "error"};
};

// Entries are reused: run_output_tick swaps its vector with the published one and refills the old
// entries next time, so one can reach output_node still holding an earlier tick's values.
struct NodeStatus {
  std::string id;
  OutputState state = OutputState::Off;
  std::string message;
  float fps = 0;
  std::optional<std::string> detected;
};

template <>
struct RecordFields<NodeStatus> {
  static constexpr std::string_view name = "NodeStatus";
  static constexpr auto fields =
      std::tuple{req("id", &NodeStatus::id), req("state", &NodeStatus::state),
                 req("message", &NodeStatus::message), req("fps", &NodeStatus::fps),
                 opt("detected", &NodeStatus::detected)};
};

}  // namespace tembrin
