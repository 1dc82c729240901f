// The start-up sequence, in its documented order.
#include "lib/setup.hpp"

#include "artnet/output_config.hpp"
#include "lib/autosave.hpp"
#include "lib/show_files.hpp"

namespace tembrin {

void setup_application(Application& app) {
  // Data folder.
  const auto data_folder = app.data_folder();
  std::optional<std::filesystem::path> artnet_path;
  if (data_folder) artnet_path = *data_folder / "artnet.json";

  // Output configuration.
  ArtNetConfig output_config = load_artnet_config(artnet_path);

  // Working show: none until "show.json" is read here.
  std::optional<Json> working_show;

  // Base folder, then the current show file named by "files.json" and the dirty flag.
  ShowFileState show_file = base_folder_state(artnet_path, app.env_lookup());
  load_current_show_file(show_file, working_show ? &*working_show : nullptr);

  // Engine state.
  auto engine = std::make_shared<Engine>(app.clock().now());

  auto state = std::make_unique<AppState>(engine, app.clock());
  state->artnet_path = artnet_path;
  if (artnet_path) state->plans_path = artnet_path->parent_path() / "plans.json";
  *state->show_file.lock() = std::move(show_file);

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

  // Autosave period and thread, once the state is registered.
  start_autosave(app);
}

}  // namespace tembrin
