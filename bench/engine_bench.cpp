// Engine tick cost: the stress rig at three sizes, and one "set_show" of the stress rig's show with
// its flush to disk.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "app/app_state.hpp"
#include "app/commands.hpp"
#include "counted_allocations.hpp"
#include "json/record.hpp"
#include "platform/atomic_file.hpp"
#include "playback/executors.hpp"
#include "playback/frame.hpp"
#include "playback/programmer.hpp"
#include "playback/show_install.hpp"
#include "stress_rig.hpp"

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
    const auto allocations = bench::allocations();
    const auto start = std::chrono::steady_clock::now();
    compute_frame(engine, now);
    const auto end = std::chrono::steady_clock::now();
    stats.allocations += bench::allocations() - allocations;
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

// The host's request line for "set_show": the compiled records and the show document.
std::string set_show_line(const StressShow& show, const Json& document) {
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
  w.document(document);
  w.end_object();
  w.end_object();
  return w.take();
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
    return set_show_line(show, args["show"]);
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

// The same request taken apart, each stage timed on its own: the line parsed, the records read
// from the arguments (the show document moved out as the command takes it), the show prepared
// and installed, "show.json" written as text and flushed, the request freed (after the reply, in
// the command). The total is the command thread's work until the reply: parse, then "set_show"
// without a file, the text written; the flush and the freeing after the reply are reported apart.
std::vector<double> g_set_show_ms;

void BM_SetShowBreakdown(benchmark::State& state) {
  StressShow show = stress_show(64, 1.0);
  Json args = Json::object();
  args["show"] = show_document(show);
  const std::string text = set_show_line(show, args["show"]);

  const auto folder =
      std::filesystem::temp_directory_path() / ("tembrin-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  ManualClock clock(Instant{});
  BenchApplication app(clock);
  auto engine = std::make_shared<Engine>(Instant{});
  app.manage(std::make_unique<AppState>(engine, clock));  // no show file: the flush is apart
  auto engine_direct = std::make_unique<EngineState>(Instant{});

  using Steady = std::chrono::steady_clock;
  auto ms = [](Steady::time_point a, Steady::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
  };
  std::map<std::string, std::vector<double>> stages;
  for (auto _ : state) {
    // The stages one by one.
    auto t0 = Steady::now();
    auto parsed = parse_json(text);
    auto t1 = Steady::now();
    Json& a = (*parsed)["args"];
    Json document = std::move(a["show"]);  // as `Args::take` moves it
    auto fixtures = read_as<std::vector<FixtureOut>>(a["fixtures"]);
    auto executors = read_as<std::vector<ExecutorOut>>(a["executors"]);
    auto aim = read_as<AimSetup>(a["aim"]);
    auto t2 = Steady::now();
    auto prepared = prepare_show(std::move(*fixtures), std::move(*executors), *aim,
                                 engine_direct->playback.dense.show);
    install_show(engine_direct->playback, *prepared);
    auto t3 = Steady::now();
    const std::string pretty = write_pretty(document);
    auto t4 = Steady::now();
    (void)write_file_atomically(folder / "show.json", pretty);
    auto t5 = Steady::now();
    parsed = Result<Json>(Json());
    document = Json();
    auto t6 = Steady::now();
    stages["parse_ms"].push_back(ms(t0, t1));
    stages["records_ms"].push_back(ms(t1, t2));
    stages["install_ms"].push_back(ms(t2, t3));
    stages["write_ms"].push_back(ms(t3, t4));
    stages["flush_ms"].push_back(ms(t4, t5));
    stages["free_ms"].push_back(ms(t5, t6));

    // The command thread's path as a whole.
    const auto start = Steady::now();
    Json request = *parse_json(text);
    Json request_args = std::move(request["args"]);
    const std::string written = write_pretty(request_args["show"]);
    bool ok = false;
    Steady::time_point end;
    dispatch_command(app, CommandRequest{"set_show", std::move(request_args), false}, [&](Reply r) {
      end = Steady::now();
      ok = !r.is_error();
    });
    request = Json();
    stages["after_reply_ms"].push_back(ms(end, Steady::now()));
    benchmark::DoNotOptimize(written.data());
    if (!ok) state.SkipWithError("set_show failed");
    g_set_show_ms.push_back(ms(start, end));
  }
  for (auto& [name, v] : stages) {
    std::sort(v.begin(), v.end());
    state.counters[name] = v[v.size() / 2];
  }
  auto total = g_set_show_ms;
  std::sort(total.begin(), total.end());
  state.counters["set_show_ms"] = total[total.size() / 2];
  state.counters["request_bytes"] = static_cast<double>(text.size());
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SetShowBreakdown)->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tembrin

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  auto total = tembrin::g_set_show_ms;
  if (!total.empty()) {
    std::sort(total.begin(), total.end());
    std::printf("set_show_stress_ms=%.1f\n", total[total.size() / 2]);
  }
  return 0;
}
