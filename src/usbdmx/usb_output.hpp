// The "usb-dmx" thread: finds the port, detects the interface, streams one engine universe.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/locked.hpp"
#include "base/worker.hpp"
#include "output/output_config.hpp"
#include "platform/serial_port.hpp"
#include "playback/engine_state.hpp"
#include "usbdmx/port_listing.hpp"
#include "usbdmx/usb_status.hpp"

namespace tembrin {

using PortLister = std::function<std::vector<UsbPortInfo>()>;
using PortOpener = std::function<Result<std::unique_ptr<SerialPort>>(
    const std::string& path, const SerialSettings& settings)>;

inline constexpr std::uint32_t kProBaud = 115200;
inline constexpr std::uint32_t kOpenDmxBaud = 250000;

// What the thread is handed. Only ports that `list_ports` gives are ever opened.
struct UsbDmxContext {
  StopFlag stop;
  std::shared_ptr<Locked<ArtNetConfig>> output_config;
  std::shared_ptr<Locked<UsbStatus>> status;
  EngineHandle engine;
  // Real time, never the host's hand-driven clock: the device keeps its own pace.
  Clock* clock = &system_clock();
  PortLister list_ports = list_serial_ports;
  PortOpener open_port = open_serial_port;
};

// The body of "usb-dmx": rounds of connect and stream until the stop flag is seen raised.
// Failures only show in the status; the thread never ends on one.
void run_usb_dmx(UsbDmxContext context);

// Opens for sending: 1 stop bit for pro, 2 otherwise; 500 ms time-out.
Result<std::unique_ptr<SerialPort>> open_dmx_port(const PortOpener& open, const std::string& path,
                                                  UsbKind kind, std::uint32_t baud);

// "Enttec Pro" or "Open DMX".
std::string_view usb_kind_display_name(UsbKind kind);
// 25 ms for pro, 23 ms for Open DMX.
Duration usb_frame_period(UsbKind kind);
// "Enttec Pro · univers 1 → ttyUSB0": the configured universe and the path's last component.
std::string usb_sending_message(UsbKind kind, std::uint32_t universe, std::string_view path);

// Universe number `universe` (1-based); 0 or a number beyond the engine's universes gives zeros.
void copy_universe(const EngineState& engine, std::uint32_t universe, Universe& out);

}  // namespace tembrin
