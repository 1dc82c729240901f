// The one shared state every command handler and long-lived thread reaches.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/app_config.hpp"
#include "artnet/discovery_state.hpp"
#include "base/after_reply.hpp"
#include "base/clock.hpp"
#include "base/locked.hpp"
#include "base/worker.hpp"
#include "fixture_library/library_state.hpp"
#include "json/json.hpp"
#include "output/node_status.hpp"
#include "output/output_config.hpp"
#include "platform/network_interfaces.hpp"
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

// The destructor stops and joins the threads that reach the state: the output worker, the USB
// worker, autosave, then discovery's listeners (with the discovery state); the other members
// then go in the reverse order of their declaration. (The registered state is never destroyed
// outside tests; only a refused second one is.)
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
//   backups             the backup folder (a plain mutex): taken inside show_file by the
//                       commands that list or write backups, and alone by autosave
// Code takes one at a time and copies out what it needs, except in one place, where a lock may
// be held while the ones after it are taken, in that order, never the reverse:
//   engine -> node_statuses -> usb_status -> show_file   (collect_status, all four held)
// The others are only ever held alone, except backups inside show_file; show_snapshot and
// show_file are never held together: each is released before the other.
// No file or network I/O happens under the engine lock: a tick computes the frame and copies each
// node's buffers under it, "usb-dmx" copies its universe, and all sends and writes come after it
// is released. A discovery round copies its unicast targets out of output_config and runs with
// no lock held (the ignore list is taken alone inside it). show_file and library stay held
// across their own file reads and writes on the command thread. Autosave, on its own thread,
// never holds show_file across a file operation: collect_status waits for show_file with the
// engine lock held, so that would stall the next tick behind the disk. Its file is written and
// flushed first, and the naming, the rename and the rotation happen under backups alone.
// update_install's own mutex is held with none of these.
struct AppState {
  AppState(EngineHandle engine_handle, Clock& monotonic)
      : engine(std::move(engine_handle)), clock(monotonic) {}
  ~AppState() {
    output_worker.reset();
    usb_worker = WorkerHandle();
    autosave_worker = WorkerHandle();
    discovery.reset();
  }
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // What a command replaced, freed once its reply has gone out.
  AfterReply after_reply;
  EngineHandle engine;
  OutputConfigHandle output_config;
  NodeStatusesHandle node_statuses;
  UsbStatusHandle usb_status;
  std::shared_ptr<DiscoveryState> discovery;
  // The interfaces a discovery round polls on.
  InterfaceLister list_interfaces = list_network_interfaces;
  std::optional<std::filesystem::path> artnet_path;
  Locked<TubesConfig> tubes_config;
  std::optional<std::filesystem::path> tubes_path;
  Locked<std::optional<Json>> show_snapshot;
  std::optional<std::filesystem::path> show_path;
  std::optional<std::filesystem::path> plans_path;
  Locked<ShowFileState> show_file;
  Locked<LibraryState> library;
  std::mutex backups;
  std::optional<WorkerHandle> output_worker;
  WorkerHandle usb_worker;
  WorkerHandle autosave_worker;

  // The monotonic clock the engine measures against (a hand-driven one in tests).
  Clock& clock;
};

// One round of ArtPoll with the configured unicast targets, copied out first so that no lock is
// held across its system calls. Nothing without Art-Net.
void discover_nodes(AppState& state);

class FileDialogs;

// What the core needs of the application shell: paths, the registered state, events, threads
// for the asynchronous commands, file dialogs.
class Application {
 public:
  explicit Application(Clock& clock, EnvLookup env = process_env)
      : clock_(clock), env_(std::move(env)) {}
  virtual ~Application() { join_tasks(); }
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
  // Runs `task` on a thread named "task" (an asynchronous command's handler). The finished
  // ones are joined at the next start, the rest by join_tasks.
  virtual void spawn(std::function<void()> task);
  // Waits for every task; the destructor does it too, but a subclass whose overrides the tasks
  // call must do it in its own destructor.
  void join_tasks() { tasks_.stop_all(); }
  // Native file dialogs, when the shell has them.
  virtual FileDialogs* dialogs() { return nullptr; }

  // The updater's endpoint and key come from the build; only the test host changes them.
  UpdaterSettings updater = default_updater_settings();
  // Set only by the test host on its hand-driven clock, whose sleeps cannot pace a thread: it
  // runs the output ticks and the autosave passes itself, so start-up starts no "artnet-tx"
  // and no "autosave".
  bool host_drives_time = false;

 private:
  Clock& clock_;
  EnvLookup env_;
  AppState* state_ = nullptr;
  WorkerGroup tasks_;
};

// An IPv4 UDP socket on 0.0.0.0:port with address and port reuse and broadcast.
Result<UdpSocket> open_artnet_socket(std::uint16_t port);

}  // namespace tembrin
