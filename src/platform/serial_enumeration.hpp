// Serial ports of the machine, found in sysfs, with the USB device's ids and names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace tembrin {

enum class SerialPortType : std::uint8_t { Usb, Other };

struct SerialPortEntry {
  std::string name;  // device path
  SerialPortType type = SerialPortType::Other;
  // The rest only for a port below a USB device.
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  std::optional<std::string> manufacturer = std::nullopt;
  std::optional<std::string> product = std::nullopt;
  std::optional<std::string> serial_number = std::nullopt;

  bool operator==(const SerialPortEntry&) const = default;
};

// Every tty of `sysfs_root`/class/tty that has a device (virtual consoles and pseudo-terminals
// have none), named "/dev/<tty>", in name order. A port whose device sits below a USB device (the
// first ancestor with idVendor and idProduct) is typed USB with that device's ids and its
// manufacturer, product and serial texts. Fails only when the tty class cannot be read.
Result<std::vector<SerialPortEntry>> enumerate_sysfs_serial_ports(
    const std::filesystem::path& sysfs_root);

// The machine's ports (/sys), then the extra ports whose path exists.
Result<std::vector<SerialPortEntry>> list_system_serial_ports();

// Test seam for the host only: one more port, listed while its path exists.
void add_extra_serial_port(SerialPortEntry entry);

}  // namespace tembrin
