// fcntl switches on a UdpSocket, and its wait beside a wake-up descriptor.
#include "platform/socket_options.hpp"

#include <fcntl.h>
#include <poll.h>

#include <cerrno>

#include "base/system_error.hpp"

namespace tembrin {

// Adds two things to a UdpSocket: receives that do not block, and a wait that another descriptor
// can interrupt. The present flags are read first because F_SETFL replaces the whole set.
Status set_non_blocking(UdpSocket& socket) {
  const int flags = ::fcntl(socket.fd(), F_GETFL);
  if (flags < 0 || ::fcntl(socket.fd(), F_SETFL, flags | O_NONBLOCK) != 0) {
    return make_error(system_error_text(errno));
  }
  return {};
}

Readiness wait_readable(const UdpSocket& socket, int wake_fd) {
  pollfd fds[2] = {{socket.fd(), POLLIN, 0}, {wake_fd, POLLIN, 0}};
  const nfds_t count = wake_fd >= 0 ? 2 : 1;
  constexpr int kWithoutWakeMs = 100;
  // With a wake descriptor the wait has no limit, since that descriptor can end it.
  const int n = ::poll(fds, count, wake_fd >= 0 ? -1 : kWithoutWakeMs);
  if (n <= 0) return Readiness::Nothing;
  if (count == 2 && (fds[1].revents & POLLIN)) return Readiness::Woken;
  // POLLERR counts as readable so that the caller's next receive collects the pending socket
  // error.
  if (fds[0].revents & (POLLIN | POLLERR)) return Readiness::Readable;
  return Readiness::Nothing;
}

}  // namespace tembrin
