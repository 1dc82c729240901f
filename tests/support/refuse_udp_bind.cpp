// Preloaded into the host by tests: every bind of an IPv4 datagram socket fails, as when the
// Art-Net port and every other one are refused, so the core starts without Art-Net.
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

extern "C" int bind(int fd, const struct sockaddr* addr, socklen_t len) {
  int type = 0;
  socklen_t size = sizeof type;
  if (addr != nullptr && addr->sa_family == AF_INET &&
      getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_DGRAM) {
    errno = EADDRINUSE;
    return -1;
  }
  using BindFn = int (*)(int, const struct sockaddr*, socklen_t);
  static const auto real = reinterpret_cast<BindFn>(dlsym(RTLD_NEXT, "bind"));
  return real(fd, addr, len);
}
