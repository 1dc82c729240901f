// Socket switches that discovery's per-interface sockets need beyond UdpSocket's own.
#pragma once

#include "base/result.hpp"
#include "platform/udp_socket.hpp"

namespace tembrin {

// Receives then report "would block" instead of waiting.
Status set_non_blocking(UdpSocket& socket);

}  // namespace tembrin
