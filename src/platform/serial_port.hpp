// Serial port I/O: the operations the USB DMX output relies on, and the Linux tty behind them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/result.hpp"

namespace tembrin {

// Always 8 data bits, no parity, no flow control; DTR is left as it is.
struct SerialSettings {
  std::uint32_t baud = 115200;
  int stop_bits = 1;                       // 1 or 2
  std::chrono::milliseconds timeout{500};  // of each read or write

  bool operator==(const SerialSettings&) const = default;
};

// One open port in exclusive use; destroying it closes the device and ends that use.
// Every failure is the system's (or the layer's) readable error text.
class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // Discards pending input and output.
  virtual Status clear() = 0;
  // Every byte or an error; waits at most the time-out.
  virtual Status write_all(std::span<const std::uint8_t> bytes) = 0;
  // The bytes available, up to the buffer's size, waiting at most the time-out; a time-out is an
  // error.
  virtual Result<std::size_t> read(std::span<std::uint8_t> buffer) = 0;
  // Waits until every written byte has left the device.
  virtual Status flush() = 0;
  virtual Status set_break() = 0;
  virtual Status clear_break() = 0;
};

// Opens a tty device with the settings (termios2, so any baud rate, 250000 included), in exclusive
// use, close-on-exec (a relaunched process must not find the port busy) and without becoming the
// controlling terminal. A file that is not a tty is refused.
Result<std::unique_ptr<SerialPort>> open_serial_port(const std::string& path,
                                                     const SerialSettings& settings);

}  // namespace tembrin
