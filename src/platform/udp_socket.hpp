// An owned IPv4 UDP socket.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <netinet/in.h>

#include "base/result.hpp"

namespace tembrin {

struct Ipv4Endpoint {
  std::uint32_t address = 0;  // host byte order
  std::uint16_t port = 0;
};

class UdpSocket {
 public:
  UdpSocket() = default;
  explicit UdpSocket(int fd) : fd_(fd) {}
  ~UdpSocket();
  UdpSocket(UdpSocket&& other) noexcept : fd_(other.release()) {}
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // IPv4 datagram socket, close-on-exec.
  static Result<UdpSocket> create();

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

  // Each returns the system's error text on failure.
  Status set_option(int level, int name, int value);
  Status bind(Ipv4Endpoint local);
  Status bind_to_device(std::string_view interface_name);
  Status set_receive_timeout(std::chrono::microseconds timeout);
  Result<std::uint16_t> local_port() const;
  // A close-on-exec duplicate numbered 3 or above.
  Result<UdpSocket> duplicate() const;
  // Sends one datagram; returns the system's error number on failure (0 on success).
  int send_to(Ipv4Endpoint to, const std::uint8_t* data, std::size_t size) const;
  // Receives one datagram; negative on failure (errno kept), the size otherwise.
  long receive_from(std::uint8_t* buffer, std::size_t size, Ipv4Endpoint* from) const;

 private:
  int fd_ = -1;
};

}  // namespace tembrin
