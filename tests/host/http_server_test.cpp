// The HTTP server's connection threads: owned by the server, woken and joined when it goes.
// Runs in a network namespace of its own, on loopback only.
#include <gtest/gtest.h>

#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "host/http_server.hpp"

namespace tembrin {
namespace {

// Runs `body` on a thread of its own in a new network namespace with loopback up; false when the
// system refuses one (not root).
bool in_own_network(const std::function<void()>& body) {
  bool entered = false;
  std::thread([&] {
    if (::unshare(CLONE_NEWNET) != 0) return;
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = s >= 0 && ::ioctl(s, SIOCGIFFLAGS, &request) == 0 &&
                    (request.ifr_flags |= IFF_UP, ::ioctl(s, SIOCSIFFLAGS, &request) == 0);
    if (s >= 0) ::close(s);
    if (!up) return;
    entered = true;
    body();
  }).join();
  return entered;
}

int connect_to(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  return fd;
}

std::string read_all(int fd) {
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) out.append(buffer, n);
  return out;
}

TEST(HttpServer, GoingAwayWakesAndJoinsItsConnectionThreads) {
  const bool ran = in_own_network([] {
    // A time-out no test waits for: only the server's going away can end the waits.
    HttpLimits limits;
    limits.timeout = std::chrono::minutes(10);
    auto server = HttpServer::listen_loopback(0, limits);
    ASSERT_TRUE(server);
    std::promise<void> admitted;
    std::atomic<int> served{0};
    ASSERT_TRUE(
        (*server)->serve(HttpRoutes{[&](const HttpRequest& head, HttpConnection&) {
                                      if (head.path == "/waits") admitted.set_value();
                                      return true;
                                    },
                                    [&](HttpRequest, std::shared_ptr<HttpConnection> connection) {
                                      ++served;
                                      connection->respond(200, "text/plain", "ok");
                                    }}));
    const std::uint16_t port = (*server)->port();

    const int prompt = connect_to(port);
    const std::string request = "GET / HTTP/1.1\r\nHost: h\r\n\r\n";
    ASSERT_EQ(::send(prompt, request.data(), request.size(), 0), ssize_t(request.size()));
    EXPECT_TRUE(read_all(prompt).starts_with("HTTP/1.1 200 OK\r\n"));
    ::close(prompt);

    // One thread waits on a head that never ends, one on a body that never comes.
    const int no_head = connect_to(port);
    ASSERT_EQ(::send(no_head, "GET / HT", 8, 0), 8);
    const int no_body = connect_to(port);
    const std::string head = "POST /waits HTTP/1.1\r\nHost: h\r\nContent-Length: 10\r\n\r\n";
    ASSERT_EQ(::send(no_body, head.data(), head.size(), 0), ssize_t(head.size()));
    admitted.get_future().wait();

    server->reset();
    EXPECT_EQ(read_all(no_body), "");  // closed without an answer
    EXPECT_EQ(read_all(no_head), "");
    EXPECT_EQ(served.load(), 1);
    ::close(no_head);
    ::close(no_body);
  });
  if (!ran) GTEST_SKIP() << "needs a network namespace of its own (run as root)";
}

}  // namespace
}  // namespace tembrin
