// The reference workload and the machine's limits beside it, in one run: 64 universes of 400
// channels, each channel in exactly one of 16 executors (channel c in executor c % 16), two thirds
// intensity, one third pan with fade, priority e % 4, 2 s crossfades from all zeros, 20 ms ticks,
// executor 1's level alternating 1.0 / 0.75 every 8 ticks; 15 warm-up and 150 timed ticks, the
// show installed afresh each run so every run crossfades. Figures are µs per universe-tick,
// medians of the runs. Runs inside its own network namespace (the whole tick sends).
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.hpp"
#include "artnet/packets.hpp"
#include "counted_allocations.hpp"
#include "loopback_receiver.hpp"
#include "output/output_loop.hpp"
#include "own_netns_main.hpp"
#include "playback/executors.hpp"
#include "playback/frame.hpp"
#include "playback/show_install.hpp"
#include "stress_rig.hpp"

namespace tembrin {
namespace {

// Times the playback engine on one fixed show and, for the same 64 universes, the bare operations
// it is compared with: a float crossfade, a memory copy and a batched send. The compute and
// whole-tick benchmarks begin each run with start_show, then change the level and move time on
// before each tick. Each benchmark appends one value per run to the map behind figures() and
// reports the median as a counter. The main function enters the network namespace first, runs the
// benchmarks, and only then reads that map to print one summary line.
constexpr int kUniverses = 64;
constexpr int kChannels = 400;
constexpr int kExecutors = 16;
constexpr std::uint8_t kLevelExecutor = 2;  // executor e = 1
constexpr int kWarmUpTicks = 15;
constexpr int kTimedTicks = 150;
constexpr int kRuns = 7;
// At 20 ms a tick, 2 s is 100 ticks, fewer than the 165 of a run, so the timed part covers both
// the moving crossfade and the settled look after it.
constexpr float kFadeSeconds = 2;
// The crossfade loop's 0.02f and the 50 fps of the output configuration state this same period and
// have to change with it.
constexpr auto kTick = std::chrono::milliseconds(20);
constexpr int kNodes = 4;
// kNodes times this must equal kUniverses (4 * 16 = 64): BM_LimitSend picks a receiver by universe
// / 16 and would index past the last one if there were more universes.
constexpr std::uint32_t kUniversesPerNode = 16;

using bench::ch;

// The run's figures, by name, each a list of per-run values.
std::map<std::string, std::vector<double>>& figures() {
  // Built on first use and kept for the whole process, so main can still read it after the
  // benchmarks return. Looking up an unknown name adds an empty list, which median turns into 0.
  static std::map<std::string, std::vector<double>> f;
  return f;
}

// Takes a copy, so sorting leaves the stored run order alone. With 7 runs it returns the sorted
// value at index 3; an even count gives the upper of the two middle values.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Multiplying by 257 repeats the low byte in the high byte: u = 1, c = 1 gives 28, stored as 7196
// (0x1C1C), and 255 reaches exactly 65535.
std::uint16_t cue_value(int u, int c) {
  // 8 bits spread over 16, as a console stores a coarse value.
  return static_cast<std::uint16_t>(((u * 17 + c * 11) & 0xFF) * 257);
}

struct ReferenceShow {
  std::vector<FixtureOut> fixtures;
  std::vector<ExecutorOut> executors;
};

// Fixtures of dimmer, red (intensity) and pan (fade); the last channel of a universe a dimmer.
ReferenceShow reference_show() {
  ReferenceShow show;
  // keys[u - 1][c] holds the fixture id and attribute at zero-based channel c, so the executors
  // below can address channels by position.
  std::vector<std::vector<std::pair<std::uint32_t, std::string>>> keys(kUniverses);
  std::uint32_t id = 1;
  for (int u = 1; u <= kUniverses; ++u) {
    // The address moves on by the size of the fixture just made. 400 channels give 133 fixtures of
    // three, the last at 397 to 399, then a lone dimmer at 400.
    for (std::uint32_t address = 1; address <= kChannels;) {
      FixtureOut f;
      f.id = id++;
      f.universe = static_cast<std::uint32_t>(u);
      f.address = address;
      f.channels =
          address + 2 <= kChannels
              ? std::vector<ChannelOut>{ch("dimmer", true), ch("red", true), ch("pan", false, true)}
              : std::vector<ChannelOut>{ch("dimmer", true)};
      address += static_cast<std::uint32_t>(f.channels.size());
      // The keys must be taken before the fixture is moved into the show, which empties its
      // channel list.
      for (const auto& c : f.channels) keys[u - 1].emplace_back(f.id, c.attr);
      show.fixtures.push_back(std::move(f));
    }
  }
  for (int e = 0; e < kExecutors; ++e) {
    ExecutorOut out;
    out.id = static_cast<std::uint8_t>(e + 1);
    out.priority = e % 4;
    for (int cue_index = 0; cue_index < 2; ++cue_index) {
      CueOut cue;
      cue.fade = kFadeSeconds;
      for (int u = 0; u < kUniverses; ++u) {
        // Starting at e and stepping by 16 gives every channel a single owner: 25 channels per
        // universe, so 1600 values in each cue.
        for (int c = e; c < kChannels; c += kExecutors) {
          const auto& [fixture, attr] = keys[u][static_cast<std::size_t>(c)];
          // The first cue is all zeros and the second holds the targets. u + 1 gives the same
          // values that BM_LimitCrossfadeLoop fades to.
          cue.values.push_back(
              CueValue{fixture, attr, cue_index == 0 ? std::uint16_t{0} : cue_value(u + 1, c)});
        }
      }
      out.cues.push_back(std::move(cue));
    }
    show.executors.push_back(std::move(out));
  }
  return show;
}

// Built once and then only read, so each run installs identical data. The building falls inside
// the first start_show, outside the timed sections.
const ReferenceShow& the_show() {
  static const ReferenceShow show = reference_show();
  return show;
}

// A fresh engine with the show installed, every executor on cue 1 and just gone to cue 2.
void start_show(EngineState& state, Instant now) {
  // Replacing the whole state drops the levels, cue positions and clock left by the previous run.
  // Both frames below use the same instant, so no show time passes before the first tick. A show
  // that cannot be prepared throws before anything is installed.
  state = EngineState(now);
  auto prepared = prepare_show(the_show().fixtures, the_show().executors, {});
  if (!prepared) throw std::runtime_error(prepared.error());
  install_show(state.playback, *prepared);
  compute_frame(state, now);
  for (std::uint8_t e = 1; e <= kExecutors; ++e) exec_go(state.playback, e);
  compute_frame(state, now);
  for (std::uint8_t e = 1; e <= kExecutors; ++e) exec_go(state.playback, e);
}

// Acts only on multiples of 8: tick 0 sets 1.0, tick 8 sets 0.75, tick 16 sets 1.0 again. Other
// ticks leave the level as it is.
void change_level(PlaybackState& p, int tick) {
  if (tick % 8 == 0) exec_level(p, kLevelExecutor, (tick / 8) % 2 ? 0.75f : 1.0f);
}

using Steady = std::chrono::steady_clock;

double micros(Steady::time_point from, Steady::time_point to) {
  return std::chrono::duration<double, std::micro>(to - from).count();
}

// Compute only: the frame of every tick, lock-free and without output.
void BM_ReferenceCompute(benchmark::State& state) {
  auto engine = std::make_unique<EngineState>(Instant{});
  for (auto _ : state) {
    Instant now{};
    start_show(*engine, now);
    int tick = 0;
    for (; tick < kWarmUpTicks; ++tick) {
      change_level(engine->playback, tick);
      now += kTick;
      compute_frame(*engine, now);
    }
    double total = 0;
    // Read after the warm-up, so first-time allocations there are not counted. The difference does
    // include what change_level allocates, although its time is not measured.
    const std::uint64_t allocations = bench::allocations();
    for (; tick < kWarmUpTicks + kTimedTicks; ++tick) {
      change_level(engine->playback, tick);
      now += kTick;
      // Only compute_frame lies between the two clock readings; the level change and the time step
      // stay outside.
      const auto start = Steady::now();
      compute_frame(*engine, now);
      total += micros(start, Steady::now());
    }
    // The sum over 150 ticks is divided by ticks and then by universes: 9600 µs in total would be
    // 1 µs per universe-tick.
    const double per = total / kTimedTicks / kUniverses;
    figures()["compute_us"].push_back(per);
    figures()["compute_allocs"].push_back(static_cast<double>(bench::allocations() - allocations) /
                                          kTimedTicks);
  }
  state.counters["us_per_universe_tick"] = median(figures()["compute_us"]);
  state.counters["allocs_per_tick"] = median(figures()["compute_allocs"]);
}
// The fixed count makes each benchmark store exactly 7 values instead of letting the library
// choose. The library's own time per iteration includes set-up and warm-up, so the counters carry
// the real figure.
BENCHMARK(BM_ReferenceCompute)->Iterations(kRuns)->Unit(benchmark::kMillisecond);

using Receiver = bench::LoopbackReceiver;

// Each receiver's thread holds a pointer to its object, and the object cannot be copied, so each
// lives on the heap where growing the vector does not move it.
struct Nodes {
  std::vector<std::unique_ptr<Receiver>> receivers;
  Nodes() {
    for (int i = 0; i < kNodes; ++i) receivers.push_back(std::make_unique<Receiver>());
  }
  // The receiver threads may still be counting, so the sum is a snapshot.
  std::uint64_t received() const {
    std::uint64_t n = 0;
    for (const auto& r : receivers) n += r->packets.load();
    return n;
  }
};

// The whole tick as "artnet-tx" runs it, one ArtDmx per universe to four loopback nodes, on a
// clock moved 20 ms per tick.
void BM_ReferenceTick(benchmark::State& state) {
  // Declared first and so destroyed last: the receivers outlive the socket and the output loop
  // that send to them.
  Nodes nodes;
  ManualClock clock(Instant{});
  ArtNetConfig config;
  config.fps = 50;
  for (int i = 0; i < kNodes; ++i) {
    NodeConfig n;
    n.id = "node" + std::to_string(i);
    n.name = n.id;
    n.ip = "127.0.0.1";
    n.port = nodes.receivers[static_cast<std::size_t>(i)]->port;
    // Node 2, for example, takes universes 33 to 48, with artnet_start at 32 because that
    // numbering begins at 0.
    n.universe_start = 1 + kUniversesPerNode * static_cast<std::uint32_t>(i);
    n.universe_count = kUniversesPerNode;
    n.artnet_start = n.universe_start - 1;
    config.nodes.push_back(n);
  }
  auto socket = open_artnet_socket(0);
  if (!socket) {
    state.SkipWithError(socket.error().c_str());
    return;
  }
  OutputHandles handles;
  handles.output_config = std::make_shared<Locked<ArtNetConfig>>(config);
  handles.discovery = std::make_shared<DiscoveryState>(std::move(socket).value(), false);
  handles.engine = std::make_shared<Engine>(clock.now());
  handles.node_statuses = std::make_shared<Locked<std::vector<NodeStatus>>>();
  // The loop state and the clock carry on across runs; only the engine state is replaced, starting
  // from the clock's current time.
  OutputLoopState loop(clock.now());
  std::uint64_t sent = 0;
  const std::uint64_t received_before = nodes.received();

  for (auto _ : state) {
    start_show(*handles.engine->lock(), clock.now());
    // The lock is a temporary that ends with its statement, so it is released before the output
    // tick runs.
    auto tick_once = [&](int tick) {
      change_level(handles.engine->lock()->playback, tick);
      clock.advance(kTick);
    };
    int tick = 0;
    for (; tick < kWarmUpTicks; ++tick) {
      tick_once(tick);
      (void)run_output_tick(handles, loop, clock);
    }
    double total = 0;
    const std::uint64_t allocations = bench::allocations();
    for (; tick < kWarmUpTicks + kTimedTicks; ++tick) {
      tick_once(tick);
      const auto start = Steady::now();
      (void)run_output_tick(handles, loop, clock);
      total += micros(start, Steady::now());
    }
    // This is the expected number, 165 * 4 * 16 = 10560 packets a run, not one reported by the
    // output loop.
    sent += static_cast<std::uint64_t>(kWarmUpTicks + kTimedTicks) * kNodes * kUniversesPerNode;
    figures()["tick_us"].push_back(total / kTimedTicks / kUniverses);
    figures()["tick_allocs"].push_back(static_cast<double>(bench::allocations() - allocations) /
                                       kTimedTicks);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let the receivers drain
  state.counters["us_per_universe_tick"] = median(figures()["tick_us"]);
  state.counters["allocs_per_tick"] = median(figures()["tick_allocs"]);
  // Subtracting as doubles lets the result go below zero if more packets arrive than expected,
  // where unsigned numbers would wrap.
  state.counters["lost_packets"] =
      static_cast<double>(sent) - static_cast<double>(nodes.received() - received_before);
}
BENCHMARK(BM_ReferenceTick)->Iterations(kRuns)->Unit(benchmark::kMillisecond);

// The bare crossfade: 400 contiguous float from/to pairs per universe, one progress, rounded to
// 16 bits into a contiguous array.
void BM_LimitCrossfadeLoop(benchmark::State& state) {
  constexpr std::size_t n = static_cast<std::size_t>(kUniverses) * kChannels;
  std::vector<float> from(n, 0.0f);
  std::vector<float> to(n);
  std::vector<std::uint16_t> out(n);
  for (int u = 0; u < kUniverses; ++u) {
    for (int c = 0; c < kChannels; ++c) {
      to[static_cast<std::size_t>(u * kChannels + c)] = static_cast<float>(cue_value(u + 1, c));
    }
  }
  for (auto _ : state) {
    double total = 0;
    for (int tick = 0; tick < kTimedTicks; ++tick) {
      // Progress is 0.5 at tick 50 and reaches 1 at tick 100; the minimum holds it there for the
      // last 50 ticks.
      const float p = std::min(1.0f, static_cast<float>(tick) * 0.02f / kFadeSeconds);
      // Hides the value from the optimizer, so the loop cannot be specialised for a known
      // progress.
      benchmark::DoNotOptimize(p);
      const auto start = Steady::now();
      for (int u = 0; u < kUniverses; ++u) {
        const float* f = from.data() + u * kChannels;
        const float* t = to.data() + u * kChannels;
        std::uint16_t* o = out.data() + u * kChannels;
        for (int c = 0; c < kChannels; ++c) {
          // Adding 0.5 before the cast, which truncates, rounds to nearest because the values are
          // never negative. The maximum, 65535.5, still truncates to 65535.
          o[c] = static_cast<std::uint16_t>(f[c] + (t[c] - f[c]) * p + 0.5f);
        }
      }
      // A compiler barrier that keeps the writes of one tick from being merged with those of the
      // next.
      benchmark::ClobberMemory();
      total += micros(start, Steady::now());
    }
    figures()["crossfade_loop_us"].push_back(total / kTimedTicks / kUniverses);
  }
  benchmark::DoNotOptimize(out.data());
  state.counters["us_per_universe_tick"] = median(figures()["crossfade_loop_us"]);
}
BENCHMARK(BM_LimitCrossfadeLoop)->Iterations(kRuns)->Unit(benchmark::kMillisecond);

// The bare copy: 512 bytes per universe.
void BM_LimitCopy(benchmark::State& state) {
  std::vector<Universe> from(kUniverses);
  std::vector<Universe> to(kUniverses);
  for (std::size_t u = 0; u < from.size(); ++u) from[u].fill(static_cast<std::uint8_t>(u));
  for (auto _ : state) {
    double total = 0;
    for (int tick = 0; tick < kTimedTicks; ++tick) {
      const auto start = Steady::now();
      for (std::size_t u = 0; u < from.size(); ++u) {
        std::memcpy(to[u].data(), from[u].data(), kUniverseSize);
      }
      benchmark::ClobberMemory();
      total += micros(start, Steady::now());
    }
    figures()["copy_us"].push_back(total / kTimedTicks / kUniverses);
  }
  benchmark::DoNotOptimize(to.data());
  state.counters["us_per_universe_tick"] = median(figures()["copy_us"]);
}
BENCHMARK(BM_LimitCopy)->Iterations(kRuns)->Unit(benchmark::kMillisecond);

// The bare send: one sendmmsg of 64 prepared ArtDmx datagrams to the same loopback nodes.
void BM_LimitSend(benchmark::State& state) {
  Nodes nodes;
  auto socket = open_artnet_socket(0);
  if (!socket) {
    state.SkipWithError(socket.error().c_str());
    return;
  }
  // The message headers point into these vectors, so they get their full size here and must not be
  // resized afterwards.
  std::vector<ArtDmxPacket> packets(kUniverses);
  std::vector<sockaddr_in> to(kUniverses);
  std::vector<iovec> iov(kUniverses);
  std::vector<mmsghdr> messages(kUniverses);
  const Universe slots{};
  for (int u = 0; u < kUniverses; ++u) {
    const auto i = static_cast<std::size_t>(u);
    build_art_dmx(packets[i], 1, static_cast<std::uint16_t>(u), slots);
    to[i].sin_family = AF_INET;
    to[i].sin_addr.s_addr = htonl(0x7F000001);
    // Universes 0 to 15 go to the first receiver, 16 to 31 to the second, and so on, as in the
    // whole-tick benchmark.
    to[i].sin_port = htons(nodes.receivers[i / kUniversesPerNode]->port);
    iov[i] = iovec{packets[i].data(), packets[i].size()};
    messages[i] = mmsghdr{};
    messages[i].msg_hdr.msg_name = &to[i];
    messages[i].msg_hdr.msg_namelen = sizeof to[i];
    messages[i].msg_hdr.msg_iov = &iov[i];
    messages[i].msg_hdr.msg_iovlen = 1;
  }
  const int fd = socket->fd();
  for (auto _ : state) {
    double total = 0;
    for (int tick = 0; tick < kTimedTicks; ++tick) {
      const auto start = Steady::now();
      // sendmmsg returns how many messages it sent, or -1, so this catches a partial send as well
      // as an error.
      if (::sendmmsg(fd, messages.data(), kUniverses, 0) != kUniverses) {
        state.SkipWithError("sendmmsg sent less than a tick");
      }
      total += micros(start, Steady::now());
      std::this_thread::sleep_for(std::chrono::microseconds(200));  // as ticks are spaced
    }
    figures()["send_limit_us"].push_back(total / kTimedTicks / kUniverses);
  }
  state.counters["us_per_universe_tick"] = median(figures()["send_limit_us"]);
}
BENCHMARK(BM_LimitSend)->Iterations(kRuns)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tembrin

// Has its own sequence instead of run_benchmarks_in_own_namespace because the summary is printed
// after the runs. Without a namespace it returns 0, so a machine that forbids them does not count
// as a failure.
int main(int argc, char** argv) {
  using tembrin::figures;
  using tembrin::median;
  if (!tembrin::bench::enter_own_namespace(argc, argv)) return 0;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // A benchmark left out by a command-line filter has no values and prints as 0.
  auto f = [](const char* name) { return median(figures()[name]); };
  // The allocation figure is the larger of the compute and whole-tick medians.
  std::printf(
      "reference compute_us=%.3f tick_us=%.3f crossfade_loop_us=%.3f copy_us=%.4f "
      "send_limit_us=%.3f allocs_per_tick=%.1f\n",
      f("compute_us"), f("tick_us"), f("crossfade_loop_us"), f("copy_us"), f("send_limit_us"),
      std::max(f("compute_allocs"), f("tick_allocs")));
  return 0;
}
