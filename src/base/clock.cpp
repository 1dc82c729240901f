// The real monotonic clock, and the waits of both clocks.
#include "base/clock.hpp"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <type_traits>

#include "base/stop_signal.hpp"

namespace tembrin {

bool Clock::wait_until(Instant deadline, StopSignal& stop) {
  if (stop.requested()) return true;
  sleep_until(deadline);
  return stop.requested();
}

Instant SystemClock::now() const {
  return std::chrono::steady_clock::now();
}

void SystemClock::sleep_until(Instant deadline) {
  // To the deadline itself, so time lost before the call or to an interruption is not added.
  static_assert(std::is_same_v<std::chrono::steady_clock::duration, std::chrono::nanoseconds>);
  const auto ns = deadline.time_since_epoch().count();
  const timespec at{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

// The condition variable waits for an absolute deadline on the monotonic clock as well.
bool SystemClock::wait_until(Instant deadline, StopSignal& stop) {
  return stop.wait_until(deadline, [] { return false; });
}

bool ManualClock::wait_until(Instant deadline, StopSignal& stop) {
  {
    std::lock_guard<std::mutex> lock(waiters_mutex_);
    waiters_.push_back(&stop);
  }
  const bool stopped = stop.wait([&] { return now() >= deadline; });
  std::lock_guard<std::mutex> lock(waiters_mutex_);
  waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &stop));
  return stopped;
}

void ManualClock::advance(Duration d) {
  nanos_ += d.count();
  // Each waiter checks its deadline under its own signal's lock, taken here after the move.
  std::lock_guard<std::mutex> lock(waiters_mutex_);
  for (StopSignal* waiter : waiters_) waiter->notify();
}

std::size_t ManualClock::waiting() {
  std::lock_guard<std::mutex> lock(waiters_mutex_);
  return waiters_.size();
}

Clock& system_clock() {
  static SystemClock clock;
  return clock;
}

}  // namespace tembrin
