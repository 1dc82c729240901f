// A DatagramSender that records every packet and fails on demand.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "output/node_output.hpp"

namespace tembrin::testkit {

struct SentPacket {
  Ipv4Endpoint to;
  std::vector<std::uint8_t> bytes;
};

class FakeSender final : public DatagramSender {
 public:
  int send(Ipv4Endpoint to, const std::uint8_t* data, std::size_t size) override {
    if (on_send) on_send();
    sent.push_back({to, std::vector<std::uint8_t>(data, data + size)});
    return fail_with;
  }

  std::vector<SentPacket> sent;
  int fail_with = 0;
  std::function<void()> on_send;
};

}  // namespace tembrin::testkit
