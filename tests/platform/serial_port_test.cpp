// The tty layer against a pseudo-terminal: settings read back, I/O, time-outs, hang-up, refusals.
#include <gtest/gtest.h>

#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/serial_port.hpp"
#include "support/temp_folder.hpp"

namespace fs = std::filesystem;

namespace tembrin {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// A pty master; its slave path stands in for the device.
class Pty : public ::testing::Test {
 protected:
  // The slave's path is asked for only after grantpt and unlockpt, since the slave cannot be
  // opened while locked. On any failure slave_ stays empty, and SetUp turns that into a failed
  // test.
  Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) {
      slave_ = ::ptsname(master_);
    }
  }
  ~Pty() override { close_master(); }

  void SetUp() override { ASSERT_FALSE(slave_.empty()) << "no pseudo-terminal"; }

  // Setting master_ to -1 makes a second call harmless: a test may close the master itself, and
  // the destructor calls this again.
  void close_master() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  // The settings as the driver holds them, through a second descriptor.
  termios2 settings_now() const {
    termios2 t{};
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal, and O_NONBLOCK
    // keeps the open from waiting for a carrier.
    const int fd = ::open(slave_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ioctl(fd, TCGETS2, &t), 0);
    ::close(fd);
    return t;
  }

  // A terminal may hand over a long frame in pieces, so reads are joined until n bytes are there.
  Bytes read_master(std::size_t n) {
    Bytes out;
    const auto end = std::chrono::steady_clock::now() + 2s;
    while (out.size() < n && std::chrono::steady_clock::now() < end) {
      std::uint8_t buf[1024];
      const ssize_t got = ::read(master_, buf, sizeof buf);
      if (got > 0) out.insert(out.end(), buf, buf + got);
    }
    return out;
  }

  int master_ = -1;
  std::string slave_;
};

TEST_F(Pty, SettingsReadBackAsAsked) {
  struct Case {
    SerialSettings settings;
    bool two_stop_bits;
  };
  // 250000 has no speed constant of its own, so it can only be set as a plain number through
  // termios2. 115200 has one, yet is expected to go the same way.
  for (const auto& c : {Case{{250000, 2, 500ms}, true}, Case{{115200, 1, 40ms}, false}}) {
    auto port = open_serial_port(slave_, c.settings);
    ASSERT_TRUE(port.ok()) << port.error();
    const termios2 t = settings_now();
    EXPECT_EQ(t.c_ospeed, c.settings.baud);
    EXPECT_EQ(t.c_ispeed, c.settings.baud);
    // BOTHER in the speed bits means that the rate is the number in c_ospeed.
    EXPECT_EQ(t.c_cflag & CBAUD, static_cast<tcflag_t>(BOTHER));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stop_bits);
    EXPECT_EQ(t.c_cflag & (PARENB | CRTSCTS), 0u);
    // Any of these would change binary data: IXON takes out 0x11 and 0x13, ICRNL turns 0x0D into
    // 0x0A, and ISTRIP clears the top bit.
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    // ICANON would hold input back until a line ends, ECHO would send it back to the other side,
    // and ISIG would turn some bytes into signals.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  }
}

TEST_F(Pty, ExclusiveAndCloseOnExecUntilClosed) {
  auto port = open_serial_port(slave_, {});
  ASSERT_TRUE(port.ok()) << port.error();
  bool found = false;
  // The entries here are links to whatever each descriptor has open, so the port's descriptor is
  // found by the slave's path without asking the port for it.
  for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (fs::read_symlink(fd.path(), ec) != fs::path(slave_)) continue;
    found = true;
    const int flags = ::fcntl(std::stoi(fd.path().filename().string()), F_GETFD);
    EXPECT_TRUE(flags & FD_CLOEXEC);
  }
  EXPECT_TRUE(found);

  const int other = ::open(slave_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);  // root gets in
  ASSERT_GE(other, 0);
  int exclusive = 0;
  ASSERT_EQ(::ioctl(other, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);
  // The second descriptor keeps the terminal alive after the port is gone. A flag of 0 therefore
  // shows that closing the port gives up exclusive use itself, not that the terminal was torn
  // down.
  port->reset();
  ASSERT_EQ(::ioctl(other, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  ::close(other);
}

TEST_F(Pty, WritesReadsAndLineControl) {
  auto opened = open_serial_port(slave_, {250000, 2, 100ms});
  ASSERT_TRUE(opened.ok()) << opened.error();
  SerialPort& port = **opened;
  // Every byte value goes through untouched (no XON/XOFF, no CR/LF mapping).
  Bytes frame(513);
  // 31 is odd, so i * 31 modulo 256 runs through all 256 byte values before repeating at i = 256.
  // The 513 bytes cover them twice and add one.
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 31);
  // The break goes before the data; the frame is later read back unchanged, so setting and
  // clearing it adds no bytes.
  EXPECT_TRUE(port.set_break().ok());
  EXPECT_TRUE(port.clear_break().ok());
  EXPECT_TRUE(port.write_all(frame).ok());
  EXPECT_TRUE(port.flush().ok());
  EXPECT_EQ(read_master(frame.size()), frame);

  // The bytes 0x11, 0x13 and 0x0D are the ones that flow control or line-end mapping would swallow
  // or alter on the way in.
  const Bytes answer = {0x7E, 0x03, 0x11, 0x13, 0x0D, 0xE7};
  ASSERT_EQ(::write(master_, answer.data(), answer.size()), 6);
  std::uint8_t buf[64];
  auto n = port.read(buf);
  ASSERT_TRUE(n.ok()) << n.error();
  // The buffer has 64 bytes and only 6 are waiting: the read returns what has arrived and does not
  // wait to fill the buffer.
  EXPECT_EQ(Bytes(buf, buf + *n), answer);

  const auto before = std::chrono::steady_clock::now();
  // Nothing is waiting now. A time-out is an error, not a read of 0 bytes, and it must not come
  // before the 100 ms asked for.
  auto none = port.read(buf);
  EXPECT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "Connection timed out (os error 110)");
  EXPECT_GE(std::chrono::steady_clock::now() - before, 100ms);

  ASSERT_EQ(::write(master_, answer.data(), answer.size()), 6);
  // The six bytes are waiting as input when clear is called; the read after it finds nothing, so
  // they were thrown away.
  EXPECT_TRUE(port.clear().ok());
  EXPECT_FALSE(port.read(buf).ok());
}

TEST_F(Pty, WriteFailsOnceTheOtherSideIsGone) {
  auto opened = open_serial_port(slave_, {115200, 1, 100ms});
  ASSERT_TRUE(opened.ok()) << opened.error();
  // Closing the master hangs up the slave, as when a device is unplugged. The port object stays
  // open, and both writing and reading must then report failure.
  close_master();
  const Bytes frame(518, 0);
  const auto written = (*opened)->write_all(frame);
  EXPECT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "Input/output error (os error 5)");
  std::uint8_t buf[8];
  EXPECT_FALSE((*opened)->read(buf).ok());
}

TEST(SerialPortOpen, RefusesWhatIsNotATty) {
  testkit::TempFolder folder;
  const fs::path file = folder.path() / "plain";
  testkit::put_file(file, "keep");
  // A regular file can be opened, so the refusal comes from the first terminal request made on it.
  // The file's content is checked because opening must not truncate or write to it.
  const auto plain = open_serial_port(file.string(), {});
  ASSERT_FALSE(plain.ok());
  EXPECT_EQ(plain.error(), "Inappropriate ioctl for device (os error 25)");
  EXPECT_EQ(testkit::file_bytes(file), "keep");

  const auto missing = open_serial_port((folder.path() / "none").string(), {});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace tembrin
