// POSIX sockets behind UdpSocket.
#include "platform/udp_socket.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <array>
#include <cerrno>

#include "base/system_error.hpp"

namespace tembrin {
namespace {

// Wraps the POSIX calls on one owned descriptor, converting addresses and ports between host and
// network byte order at the edge. A socket is created, then optionally configured and bound, then
// used to send and receive; the descriptor is closed on destruction or when another socket is
// moved in. Setup calls return error text, while the sending calls return plain error numbers.
sockaddr_in to_sockaddr(Ipv4Endpoint e) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(e.address);
  a.sin_port = htons(e.port);
  return a;
}

Error last_error() {
  return make_error(system_error_text(errno));
}

}  // namespace

UdpSocket::~UdpSocket() {
  if (fd_ >= 0) ::close(fd_);
}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  if (this != &other) {
    // The old descriptor is closed before the new one is taken, and release leaves other at -1 so
    // that it is not closed twice. Without the self test, a self-move would close the descriptor
    // and keep its number.
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

Result<UdpSocket> UdpSocket::create() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd < 0) return last_error();
  return UdpSocket(fd);
}

Status UdpSocket::set_option(int level, int name, int value) {
  if (::setsockopt(fd_, level, name, &value, sizeof value) != 0) return last_error();
  return {};
}

Status UdpSocket::bind(Ipv4Endpoint local) {
  const auto a = to_sockaddr(local);
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return last_error();
  return {};
}

Status UdpSocket::bind_to_device(std::string_view interface_name) {
  // A string_view need not end in a null character, so c_str needs this copy.
  const std::string name(interface_name);
  if (::setsockopt(fd_, SOL_SOCKET, SO_BINDTODEVICE, name.c_str(),
                   static_cast<socklen_t>(name.size())) != 0) {
    return last_error();
  }
  return {};
}

Status UdpSocket::set_receive_timeout(std::chrono::microseconds timeout) {
  timeval tv{};
  // 2,500,000 microseconds become 2 s and 500,000 us. A total of zero means to the system that
  // receives wait without limit.
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000000);
  tv.tv_usec = static_cast<suseconds_t>(timeout.count() % 1000000);
  if (::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return last_error();
  return {};
}

// After a bind to port 0 this gives the port the system chose.
Result<std::uint16_t> UdpSocket::local_port() const {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return last_error();
  return static_cast<std::uint16_t>(ntohs(a.sin_port));
}

Result<UdpSocket> UdpSocket::duplicate() const {
  // The copy shares the open socket, so O_NONBLOCK set through one applies to both, yet each
  // descriptor is closed on its own.
  const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return last_error();
  return UdpSocket(fd);
}

int UdpSocket::send_to(Ipv4Endpoint to, const std::uint8_t* data, std::size_t size) const {
  const auto a = to_sockaddr(to);
  for (;;) {
    const ssize_t n =
        ::sendto(fd_, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    if (n >= 0) return 0;
    if (errno != EINTR) return errno;
  }
}

int UdpSocket::send_all_to(Ipv4Endpoint to,
                           std::span<const std::span<const std::uint8_t>> datagrams) const {
  // A node has at most 64 universes: one batch, on the stack.
  constexpr std::size_t kBatch = 64;
  const auto a = to_sockaddr(to);
  std::array<iovec, kBatch> iov{};
  std::array<mmsghdr, kBatch> messages{};
  // 100 datagrams go as 64 and 36; if the second call sends only 10, the next starts at 74 with
  // 26.
  return send_in_batches(datagrams.size(), kBatch, [&](std::size_t first, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      const auto d = datagrams[first + i];
      // iovec has no const form, but sending only reads the bytes.
      iov[i] = iovec{const_cast<std::uint8_t*>(d.data()), d.size()};
      messages[i] = mmsghdr{};
      messages[i].msg_hdr.msg_name = const_cast<sockaddr_in*>(&a);
      messages[i].msg_hdr.msg_namelen = sizeof a;
      messages[i].msg_hdr.msg_iov = &iov[i];
      messages[i].msg_hdr.msg_iovlen = 1;
    }
    for (;;) {
      const int r = ::sendmmsg(fd_, messages.data(), static_cast<unsigned>(n), MSG_NOSIGNAL);
      if (r > 0) return r;
      if (r == 0) return -EIO;  // not expected; counted as a failure so the loop moves on
      // sendmmsg fails only when not even its first datagram went, so the error belongs to
      // datagram first, the one send_in_batches then skips.
      if (errno != EINTR) return -errno;
    }
  });
}

// A datagram longer than size is cut and the rest lost. A result of 0 is an empty datagram, not an
// end of stream.
long UdpSocket::receive_from(std::uint8_t* buffer, std::size_t size, Ipv4Endpoint* from) const {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  for (;;) {
    const ssize_t n = ::recvfrom(fd_, buffer, size, 0, reinterpret_cast<sockaddr*>(&a), &len);
    if (n >= 0) {
      if (from) *from = Ipv4Endpoint{ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)};
      return static_cast<long>(n);
    }
    if (errno != EINTR) return -1;
  }
}

}  // namespace tembrin
