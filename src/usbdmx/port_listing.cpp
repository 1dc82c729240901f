// Listing rules and labels of the USB serial ports.
#include "usbdmx/port_listing.hpp"

#include "platform/unicode_text.hpp"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>

namespace tembrin {
namespace {

// Turns the system's serial port entries into the list shown to the operator. list_serial_ports
// fetches the entries, usb_ports_from filters them, and describe gives each kept port its label
// and its likely mark.
std::string_view trim(std::string_view s) {
  return trim_white_space(s);
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool dial_in_twin(const std::string& name) {
  return name.size() > 8 && name.starts_with("/dev/tty.");
}

UsbPortInfo describe(const SerialPortEntry& port) {
  // With both names absent this is a single space, which trims to nothing and triggers the
  // fallback label made of the two ids.
  const std::string text = port.manufacturer.value_or("") + " " + port.product.value_or("");
  UsbPortInfo info;
  info.name = port.name;
  info.likely =
      port.vendor_id == kFtdiVendorId || ascii_lower(text).find("dmx") != std::string::npos;
  info.label = std::string(trim(text));
  if (info.label.empty()) {
    char ids[16];
    std::snprintf(ids, sizeof ids, "USB %04x:%04x", port.vendor_id, port.product_id);
    info.label = ids;
  }
  if (port.serial_number) info.label += " · n° " + *port.serial_number;
  return info;
}

}  // namespace

std::vector<UsbPortInfo> usb_ports_from(const std::vector<SerialPortEntry>& ports) {
  std::vector<UsbPortInfo> out;
  for (const auto& port : ports) {
    if (dial_in_twin(port.name) || port.type != SerialPortType::Usb) continue;
    out.push_back(describe(port));
  }
  // The partition must be stable: the USB output takes the first likely port when none is
  // configured, so the order decides which device is used.
  std::stable_partition(out.begin(), out.end(), [](const UsbPortInfo& p) { return p.likely; });
  return out;
}

std::vector<UsbPortInfo> list_serial_ports() {
  auto ports = list_system_serial_ports();
  if (!ports) return {};
  return usb_ports_from(*ports);
}

}  // namespace tembrin
