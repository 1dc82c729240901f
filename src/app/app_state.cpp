// Registration of the shared state, the "task" threads, discovery rounds and the Art-Net socket.
#include "app/app_state.hpp"

#include <sys/socket.h>

#include "artnet/discovery.hpp"

namespace tembrin {

bool Application::manage(std::unique_ptr<AppState> state) {
  if (state_) return false;  // the refused one is destroyed here, joining its workers
  state_ = state.release();
  return true;
}

void Application::spawn(std::function<void()> task) {
  // A task that cannot get a thread is dropped, as before: its reply never comes.
  (void)tasks_.start("task", [task = std::move(task)](StopSignal&) { task(); });
}

void discover_nodes(AppState& state) {
  if (!state.discovery) return;
  const auto targets = collect_unicast_targets(state.output_config->lock()->nodes);
  start_artnet_discovery(*state.discovery, targets, state.list_interfaces);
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
