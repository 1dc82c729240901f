// The "usb-dmx" loop against fake ports and a clock that jumps: rounds, probe, frames, status
// texts.
#include <gtest/gtest.h>

#include <numeric>

#include "usbdmx/enttec.hpp"
#include "usbdmx/fake_serial_world.hpp"

namespace tembrin {
namespace {

using testkit::FakeDevice;
using testkit::FakeWorld;
using Bytes = std::vector<std::uint8_t>;

const std::string kPath = "/dev/ttyUSB0";
// The loop's waits are cut into 50 ms sleeps, so the tests measure a wait by counting this log
// entry: 20 of them make one second.
const std::string kStep = "sleep 50000us";

UsbPortInfo listed(std::string name, bool likely = true) {
  return UsbPortInfo{std::move(name), "Some adapter", likely};
}

// The log names a write by its byte count alone, which is enough to tell the 7-byte probe from a
// 518-byte Pro frame or a 513-byte Open DMX frame.
std::size_t frame_writes(const FakeWorld& w, std::size_t size) {
  return w.count("write " + std::to_string(size));
}

// Stops once `n` frames of that size have been written.
std::function<bool(const FakeWorld&)> after_frames(std::size_t n, std::size_t size) {
  // Both values are captured by copy because the returned predicate outlives this call.
  return [n, size](const FakeWorld& w) { return frame_writes(w, size) >= n; };
}

Universe pattern(std::uint8_t seed) {
  Universe u{};
  // The sum wraps modulo 256: with seed 3 the slots run 3, 10, 17 and slot 37 holds 262 - 256 = 6.
  // Two different seeds differ in every slot, so a frame built from the wrong universe cannot
  // match.
  for (std::size_t i = 0; i < u.size(); ++i) u[i] = static_cast<std::uint8_t>(seed + i * 7);
  return u;
}

Bytes bytes_of(const auto& frame) {
  return Bytes(frame.begin(), frame.end());
}

// Number of 50 ms steps between two consecutive events equal to `marker`.
std::size_t steps_between(const FakeWorld& w, const std::string& marker) {
  // The marker must occur at least once, since the second search starts one past the first hit. If
  // it occurs just once, the steps up to the end of the log are counted.
  auto first = std::find(w.log.begin(), w.log.end(), marker);
  auto second = std::find(first + 1, w.log.end(), marker);
  return static_cast<std::size_t>(std::count(first, second, kStep));
}

TEST(UsbOutputLoop, EndsAtOnceWhenStoppedOnEntry) {
  FakeWorld w;
  w.ports = {listed(kPath)};
  w.stop->request();
  // A recognisable message is planted so that any status update made before the stop check would
  // show.
  w.status->lock()->message = "avant";
  w.run();
  EXPECT_TRUE(w.log.empty());
  EXPECT_EQ(w.current_status().message, "avant");
}

TEST(UsbOutputLoop, DisabledShowsOffAndWaitsSixSteps) {
  FakeWorld w;
  // The status set next has every field filled in, so the expectations prove that being disabled
  // resets all of them and not just the state.
  w.usb.enabled = false;
  *w.status->lock() = UsbStatus{OutputState::Error, "x", "/dev/x", UsbKind::Pro, 3};
  UsbStatus during;
  // Enabled again during the wait: the next round finds no port.
  w.on_event = [&](FakeWorld& world, const std::string& e) {
    // The first sleep is early enough to see the status of the disabled round and to enable the
    // output again. All six steps are still expected before "list", so a new configuration does
    // not shorten this wait of 300 ms.
    if (e == kStep && world.count(kStep) == 1) {
      during = world.current_status();
      UsbConfig on;
      world.set_usb(on);
    }
  };
  w.stop_when = [](const FakeWorld& world) { return world.count("list") == 1; };
  w.run();
  EXPECT_EQ(during.state, OutputState::Off);
  EXPECT_EQ(during.message, "Désactivé");
  EXPECT_EQ(during.port, std::nullopt);
  EXPECT_EQ(during.kind, std::nullopt);
  EXPECT_EQ(during.fps, 0.0f);
  std::vector<std::string> expected(6, kStep);
  expected.push_back("list");
  EXPECT_EQ(w.log, expected);
}

TEST(UsbOutputLoop, UnlistedPortsAreUnconfiguredAndNeverOpened) {
  struct Case {
    std::string configured;
    std::vector<UsbPortInfo> ports;
    std::string message;
  };
  // An empty port text considers likely ports only, so an unlikely adapter gives the same message
  // as no adapter. A configured name has to equal a listed one, which keeps an arbitrary path such
  // as "/etc/passwd" from being opened.
  const std::vector<Case> cases = {
      {"", {}, "Aucun boîtier DMX USB branché"},
      {"", {listed("/dev/ttyUSB3", false)}, "Aucun boîtier DMX USB branché"},
      // Only call-out names are listed: the dial-in twin never matches.
      {"/dev/tty.usbserial-A1",
       {listed("/dev/cu.usbserial-A1")},
       "/dev/tty.usbserial-A1 n'est pas branché"},
      {"/etc/passwd", {listed(kPath)}, "/etc/passwd n'est pas branché"},
  };
  for (const auto& c : cases) {
    FakeWorld w;
    w.usb.port = c.configured;
    w.ports = c.ports;
    // Stopping at the second listing leaves one complete wait between the two "list" entries for
    // steps_between to count.
    w.stop_when = [](const FakeWorld& world) { return world.count("list") == 2; };
    w.run();
    const UsbStatus s = w.current_status();
    EXPECT_EQ(s.state, OutputState::Unconfigured) << c.configured;
    EXPECT_EQ(s.message, c.message);
    EXPECT_EQ(s.port, std::nullopt);
    EXPECT_EQ(s.kind, std::nullopt);
    EXPECT_EQ(steps_between(w, "list"), 20u) << c.configured;
    EXPECT_EQ(w.count_prefix("open"), 0u) << c.configured;
  }
}

TEST(UsbOutputLoop, EmptyPortTextTakesTheFirstLikelyPort) {
  FakeWorld w;
  // The unlikely port comes first to show that it is passed over, and two likely ones follow to
  // show that list order decides between them.
  w.ports = {listed("/dev/ttyACM0", false), listed("/dev/ttyUSB1"), listed("/dev/ttyUSB2")};
  // With the kind configured there is no probe, so the open that follows "list" is already the one
  // for sending.
  w.usb.kind = UsbKind::Pro;
  w.stop_when = after_frames(1, kProFrameSize);
  w.run();
  EXPECT_EQ(w.log_from("list", 2),
            (std::vector<std::string>{"list", "open /dev/ttyUSB1 115200 1 500ms"}));
}

TEST(UsbOutputLoop, ProbeDecidesTheKindFromWhatArrivesWithinTheWindow) {
  struct Case {
    const char* name;
    std::deque<Bytes> replies;
    UsbKind kind;
  };
  // The answer is recognised by 0x7E directly followed by 0x03, wherever the pair falls. It may
  // straddle two reads, so the last byte of one read has to be remembered for the next. In "other
  // bytes only" the stream is 7E 06 03 7E E7 03: both values occur, but never side by side in that
  // order. An empty reply plays a read that timed out.
  const std::vector<Case> cases = {
      {"whole answer",
       {{0x7E, 0x03, 0x05, 0x00, 0x2C, 0x01, 0x09, 0x01, 0x28, 0xE7}},
       UsbKind::Pro},
      {"split across reads", {{0x00, 0x7E}, {0x03, 0x05}}, UsbKind::Pro},
      {"after other bytes", {{0x11, 0x22}, {0x33, 0x7E, 0x03}}, UsbKind::Pro},
      {"after time-outs", {{}, {}, {0x7E, 0x03}}, UsbKind::Pro},
      {"other bytes only", {{0x7E, 0x06}, {0x03, 0x7E}, {0xE7, 0x03}}, UsbKind::OpenDmx},
      {"a lone start byte", {{0x7E}}, UsbKind::OpenDmx},
      {"nothing at all", {}, UsbKind::OpenDmx},
  };
  for (const auto& c : cases) {
    FakeWorld w;
    w.ports = {listed(kPath)};
    w.devices[kPath].replies = c.replies;
    Instant written{};
    Instant closed{};
    w.on_event = [&](FakeWorld& world, const std::string& e) {
      if (e == "write 7") written = world.clock.now();
      // The default Instant means "not closed yet". Only the first close is kept, as that one ends
      // the probe, while a later one ends the sending.
      if (e == "close" && closed == Instant{}) closed = world.clock.now();
    };
    // The stop condition waits for the frame size of the expected kind.
    const std::size_t frame = c.kind == UsbKind::Pro ? kProFrameSize : kOpenDmxFrameSize;
    w.stop_when = after_frames(1, frame);
    w.run();
    SCOPED_TRACE(c.name);
    const std::vector<std::string> start = {"list", "open /dev/ttyUSB0 115200 1 40ms", "clear",
                                            "write 7"};
    EXPECT_EQ(w.log_from("list", 4), start);
    ASSERT_FALSE(w.writes.empty());
    EXPECT_EQ(w.writes[0], bytes_of(kProbeRequest));
    // The port is closed after the probe and opened again, because the two kinds need different
    // line settings and the probe's short 40 ms time-out is not the one used for sending.
    const std::string sending_open = c.kind == UsbKind::Pro ? "open /dev/ttyUSB0 115200 1 500ms"
                                                            : "open /dev/ttyUSB0 250000 2 500ms";
    EXPECT_EQ(w.log_from("close", 2), (std::vector<std::string>{"close", sending_open}));
    // Without an answer the probe must last the full 450 ms, but a read already under way may
    // overrun it by up to its 40 ms time-out. Silent reads of 40 ms would end at 440 ms and then
    // 480 ms, inside the limits of 450 and 491.
    if (c.kind == UsbKind::OpenDmx) {
      EXPECT_GE(closed - written, std::chrono::milliseconds(450));
      EXPECT_LT(closed - written, std::chrono::milliseconds(450 + 41));
    } else {
      // A recognised answer ends the probe early instead of using up the window.
      EXPECT_LT(closed - written, std::chrono::milliseconds(450));
    }
  }
}

TEST(UsbOutputLoop, ProbeOpenOrWriteFailureWaitsThirtySteps) {
  // Opening the port and writing the request are both part of the probe, so either failure gets
  // the same message prefix and the same wait of 30 steps, 1.5 s. The kind stays empty because
  // nothing has been learned about the device.
  for (bool open_fails : {true, false}) {
    FakeWorld w;
    w.ports = {listed(kPath)};
    if (open_fails) {
      w.devices[kPath].open_error = "Device or resource busy (os error 16)";
    } else {
      w.devices[kPath].writes_before_failure = 0;
      w.devices[kPath].write_error = "Broken pipe (os error 32)";
    }
    w.stop_when = [](const FakeWorld& world) { return world.count("list") == 2; };
    w.run();
    const UsbStatus s = w.current_status();
    EXPECT_EQ(s.state, OutputState::Error);
    EXPECT_EQ(s.message, open_fails ? "Ouverture impossible : Device or resource busy (os error 16)"
                                    : "Ouverture impossible : Broken pipe (os error 32)");
    EXPECT_EQ(s.port, kPath);
    EXPECT_EQ(s.kind, std::nullopt);
    EXPECT_EQ(s.fps, 0.0f);
    EXPECT_EQ(steps_between(w, "list"), 30u);
  }
}

TEST(UsbOutputLoop, SendingOpenFailureKeepsTheChosenKind) {
  FakeWorld w;
  w.ports = {listed(kPath)};
  // A configured kind skips the probe, so the failing open belongs to the sending stage: the error
  // text comes first with a suffix, the kind is kept, and the wait is 20 steps instead of the 30
  // after a failed probe.
  w.usb.kind = UsbKind::OpenDmx;
  w.devices[kPath].open_error = "No such file or directory (os error 2)";
  w.stop_when = [](const FakeWorld& world) { return world.count("list") == 2; };
  w.run();
  const UsbStatus s = w.current_status();
  EXPECT_EQ(s.state, OutputState::Error);
  EXPECT_EQ(s.message, "No such file or directory (os error 2) (débranché ?)");
  EXPECT_EQ(s.port, kPath);
  EXPECT_EQ(s.kind, UsbKind::OpenDmx);
  EXPECT_EQ(steps_between(w, "list"), 20u);
  EXPECT_EQ(w.log_from("list", 2),
            (std::vector<std::string>{"list", "open /dev/ttyUSB0 250000 2 500ms"}));
}

TEST(UsbOutputLoop, ProStreamsTheUniverseEvery25MsAndMeasuresFps) {
  FakeWorld w;
  w.ports = {listed(kPath)};
  w.usb.kind = UsbKind::Pro;
  w.usb.universe = 2;
  // Universe numbers start at 1, so number 2 reads index 1. Index 0 gets another pattern to expose
  // an index that is off by one.
  w.engine->lock()->universes[1] = pattern(3);
  w.engine->lock()->universes[0] = pattern(99);
  // The 41st frame starts 40 periods after the first, and 40 × 25 ms is exactly the second needed
  // for a first fps figure.
  w.stop_when = after_frames(41, kProFrameSize);
  w.run();

  ASSERT_EQ(w.writes.size(), 41u);
  EXPECT_EQ(w.writes[0], bytes_of(build_pro_frame(pattern(3))));
  // Nothing is flushed and no break is sent; each frame is paced to the period.
  EXPECT_EQ(w.log_from("write 518", 3),
            (std::vector<std::string>{"write 518", "sleep 25000us", "write 518"}));
  EXPECT_EQ(w.count("flush") + w.count("break"), 0u);
  // Until the first frame is written the status is the one before.
  EXPECT_EQ(w.status_at_write[0].message, "Désactivé");
  // The status recorded with a write is the one left by the writes before it, so the sending text
  // first appears at index 1. The rate stays at 0 until a full second has been measured.
  EXPECT_EQ(w.status_at_write[1].message, "Enttec Pro · univers 2 → ttyUSB0");
  EXPECT_EQ(w.status_at_write[1].fps, 0.0f);
  // Forty frames of 25 ms make one second.
  EXPECT_EQ(w.status_at_write[40].fps, 40.0f);
  const UsbStatus s = w.current_status();
  EXPECT_EQ(s.state, OutputState::Sending);
  EXPECT_EQ(s.port, kPath);
  EXPECT_EQ(s.kind, UsbKind::Pro);
  EXPECT_EQ(w.count("close"), 1u);
}

TEST(UsbOutputLoop, OpenDmxSendsBreakMarkFrameAndFlushEvery23Ms) {
  FakeWorld w;
  w.ports = {listed(kPath)};
  w.usb.kind = UsbKind::OpenDmx;
  w.engine->lock()->universes[0] = pattern(5);
  // The second frame is needed so that the pause closing the first round is already in the log.
  w.stop_when = after_frames(2, kOpenDmxFrameSize);
  w.run();
  // The last sleep is what remains of the period: 23000 - 150 - 20 = 22830 us. The break and mark
  // pauses therefore count towards the 23 ms and do not lengthen it.
  EXPECT_EQ(w.log_from("break", 7),
            (std::vector<std::string>{"break", "sleep 150us", "clear break", "sleep 20us",
                                      "write 513", "flush", "sleep 22830us"}));
  EXPECT_EQ(w.writes[0], bytes_of(build_open_dmx_frame(pattern(5))));
  EXPECT_EQ(w.current_status().message, "Open DMX · univers 1 → ttyUSB0");
  EXPECT_EQ(w.current_status().kind, UsbKind::OpenDmx);
}

TEST(UsbOutputLoop, UniverseOutOfRangeSendsZerosAndShowsTheConfiguredNumber) {
  // With numbering from 1, number 0 has no index and 65 lies past the last universe. 4000000000
  // does not fit a signed 32-bit integer, so a conversion to one would turn it negative and could
  // slip past a check on the upper bound alone.
  for (std::uint32_t universe : {0u, 65u, 4000000000u}) {
    FakeWorld w;
    w.ports = {listed(kPath)};
    w.usb.kind = UsbKind::Pro;
    w.usb.universe = universe;
    // Every real universe is filled with 0xFF, so a number that was clamped or wrapped into range
    // would send non-zero data.
    for (auto& u : w.engine->lock()->universes) u.fill(0xFF);
    w.stop_when = after_frames(1, kProFrameSize);
    w.run();
    EXPECT_EQ(w.writes.at(0), bytes_of(build_pro_frame(Universe{})));
    EXPECT_EQ(w.current_status().message,
              "Enttec Pro · univers " + std::to_string(universe) + " → ttyUSB0");
  }
}

TEST(UsbOutputLoop, NewUniverseTakesEffectNextFrameWithoutReopening) {
  FakeWorld w;
  w.ports = {listed(kPath)};
  w.usb.kind = UsbKind::Pro;
  w.engine->lock()->universes[0] = pattern(1);
  w.engine->lock()->universes[6] = pattern(7);
  w.on_event = [](FakeWorld& world, const std::string& e) {
    // The change arrives while the third frame is being written. That frame is already built, so
    // it keeps pattern(1), and the fourth is the first that can carry pattern(7).
    if (e == "write 518" && frame_writes(world, kProFrameSize) == 3) {
      UsbConfig next = world.usb;
      next.universe = 7;
      world.set_usb(next);
    }
  };
  w.stop_when = after_frames(4, kProFrameSize);
  w.run();
  EXPECT_EQ(w.writes[2], bytes_of(build_pro_frame(pattern(1))));
  EXPECT_EQ(w.writes[3], bytes_of(build_pro_frame(pattern(7))));
  // The fourth write still sees the old text because the status follows a successful write, and
  // the new number appears after it.
  EXPECT_EQ(w.status_at_write[3].message, "Enttec Pro · univers 1 → ttyUSB0");
  EXPECT_EQ(w.current_status().message, "Enttec Pro · univers 7 → ttyUSB0");
  EXPECT_EQ(w.count_prefix("open"), 1u);
}

TEST(UsbOutputLoop, PortKindOrEnabledChangeReopensAtOnce) {
  struct Case {
    const char* name;
    std::function<void(UsbConfig&)> change;
    std::vector<std::string> after_close;
  };
  // A new port or kind goes through "list" again before opening, whereas disabling leads straight
  // to the first waiting step with no listing.
  const std::vector<Case> cases = {
      {"port",
       [](UsbConfig& c) { c.port = "/dev/ttyUSB1"; },
       {"close", "list", "open /dev/ttyUSB1 115200 1 500ms"}},
      {"kind",
       [](UsbConfig& c) { c.kind = UsbKind::OpenDmx; },
       {"close", "list", "open /dev/ttyUSB0 250000 2 500ms"}},
      {"enabled", [](UsbConfig& c) { c.enabled = false; }, {"close", kStep}},
  };
  for (const auto& c : cases) {
    FakeWorld w;
    w.ports = {listed(kPath), listed("/dev/ttyUSB1")};
    w.usb.port = kPath;
    w.usb.kind = UsbKind::Pro;
    UsbStatus at_close;
    w.on_event = [&](FakeWorld& world, const std::string& e) {
      if (e == "write 518" && frame_writes(world, kProFrameSize) == 2) {
        UsbConfig next = world.usb;
        c.change(next);
        world.set_usb(next);
      }
      // The status must still say Sending at this point: closing for a configuration change is not
      // reported as an error.
      if (e == "close") at_close = world.current_status();
    };
    const std::size_t n = c.after_close.size();
    // The run goes on until n entries have been logged from "close" onwards, so the comparison
    // below has its full sequence.
    w.stop_when = [n](const FakeWorld& world) {
      auto it = std::find(world.log.begin(), world.log.end(), "close");
      return it != world.log.end() && static_cast<std::size_t>(world.log.end() - it) >= n;
    };
    w.run();
    SCOPED_TRACE(c.name);
    // Closed before the next frame, and straight into the next round without any wait.
    EXPECT_EQ(frame_writes(w, kProFrameSize), 2u);
    EXPECT_EQ(w.log_from("close", n), c.after_close);
    EXPECT_EQ(at_close.state, OutputState::Sending);
  }
}

TEST(UsbOutputLoop, WriteFailureThenUnplugThenRecovery) {
  FakeWorld w;
  w.ports = {listed(kPath)};
  // One reply for each of the two probes: the first on plugging in, the second after the device
  // returns.
  w.devices[kPath].replies = {{0x7E, 0x03}, {0x7E, 0x03}};
  w.devices[kPath].writes_before_failure = 1 + 3;  // the probe, then three frames
  UsbStatus failed;
  UsbStatus unplugged;
  w.on_event = [&](FakeWorld& world, const std::string& e) {
    // The first close ends the probe, so the second is the one that follows the failed write.
    if (e == "close" && world.count("close") == 2) {
      world.ports.clear();  // the device disappears with its failing write
    }
    // A round's status stands through the wait after it, so it is read when the next round lists:
    // the failure at the second listing, the missing port at the third.
    if (e == "list" && world.count("list") == 2) {
      failed = world.current_status();
    }
    if (e == "list" && world.count("list") == 3) {
      unplugged = world.current_status();
      world.ports = {listed(kPath)};  // and comes back
      world.devices[kPath].writes_before_failure = SIZE_MAX;
    }
  };
  // Six is more than the first session can write, so the run ends only once the reopened port has
  // sent frames too.
  w.stop_when = after_frames(6, kProFrameSize);
  w.run();
  EXPECT_EQ(failed.state, OutputState::Error);
  EXPECT_EQ(failed.message, "Input/output error (os error 5) (débranché ?)");
  EXPECT_EQ(failed.port, kPath);
  EXPECT_EQ(failed.kind, UsbKind::Pro);
  EXPECT_EQ(failed.fps, 0.0f);
  EXPECT_EQ(unplugged.state, OutputState::Unconfigured);
  EXPECT_EQ(unplugged.message, "Aucun boîtier DMX USB branché");
  // Back again: probed anew, then frames.
  EXPECT_EQ(w.count("write 7"), 2u);
  EXPECT_EQ(w.current_status().state, OutputState::Sending);
  // This covers the first two listings, hence the wait of one second after the write failure.
  EXPECT_EQ(steps_between(w, "list"), 20u);
}

TEST(UsbOutputLoop, BreakOrFlushFailureIsAWriteFailure) {
  // Both steps surround the frame data in an Open DMX round, and an error in either ends the round
  // with the same suffix and kept kind as a failed write.
  for (bool break_fails : {true, false}) {
    FakeWorld w;
    w.ports = {listed(kPath)};
    w.usb.kind = UsbKind::OpenDmx;
    if (break_fails) {
      w.devices[kPath].break_error = "Input/output error (os error 5)";
    } else {
      w.devices[kPath].flush_error = "No such device (os error 19)";
    }
    w.stop_when = [](const FakeWorld& world) { return world.count("list") == 2; };
    w.run();
    const UsbStatus s = w.current_status();
    EXPECT_EQ(s.state, OutputState::Error);
    EXPECT_EQ(s.message, break_fails ? "Input/output error (os error 5) (débranché ?)"
                                     : "No such device (os error 19) (débranché ?)");
    EXPECT_EQ(s.kind, UsbKind::OpenDmx);
    // The break comes before the data, so its failure leaves nothing written, while the flush
    // comes after it, so one frame has gone out by then.
    EXPECT_EQ(w.count_prefix("write"), break_fails ? 0u : 1u);
  }
}

}  // namespace
}  // namespace tembrin
