// A node on loopback that drains and counts what it receives, for the benchmarks that send.
#pragma once

#include <sys/socket.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/udp_socket.hpp"

namespace tembrin::bench {

struct LoopbackReceiver {
  UdpSocket socket;
  std::atomic<std::uint64_t> packets{0};
  std::atomic<bool> stop{false};
  std::uint16_t port = 0;
  std::thread thread;

  LoopbackReceiver() : socket(std::move(UdpSocket::create()).value()) {
    (void)socket.set_option(SOL_SOCKET, SO_RCVBUF, 8 << 20);
    (void)socket.bind(Ipv4Endpoint{0x7F000001, 0});
    // The timeout bounds how long the drain takes to notice a stop.
    (void)socket.set_receive_timeout(std::chrono::milliseconds(100));
    port = *socket.local_port();
    thread = std::thread([this] {
      std::array<std::uint8_t, 1500> buffer{};
      while (!stop.load()) {
        if (socket.receive_from(buffer.data(), buffer.size(), nullptr) > 0) ++packets;
      }
    });
  }
  ~LoopbackReceiver() {
    stop = true;
    thread.join();
  }
  LoopbackReceiver(const LoopbackReceiver&) = delete;
  LoopbackReceiver& operator=(const LoopbackReceiver&) = delete;
};

}  // namespace tembrin::bench
