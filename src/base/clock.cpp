// The real monotonic clock.
#include "base/clock.hpp"

#include <thread>

namespace tembrin {

Instant SystemClock::now() const {
  return std::chrono::steady_clock::now();
}

void SystemClock::sleep_until(Instant deadline) {
  std::this_thread::sleep_until(deadline);
}

Clock& system_clock() {
  static SystemClock clock;
  return clock;
}

}  // namespace tembrin
