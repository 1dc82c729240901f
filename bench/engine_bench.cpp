// Engine tick cost: the stress rig at three sizes, a peer-comparable universe benchmark, and
// one "set_show" of the stress rig's show with its flush to disk.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "app/app_state.hpp"
#include "app/commands.hpp"
#include "playback/executors.hpp"
#include "playback/frame.hpp"
#include "playback/programmer.hpp"
#include "playback/show_install.hpp"
#include "stress_rig.hpp"

// Every heap allocation of the process is counted, so a tick's share can be read around it.
namespace {
std::atomic<std::uint64_t> g_allocations{0};
void* counted_alloc(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) {
  return counted_alloc(n);
}
void* operator new[](std::size_t n) {
  return counted_alloc(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace tembrin {
namespace {

constexpr double kTickSeconds = 0.025;  // 40 frames a second

using bench::ch;
using bench::effect;
using bench::stress_show;
using bench::StressShow;

struct TickStats {
  std::vector<double> micros;
  std::uint64_t allocations = 0;
};

void report(benchmark::State& state, TickStats& stats, double divisor = 1) {
  auto& t = stats.micros;
  std::sort(t.begin(), t.end());
  state.counters["median_us"] = t[t.size() / 2] / divisor;
  state.counters["p99_us"] = t[std::min(t.size() - 1, t.size() * 99 / 100)] / divisor;
  state.counters["allocs_per_tick"] =
      static_cast<double>(stats.allocations) / static_cast<double>(t.size());
}

struct Ticker {
  EngineState engine{Instant{}};
  Instant now{};
  void tick() {
    now += std::chrono::nanoseconds(static_cast<std::int64_t>(kTickSeconds * 1e9));
    compute_frame(engine, now);
  }
  void timed_tick(TickStats& stats) {
    now += std::chrono::nanoseconds(static_cast<std::int64_t>(kTickSeconds * 1e9));
    const auto allocations = g_allocations.load(std::memory_order_relaxed);
    const auto start = std::chrono::steady_clock::now();
    compute_frame(engine, now);
    const auto end = std::chrono::steady_clock::now();
    stats.allocations += g_allocations.load(std::memory_order_relaxed) - allocations;
    stats.micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
};

void BM_StressRigTick(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0)) / 4.0;
  const int universes = static_cast<int>(64 * scale);
  StressShow show = stress_show(universes, scale);
  Ticker t;
  auto& p = t.engine.playback;
  bench::start_stress_rig(t.engine, show, [&] { t.tick(); });

  TickStats stats;
  stats.micros.reserve(static_cast<std::size_t>(state.max_iterations));
  for (auto _ : state) t.timed_tick(stats);
  report(state, stats);
  state.counters["fixtures"] = static_cast<double>(show.fixtures.size());
  state.counters["values"] = static_cast<double>(p.values.size());
}
BENCHMARK(BM_StressRigTick)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);

// 64 universes x 400 used channels (two thirds intensity, one third position), 16 executors
// crossfading at once, each over 16 universes so that every channel has four of them, one
// effect layer, a level change every 8 ticks; 15 warm-up and 150 timed ticks; per universe-tick.
void BM_PeerUniverseTick(benchmark::State& state) {
  constexpr int kUniverses = 64;
  std::vector<FixtureOut> fixtures;
  std::vector<std::vector<std::pair<std::uint32_t, std::string>>> keys(kUniverses);
  std::vector<std::uint32_t> all;
  std::uint32_t id = 1;
  for (int u = 1; u <= kUniverses; ++u) {
    for (std::uint32_t address = 1; address <= 400;) {
      FixtureOut f;
      f.id = id++;
      f.universe = static_cast<std::uint32_t>(u);
      f.address = address;
      f.channels = address + 2 <= 400 ? std::vector<ChannelOut>{ch("dimmer", true), ch("red", true),
                                                                ch("pan", false, true)}
                                      : std::vector<ChannelOut>{ch("dimmer", true)};
      address += static_cast<std::uint32_t>(f.channels.size());
      for (const auto& c : f.channels) keys[u - 1].emplace_back(f.id, c.attr);
      all.push_back(f.id);
      fixtures.push_back(std::move(f));
    }
  }
  std::vector<ExecutorOut> executors;
  for (int e = 0; e < 16; ++e) {
    ExecutorOut out;
    out.id = static_cast<std::uint8_t>(e + 1);
    for (int c = 0; c < 2; ++c) {
      CueOut cue;
      cue.fade = 3;
      for (int u = 0; u < 16; ++u) {
        for (const auto& [fixture, attr] : keys[(e * 4 + u) % kUniverses]) {
          cue.values.push_back(
              CueValue{fixture, attr, static_cast<std::uint16_t>(c ? 60000 : 20000)});
        }
      }
      out.cues.push_back(std::move(cue));
    }
    executors.push_back(std::move(out));
  }
  Ticker t;
  auto& p = t.engine.playback;
  auto prepared = prepare_show(std::move(fixtures), std::move(executors), {});
  install_show(p, *prepared);
  t.tick();
  for (std::uint8_t e = 1; e <= 16; ++e) exec_go(p, e);
  t.tick();
  for (std::uint8_t e = 1; e <= 16; ++e) exec_go(p, e);
  set_programmer_effects(p, {effect(EffectKind::Circle, all, 4)});

  TickStats stats;
  stats.micros.reserve(200);
  int tick = 0;
  auto level_change = [&] {
    if (++tick % 8 == 0)
      exec_level(p, static_cast<std::uint8_t>(1 + (tick / 8) % 16), (tick % 16) ? 0.5f : 1.0f);
  };
  for (auto _ : state) {
    stats.micros.clear();
    stats.allocations = 0;
    for (int i = 0; i < 15; ++i) {
      level_change();
      t.tick();
    }
    for (int i = 0; i < 150; ++i) {
      level_change();
      t.timed_tick(stats);
    }
  }
  report(state, stats, kUniverses);
  double total = 0;
  for (double us : stats.micros) total += us;
  state.counters["us_per_universe_tick"] =
      total / static_cast<double>(stats.micros.size()) / kUniverses;
}
BENCHMARK(BM_PeerUniverseTick)->Iterations(5)->Unit(benchmark::kMillisecond);

class BenchApplication final : public Application {
 public:
  explicit BenchApplication(Clock& clock) : Application(clock) {}
  void emit(std::string_view, const std::string&) override {}
};

// The show document the interface would send with the tables: the patch and the scenes.
Json show_document(const StressShow& show) {
  Json doc = Json::object();
  doc["version"] = 1;
  Json fixtures = Json::array();
  for (const auto& f : show.fixtures) {
    fixtures.push_back(Json{{"id", f.id},
                            {"name", "Appareil " + std::to_string(f.id)},
                            {"profile", "generic"},
                            {"universe", f.universe},
                            {"address", f.address},
                            {"x", 1.5 * (f.id % 40)},
                            {"y", 0.25 * (f.id % 13)}});
  }
  doc["fixtures"] = std::move(fixtures);
  Json scenes = Json::array();
  for (const auto& e : show.executors) {
    for (const auto& cue : e.cues) {
      Json values = Json::object();
      for (const auto& v : cue.values) values[std::to_string(v.fixture) + "." + v.attr] = v.value;
      scenes.push_back(Json{{"name", "Scène"}, {"fade", cue.fade}, {"values", std::move(values)}});
    }
  }
  doc["scenes"] = std::move(scenes);
  return doc;
}

// "set_show" of the stress rig as the command thread runs it: the request's line parsed and its
// arguments moved out of it as the host does (arg 1), or already parsed (arg 0), its arguments
// read, the show applied, "show.json" written and flushed. Arg 2: the patch changes every time (one
// fixture moves), else only the document.
void BM_SetShowStressRig(benchmark::State& state) {
  const bool parse = state.range(0) == 1;
  const bool new_patch = state.range(1) == 1;
  StressShow show = stress_show(64, 1.0);
  const std::uint32_t address = show.fixtures.back().address;
  auto request_line = [&](int n) {
    Json args = Json::object();
    args["show"] = show_document(show);
    args["show"]["edit"] = n;
    show.fixtures.back().address = new_patch && n % 2 ? address + 1 : address;
    JsonWriter w;
    w.begin_object();
    w.key("cmd");
    w.string("set_show");
    w.key("args");
    w.begin_object();
    w.key("fixtures");
    write_value(w, show.fixtures);
    w.key("executors");
    write_value(w, show.executors);
    w.key("aim");
    write_value(w, show.aim);
    w.key("show");
    w.document(args["show"]);
    w.end_object();
    w.end_object();
    return w.take();
  };
  const std::string texts[2] = {request_line(0), request_line(1)};
  const Json parsed[2] = {(*parse_json(texts[0]))["args"], (*parse_json(texts[1]))["args"]};

  const auto folder =
      std::filesystem::temp_directory_path() / ("tembrin-bench-" + std::to_string(::getpid()));
  ManualClock clock(Instant{});
  BenchApplication app(clock);
  auto engine = std::make_shared<Engine>(Instant{});
  auto owned = std::make_unique<AppState>(engine, clock);
  owned->show_path = folder / "show.json";
  app.manage(std::move(owned));

  int n = 0;
  for (auto _ : state) {
    const int k = n++ % 2;
    state.PauseTiming();
    Json args = parse ? Json() : parsed[k];
    state.ResumeTiming();
    if (parse) {
      Json request = *parse_json(texts[k]);
      args = std::move(request["args"]);
    }
    bool ok = false;
    dispatch_command(app, CommandRequest{"set_show", std::move(args), false},
                     [&](Reply r) { ok = !r.is_error(); });
    if (!ok) state.SkipWithError("set_show failed");
    state.PauseTiming();  // the tick that takes a new patch's values in
    compute_frame(*engine->lock(), Instant{});
    state.ResumeTiming();
  }
  state.counters["show_json_bytes"] =
      static_cast<double>(std::filesystem::file_size(folder / "show.json"));
  state.counters["request_bytes"] = static_cast<double>(texts[0].size());
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SetShowStressRig)
    ->ArgNames({"parse", "new_patch"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tembrin
