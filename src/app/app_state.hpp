// The one shared state every command handler and long-lived thread reaches.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_config.hpp"
#include "artnet/discovery_state.hpp"
#include "base/clock.hpp"
#include "base/locked.hpp"
#include "base/worker.hpp"
#include "fixture_library/library_state.hpp"
#include "json/json.hpp"
#include "output/node_status.hpp"
#include "output/output_config.hpp"
#include "platform/paths.hpp"
#include "playback/engine_state.hpp"
#include "records/tube_records.hpp"
#include "showfile/show_file_state.hpp"
#include "update/updater.hpp"
#include "usbdmx/usb_status.hpp"

namespace tembrin {

using OutputConfigHandle = std::shared_ptr<Locked<ArtNetConfig>>;
using NodeStatusesHandle = std::shared_ptr<Locked<std::vector<NodeStatus>>>;
using UsbStatusHandle = std::shared_ptr<Locked<UsbStatus>>;

// The destructor joins the output worker, then the USB worker; the other members then go in the
// reverse order of their declaration. (The registered state is never destroyed; only a refused
// second one is.)
//
// Locks: each Locked<> here, and each one behind a handle, is its own std::mutex.
//   engine              the engine's state: universes, masters, output tests, tubes, playback
//   output_config       the output configuration in force: frame rate, Art-Net nodes, USB
//   node_statuses       what the Art-Net output published after its last tick
//   usb_status          what "usb-dmx" published last
//   discovery->ignore   our own interface addresses, whose replies discovery drops
//   discovery->nodes    the discovered nodes
//   tubes_config        the stored tube configuration (the engine holds its own copy)
//   show_snapshot       the working show: "show.json" at start-up, then the last one sent
//   show_file           the show file, its dirty flag and the base folder
//   library             the fixture library's folder and cached index
// Code takes one at a time and copies out what it needs, except in two places, where a lock may
// be held while the ones after it on the same line are taken, in that order, never the reverse:
//   engine -> node_statuses -> usb_status -> show_file   (collect_status, all four held)
//   output_config -> discovery->ignore                   (start_artnet_discovery's callers)
// discovery->nodes, tubes_config, show_snapshot and library are only ever held alone;
// show_snapshot and show_file are never held together: each is released before the other.
// No file or network I/O happens under the engine lock: a tick computes the frame and copies each
// node's buffers under it, "usb-dmx" copies its universe, and all sends and writes come after it
// is released. show_file and library stay held across their own file reads and writes, and
// output_config across a discovery round (interface listing, its sockets, the ArtPoll sends).
// update_install's own mutex is held with none of these.
struct AppState {
  AppState(EngineHandle engine_handle, Clock& monotonic)
      : engine(std::move(engine_handle)), clock(monotonic) {}
  ~AppState() {
    output_worker.reset();
    usb_worker = WorkerHandle();
  }
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  EngineHandle engine;
  OutputConfigHandle output_config;
  NodeStatusesHandle node_statuses;
  UsbStatusHandle usb_status;
  std::shared_ptr<DiscoveryState> discovery;
  std::optional<std::filesystem::path> artnet_path;
  Locked<TubesConfig> tubes_config;
  std::optional<std::filesystem::path> tubes_path;
  Locked<std::optional<Json>> show_snapshot;
  std::optional<std::filesystem::path> show_path;
  std::optional<std::filesystem::path> plans_path;
  Locked<ShowFileState> show_file;
  Locked<LibraryState> library;
  std::optional<WorkerHandle> output_worker;
  WorkerHandle usb_worker;

  // The monotonic clock the engine measures against (a hand-driven one in tests).
  Clock& clock;
};

class FileDialogs;

// What the core needs of the application shell: paths, the registered state, events, threads
// for the asynchronous commands, file dialogs.
class Application {
 public:
  explicit Application(Clock& clock, EnvLookup env = process_env)
      : clock_(clock), env_(std::move(env)) {}
  virtual ~Application() = default;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  std::optional<std::filesystem::path> data_folder() const { return app_data_folder(env_); }
  std::optional<std::string> env(const char* name) const { return env_(name); }
  const EnvLookup& env_lookup() const { return env_; }
  Clock& clock() const { return clock_; }

  // Registers the state once; a second one is refused and destroyed. The registered state
  // lives until the process ends.
  bool manage(std::unique_ptr<AppState> state);
  AppState* state() const { return state_; }

  // Pushes an event to the page(s); the payload is compact JSON text.
  virtual void emit(std::string_view event, const std::string& payload_json) = 0;
  // Runs `task` on a detached thread named "task" (an asynchronous command's handler).
  virtual void spawn(std::function<void()> task);
  // Native file dialogs, when the shell has them.
  virtual FileDialogs* dialogs() { return nullptr; }

  // The updater's endpoint and key come from the build; only the test host changes them.
  UpdaterSettings updater = default_updater_settings();
  // Set only by the test host on its hand-driven clock, whose sleeps cannot pace a thread: it
  // runs the output ticks itself, so start-up starts no "artnet-tx".
  bool host_runs_output_ticks = false;

 private:
  Clock& clock_;
  EnvLookup env_;
  AppState* state_ = nullptr;
};

// An IPv4 UDP socket on 0.0.0.0:port with address and port reuse and broadcast.
Result<UdpSocket> open_artnet_socket(std::uint16_t port);

}  // namespace tembrin
