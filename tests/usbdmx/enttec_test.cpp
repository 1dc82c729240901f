// Enttec Pro and Open DMX bytes, and spotting the Pro's answer to the probe.
#include <gtest/gtest.h>

#include <vector>

#include "usbdmx/enttec.hpp"

namespace tembrin {
namespace {

using Bytes = std::vector<std::uint8_t>;

Universe ramp() {
  Universe u{};
  for (std::size_t i = 0; i < u.size(); ++i) u[i] = static_cast<std::uint8_t>(i + 1);
  return u;
}

TEST(Enttec, ProbeRequestBytes) {
  EXPECT_EQ(Bytes(kProbeRequest.begin(), kProbeRequest.end()),
            (Bytes{0x7E, 0x03, 0x02, 0x00, 0x00, 0x00, 0xE7}));
}

TEST(Enttec, ProFrameLayout) {
  const Universe u = ramp();
  const ProFrame f = build_pro_frame(u);
  ASSERT_EQ(f.size(), 518u);
  EXPECT_EQ(f[0], 0x7E);  // start
  EXPECT_EQ(f[1], 0x06);  // label: output only send DMX packet
  EXPECT_EQ(f[2], 0x01);  // data length 513, LSB first
  EXPECT_EQ(f[3], 0x02);
  EXPECT_EQ(f[4], 0x00);                                       // DMX start code
  EXPECT_TRUE(std::equal(u.begin(), u.end(), f.begin() + 5));  // 512 slots
  EXPECT_EQ(f[517], 0xE7);                                     // end
}

TEST(Enttec, OpenDmxFrameIsStartCodeAndSlots) {
  const Universe u = ramp();
  const OpenDmxFrame f = build_open_dmx_frame(u);
  ASSERT_EQ(f.size(), 513u);
  EXPECT_EQ(f[0], 0x00);
  EXPECT_TRUE(std::equal(u.begin(), u.end(), f.begin() + 1));
}

TEST(Enttec, ProbeAnswerAnywhereInTheBytes) {
  const std::vector<std::pair<Bytes, bool>> cases = {
      {{0x7E, 0x03}, true},
      {{0x7E, 0x03, 0x05, 0x00, 0x2C, 0x01, 0x09, 0x01, 0x28, 0xE7}, true},
      {{0xFF, 0x00, 0x7E, 0x7E, 0x03}, true},
      {{0x7E}, false},
      {{0x03, 0x7E}, false},
      {{0x7E, 0x06, 0x03}, false},
      {{}, false},
  };
  for (const auto& [bytes, found] : cases) {
    EXPECT_EQ(contains_probe_answer(bytes), found) << ::testing::PrintToString(bytes);
  }
}

}  // namespace
}  // namespace tembrin
