// The tty class of sysfs walked up to each port's USB device, and the host's extra ports.
#include "platform/serial_enumeration.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>

#include "base/locked.hpp"

namespace tembrin {
namespace fs = std::filesystem;
namespace {

// A sysfs attribute's text without its final line feed; none when it is absent.
std::optional<std::string> attribute(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  // Drops one line feed at most, so other white space in the text is kept.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Reads a 16-bit id written in bare hexadecimal: "1d6b" gives 7531. Absent, empty or malformed
// text gives none.
std::optional<std::uint16_t> hex_id(const fs::path& file) {
  const auto text = attribute(file);
  if (!text || text->empty()) return std::nullopt;
  std::uint16_t value = 0;
  const char* end = text->data() + text->size();
  const auto [ptr, ec] = std::from_chars(text->data(), end, value, 16);
  // The ptr test refuses trailing characters, as in "12g4"; ec covers text without digits and
  // values above ffff.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Fills the USB fields from the first ancestor of `device` (itself included, `top` excluded)
// that carries USB ids.
void find_usb_parent(fs::path device, const fs::path& top, SerialPortEntry& port) {
  // The parent of "/" is "/" itself, so has_relative_path is what ends the walk when top is never
  // met.
  for (; device != top && device.has_relative_path(); device = device.parent_path()) {
    const auto vendor = hex_id(device / "idVendor");
    const auto product = hex_id(device / "idProduct");
    // Both ids are needed; a folder with just one is passed over and the walk goes on upwards.
    if (!vendor || !product) continue;
    port.type = SerialPortType::Usb;
    port.vendor_id = *vendor;
    port.product_id = *product;
    port.manufacturer = attribute(device / "manufacturer");
    port.product = attribute(device / "product");
    port.serial_number = attribute(device / "serial");
    return;
  }
}

// The list is created on first use and shared by add_extra_serial_port and
// list_system_serial_ports.
Locked<std::vector<SerialPortEntry>>& extra_ports() {
  static Locked<std::vector<SerialPortEntry>> ports;
  return ports;
}

}  // namespace

Result<std::vector<SerialPortEntry>> enumerate_sysfs_serial_ports(const fs::path& sysfs_root) {
  std::error_code ec;
  fs::directory_iterator entries(sysfs_root / "class" / "tty", ec);
  if (ec) return make_error(ec.message());
  std::error_code unresolved;
  // Device paths below are canonical, so top must be too, or the comparison in find_usb_parent
  // would not match when sysfs_root holds a symbolic link.
  const fs::path top = fs::weakly_canonical(sysfs_root, unresolved);
  std::vector<SerialPortEntry> ports;
  // A failed increment turns the iterator into the end one, so the loop stops and the check of ec
  // after it reports the error.
  for (; entries != fs::directory_iterator(); entries.increment(ec)) {
    std::error_code missing;
    // Follows the link to the real device folder, whose parents are the hardware's; the link's own
    // parents would lead back through class/tty. A separate error code keeps a tty without a
    // device from looking like a failed listing.
    const fs::path device = fs::canonical(entries->path() / "device", missing);
    if (missing) continue;
    SerialPortEntry port;
    port.name = "/dev/" + entries->path().filename().string();
    find_usb_parent(device, top, port);
    ports.push_back(std::move(port));
  }
  if (ec) return make_error(ec.message());
  std::sort(ports.begin(), ports.end(),
            [](const SerialPortEntry& a, const SerialPortEntry& b) { return a.name < b.name; });
  return ports;
}

Result<std::vector<SerialPortEntry>> list_system_serial_ports() {
  auto ports = enumerate_sysfs_serial_ports("/sys");
  if (!ports) return ports;
  // The lambda returns a copy, so the file checks below do not walk the shared list.
  const auto extras = extra_ports().with([](const auto& v) { return v; });
  for (const auto& port : extras) {
    std::error_code ec;
    // An error while checking counts as absent, and extras keep the order they were added in.
    if (fs::exists(port.name, ec)) ports->push_back(port);
  }
  return ports;
}

void add_extra_serial_port(SerialPortEntry entry) {
  extra_ports().lock()->push_back(std::move(entry));
}

}  // namespace tembrin
