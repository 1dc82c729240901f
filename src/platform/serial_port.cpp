// A Linux tty as a SerialPort: termios2 settings, poll time-outs, break and drain ioctls.
#include "platform/serial_port.hpp"

// termios2 and BOTHER come from the kernel's headers, which clash with <termios.h>; the ioctls
// below stand in for the libc wrappers (TCSBRK 1 is tcdrain, TCFLSH is tcflush).
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "base/system_error.hpp"

namespace tembrin {
namespace {

using SteadyClock = std::chrono::steady_clock;

Error error_of(int error_number) {
  return make_error(system_error_text(error_number));
}

Error last_error() {
  return error_of(errno);
}

class TtyPort final : public SerialPort {
 public:
  TtyPort(int fd, std::chrono::milliseconds timeout) : fd_(fd), timeout_(timeout) {}
  ~TtyPort() override {
    // Another holder of the device (sharing it as root) must not keep it locked after us.
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
  }
  TtyPort(const TtyPort&) = delete;
  TtyPort& operator=(const TtyPort&) = delete;

  Status clear() override { return check(::ioctl(fd_, TCFLSH, TCIOFLUSH)); }

  Status write_all(std::span<const std::uint8_t> bytes) override {
    const auto deadline = SteadyClock::now() + timeout_;
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) return last_error();
      if (auto s = wait_until_ready(POLLOUT, deadline); !s) return s;
    }
    return {};
  }

  Result<std::size_t> read(std::span<std::uint8_t> buffer) override {
    const auto deadline = SteadyClock::now() + timeout_;
    for (;;) {
      // With VMIN and VTIME 0 an empty read means no data, so poll decides when to read.
      if (auto s = wait_until_ready(POLLIN, deadline); !s) return std::move(s).take_error();
      const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
      if (n > 0) return static_cast<std::size_t>(n);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n < 0) return last_error();
      // Readable yet empty: the line was hung up.
      return error_of(EIO);
    }
  }

  Status flush() override { return check(::ioctl(fd_, TCSBRK, 1)); }
  Status set_break() override { return check(::ioctl(fd_, TIOCSBRK)); }
  Status clear_break() override { return check(::ioctl(fd_, TIOCCBRK)); }

 private:
  static Status check(int rc) {
    if (rc < 0) return last_error();
    return {};
  }

  Status wait_until_ready(short events, SteadyClock::time_point deadline) const {
    for (;;) {
      const auto left = deadline - SteadyClock::now();
      if (left <= SteadyClock::duration::zero()) return error_of(ETIMEDOUT);
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      const timespec wait{static_cast<time_t>(ns / 1'000'000'000),
                          static_cast<long>(ns % 1'000'000'000)};
      pollfd p{fd_, events, 0};
      const int r = ::ppoll(&p, 1, &wait, nullptr);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return last_error();
      if (r == 0) return error_of(ETIMEDOUT);
      if (p.revents & events) return {};
      // Hung up or failed without being ready: the device is gone.
      return error_of(EIO);
    }
  }

  int fd_;
  std::chrono::milliseconds timeout_;
};

Status configure(int fd, const SerialSettings& settings) {
  termios2 tio{};
  if (::ioctl(fd, TCGETS2, &tio) < 0) return last_error();
  tio.c_iflag = 0;
  tio.c_oflag = 0;
  tio.c_lflag = 0;
  // HUPCL is kept as found: DTR is not ours to change.
  tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT) | CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT) | CS8 | CREAD | CLOCAL;
  if (settings.stop_bits == 2) tio.c_cflag |= CSTOPB;
  tio.c_ispeed = settings.baud;
  tio.c_ospeed = settings.baud;
  // Reads never block inside the driver: poll does the waiting.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (::ioctl(fd, TCSETS2, &tio) < 0) return last_error();
  return {};
}

}  // namespace

Result<std::unique_ptr<SerialPort>> open_serial_port(const std::string& path,
                                                     const SerialSettings& settings) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return last_error();
  // A file that is not a tty fails here (ENOTTY), before anything is written to it.
  if (::ioctl(fd, TIOCEXCL) < 0) {
    const int e = errno;
    ::close(fd);
    return error_of(e);
  }
  auto port = std::make_unique<TtyPort>(fd, settings.timeout);
  if (auto s = configure(fd, settings); !s) return std::move(s).take_error();
  return std::unique_ptr<SerialPort>(std::move(port));
}

}  // namespace tembrin
