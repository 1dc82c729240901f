// Stop signals, the clocks' stoppable waits, worker handles and groups: a stop request wakes a
// waiting thread and the join returns; a hand-driven clock wakes its waiters when moved.
#include "base/worker.hpp"

#include <gtest/gtest.h>
#include <poll.h>

#include <future>
#include <memory>
#include <thread>

#include "base/clock.hpp"
#include "base/stop_signal.hpp"

namespace tembrin {
namespace {

using namespace std::chrono_literals;

// Generous: a bound for a broken build to fail on instead of hanging, never a measured time.
constexpr auto kPatience = 30s;

TEST(WorkerHandle, AStopWakesAThreadWaitingAnHourOnEitherClock) {
  ManualClock manual{Instant(1h)};
  struct Case {
    const char* name;
    Clock& clock;
  };
  const Case cases[] = {{"system", system_clock()}, {"manual", manual}};
  for (const auto& c : cases) {
    std::promise<void> waiting;
    std::promise<bool> woke;
    {
      WorkerHandle worker = start_worker("waiter", [&](StopSignal& stop) {
        waiting.set_value();
        woke.set_value(c.clock.wait_for(1h, stop));
      });
      ASSERT_TRUE(worker.running()) << c.name;
      waiting.get_future().wait();
    }  // the handle goes: stop, then join
    auto result = woke.get_future();
    ASSERT_EQ(result.wait_for(0s), std::future_status::ready) << c.name;
    EXPECT_TRUE(result.get()) << c.name << ": the wait reports the stop";
  }
}

TEST(ManualClock, AWaitEndsWhenTheClockReachesItsDeadline) {
  ManualClock clock{Instant(1h)};
  StopSignal stop;
  const Instant deadline = clock.now() + 10s;
  auto waited = std::async(std::launch::async, [&] { return clock.wait_until(deadline, stop); });
  clock.advance(4s);
  while (clock.waiting() == 0) std::this_thread::yield();
  clock.advance(6s);
  ASSERT_EQ(waited.wait_for(kPatience), std::future_status::ready);
  EXPECT_FALSE(waited.get()) << "reached, not stopped";
  EXPECT_EQ(clock.now(), deadline);
  // Already past: no wait at all. Sleeping still returns at once, as pacing expects.
  EXPECT_FALSE(clock.wait_until(deadline, stop));
  clock.sleep_until(deadline + 1h);
  EXPECT_EQ(clock.now(), deadline);
}

TEST(StopSignal, TheEventDescriptorReadsOnceRequested) {
  for (bool before : {false, true}) {
    StopSignal stop;
    if (before) stop.request();
    const int fd = stop.event_fd();
    ASSERT_GE(fd, 0);
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), before ? 1 : 0) << before;
    stop.request();
    stop.request();  // once is enough; a second one changes nothing
    EXPECT_EQ(::poll(&p, 1, 0), 1) << before;
  }
}

TEST(WorkerGroup, FinishedMembersAreReapedAndTheRestStoppedAndJoined) {
  ManualClock clock{Instant(1h)};
  auto group = std::make_unique<WorkerGroup>();
  // Each start joins the members that have left their bodies: the list does not grow with them.
  // (A member is marked as its body returns, so the last one or two may still be listed.)
  constexpr int kQuick = 100;
  for (int i = 0; i < kQuick; ++i) {
    std::promise<void> ran;
    ASSERT_TRUE(group->start("quick", [&](StopSignal&) { ran.set_value(); }));
    ran.get_future().wait();
  }
  EXPECT_LT(group->size(), static_cast<std::size_t>(kQuick / 2));

  std::promise<void> waiting;
  bool stopped = false;
  ASSERT_TRUE(group->start("waiter", [&](StopSignal& stop) {
    waiting.set_value();
    stopped = clock.wait_for(1h, stop);
  }));
  waiting.get_future().wait();
  ASSERT_TRUE(group->start("throws", [](StopSignal&) { throw std::runtime_error("boom"); }));
  group.reset();
  EXPECT_TRUE(stopped) << "the waiter was woken by its stop, then joined";
}

}  // namespace
}  // namespace tembrin
