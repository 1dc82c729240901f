// Monotonic time and sleeping, behind an interface so the engine can run on a hand-driven clock.
#pragma once

#include <atomic>
#include <chrono>

namespace tembrin {

using Instant = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Instant now() const = 0;
  virtual void sleep_until(Instant deadline) = 0;
  void sleep_for(Duration d) { sleep_until(now() + d); }
};

class SystemClock final : public Clock {
 public:
  Instant now() const override;
  void sleep_until(Instant deadline) override;
};

// Moves only when told to; sleeping returns at once.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(Instant start) : nanos_(start.time_since_epoch().count()) {}
  Instant now() const override { return Instant(Duration(nanos_.load())); }
  void sleep_until(Instant) override {}
  void advance(Duration d) { nanos_ += d.count(); }

 private:
  std::atomic<Duration::rep> nanos_;
};

Clock& system_clock();

inline double seconds_between(Instant from, Instant to) {
  return std::chrono::duration<double>(to - from).count();
}

}  // namespace tembrin
