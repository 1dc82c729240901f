// Serial ports found in a fake sysfs tree, and the host's extra ports.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "platform/serial_enumeration.hpp"
#include "support/temp_folder.hpp"

namespace fs = std::filesystem;

namespace tembrin {
namespace {

using testkit::put_file;
using testkit::TempFolder;

// A sysfs tree shaped like the kernel's: class/tty entries are links into devices/, and each
// tty's "device" link points at the port device below the USB interface.
class FakeSysfs : public ::testing::Test {
 protected:
  fs::path root() const { return folder.path(); }

  // Each attribute ends in a newline, as in the real sysfs. The expected entries have none, so the
  // reader must strip it.
  fs::path usb_device(const std::string& bus_path,
                      const std::map<std::string, std::string>& attrs) {
    const fs::path dir = root() / "devices/pci0000:00/0000:00:14.0/usb1" / bus_path;
    fs::create_directories(dir);
    for (const auto& [name, text] : attrs) put_file(dir / name, text + "\n");
    return dir;
  }

  // class/tty/<name> links to <port_device>/tty/<name>, whose "device" links back up.
  void tty(const std::string& name, const std::optional<fs::path>& port_device) {
    // class/tty comes into being only through this method. MissingTtyClassFails relies on that by
    // never calling it.
    fs::create_directories(root() / "class/tty");
    // Without a port device the entry is a plain folder with no "device" link, which is how a
    // virtual console looks.
    if (!port_device) {
      fs::create_directories(root() / "class/tty" / name);
      return;
    }
    const fs::path node = *port_device / "tty" / name;
    fs::create_directories(node);
    // A relative link is resolved from the folder that holds it: from <port_device>/tty/<name>,
    // two steps up lead to the port device.
    fs::create_directory_symlink(fs::path("../.."), node / "device");
    // For the same reason this link's text is worked out relative to class/tty, not to the root.
    fs::create_directory_symlink(fs::relative(node, root() / "class/tty"),
                                 root() / "class/tty" / name);
  }

  TempFolder folder;
};

TEST_F(FakeSysfs, UsbPortsCarryTheirDevicesIdsAndNames) {
  const fs::path ftdi = usb_device("1-2", {{"idVendor", "0403"},
                                           {"idProduct", "6001"},
                                           {"manufacturer", "FTDI"},
                                           {"product", "FT232R USB UART"},
                                           {"serial", "A10K"}});
  // Here the port device lies two levels below the folder with the ids, and for ttyACM0 below only
  // one. The ids therefore have to be found by going up the tree, not at a fixed depth.
  fs::create_directories(ftdi / "1-2:1.0/ttyUSB0");
  tty("ttyUSB0", ftdi / "1-2:1.0/ttyUSB0");
  // CDC ACM: the tty hangs straight off the interface; no names at all.
  const fs::path acm = usb_device("1-3", {{"idVendor", "2341"}, {"idProduct", "0043"}});
  fs::create_directories(acm / "1-3:1.0");
  tty("ttyACM0", acm / "1-3:1.0");
  // A built-in UART and a virtual console.
  fs::create_directories(root() / "devices/platform/serial8250");
  // No folder above this port holds USB ids, so it is listed as Other with both ids 0.
  tty("ttyS0", root() / "devices/platform/serial8250");
  // With no "device" link, tty0 must be left out, which makes three ports out of four entries.
  tty("tty0", std::nullopt);

  const auto ports = enumerate_sysfs_serial_ports(root());
  ASSERT_TRUE(ports.ok()) << ports.error();
  ASSERT_EQ(ports->size(), 3u);
  // The order is by name, not by creation: ttyUSB0 was made first and comes last. Id texts are
  // read as hexadecimal, "0403" giving 0x0403, and absent name files become nullopt.
  const std::vector<SerialPortEntry> expected = {
      {"/dev/ttyACM0", SerialPortType::Usb, 0x2341, 0x0043, std::nullopt, std::nullopt,
       std::nullopt},
      {"/dev/ttyS0", SerialPortType::Other, 0, 0, std::nullopt, std::nullopt, std::nullopt},
      {"/dev/ttyUSB0", SerialPortType::Usb, 0x0403, 0x6001, "FTDI", "FT232R USB UART", "A10K"},
  };
  EXPECT_EQ(*ports, expected);
}

TEST_F(FakeSysfs, UnreadableIdsAreNotAUsbDevice) {
  // "zz" is not hexadecimal. The port is still listed, but as Other, even though its product id is
  // readable.
  const fs::path odd = usb_device("1-4", {{"idVendor", "zz"}, {"idProduct", "0043"}});
  tty("ttyUSB9", odd);
  const auto ports = enumerate_sysfs_serial_ports(root());
  ASSERT_TRUE(ports.ok());
  ASSERT_EQ(ports->size(), 1u);
  EXPECT_EQ((*ports)[0].type, SerialPortType::Other);
}

TEST_F(FakeSysfs, MissingTtyClassFails) {
  // The root exists here but has no class/tty; in the next line the root itself is absent. Both
  // must be errors, not an empty list.
  EXPECT_FALSE(enumerate_sysfs_serial_ports(root()).ok());
  EXPECT_FALSE(enumerate_sysfs_serial_ports(root() / "absent").ok());
}

TEST_F(FakeSysfs, ExtraPortsAreListedWhileTheirPathExists) {
  const fs::path present = root() / "dmxA";
  put_file(present, "");
  SerialPortEntry a{.name = present.string(), .type = SerialPortType::Usb};
  SerialPortEntry b{.name = (root() / "dmxB").string(), .type = SerialPortType::Usb};
  add_extra_serial_port(a);
  // Adding b is accepted although nothing exists at its path; existence matters when the list is
  // made.
  add_extra_serial_port(b);
  // The listing also covers the ports of the machine running the test, so the entry is searched
  // for and the whole list is not compared. A failed listing counts as not listed.
  auto listed = [&](const SerialPortEntry& p) {
    const auto ports = list_system_serial_ports();
    return ports.ok() && std::find(ports->begin(), ports->end(), p) != ports->end();
  };
  EXPECT_TRUE(listed(a));
  EXPECT_FALSE(listed(b));
  fs::remove(present);
  // The entry was never withdrawn, so its absence shows that the path is checked anew for each
  // listing.
  EXPECT_FALSE(listed(a));
}

}  // namespace
}  // namespace tembrin
