// Registration of the shared state, the detached "task" threads and the Art-Net socket.
#include "app/app_state.hpp"

#include <sys/socket.h>

namespace tembrin {

bool Application::manage(std::unique_ptr<AppState> state) {
  if (state_) return false;  // the refused one is destroyed here, joining its workers
  state_ = state.release();
  return true;
}

void Application::spawn(std::function<void()> task) {
  start_detached_thread("task", std::move(task));
}

Result<UdpSocket> open_artnet_socket(std::uint16_t port) {
  auto socket = UdpSocket::create();
  if (!socket) return std::move(socket).take_error();
  for (int option : {SO_REUSEADDR, SO_REUSEPORT, SO_BROADCAST}) {
    if (auto s = socket->set_option(SOL_SOCKET, option, 1); !s) return std::move(s).take_error();
  }
  if (auto s = socket->bind(Ipv4Endpoint{0, port}); !s) return std::move(s).take_error();
  return std::move(socket).value();
}

}  // namespace tembrin
