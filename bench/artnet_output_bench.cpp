// Output loop measurements: pacing under load with and without real-time scheduling, then 1, 40
// and 50 frames a second, 64 universes to four loopback nodes, the engine running the playback
// stress rig. Reports the achieved rate, tick start deviation from the deadline and engine lock
// time per tick, plus the cost of one tick and of one ArtDmx build. Runs inside its own network
// namespace.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>
#include "own_netns_main.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.hpp"
#include "artnet/packets.hpp"
#include "loopback_receiver.hpp"
#include "output/output_loop.hpp"
#include "platform/realtime.hpp"
#include "playback/frame.hpp"
#include "stress_rig.hpp"

namespace tembrin {
namespace {

// Four nodes of 16 universes give 64 universes, so the loss figures below expect 64 packets for
// each tick. Changing either constant changes the load and that expectation together.
constexpr int kNodes = 4;
constexpr std::uint32_t kUniversesPerNode = 16;

using Receiver = bench::LoopbackReceiver;

// Each benchmark function builds one rig and keeps it across its iterations. The receivers' packet
// counts therefore keep growing, and a run has to take the difference between two readings.
struct Rig {
  // Held by pointer so that a receiver keeps its address while the vector grows.
  std::vector<std::unique_ptr<Receiver>> receivers;
  OutputHandles handles;

  // The receivers come first because each node's configuration needs the port its receiver got.
  // The engine is started last, once the handles exist.
  explicit Rig(Clock& clock) {
    ArtNetConfig config;
    // The pacing and single-tick benchmarks keep this rate; BM_OutputLoop overwrites it through
    // the lock.
    config.fps = 50;
    for (int i = 0; i < kNodes; ++i) {
      receivers.push_back(std::make_unique<Receiver>());
      NodeConfig n;
      n.id = "node" + std::to_string(i);
      n.name = n.id;
      n.ip = "127.0.0.1";
      n.port = receivers.back()->port;
      // Universe ranges follow each other without gaps: node 0 starts at 1, node 1 at 17 and node
      // 3 at 49, which ends at 64. The Art-Net start is one lower, so it runs 0, 16, 32, 48.
      n.universe_start = 1 + kUniversesPerNode * static_cast<std::uint32_t>(i);
      n.universe_count = kUniversesPerNode;
      n.artnet_start = n.universe_start - 1;
      config.nodes.push_back(n);
    }
    auto socket = open_artnet_socket(0);
    if (!socket) throw std::runtime_error(socket.error());
    handles.output_config = std::make_shared<Locked<ArtNetConfig>>(config);
    handles.discovery = std::make_shared<DiscoveryState>(std::move(socket).value(), false);
    handles.engine = std::make_shared<Engine>(clock.now());
    handles.node_statuses = std::make_shared<Locked<std::vector<NodeStatus>>>();
    // The full rig on every universe the nodes send, its executors already crossfading.
    const bench::StressShow show = bench::stress_show(static_cast<int>(kUniverseCount), 1.0);
    // The lock is held to the end of the constructor, so the callback computes frames on the
    // locked state directly and must not lock the engine again.
    auto engine = handles.engine->lock();
    bench::start_stress_rig(*engine, show, [&] { compute_frame(*engine, clock.now()); });
  }

  // The counters are read one after the other, not as one snapshot. The callers read them before
  // the first tick and again after the drain pause, when little should still be moving.
  std::uint64_t received() const {
    std::uint64_t n = 0;
    for (const auto& r : receivers) n += r->packets.load();
    return n;
  }
};

// Takes its values by copy, so sorting leaves the caller's samples in time order. No samples give
// 0.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // Rounds to the nearest rank: 500 samples at 0.99 give 0.99 * 499 + 0.5 = 494.51, so index 494.
  // At 1.0 the sum is 499.5, index 499, which is the maximum.
  const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// The real loop, paced by the real clock, as "artnet-tx" runs it: frame rate, seconds.
void BM_OutputLoop(benchmark::State& state) {
  Clock& clock = system_clock();
  Rig rig(clock);
  // Set before the loop state exists, so no tick of this run is made at the rig's initial rate.
  rig.handles.output_config->lock()->fps = static_cast<std::uint32_t>(state.range(0));
  const double seconds = static_cast<double>(state.range(1));
  for (auto _ : state) {
    OutputLoopState loop(clock.now());
    std::vector<double> deviation_ms;
    std::vector<double> lock_us;
    const Instant start = clock.now();
    const std::uint64_t received_before = rig.received();
    std::uint64_t ticks = 0;
    Instant last_start = start;
    while (clock.now() - start < std::chrono::duration<double>(seconds)) {
      // Kept for the rate: the span from the first to the last tick start holds exactly ticks - 1
      // periods, whatever the final sleep adds.
      last_start = clock.now();
      const TickReport r = run_output_tick(rig.handles, loop, clock);
      lock_us.push_back(std::chrono::duration<double, std::micro>(r.engine_lock_held).count());
      ++ticks;
      // The deadline for the next tick is worked out after this one's work, and the sleep then
      // absorbs what is left of the period.
      const Instant deadline = pace_output(loop, clock, frame_period(loop.fps));
      clock.sleep_until(deadline);
      const Instant woke = clock.now();
      // Positive when the loop woke late. Each sample belongs to the tick that would follow, so
      // the last one is taken even if the time is up and no tick runs.
      deviation_ms.push_back(std::chrono::duration<double, std::milli>(woke - deadline).count());
    }
    const double elapsed = seconds_between(start, last_start);
    state.SetIterationTime(elapsed);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let the receivers drain
    // At 50 frames a second for 10 s, 500 ticks start between 0 and 9.98 s, and 499 / 9.98 gives
    // 50. Dividing 500 by that span would read slightly high.
    state.counters["fps"] = static_cast<double>(ticks - 1) / elapsed;
    state.counters["dev_p50_ms"] = percentile(deviation_ms, 0.5);
    state.counters["dev_p99_ms"] = percentile(deviation_ms, 0.99);
    state.counters["dev_max_ms"] = percentile(deviation_ms, 1.0);
    state.counters["lock_p50_us"] = percentile(lock_us, 0.5);
    state.counters["lock_p99_us"] = percentile(lock_us, 0.99);
    // 500 ticks expect 500 * 64 = 32000 packets. Both sides become doubles before the subtraction,
    // so a surplus would show as a negative number instead of wrapping round.
    state.counters["lost_packets"] = static_cast<double>(ticks * kNodes * kUniversesPerNode) -
                                     static_cast<double>(rig.received() - received_before);
    // Copies the statuses out, so the lock is released at the end of this statement.
    const auto statuses = *rig.handles.node_statuses->lock();
    state.counters["node_fps"] = statuses.empty() ? 0 : statuses[0].fps;
    const auto engine = rig.handles.engine->lock();
    state.counters["fixtures"] = static_cast<double>(engine->playback.patch.size());
    // Proves the load was real: counts executors that are up and whose fade began less than one
    // cue fade ago on the playback clock. A low figure means the run measured a settled rig.
    state.counters["fading_executors"] = static_cast<double>(std::count_if(
        engine->playback.executors.begin(), engine->playback.executors.end(),
        [&](const Executor& e) {
          return e.level > 0 && engine->playback.clock - e.fade_start < bench::kCueFadeSeconds;
        }));
  }
}
// Arguments are frames a second, then seconds. One iteration already lasts the whole measurement,
// and its time is the one set by hand, without the drain pause.
BENCHMARK(BM_OutputLoop)
    ->Args({50, 10})
    ->Args({40, 5})
    ->Args({1, 5})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// Threads that keep every processor busy while they run.
struct BusyThreads {
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  explicit BusyThreads(int n) {
    for (int i = 0; i < n; ++i) {
      // The threads hold this object's address, so it has to stay in place until they are joined.
      threads.emplace_back([this] {
        std::uint64_t x = 1;
        // Relaxed order is enough: the flag guards no other data, and join does the final
        // synchronising.
        while (!stop.load(std::memory_order_relaxed)) {
          x = x * 6364136223846793005ULL + 1442695040888963407ULL;
          // Without this the compiler could drop the arithmetic, whose result is otherwise unused.
          benchmark::DoNotOptimize(x);
        }
      });
    }
  }
  ~BusyThreads() {
    // Must come before the joins, which would otherwise wait for ever.
    stop = true;
    for (auto& t : threads) t.join();
  }
  // Deleting the copies also rules out implicit moves, so the address the threads captured stays
  // valid.
  BusyThreads(const BusyThreads&) = delete;
  BusyThreads& operator=(const BusyThreads&) = delete;
};

// A figure stays at -1 when its run was left out, for instance by a benchmark filter. The loss
// starts at 0 because it is summed over the runs.
struct PacingFigures {
  double idle_p99_ms = -1, loaded_p99_ms = -1, loaded_nort_p99_ms = -1, loaded_fps = -1;
  double lost = 0;
};
PacingFigures g_pacing;

// 50 frames a second for 8 s on the real clock, the full rig, while busy threads (arg 0) load
// the machine; arg 1: the loop asks for real-time scheduling as "artnet-tx" does. Deviation is
// each tick's start after its deadline.
void BM_OutputPacing(benchmark::State& state) {
  const int busy = static_cast<int>(state.range(0));
  const bool realtime = state.range(1) == 1;
  Clock& clock = system_clock();
  Rig rig(clock);
  constexpr double kSeconds = 8;
  for (auto _ : state) {
    BusyThreads load(busy);  // first: a thread inherits its creator's scheduling
    // The request is skipped when arg 1 is 0. A refusal does not stop the run; it shows as
    // rt_granted = 0, so read that counter before comparing the percentiles.
    const bool granted = realtime && enter_realtime_scheduling(kOutputRealtimePriority);
    OutputLoopState loop(clock.now());
    std::vector<double> deviation_ms;
    const std::uint64_t received_before = rig.received();
    std::uint64_t ticks = 0;
    const Instant start = clock.now();
    // Starting at the loop's own start makes the first deviation close to zero instead of leaving
    // it undefined.
    Instant deadline = start;
    while (clock.now() - start < std::chrono::duration<double>(kSeconds)) {
      // Taken at the top of the loop, so there is one sample for each tick that runs, the first
      // included.
      deviation_ms.push_back(
          std::chrono::duration<double, std::milli>(clock.now() - deadline).count());
      (void)run_output_tick(rig.handles, loop, clock);
      ++ticks;
      deadline = pace_output(loop, clock, frame_period(loop.fps));
      clock.sleep_until(deadline);
    }
    // Read after the last sleep, so it covers whole periods and the rate divides by all ticks: 400
    // ticks in 8 s give 50.
    const double elapsed = seconds_between(start, clock.now());
    // Given back before the drain pause, so later iterations and benchmarks do not start with
    // real-time scheduling. The busy threads stop later, at the end of the iteration.
    if (granted) leave_realtime_scheduling();
    state.SetIterationTime(elapsed);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let the receivers drain
    const double lost = static_cast<double>(ticks * kNodes * kUniversesPerNode) -
                        static_cast<double>(rig.received() - received_before);
    const double fps = static_cast<double>(ticks) / elapsed;
    const double p99 = percentile(deviation_ms, 0.99);
    state.counters["rt_granted"] = granted ? 1 : 0;
    state.counters["fps"] = fps;
    state.counters["dev_p50_ms"] = percentile(deviation_ms, 0.5);
    state.counters["dev_p99_ms"] = p99;
    state.counters["dev_max_ms"] = percentile(deviation_ms, 1.0);
    state.counters["lost_packets"] = lost;
    // The three argument pairs each fill their own field: (0, 1) the idle figure, (15, 1) the
    // loaded one with its rate, (15, 0) the loaded one without real-time scheduling.
    if (busy == 0) {
      g_pacing.idle_p99_ms = p99;
    } else if (realtime) {
      g_pacing.loaded_p99_ms = p99;
      g_pacing.loaded_fps = fps;
    } else {
      g_pacing.loaded_nort_p99_ms = p99;
    }
    g_pacing.lost += lost;
  }
}
BENCHMARK(BM_OutputPacing)
    ->ArgNames({"busy", "rt"})
    ->Args({0, 1})
    ->Args({15, 1})
    ->Args({15, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// One tick without pacing: 64 ArtDmx sends and the statuses.
void BM_OutputTick(benchmark::State& state) {
  Clock& clock = system_clock();
  Rig rig(clock);
  // One loop state serves all iterations, so later ticks carry on from earlier ones as in a
  // running loop.
  OutputLoopState loop(clock.now());
  for (auto _ : state) {
    benchmark::DoNotOptimize(run_output_tick(rig.handles, loop, clock));
  }
  // Iterations times 64, which the library divides by the measured time to give packets a second.
  state.counters["packets_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kNodes * kUniversesPerNode,
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OutputTick)->Unit(benchmark::kMicrosecond);

void BM_BuildArtDmx(benchmark::State& state) {
  std::array<std::uint8_t, kDmxSlots> slots{};
  ArtDmxPacket packet{};
  std::uint8_t seq = 1;
  for (auto _ : state) {
    build_art_dmx(packet, seq, 300, slots);
    // Advancing the sequence changes the input each round, so the build cannot be reduced to one
    // constant packet.
    seq = next_sequence(seq);
    benchmark::DoNotOptimize(packet.data());
  }
}
BENCHMARK(BM_BuildArtDmx);

}  // namespace
}  // namespace tembrin

int main(int argc, char** argv) {
  // Comes before any benchmark opens a socket, so the traffic stays in the namespace. A false
  // result ends the program with status 0, before anything is measured.
  if (!tembrin::bench::enter_own_namespace(argc, argv)) return 0;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const auto& p = tembrin::g_pacing;
  // One line of key=value pairs, apart from the library's own table, with -1 for each pacing
  // figure that was not measured.
  std::printf(
      "pacing idle_p99_ms=%.3f loaded_p99_ms=%.3f loaded_nort_p99_ms=%.3f loaded_fps=%.2f "
      "lost=%.0f\n",
      p.idle_p99_ms, p.loaded_p99_ms, p.loaded_nort_p99_ms, p.loaded_fps, p.lost);
  return 0;
}
