// The start-up sequence, in its documented order.
#include "lib/setup.hpp"

#include "artnet/output_config.hpp"
#include "usbdmx/usb_output.hpp"

namespace tembrin {

void setup_application(Application& app) {
  // Data folder.
  const auto data_folder = app.data_folder();
  std::optional<std::filesystem::path> artnet_path;
  if (data_folder) artnet_path = *data_folder / "artnet.json";

  // Output configuration.
  ArtNetConfig output_config = load_artnet_config(artnet_path);

  // Engine state.
  auto engine = std::make_shared<Engine>(app.clock().now());

  auto state = std::make_unique<AppState>(engine, app.clock());
  state->artnet_path = artnet_path;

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

  // USB output: its status, and "usb-dmx" on real time whatever the application's clock.
  state->usb_status = std::make_shared<Locked<UsbStatus>>();
  auto usb_stop = make_stop_flag();
  UsbDmxContext usb{.stop = usb_stop,
                    .output_config = state->output_config,
                    .status = state->usb_status,
                    .engine = engine};
  state->usb_worker =
      WorkerHandle(usb_stop, start_named_thread("usb-dmx", [usb] { run_usb_dmx(usb); }));

  app.manage(std::move(state));
}

}  // namespace tembrin
