// The "usb_ports" rules: which ports are kept, their labels and likeliness, likely first.
#include <gtest/gtest.h>

#include "usbdmx/port_listing.hpp"

namespace tembrin {
namespace {

// The text fields default to absent, so a case can give the ids alone. Passing an empty or blank
// string instead is a different input, which the label cases below use on purpose.
SerialPortEntry usb(std::string name, std::uint16_t vid, std::uint16_t pid,
                    std::optional<std::string> manufacturer = std::nullopt,
                    std::optional<std::string> product = std::nullopt,
                    std::optional<std::string> serial = std::nullopt) {
  return SerialPortEntry{std::move(name),    SerialPortType::Usb, vid, pid, std::move(manufacturer),
                         std::move(product), std::move(serial)};
}

TEST(UsbPortListing, LabelsAndLikeliness) {
  struct Case {
    SerialPortEntry port;
    std::string label;
    bool likely;
  };
  // Manufacturer and product are trimmed and joined, and the ids stand in when both come out
  // blank: 0x10C4 and 0xEA60 give "USB 10c4:ea60", in lower case, even though a no-break space was
  // supplied. A serial number is appended to either form. "Open dMx Box" has to be found likely by
  // its text whatever the letter case, while the first case has just its ids to go by.
  const std::vector<Case> cases = {
      {usb("/dev/ttyUSB0", 0x0403, 0x6001, std::nullopt, std::nullopt, "A10K"),
       "USB 0403:6001 · n° A10K", true},
      {usb("/dev/ttyUSB1", 0x067B, 0x2303, "Prolific Technology Inc.", "USB-Serial Controller"),
       "Prolific Technology Inc. USB-Serial Controller", false},
      {usb("/dev/ttyACM0", 0x16C0, 0x05DC, "Anyma", "uDMX"), "Anyma uDMX", true},
      {usb("/dev/ttyACM1", 0x1234, 0xABCD, std::nullopt, "Open dMx Box"), "Open dMx Box", true},
      {usb("/dev/ttyUSB2", 0x0403, 0x6001, "  FTDI\t", std::nullopt, "B2"), "FTDI · n° B2", true},
      {usb("/dev/ttyUSB3", 0x10C4, 0xEA60, "\u00A0", " "), "USB 10c4:ea60", false},
  };
  for (const auto& c : cases) {
    // One port per call keeps sorting out of this test, and the size assertion stops the case
    // before listed[0] could be read from an empty list.
    const auto listed = usb_ports_from({c.port});
    ASSERT_EQ(listed.size(), 1u) << c.port.name;
    EXPECT_EQ(listed[0], (UsbPortInfo{c.port.name, c.label, c.likely}));
  }
}

TEST(UsbPortListing, KeepsLinuxUsbPortsAndDropsDialInTwinsAndOthers) {
  // The type is left at its default here, and such a port must be dropped.
  const SerialPortEntry serial8250{.name = "/dev/ttyS0"};
  const auto listed = usb_ports_from({
      usb("/dev/tty.usbserial-A10K", 0x0403, 0x6001),
      usb("/dev/cu.usbserial-A10K", 0x0403, 0x6001),
      usb("/dev/ttyUSB0", 0x0403, 0x6001),
      usb("/dev/ttyACM0", 0x2341, 0x0043),
      serial8250,
  });
  std::vector<std::string> names;
  for (const auto& p : listed) names.push_back(p.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"/dev/cu.usbserial-A10K", "/dev/ttyUSB0", "/dev/ttyACM0"}));
}

TEST(UsbPortListing, LikelyFirstOtherwiseInTheLayersOrder) {
  // Both 0403 ports move ahead of the 2341 ones, yet ttyUSB5 stays before ttyUSB2: the reordering
  // has to be stable and must not sort by name.
  const auto listed = usb_ports_from({
      usb("/dev/ttyACM0", 0x2341, 0x0043),
      usb("/dev/ttyUSB5", 0x0403, 0x6001),
      usb("/dev/ttyACM1", 0x2341, 0x0043),
      usb("/dev/ttyUSB2", 0x0403, 0x6010),
  });
  std::vector<std::string> names;
  for (const auto& p : listed) names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"/dev/ttyUSB5", "/dev/ttyUSB2", "/dev/ttyACM0",
                                             "/dev/ttyACM1"}));
}

TEST(UsbPortListing, ReplyKeysInOrder) {
  const std::vector<UsbPortInfo> ports = {{"/dev/ttyUSB0", "FTDI · n° A1", true}};
  // The text is compared whole, so key order, spacing and the unescaped "°" and "·" are all part
  // of the contract.
  EXPECT_EQ(to_json_text(ports),
            R"([{"name":"/dev/ttyUSB0","label":"FTDI · n° A1","likely":true}])");
  EXPECT_EQ(to_json_text(std::vector<UsbPortInfo>{}), "[]");
}

}  // namespace
}  // namespace tembrin
