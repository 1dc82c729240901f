// Start-up: files, engine, shared state, Art-Net, output threads, autosave, registration.
#include "app/setup.hpp"

#include "app/autosave.hpp"
#include "artnet/discovery.hpp"
#include "artnet/packets.hpp"
#include "fixture_library/library_folder.hpp"
#include "output/output_config.hpp"
#include "output/output_loop.hpp"
#include "platform/realtime.hpp"
#include "showfile/show_files.hpp"
#include "showfile/working_show.hpp"
#include "tubes/tubes.hpp"
#include "usbdmx/usb_output.hpp"

namespace tembrin {
namespace {

// With a socket: the discovery state and "artnet-rx" on a duplicate. A socket that cannot be
// duplicated, or a receiver that cannot be started, leaves the core without Art-Net.
void start_artnet(AppState& state, Clock& ageing, UdpSocket socket, bool on_default_port) {
  auto discovery = std::make_shared<DiscoveryState>(std::move(socket), on_default_port, ageing);
  auto duplicate = discovery->socket.duplicate();
  if (!duplicate) return;
  if (!start_artnet_receiver(*discovery, std::move(duplicate).value())) return;
  state.discovery = std::move(discovery);
}

}  // namespace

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

  // Working show, with its safety copy "show.prev.json" when it has content.
  std::optional<std::filesystem::path> show_path;
  std::optional<std::filesystem::path> plans_path;
  if (artnet_path) {
    show_path = artnet_path->parent_path() / "show.json";
    plans_path = artnet_path->parent_path() / "plans.json";
  }
  std::optional<Json> show_snapshot = load_working_show(show_path);

  // Base folder, then the library folder (fixed for the life of the process, nothing read
  // yet), then the current show file named by "files.json" and the dirty flag.
  ShowFileState show_file = base_folder_state(artnet_path, app.env_lookup());
  std::filesystem::path library_folder = library_folder_for(show_file.base_dir, app.env_lookup());
  load_current_show_file(show_file, show_snapshot ? &*show_snapshot : nullptr);

  // Engine state.
  auto engine = std::make_shared<Engine>(app.clock().now());
  // Installed before any thread can reach the engine.
  apply_tubes_config(*engine->lock(), clone_tubes_config(tubes_config));

  auto state = std::make_unique<AppState>(engine, app.clock());
  state->artnet_path = artnet_path;
  state->show_path = show_path;
  state->plans_path = plans_path;
  *state->show_snapshot.lock() = std::move(show_snapshot);
  *state->show_file.lock() = std::move(show_file);
  *state->tubes_config.lock() = std::move(tubes_config);
  state->tubes_path = tubes_path;
  state->library.lock()->folder = std::move(library_folder);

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
  if (socket) start_artnet(*state, app.clock(), std::move(socket).value(), on_default_port);

  // The frame loop, with or without Art-Net: USB, "get_output" and the previews read the
  // universes it computes.
  if (!app.host_drives_time) {
    state->output_worker = start_output_thread(
        OutputHandles{state->output_config, state->discovery, state->engine, state->node_statuses},
        app.clock(), realtime_wanted());
  }
  discover_nodes(*state);

  // USB output: its status, and "usb-dmx" on real time whatever the application's clock.
  state->usb_status = std::make_shared<Locked<UsbStatus>>();
  auto usb_stop = make_stop_flag();
  UsbDmxContext usb{.stop = usb_stop,
                    .output_config = state->output_config,
                    .status = state->usb_status,
                    .engine = engine};
  state->usb_worker =
      WorkerHandle(usb_stop, start_named_thread("usb-dmx", [usb] { run_usb_dmx(usb); }));

  // Autosave on the application's clock; the host that drives time runs the passes itself.
  if (!app.host_drives_time) {
    state->autosave_worker =
        start_autosave_thread(*state, autosave_run_for(app, *state), app.clock());
  }

  app.manage(std::move(state));
}

}  // namespace tembrin
