// Start-up measurements: from process start to the first ArtDmx on the wire and to the first
// "get_status" reply (with only "artnet.json", and with a large show), and "get_status" itself
// with 255 executors and 16 nodes. Runs inside its own network namespace.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include "own_netns_main.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_state.hpp"
#include "app/status.hpp"
#include "artnet/discovery_state.hpp"
#include "json/json.hpp"

// Launches the host program found beside this benchmark, with a temporary data folder, and
// measures how long it takes to answer on its output pipe and to send its first packet to a
// loopback socket. Both start-up benchmarks go through run_start_up: each launch yields both
// times, one reported as the benchmark's time and the other averaged into a counter. The receiving
// socket must exist before the data folder, whose configuration names its port. The last benchmark
// launches nothing: it fills an application state in memory and times building the status text.
extern char** environ;

namespace tembrin {
namespace {

namespace fs = std::filesystem;
using Ms = std::chrono::duration<double, std::milli>;

// The label set in run_start_up spells out this count and the number of scenes, so it has to
// change with them.
constexpr int kLargeFixtures = 300;
constexpr int kLargeScenes = 500;
constexpr int kFixturesPerScene = 60;

// The link leads to the running benchmark, so the host is looked for in the same folder. If the
// link cannot be read, the result is a bare relative name, which the caller's existence check then
// tests.
fs::path host_binary() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).parent_path() / "tembrin-core-host";
}

// A show as the interface writes it: patched fixtures, and scenes with values and a fade.
Json large_show() {
  Json fixtures = Json::array();
  for (int i = 1; i <= kLargeFixtures; ++i) {
    // 32 fixtures of 16 channels fill a universe's 512 slots. Fixture 33 gets universe 2, address
    // 17; fixture 300 lands in universe 10.
    fixtures.push_back({{"id", i},
                        {"name", "Lyre " + std::to_string(i)},
                        {"profile", "generic-spot"},
                        {"mode", "16ch"},
                        {"universe", 1 + i / 32},
                        {"address", 1 + (i % 32) * 16},
                        {"x", 0.25 * i},
                        {"y", 3.5},
                        {"mount", {{"hang", "down"}, {"face", "front"}, {"z", 6.0}}}});
  }
  Json scenes = Json::array();
  for (int s = 1; s <= kLargeScenes; ++s) {
    Json values = Json::object();
    for (int k = 0; k < kFixturesPerScene; ++k) {
      // Gives 60 consecutive fixtures, wrapping after 300, so none repeats within a scene and each
      // id is patched. Scene 1 starts at fixture 8; scene 42 starts at 295 and wraps to 1 at its
      // seventh.
      const std::string f = std::to_string(1 + (s * 7 + k) % kLargeFixtures);
      // The remainder keeps values within 16 bits: scene 500 with k = 59 gives 65559, stored as
      // 23.
      values[f + ".dimmer"] = (s * 131 + k) % 65536;
      values[f + ".pan"] = (s * 17 + k * 3) % 65536;
      values[f + ".tilt"] = (s * 29 + k * 5) % 65536;
    }
    scenes.push_back({{"id", s},
                      {"name", "Scène " + std::to_string(s)},
                      {"fade", 1.5},
                      {"values", std::move(values)},
                      {"effects", Json::array()}});
  }
  return {{"version", 1},
          {"name", "Grand show"},
          {"fixtures", std::move(fixtures)},
          {"scenes", std::move(scenes)},
          {"executors", Json::array()}};
}

// The stream is a temporary, so the file is flushed and closed when the statement ends, before any
// host can read it.
void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A data folder whose "artnet.json" sends one universe to a loopback port; with a large show, also
// "show.json" and, saved as the current file, the same show.
struct DataHome {
  // Owned by this object and deleted with everything in it by the destructor; copying is disabled
  // so two objects cannot delete the same folder.
  fs::path home;

  DataHome(std::uint16_t node_port, bool with_show) {
    // mkdtemp writes the generated name over the X characters, so this must be a writable array,
    // not a pointer to a literal.
    char pattern[] = "/tmp/tembrin-startup-bench-XXXXXX";
    home = ::mkdtemp(pattern);
    // host_environment passes home as XDG_DATA_HOME, and the host's files go in this folder
    // beneath it.
    const fs::path data = home / "fr.tembrin.dmx";
    fs::create_directories(data);
    Json node = {{"id", "bench"},      {"name", "Bench"},   {"mode", "unicast"},
                 {"ip", "127.0.0.1"},  {"port", node_port}, {"universeStart", 1},
                 {"universeCount", 1}, {"artnetStart", 0}};
    write_text(data / "artnet.json",
               write_pretty(Json{{"fps", 50}, {"nodes", Json::array({node})}}));
    if (with_show) {
      const std::string show = write_pretty(large_show());
      write_text(data / "show.json", show);
      write_text(home / "Grand show.tembrin", show);
      write_text(data / "files.json",
                 write_pretty(Json{{"current", (home / "Grand show.tembrin").string()}}));
    }
  }
  ~DataHome() {
    // With an error code a failed removal is ignored; the throwing form would end the program if
    // it failed inside a destructor.
    std::error_code ec;
    fs::remove_all(home, ec);
  }
  DataHome(const DataHome&) = delete;
  DataHome& operator=(const DataHome&) = delete;
};

// Both times count in milliseconds from the same moment, just before the host is spawned.
struct StartTimes {
  double first_art_dmx_ms = 0;
  double first_status_ms = 0;
};

// The length test comes first, so a failed receive (negative n) never looks at the buffer. 18
// bytes is the ArtDmx header, and its opcode 0x5000 travels low byte first, as 00 then 50.
bool is_art_dmx(const std::uint8_t* p, long n) {
  return n >= 18 && std::memcmp(p, "Art-Net\0", 8) == 0 && p[8] == 0x00 && p[9] == 0x50;
}

std::vector<std::string> host_environment(const fs::path& data_home) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    // Drops any inherited data folder, so the one added below is the only entry, and removes the
    // benchmark's own TEMBRIN_ variables so they cannot affect the host.
    if (entry.starts_with("XDG_DATA_HOME=") || entry.starts_with("TEMBRIN_")) continue;
    env.emplace_back(entry);
  }
  env.push_back("XDG_DATA_HOME=" + data_home.string());
  return env;
}

// Spawns the host with its "get_status" request already waiting on its input, and waits for
// the reply line and the first ArtDmx on `receiver`.
std::optional<StartTimes> start_host_once(const fs::path& host, const DataHome& data,
                                          const UdpSocket& receiver) {
  std::uint8_t buffer[1500];
  // Discards packets left over from the previous launch, which would otherwise count as this
  // host's first. It relies on the socket being non-blocking: an empty queue returns a negative
  // number and ends the loop.
  while (receiver.receive_from(buffer, sizeof buffer, nullptr) >= 0) {
  }
  int in[2], out[2];
  // Close-on-exec leaves the child only the two copies made as its standard input and output. If
  // it also inherited in[1], it would never see its input end.
  if (::pipe2(in, O_CLOEXEC) != 0) return std::nullopt;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // envp points into these strings, so they must stay alive and unchanged until the spawn returns.
  std::vector<std::string> env = host_environment(data.home);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = host.string();
  char* argv[] = {path.data(), nullptr};

  // Taken after the pipes and environment are ready, so only the launch and the host's own work
  // are measured.
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
  // The parent then closes the child's pipe ends. While it kept out[1] open, reading the output
  // could never reach its end.
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  std::optional<StartTimes> times;
  if (spawned == 0) {
    // The final - 1 leaves out the terminating zero; the newline ends the request. It waits in the
    // pipe until the host reads it.
    const char request[] = "{\"cmd\":\"get_status\"}\n";
    (void)!::write(in[1], request, sizeof request - 1);
    StartTimes t;
    bool replied = false, sent = false;
    std::string line;
    // The reply and the packet may come in either order. A quiet poll, the end of the output or an
    // unexpected first line leaves the loop early, and times stays empty.
    while (!(replied && sent)) {
      pollfd fds[2] = {{out[0], POLLIN, 0}, {receiver.fd(), POLLIN, 0}};
      if (::poll(fds, 2, 5000) <= 0) break;
      // Read as soon as poll returns, so neither figure includes the reading and checking below.
      const double now = Ms(std::chrono::steady_clock::now() - t0).count();
      if (fds[0].revents) {
        char chunk[65536];
        const ssize_t n = ::read(out[0], chunk, sizeof chunk);
        if (n <= 0) break;
        line.append(chunk, static_cast<std::size_t>(n));
        // A reply can arrive in several pieces, so text is gathered until a newline completes the
        // first line, which must then begin like a status reply.
        if (!replied && line.find('\n') != std::string::npos) {
          replied = line.starts_with("{\"ok\":{\"master\"");
          t.first_status_ms = now;
          if (!replied) break;
        }
      }
      if (fds[1].revents) {
        const long n = receiver.receive_from(buffer, sizeof buffer, nullptr);
        // Later packets are still received, so they do not keep waking poll, but only the first
        // ArtDmx sets the time.
        if (!sent && is_art_dmx(buffer, n)) {
          sent = true;
          t.first_art_dmx_ms = now;
        }
      }
    }
    if (replied && sent) times = t;
  }
  ::close(in[1]);
  // Closing in[1] gave the host the end of its input. Reading until its output closes keeps it
  // from blocking on a full pipe while it finishes. If the spawn failed, the first read already
  // reports the end.
  char drain[4096];
  while (::read(out[0], drain, sizeof drain) > 0) {
  }
  ::close(out[0]);
  // Waits for the host to exit, so launches never overlap and no zombie process remains.
  if (spawned == 0) ::waitpid(pid, nullptr, 0);
  return times;
}

enum class Measure { FirstArtDmx, FirstStatus };

// The benchmark argument chooses the data folder: 0 for the configuration alone, 1 to add the
// large show.
void run_start_up(benchmark::State& state, Measure measure) {
  const fs::path host = host_binary();
  if (!fs::exists(host)) {
    state.SkipWithError("tembrin-core-host is not built beside the benchmark");
    return;
  }
  // Bound to port 0, so the system picks a free port, which is then written into the
  // configuration. It is made non-blocking for the draining loop in start_host_once.
  auto receiver = std::move(UdpSocket::create()).value();
  (void)receiver.bind(Ipv4Endpoint{0x7F000001, 0});
  ::fcntl(receiver.fd(), F_SETFL, ::fcntl(receiver.fd(), F_GETFL) | O_NONBLOCK);
  DataHome data(*receiver.local_port(), state.range(0) != 0);
  double other_total = 0;
  for (auto _ : state) {
    const auto times = start_host_once(host, data, receiver);
    if (!times) {
      state.SkipWithError("the host gave no status reply or no ArtDmx within 5 s");
      return;
    }
    const bool dmx = measure == Measure::FirstArtDmx;
    // Manual time is given in seconds, so 250 ms is passed as 0.25. Draining and shutting down the
    // host are thus left out.
    state.SetIterationTime((dmx ? times->first_art_dmx_ms : times->first_status_ms) / 1000.0);
    other_total += dmx ? times->first_status_ms : times->first_art_dmx_ms;
  }
  // The counter is named after the time that is not the main measure, and holds its mean over the
  // launches.
  state.counters[measure == Measure::FirstArtDmx ? "status_ms" : "art_dmx_ms"] =
      other_total / static_cast<double>(state.iterations());
  state.SetLabel(state.range(0) ? "300 fixtures, 500 scenes" : "artnet.json only");
}

void BM_StartToFirstArtDmx(benchmark::State& state) {
  run_start_up(state, Measure::FirstArtDmx);
}
void BM_StartToFirstStatusReply(benchmark::State& state) {
  run_start_up(state, Measure::FirstStatus);
}
// Each argument gets 20 launches, and UseManualTime makes the library report the times set in the
// loop instead of its own.
BENCHMARK(BM_StartToFirstArtDmx)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToFirstStatusReply)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The report of a full console: 255 executors with cues, some fading, and 16 sending nodes.
void BM_GetStatus(benchmark::State& state) {
  Clock& clock = system_clock();
  auto engine = std::make_shared<Engine>(clock.now());
  {
    // The lock ends with this block, before the status is collected from the same engine.
    auto e = engine->lock();
    auto& playback = e->playback;
    playback.executors.clear();
    // An int counter is needed: an 8-bit one would wrap from 255 to 0 and never end the loop.
    for (int i = 1; i <= 255; ++i) {
      Executor x = Executor::fresh(static_cast<std::uint8_t>(i));
      x.cues.resize(4);
      x.cues[1].fade = 3;
      // Executors are spread over the four cues: number 3 is on cue index 3 with index 0 next.
      // Every third one has level 0.
      x.current = static_cast<std::size_t>(i % 4);
      x.next = static_cast<std::size_t>((i + 1) % 4);
      x.level = i % 3 ? 1.0f : 0.0f;
      playback.executors.push_back(std::move(x));
    }
    playback.executor_levels.assign(255, 0.75f);
    playback.clock = 1.0;
  }
  AppState app_state(engine, clock);
  app_state.output_config = std::make_shared<Locked<ArtNetConfig>>();
  app_state.node_statuses = std::make_shared<Locked<std::vector<NodeStatus>>>();
  for (int i = 0; i < 16; ++i) {
    app_state.node_statuses->lock()->push_back(NodeStatus{
        "node-" + std::to_string(i), OutputState::Sending,
        "Envoi vers 192.0.2." + std::to_string(10 + i), 40.0f, "Boîtier " + std::to_string(i)});
  }
  app_state.usb_status = std::make_shared<Locked<UsbStatus>>();
  // If no socket can be opened, discovery is left unset and the benchmark still runs.
  if (auto socket = open_artnet_socket(0)) {
    app_state.discovery = std::make_shared<DiscoveryState>(std::move(socket).value(), false);
  }
  app_state.show_file.lock()->current_path = "/home/régie/Shows/Grand show.tembrin";
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Both collecting the status and writing it as text are timed. The size is kept so the counter
    // can show how large the reply was.
    std::string reply = write_status(collect_status(app_state));
    bytes = reply.size();
    benchmark::DoNotOptimize(reply);
  }
  state.counters["reply_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GetStatus)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tembrin

int main(int argc, char** argv) {
  return tembrin::bench::run_benchmarks_in_own_namespace(argc, argv);
}
