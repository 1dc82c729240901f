// fcntl switches on a UdpSocket.
#include "platform/socket_options.hpp"

#include <fcntl.h>

#include <cerrno>

#include "base/system_error.hpp"

namespace tembrin {

Status set_non_blocking(UdpSocket& socket) {
  const int flags = ::fcntl(socket.fd(), F_GETFL);
  if (flags < 0 || ::fcntl(socket.fd(), F_SETFL, flags | O_NONBLOCK) != 0) {
    return make_error(system_error_text(errno));
  }
  return {};
}

}  // namespace tembrin
