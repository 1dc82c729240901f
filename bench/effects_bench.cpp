// Cost of effect outputs and aiming per fixture, applied to dense value arrays as the frame does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "playback/aiming.hpp"
#include "playback/effects.hpp"

namespace {

using tembrin::EffectKind;

// One effect over N fixtures at a moving beat position, written into flat pan/tilt/dimmer slots.
void BM_EffectOverFixtures(benchmark::State& state) {
  const auto kind = static_cast<EffectKind>(state.range(0));
  const auto n = static_cast<std::size_t>(state.range(1));
  tembrin::Masters masters;
  masters.phase = 360;
  // Pan and tilt start at 32768, the middle of a 16-bit range, which leaves room for offsets both
  // ways.
  std::vector<float> pan(n, 32768), tilt(n, 32768), dimmer(n, 40000);
  double beats = 0;
  for (auto _ : state) {
    beats += 0.04;  // two beats a second at 50 frames a second
    // Prepared once per frame, outside the fixture loop; the inner loop then reuses it for each
    // fixture, so its cost is spread over all of them.
    const auto fr = tembrin::prepare_effect(kind, 2, 1, n, 4, beats, 120, masters);
    for (std::size_t i = 0; i < n; ++i) {
      const auto p = tembrin::effect_point(fr, i, static_cast<std::uint32_t>(i + 1), 0.8f);
      switch (tembrin::effect_family(kind)) {
        case tembrin::EffectFamily::Movement:
          pan[i] = tembrin::offset_position(pan[i], p.pan_offset);
          tilt[i] = tembrin::offset_position(tilt[i], p.tilt_offset);
          break;
        case tembrin::EffectFamily::Intensity:
          dimmer[i] = tembrin::modulate_dimmer(dimmer[i], p.wave, fr.depth, 0.8f);
          break;
        case tembrin::EffectFamily::Colour:
          // There is no colour array here, so the index goes into the dimmer slot, where the store
          // keeps the computation alive.
          dimmer[i] = static_cast<float>(p.color_index);
          break;
      }
    }
    benchmark::DoNotOptimize(pan.data());
    benchmark::DoNotOptimize(dimmer.data());
    // Together with the pointers handed over above, this makes the compiler carry out the writes
    // in every iteration.
    benchmark::ClobberMemory();
  }
  // Counted in fixtures rather than frames, so the item rate gives the cost per fixture: one frame
  // over 500 fixtures is 500 items.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_EffectOverFixtures)
    ->ArgNames({"kind", "fixtures"})
    ->Args({static_cast<int>(EffectKind::Circle), 500})
    ->Args({static_cast<int>(EffectKind::Sparkle), 500})
    ->Args({static_cast<int>(EffectKind::Roll), 500})
    ->Args({static_cast<int>(EffectKind::Bounce), 500})
    ->Args({static_cast<int>(EffectKind::Colors), 500});

// Every head of a rig aimed at one of a few points, then windowed.
void BM_AimHeads(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<tembrin::AimFixture> heads(n);
  for (std::size_t i = 0; i < n; ++i) {
    auto& f = heads[i];
    f.id = static_cast<std::uint32_t>(i + 1);
    // A grid 20 heads wide, x from -10 to 9, rows 0.5 apart. Head 45 stands at x = 5 - 10 = -5 and
    // y = 2 * 0.5 = 1; 600 heads fill 30 rows.
    f.x = static_cast<float>(i % 20) - 10;
    f.y = static_cast<float>(i / 20) * 0.5f;
    f.h = 6;
    f.pan_deg = 540;
    f.tilt_deg = 270;
    f.pan_sign = i % 2 ? -1.0f : 1.0f;
    f.tilt_sign = 1;
    f.pan_off = 90;
    f.calibrated = true;
    // Ordered pan low, pan high, tilt low, tilt high, as the two limit calls below index it.
    f.window = {2000, 63000, 1000, 64000};
  }
  const float points[4][2] = {{0, 4}, {-6, 8}, {6, 8}, {0, 12}};
  std::vector<float> pan(n), tilt(n);
  for (auto _ : state) {
    for (std::size_t i = 0; i < n; ++i) {
      // Neighbouring heads get different points, so successive calls do not repeat the same
      // target.
      const auto& p = points[i % 4];
      // A head without a solution keeps its previous values, which are zero at the start.
      if (auto pt = tembrin::aim_at(heads[i], p[0], p[1])) {
        pan[i] = tembrin::limit_to_window(pt->pan, heads[i].window[0], heads[i].window[1]);
        tilt[i] = tembrin::limit_to_window(pt->tilt, heads[i].window[2], heads[i].window[3]);
      }
    }
    benchmark::DoNotOptimize(pan.data());
    benchmark::DoNotOptimize(tilt.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_AimHeads)->Arg(600);

}  // namespace
