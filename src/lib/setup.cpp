// The start-up sequence, in its documented order.
#include "lib/setup.hpp"

#include "artnet/output_config.hpp"
#include "lib/working_show.hpp"

namespace tembrin {

void setup_application(Application& app) {
  // Data folder.
  const auto data_folder = app.data_folder();
  std::optional<std::filesystem::path> artnet_path;
  if (data_folder) artnet_path = *data_folder / "artnet.json";

  // Output configuration.
  ArtNetConfig output_config = load_artnet_config(artnet_path);

  // Working show.
  std::optional<std::filesystem::path> show_path;
  std::optional<std::filesystem::path> plans_path;
  if (artnet_path) {
    show_path = artnet_path->parent_path() / "show.json";
    plans_path = artnet_path->parent_path() / "plans.json";
  }
  std::optional<Json> show_snapshot = load_working_show(show_path);

  // Engine state.
  auto engine = std::make_shared<Engine>(app.clock().now());

  auto state = std::make_unique<AppState>(engine, app.clock());
  state->artnet_path = artnet_path;
  state->show_path = show_path;
  state->plans_path = plans_path;
  *state->show_snapshot.lock() = std::move(show_snapshot);

  // Shared handles.
  state->output_config = std::make_shared<Locked<ArtNetConfig>>(std::move(output_config));
  state->node_statuses = std::make_shared<Locked<std::vector<NodeStatus>>>();

  // Art-Net socket: the default port, else any free one, else none.
  bool on_default_port = true;
  auto socket = open_artnet_socket(kArtNetPort);
  if (!socket) {
    on_default_port = false;
    socket = open_artnet_socket(0);
  }
  if (socket) {
    state->discovery = std::make_shared<DiscoveryState>(std::move(socket).value(), on_default_port);
  }

  // USB output status.
  state->usb_status = std::make_shared<Locked<UsbStatus>>();

  app.manage(std::move(state));
}

}  // namespace tembrin
