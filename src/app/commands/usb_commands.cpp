// "usb_ports": the serial ports offered for the USB DMX interface, likely ones first.
#include "app/commands.hpp"
#include "usbdmx/port_listing.hpp"

namespace tembrin {
namespace {

Reply usb_ports(const Args&) {
  return Reply::value(list_serial_ports());
}

}  // namespace

void append_usb_commands(std::vector<CommandEntry>& table) {
  table.push_back({"usb_ports", nullptr, usb_ports});
}

}  // namespace tembrin
