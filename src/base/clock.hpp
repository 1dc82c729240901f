// Monotonic time and sleeping, behind an interface so the engine can run on a hand-driven clock.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

namespace tembrin {

using Instant = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

class StopSignal;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Instant now() const = 0;
  virtual void sleep_until(Instant deadline) = 0;
  void sleep_for(Duration d) { sleep_until(now() + d); }

  // Waits until this clock reaches `deadline` or `stop` is raised; true when stopped. By
  // default a sleep the clock's own way, then a look at the signal.
  virtual bool wait_until(Instant deadline, StopSignal& stop);
  bool wait_for(Duration d, StopSignal& stop) { return wait_until(now() + d, stop); }
};

class SystemClock final : public Clock {
 public:
  Instant now() const override;
  void sleep_until(Instant deadline) override;
  bool wait_until(Instant deadline, StopSignal& stop) override;
};

// Moves only when told to. Sleeping returns at once, so pacing costs nothing; a stoppable wait
// lasts until `advance` carries the clock to its deadline, which is how a test drives a thread.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(Instant start) : nanos_(start.time_since_epoch().count()) {}
  Instant now() const override { return Instant(Duration(nanos_.load())); }
  void sleep_until(Instant) override {}
  bool wait_until(Instant deadline, StopSignal& stop) override;
  void advance(Duration d);
  // How many threads wait on it now, so a test moves it only once they are waiting.
  std::size_t waiting();

 private:
  std::atomic<Duration::rep> nanos_;
  std::mutex waiters_mutex_;
  std::vector<StopSignal*> waiters_;
};

Clock& system_clock();

inline double seconds_between(Instant from, Instant to) {
  return std::chrono::duration<double>(to - from).count();
}

}  // namespace tembrin
