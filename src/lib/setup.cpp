// The start-up sequence, in its documented order.
#include "lib/setup.hpp"

#include "artnet/output_config.hpp"
#include "tubes/tubes.hpp"

namespace tembrin {

void setup_application(Application& app) {
  // Data folder.
  const auto data_folder = app.data_folder();
  std::optional<std::filesystem::path> artnet_path;
  if (data_folder) artnet_path = *data_folder / "artnet.json";

  // Output configuration.
  ArtNetConfig output_config = load_artnet_config(artnet_path);

  // Tube configuration, beside "artnet.json"; nothing is written at start-up.
  std::optional<std::filesystem::path> tubes_path;
  if (artnet_path) tubes_path = artnet_path->parent_path() / "tubes.json";
  TubesConfig tubes_config = load_tubes_config(tubes_path);

  // Engine state.
  auto engine = std::make_shared<Engine>(app.clock().now());
  // Installed before any thread can reach the engine.
  apply_tubes_config(*engine->lock(), clone_tubes_config(tubes_config));

  auto state = std::make_unique<AppState>(engine, app.clock());
  state->artnet_path = artnet_path;
  *state->tubes_config.lock() = std::move(tubes_config);
  state->tubes_path = tubes_path;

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
