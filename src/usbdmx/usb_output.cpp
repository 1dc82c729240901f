// The rounds of "usb-dmx": settings, port choice, probe, opening, streaming and the status texts.
#include "usbdmx/usb_output.hpp"

#include <array>
#include <chrono>

#include "base/rate_window.hpp"
#include "usbdmx/enttec.hpp"

namespace tembrin {
namespace {

using namespace std::chrono_literals;

// Drives a USB DMX interface from its own thread. Each round copies the settings, chooses a port,
// probes it if the kind is automatic, reopens it for sending and streams frames until a stop, a
// changed connection setting or an error. Failures are published to the shared status and followed
// by a pause, after which a new round starts from scratch. Settings, status and engine each have
// their own lock, held just long enough to copy data in or out.
constexpr auto kWaitStep = 50ms;
// Pauses are counted in steps of 50 ms: 300 ms when disabled, 1 s after an unplugged port, 1.5 s
// after a failed probe.
constexpr int kDisabledSteps = 6;
constexpr int kUnpluggedSteps = 20;
constexpr int kProbeFailedSteps = 30;
constexpr auto kProbeTimeout = 40ms;
constexpr auto kProbeWindow = 450ms;
constexpr std::size_t kProbeReadSize = 64;
constexpr auto kPortTimeout = 500ms;
constexpr auto kBreak = 150us;
constexpr auto kMark = 20us;

enum class StreamEnd { Stopped, SettingsChanged, Failed };

// The universe is left out on purpose: stream reads it anew for each frame, so changing it needs
// no reopening of the port.
bool same_connection(const UsbConfig& a, const UsbConfig& b) {
  return a.enabled == b.enabled && a.port == b.port && a.kind == b.kind;
}

class UsbRunner {
 public:
  explicit UsbRunner(UsbDmxContext context) : c_(std::move(context)) {}

  void run() {
    while (!stopped()) {
      try {
        round();
      } catch (...) {
        // Nothing may end the thread but the stop flag; try again after the usual pause.
        wait_steps(kUnpluggedSteps);
      }
    }
  }

 private:
  bool stopped() const { return c_.stop->requested(); }
  Instant now() const { return c_.clock->now(); }
  UsbConfig settings() const { return c_.output_config->lock()->usb; }

  void publish(OutputState state, std::string message, std::optional<std::string> port,
               std::optional<UsbKind> kind, float fps) {
    *c_.status->lock() = UsbStatus{state, std::move(message), std::move(port), kind, fps};
  }

  // Waits in short slices and gives up early on a stop, so a long pause does not delay the end of
  // the thread.
  void wait_steps(int steps) {
    for (int i = 0; i < steps && !stopped(); ++i) {
      if (c_.clock->wait_for(kWaitStep, *c_.stop)) return;
    }
  }

  void round() {
    const UsbConfig taken = settings();
    if (!taken.enabled) {
      publish(OutputState::Off, "Désactivé", std::nullopt, std::nullopt, 0);
      wait_steps(kDisabledSteps);
      return;
    }

    const auto ports = c_.list_ports();
    const UsbPortInfo* chosen = nullptr;
    for (const auto& p : ports) {
      // Without a configured port the first likely one wins; a configured name must match the
      // whole device path but need not be likely.
      if (taken.port.empty() ? p.likely : p.name == taken.port) {
        chosen = &p;
        break;
      }
    }
    if (!chosen) {
      publish(
          OutputState::Unconfigured,
          taken.port.empty() ? "Aucun boîtier DMX USB branché" : taken.port + " n'est pas branché",
          std::nullopt, std::nullopt, 0);
      wait_steps(kUnpluggedSteps);
      return;
    }
    const std::string path = chosen->name;

    UsbKind kind = taken.kind;
    if (kind == UsbKind::Auto) {
      auto probed = probe(path);
      if (!probed) {
        publish(OutputState::Error, "Ouverture impossible : " + probed.error(), path, std::nullopt,
                0);
        wait_steps(kProbeFailedSteps);
        return;
      }
      kind = *probed;
    }

    // The probe's own handle was closed when probe returned, so the port is free to be opened
    // again with the settings for sending.
    auto port =
        open_dmx_port(c_.open_port, path, kind, kind == UsbKind::Pro ? kProBaud : kOpenDmxBaud);
    if (!port) {
      publish(OutputState::Error, port.error() + " (débranché ?)", path, kind, 0);
      wait_steps(kUnpluggedSteps);
      return;
    }

    std::string failure;
    const StreamEnd end = stream(taken, path, kind, **port, failure);
    // Closes the device before the pause below, so it is not held while the thread waits.
    port->reset();
    // A stop or a settings change publishes nothing and goes straight back to run, which ends or
    // starts the next round at once.
    if (end == StreamEnd::Failed) {
      publish(OutputState::Error, failure + " (débranché ?)", path, kind, 0);
      wait_steps(kUnpluggedSteps);
    }
  }

  // Pro when its answer shows up within the window after the request, else Open DMX. Read
  // errors and time-outs only mean nothing came yet.
  Result<UsbKind> probe(const std::string& path) {
    auto opened = c_.open_port(path, SerialSettings{kProBaud, 1, kProbeTimeout});
    if (!opened) return std::move(opened).take_error();
    SerialPort& port = **opened;
    (void)port.clear();
    if (auto s = port.write_all(kProbeRequest); !s) return std::move(s).take_error();
    const Instant deadline = now() + kProbeWindow;
    std::vector<std::uint8_t> received;
    std::array<std::uint8_t, kProbeReadSize> chunk{};
    while (now() < deadline) {
      auto n = port.read(chunk);
      if (!n) {
        // A hung-up line fails every read at once: pause instead of spinning to the deadline.
        c_.clock->sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      received.insert(received.end(), chunk.begin(), chunk.begin() + static_cast<long>(*n));
      // The whole buffer is searched, not just the last chunk, because 7E may end one read and 03
      // begin the next.
      if (received.size() >= 2 && contains_probe_answer(received)) return UsbKind::Pro;
    }
    return UsbKind::OpenDmx;
  }

  // A Pro takes a complete message and makes the DMX timing itself. For Open DMX the host produces
  // it: break, mark, then the raw frame, in that order.
  Status send_frame(SerialPort& port, UsbKind kind, const Universe& slots) {
    if (kind == UsbKind::Pro) return port.write_all(build_pro_frame(slots));
    if (auto s = port.set_break(); !s) return s;
    c_.clock->sleep_for(kBreak);
    if (auto s = port.clear_break(); !s) return s;
    c_.clock->sleep_for(kMark);
    if (auto s = port.write_all(build_open_dmx_frame(slots)); !s) return s;
    // The next break must not start before this frame has left the device.
    return port.flush();
  }

  StreamEnd stream(const UsbConfig& taken, const std::string& path, UsbKind kind, SerialPort& port,
                   std::string& failure) {
    const Duration period = usb_frame_period(kind);
    RateWindow rate(now());
    Universe slots{};
    if (stopped()) return StreamEnd::Stopped;
    for (;;) {
      const UsbConfig current = settings();
      if (!same_connection(current, taken)) return StreamEnd::SettingsChanged;
      {
        // The engine is locked for the copy alone; holding it through the slow serial write would
        // stall playback.
        auto engine = c_.engine->lock();
        copy_universe(*engine, current.universe, slots);
      }
      // The period runs from just before the write: copying and lock waits are not part of it.
      const Instant t0 = now();
      if (auto s = send_frame(port, kind, slots); !s) {
        failure = s.error();
        return StreamEnd::Failed;
      }
      const Duration spent = now() - t0;
      // A write longer than the period is followed by no sleep, so the rate drops instead of
      // frames piling up.
      if (spent < period) c_.clock->sleep_for(period - spent);

      const float fps = rate.count_frame(now());
      publish(OutputState::Sending, usb_sending_message(kind, current.universe, path), path, kind,
              fps);
      if (stopped()) return StreamEnd::Stopped;
    }
  }

  UsbDmxContext c_;
};

}  // namespace

void run_usb_dmx(UsbDmxContext context) {
  UsbRunner(std::move(context)).run();
}

Result<std::unique_ptr<SerialPort>> open_dmx_port(const PortOpener& open, const std::string& path,
                                                  UsbKind kind, std::uint32_t baud) {
  // DMX512 characters carry two stop bits, which an Open DMX line must send itself; the Pro link
  // is an ordinary serial connection.
  return open(path, SerialSettings{baud, kind == UsbKind::Pro ? 1 : 2, kPortTimeout});
}

std::string_view usb_kind_display_name(UsbKind kind) {
  return kind == UsbKind::Pro ? "Enttec Pro" : "Open DMX";
}

// At 250000 baud, 513 characters of 11 bits take about 22.6 ms, and break and mark add 0.17 ms, so
// an Open DMX frame just fits in 23 ms. The Pro's 25 ms gives 40 frames per second.
Duration usb_frame_period(UsbKind kind) {
  return kind == UsbKind::Pro ? Duration(25ms) : Duration(23ms);
}

std::string usb_sending_message(UsbKind kind, std::uint32_t universe, std::string_view path) {
  const auto slash = path.rfind('/');
  const std::string_view device = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return std::string(usb_kind_display_name(kind)) + " · univers " + std::to_string(universe) +
         " → " + std::string(device);
}

void copy_universe(const EngineState& engine, std::uint32_t universe, Universe& out) {
  // Zero must be caught before the subtraction below, where the unsigned number would wrap around.
  // Clearing `out` also keeps the previous universe's levels from being sent on.
  if (universe == 0 || universe > engine.universes.size()) {
    out.fill(0);
    return;
  }
  out = engine.universes[universe - 1];
}

}  // namespace tembrin
