// Tube frames (every pattern and motion, colour follow on, with a colour-order and gamma
// overlay) and the validation the tube dialog runs while the operator types.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "tubes/tubes.hpp"

namespace {

// Measures three costs with Google Benchmark: rendering a tube frame and writing it out with
// colour order and gamma, the same for a running tube test, and validating a large configuration.
// Both frame benchmarks build an engine state with engine_with and size an Overlay from its
// address map before the timed loop, then render and write once per iteration. The replaced
// operator new feeds one process-wide counter, which BM_TubeFrame reads before and after each
// frame to report allocations per frame.
std::atomic<long> g_allocations{0};

}  // namespace

// Counts every allocation of the process, to show what a frame allocates. All three stay out of
// line so the compiler never pairs an inlined malloc or free with a new or a delete.
[[gnu::noinline]] void* operator new(std::size_t size) {
  // Relaxed order is enough: only the total matters, and no other data is published through the
  // counter.
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like exhausted memory here, so an empty request
  // asks for one byte.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using namespace tembrin;

TubesConfig rows_of(std::uint32_t count, std::uint32_t led) {
  TubesConfig config = default_tubes_config();
  Generator g = default_generator();
  g.count = count;
  g.led = led;
  config.generator = g;
  config.gamma = 2.2f;
  // Overlay hard-codes the matching channel order, so changing this means changing its table too.
  config.color_order = ColorOrder::GRB;
  config.tubes = std::move(generate_tube_list(g, config.px_per_universe)).value();
  return config;
}

// 3,120 LEDs (the default), 10,880 (64 x 170) and 60,000 (30 x 2,000).
TubesConfig config_for(int leds) {
  if (leds == 3120) return rows_of(26, 120);
  if (leds == 10880) return rows_of(64, 170);
  // Any other count also lands here, so a new benchmark size needs its own branch above.
  return rows_of(30, 2000);
}

std::unique_ptr<EngineState> engine_with(int leds, MatrixPattern pattern, MatrixMotion motion) {
  auto state = std::make_unique<EngineState>(Instant{});
  apply_tubes_config(*state, config_for(leds));
  auto& playback = state->playback;
  FixtureOut wheel;
  wheel.id = 1;
  for (int i = 0; i < 256; ++i) {
    wheel.colors.push_back({static_cast<std::uint8_t>(i), 40, static_cast<std::uint8_t>(255 - i)});
  }
  FixtureOut rgbw;
  rgbw.id = 2;
  playback.patch = {wheel, rgbw};
  playback.values[ValueKey{1, "color"}] = 30000;
  for (const char* attr : {"red", "green", "blue", "white"})
    playback.values[ValueKey{2, attr}] = 20000;
  // A show-sized value map around the tube fixtures.
  for (std::uint32_t f = 10; f < 400; ++f) {
    // 390 fixtures with 6 attributes each add 2,340 entries.
    for (const char* attr : {"dimmer", "red", "green", "blue", "pan", "tilt"}) {
      playback.values[ValueKey{f, attr}] = 1000;
    }
  }
  // Runs after apply_tubes_config, because it walks the addresses of the configured tubes.
  for (std::size_t i = 0; i < state->tube_addresses.size(); ++i) {
    const std::uint32_t id = tube_fixture_id(i);
    playback.values[ValueKey{id, "dimmer"}] = 60000;
    playback.values[ValueKey{id, "mix"}] = 8000;
    playback.values[ValueKey{id, "red"}] = 65535;
    playback.values[ValueKey{id, "green"}] = 0;
    playback.values[ValueKey{id, "blue"}] = 0;
  }
  MatrixLook look;
  look.pattern = pattern;
  look.motion = motion;
  look.colors = {{255, 0, 0}, {0, 0, 255}};
  look.beats = 4;
  look.size = 0.6f;
  look.level = 1;
  // Fixture 9 is not in the patch above, so the second group mixes an absent id with a patched
  // one.
  look.follow = {std::vector<std::uint32_t>{1}, std::vector<std::uint32_t>{9, 2}};
  playback.cue_look = std::make_pair(look, 0.8f);
  return state;
}

// The output side of a frame: colour order and gamma, written through the address map.
struct Overlay {
  std::vector<Universe> universes;
  std::array<std::uint8_t, 256> gamma{};
  std::array<int, 3> order{};

  explicit Overlay(const EngineState& state) {
    std::uint32_t top = 0;
    for (const auto& tube : state.tube_addresses) {
      for (const auto& led : tube) top = std::max(top, led.universe);
    }
    // Universe numbers index the vector directly, hence one more than the highest: a top of 7
    // needs 8 entries.
    universes.resize(top + 1);
    const double g = state.tube_config.gamma;
    for (int v = 0; v < 256; ++v) {
      // With gamma 2.2, an input of 128 becomes 255 * (128 / 255)^2.2, rounded to 56; 0 and 255
      // stay as they are.
      gamma[v] = static_cast<std::uint8_t>(std::lround(255.0 * std::pow(v / 255.0, g)));
    }
    order = {1, 0, 2};  // GRB
  }

  // Expects three bytes per LED in the order of tube_addresses, and the same address map the
  // constructor sized universes from.
  void write(const EngineState& state, const std::vector<std::uint8_t>& frame) {
    std::size_t k = 0;
    for (const auto& tube : state.tube_addresses) {
      for (const auto& led : tube) {
        std::uint8_t* out = universes[led.universe].data() + led.offset;
        // An RGB pixel of 10, 20, 30 is read as 20, 10, 30, and each byte then goes through the
        // gamma table.
        for (int c = 0; c < 3; ++c) out[c] = gamma[frame[k + order[c]]];
        k += 3;
      }
    }
  }
};

void BM_TubeFrame(benchmark::State& bench) {
  const int leds = static_cast<int>(bench.range(0));
  const auto pattern = static_cast<MatrixPattern>(bench.range(1));
  const auto motion = static_cast<MatrixMotion>(bench.range(2));
  auto state = engine_with(leds, pattern, motion);
  Overlay overlay(*state);
  const Instant now{};
  long allocations = 0;
  std::vector<std::uint8_t> frame;  // reused, as the output thread keeps it
  for (auto _ : bench) {
    // Moves the beat position on, so that successive iterations do not render the same moment.
    state->playback.beats += 0.013;
    const long before = g_allocations.load(std::memory_order_relaxed);
    render_tube_pixels_into(*state, now, frame);
    overlay.write(*state, frame);
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    benchmark::DoNotOptimize(overlay.universes.data());
  }
  bench.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(bench.iterations());
  bench.SetLabel(std::string(enum_name(pattern)) + "/" + std::string(enum_name(motion)));
}

// Registers 3 * 21 * 8 = 504 runs. BM_TubeFrame casts the last two numbers straight to the enums,
// so these bounds must follow the enumerators.
void frame_arguments(benchmark::internal::Benchmark* b) {
  for (int leds : {3120, 10880, 60000}) {
    for (int p = 0; p < 21; ++p) {
      for (int m = 0; m < 8; ++m) b->Args({leds, p, m});
    }
  }
}
// The short minimum time keeps 504 runs bearable: about 25 seconds of measuring at least.
BENCHMARK(BM_TubeFrame)->Apply(frame_arguments)->Unit(benchmark::kMicrosecond)->MinTime(0.05);

// Takes a new frame vector from each call, so its allocation is part of the time, unlike in
// BM_TubeFrame. The test's start and the render time are the same instant, so every iteration
// draws the test at zero elapsed time.
void BM_TubeTestFrame(benchmark::State& bench) {
  auto state =
      engine_with(static_cast<int>(bench.range(0)), MatrixPattern::Solid, MatrixMotion::Still);
  state->tube_test = RunningTubeTest{{TubeTestKind::Gradient, 0, {}}, Instant{}};
  Overlay overlay(*state);
  for (auto _ : bench) {
    auto frame = render_tube_pixels(*state, Instant{});
    overlay.write(*state, frame);
    benchmark::DoNotOptimize(overlay.universes.data());
  }
}
BENCHMARK(BM_TubeTestFrame)->Arg(3120)->Arg(60000)->Unit(benchmark::kMicrosecond);

// 64 tubes of 2,000 LEDs, as large as the dialog gets.
void BM_ValidateTubes(benchmark::State& bench) {
  const TubesConfig config = rows_of(64, 2000);
  for (auto _ : bench) benchmark::DoNotOptimize(validate_tubes_config(config));
}
BENCHMARK(BM_ValidateTubes)->Unit(benchmark::kMillisecond);

}  // namespace
