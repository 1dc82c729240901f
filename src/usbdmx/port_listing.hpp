// The serial ports offered for USB DMX ("usb_ports"): which are kept, their labels, likely first.
#pragma once

#include <string>
#include <vector>

#include "json/record.hpp"
#include "platform/serial_enumeration.hpp"

namespace tembrin {

struct UsbPortInfo {
  std::string name;     // device path
  std::string label;    // for the operator
  bool likely = false;  // FTDI or "dmx" in its names: chosen when no port is configured

  bool operator==(const UsbPortInfo&) const = default;
};

template <>
struct RecordFields<UsbPortInfo> {
  static constexpr std::string_view name = "UsbPortInfo";
  static constexpr auto fields =
      std::tuple{req("name", &UsbPortInfo::name), req("label", &UsbPortInfo::label),
                 req("likely", &UsbPortInfo::likely)};
};

inline constexpr std::uint16_t kFtdiVendorId = 0x0403;

// Drops the dial-in twins ("/dev/tty." names longer than 8 characters) and every port that is not
// USB, labels the rest and puts the likely ones first, keeping the layer's order otherwise.
std::vector<UsbPortInfo> usb_ports_from(const std::vector<SerialPortEntry>& ports);

// The machine's ports through those rules; an enumeration failure gives the empty list.
std::vector<UsbPortInfo> list_serial_ports();

}  // namespace tembrin
