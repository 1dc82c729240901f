// The rules that turn the system's address list into the interface list.
#include "platform/network_interfaces.hpp"

#include <gtest/gtest.h>

namespace tembrin {
namespace {

// Builds an IPv4 entry as the system would report it. A mask of nullopt stands for an entry
// without a netmask, and index 0 for one without an index, which the list shows as nullopt.
SystemAddress v4(std::string name, std::uint32_t address, std::optional<std::uint32_t> mask,
                 std::uint32_t index = 1) {
  SystemAddress e;
  e.name = std::move(name);
  e.has_address = true;
  e.ipv4 = true;
  e.address = address;
  e.netmask = mask;
  e.index = index;
  return e;
}

TEST(NetworkInterfaces, KeepsIpv4OutsideLoopbackWithComputedBroadcast) {
  // Two kinds of entry to be dropped: v6 has an address that is not IPv4, and bare has only a
  // name.
  SystemAddress v6 = v4("en9", 0, std::nullopt);
  v6.ipv4 = false;
  SystemAddress bare;
  bare.name = "en8";
  const std::vector<SystemAddress> entries = {
      v4("lo", 0x7F000001, 0xFF000000),         // 127.0.0.1: never listed
      v4("lo", 0xC0000201, 0xFFFFFFFF),         // 192.0.2.1/32 on lo: listed
      v4("en0", 0xC0A80114, 0xFFFFFF00),        // 192.168.1.20/24
      v4("en0", 0x0A010203, 0xFF000000),        // second address, system order kept
      v4("ppp0", 0xA9FE0001, std::nullopt, 0),  // no netmask, no index
      v6,
      bare,
  };
  const auto list = build_network_interfaces(entries);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].name, "en0");
  EXPECT_EQ(list[0].ip, "192.168.1.20");
  EXPECT_EQ(list[0].netmask, "255.255.255.0");
  EXPECT_EQ(list[0].broadcast, "192.168.1.255");
  EXPECT_EQ(list[1].ip, "10.1.2.3");
  EXPECT_EQ(list[1].broadcast, "10.255.255.255");
  EXPECT_EQ(list[2].name, "lo");
  EXPECT_EQ(list[2].broadcast, "192.0.2.1");
  EXPECT_EQ(list[3].name, "ppp0");
  EXPECT_EQ(list[3].netmask, "0.0.0.0");
  EXPECT_EQ(list[3].broadcast, "255.255.255.255");
  EXPECT_EQ(list[3].index, std::nullopt);
  EXPECT_EQ(list[0].index, 1u);
}

// Plain byte order, not number order: "en10" comes before "en2" because '1' is below '2'.
TEST(NetworkInterfaces, SortsNamesByteForByte) {
  std::vector<SystemAddress> entries;
  for (const char* n : {"utun0", "lo0", "en2", "en10", "en1\xFF"}) {
    entries.push_back(v4(n, 0x0A000001, 0xFFFFFF00));
  }
  const auto list = build_network_interfaces(entries);
  std::vector<std::string> names;
  for (const auto& e : list) names.push_back(e.name);
  // The invalid byte sorts as U+FFFD, after the digits.
  EXPECT_EQ(names, (std::vector<std::string>{"en10", "en1\xEF\xBF\xBD", "en2", "lo0", "utun0"}));
}

}  // namespace
}  // namespace tembrin
