// An owned IPv4 UDP socket.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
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
  // Sends each datagram to `to` in order, every one attempted even after a failure, with one
  // system call per batch; returns the last failure's error number (0 when all went).
  int send_all_to(Ipv4Endpoint to, std::span<const std::span<const std::uint8_t>> datagrams) const;
  // Receives one datagram; negative on failure (errno kept), the size otherwise.
  long receive_from(std::uint8_t* buffer, std::size_t size, Ipv4Endpoint* from) const;

 private:
  int fd_ = -1;
};

// The loop of a batched send: `send_some(first, n)` sends up to n datagrams from `first` and
// returns how many went (at least 1), or minus the error number of datagram `first`. A partial
// batch resumes at the first unsent datagram, a failed one is skipped.
template <class SendSome>
int send_in_batches(std::size_t count, std::size_t batch, SendSome&& send_some) {
  int last_error = 0;
  for (std::size_t first = 0; first < count;) {
    const int r = send_some(first, std::min(batch, count - first));
    if (r > 0) {
      first += static_cast<std::size_t>(r);
    } else {
      last_error = -r;
      ++first;
    }
  }
  return last_error;
}

}  // namespace tembrin
