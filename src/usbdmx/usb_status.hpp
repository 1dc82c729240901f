// What the USB DMX output is doing, as the status report shows it.
#pragma once

#include <optional>
#include <string>

#include "output/node_status.hpp"
#include "output/output_config.hpp"

namespace tembrin {

struct UsbStatus {
  OutputState state = OutputState::Off;
  std::string message = "Désactivé";
  std::optional<std::string> port;
  std::optional<UsbKind> kind;  // never auto
  float fps = 0;
};

template <>
struct RecordFields<UsbStatus> {
  static constexpr std::string_view name = "UsbStatus";
  static constexpr auto fields = std::tuple{
      req("state", &UsbStatus::state), req("message", &UsbStatus::message),
      opt("port", &UsbStatus::port), opt("kind", &UsbStatus::kind), req("fps", &UsbStatus::fps)};
};

}  // namespace tembrin
