// The status report: executor rows, the tube test, and the whole object from a fresh state.
#include "app/status.hpp"

#include <gtest/gtest.h>

namespace tembrin {
namespace {

// Checks how live state becomes the status report: executor_status for one playback row,
// write_tube_test for a tube test, then collect_status and write_status for the whole object. The
// executor tests set the playback clock and the fade start by hand, so progress comes out as exact
// fractions with no waiting. The last test fills an AppState by hand, first without discovery and
// then with it, to see the Art-Net flags change.
CueOut cue(float fade) {
  CueOut c;
  c.fade = fade;
  return c;
}

TEST(ExecutorStatus, Rows) {
  PlaybackState p;
  p.clock = 11.0;
  // Only executors 0 to 2 have an entry; the rows for 3 and 4 must cope with an index past the
  // end.
  p.executor_levels = {0.25f, 0.5f, 0.75f};
  auto& e = p.executors;
  // 0: no cues. 1: a 4 s fade started 1 s ago. 2: fader below the threshold, flash off.
  e[1].cues = {cue(4), cue(0)};
  e[1].current = 0;
  e[1].next = 7;
  e[1].fade_start = 10.0;
  e[1].level = 1;
  e[2].cues = {cue(2)};
  e[2].current = 0;
  e[2].level = 0.0005f;
  e[2].fade_start = 20;  // in the future: limited to 0
  // 3: flash on with the fader down, no levels entry.
  e[3].cues = {cue(0)};
  e[3].current = 0;
  e[3].flash = true;
  // 4: current beyond the cue list.
  e[4].cues = {cue(3)};
  e[4].current = 5;
  e[4].level = 1;

  const auto none = executor_status(p, 0);
  // Rows are numbered from 1 although executors are indexed from 0.
  EXPECT_EQ(none.id, 1);
  EXPECT_EQ(none.current, std::nullopt);
  EXPECT_EQ(none.next, std::nullopt);
  EXPECT_EQ(none.progress, 1.0f);
  EXPECT_FALSE(none.active);
  EXPECT_EQ(none.out, 0.0f);

  const auto fading = executor_status(p, 1);
  EXPECT_EQ(fading.current, 0u);
  EXPECT_EQ(fading.next, 1u) << "limited to the last cue";
  // One second into a four second fade: (11 - 10) / 4 = 0.25.
  EXPECT_EQ(fading.progress, 0.25f);
  EXPECT_TRUE(fading.active);
  EXPECT_EQ(fading.out, 0.5f);

  const auto low = executor_status(p, 2);
  EXPECT_FALSE(low.active);
  // The levels entry is 0.75, but an inactive executor reports no output. Its fader level is still
  // reported as it stands.
  EXPECT_EQ(low.out, 0.0f);
  EXPECT_EQ(low.progress, 0.0f);
  EXPECT_EQ(low.level, 0.0005f);

  const auto flash = executor_status(p, 3);
  EXPECT_TRUE(flash.active);
  EXPECT_EQ(flash.out, 0.0f) << "no levels entry for it";

  // Cue 5 of a one-cue list has no fade to measure, so the row reads as complete.
  EXPECT_EQ(executor_status(p, 4).progress, 1.0f);
}

// Progress follows p.clock alone: 3 / 4 gives 0.75, and 100 / 4 is limited to 1.
TEST(ExecutorStatus, FrozenClockHoldsTheProgress) {
  PlaybackState p;
  p.executors[0].cues = {cue(4)};
  p.executors[0].current = 0;
  p.executors[0].fade_start = 0;
  p.clock = 3;
  EXPECT_EQ(executor_status(p, 0).progress, 0.75f);
  p.clock = 100;
  EXPECT_EQ(executor_status(p, 0).progress, 1.0f);
}

TEST(StatusReport, TubeTests) {
  auto text = [](std::optional<TubeTest> t) {
    JsonWriter w;
    write_tube_test(w, t);
    return w.take();
  };
  EXPECT_EQ(text(std::nullopt), "null");
  EXPECT_EQ(text(TubeTest{TubeTestKind::Identify, 4, {}}), R"({"type":"identify","tube":4})");
  // The tube number is written for identify only; here it is 4 as well, and left out.
  EXPECT_EQ(text(TubeTest{TubeTestKind::Chase, 4, {}}), R"({"type":"chase"})");
  EXPECT_EQ(text(TubeTest{TubeTestKind::Gradient, 0, {}}), R"({"type":"gradient"})");
  EXPECT_EQ(text(TubeTest{TubeTestKind::Color, 0, {200, 0, 50}}),
            R"({"type":"color","rgb":[200,0,50]})");
}

TEST(StatusReport, WithoutArtNet) {
  ManualClock clock{Instant(std::chrono::hours(1))};
  AppState state(std::make_shared<Engine>(clock.now()), clock);
  state.output_config = std::make_shared<Locked<ArtNetConfig>>();
  state.node_statuses = std::make_shared<Locked<std::vector<NodeStatus>>>();
  state.usb_status = std::make_shared<Locked<UsbStatus>>();
  {
    // The block releases the engine lock before collect_status reads the same engine.
    auto e = state.engine->lock();
    e->grand_master = 0.3f;
    e->output_tests["a"] = TestPattern::Chase;
    e->playback.executors.resize(1);
    e->playback.frozen = true;
  }
  // The master is a float, yet must be written as 0.3 and not with the digits of its widened
  // value. With no discovery set, both Art-Net flags are false.
  EXPECT_EQ(write_status(collect_status(state)),
            R"({"master":0.3,"blackout":false,"artnetBound":false,"artnetOk":false,"nodes":[],)"
            R"("usb":{"state":"off","message":"Désactivé","port":null,"kind":null,"fps":0.0},)"
            R"("tests":[["a","chase"]],"tubeTest":null,)"
            R"("executors":[{"id":1,"current":null,"next":null,"progress":1.0,"active":false,)"
            R"("level":0.0,"out":0.0}],"frozen":true,)"
            R"("file":{"path":null,"fileName":null,"dirty":false,"savedAt":null}})");

  // A socket on a fallback port: working but not bound on 6454.
  state.discovery = std::make_shared<DiscoveryState>(UdpSocket(), false, clock);
  const auto s = collect_status(state);
  EXPECT_TRUE(s.artnet_ok);
  EXPECT_FALSE(s.artnet_bound);
}

}  // namespace
}  // namespace tembrin
