// Socket switches and waits that discovery's sockets need beyond UdpSocket's own.
#pragma once

#include "base/result.hpp"
#include "platform/udp_socket.hpp"

namespace tembrin {

// Receives then report "would block" instead of waiting.
Status set_non_blocking(UdpSocket& socket);

enum class Readiness { Readable, Woken, Nothing };

// Waits until the socket has a datagram or `wake_fd` becomes readable (Woken wins when both
// are). Nothing: the wait failed, or, without a wake descriptor (-1), a tenth of a second went
// by, so that the caller still looks at its stop request.
Readiness wait_readable(const UdpSocket& socket, int wake_fd);

}  // namespace tembrin
