// The one shared state every command handler and long-lived thread reaches.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "artnet/discovery_state.hpp"
#include "output/output_config.hpp"
#include "output/node_status.hpp"
#include "playback/engine_state.hpp"
#include "json/json.hpp"
#include "showfile/show_file_state.hpp"
#include "app/app_config.hpp"
#include "update/updater.hpp"
#include "base/worker.hpp"
#include "fixture_library/library_state.hpp"
#include "base/clock.hpp"
#include "base/locked.hpp"
#include "platform/paths.hpp"
#include "records/tube_records.hpp"
#include "usbdmx/usb_status.hpp"

namespace tembrin {

using OutputConfigHandle = std::shared_ptr<Locked<ArtNetConfig>>;
using NodeStatusesHandle = std::shared_ptr<Locked<std::vector<NodeStatus>>>;
using UsbStatusHandle = std::shared_ptr<Locked<UsbStatus>>;

// Members in the order of their documented destruction; the destructor keeps that order
// (the output worker is joined before the USB worker).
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

// What the core needs of the application shell: paths, managed state, events, tasks.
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
  // Runs a task of the asynchronous run time.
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

inline constexpr std::uint16_t kArtNetPort = 6454;

// An IPv4 UDP socket on 0.0.0.0:port with address and port reuse and broadcast.
Result<UdpSocket> open_artnet_socket(std::uint16_t port);

}  // namespace tembrin
