// A stop request shared by a thread and its owner: raising it wakes the thread's waits.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "base/clock.hpp"

namespace tembrin {

class StopSignal {
 public:
  StopSignal() = default;
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  bool requested() const { return requested_.load(std::memory_order_acquire); }
  // Raises the request once; every wait on the signal returns, and the event descriptor reads.
  void request();

  // Waits until `ready()` holds or a stop is requested; true when stopped. `ready` is checked
  // under the signal's lock, so a `notify()` after its condition changed is never lost.
  template <class Ready>
  bool wait(Ready ready) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return requested() || ready(); });
    return requested();
  }
  // The same on the real monotonic clock, giving up at `deadline`.
  template <class Ready>
  bool wait_until(Instant deadline, Ready ready) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_until(lock, deadline, [&] { return requested() || ready(); });
    return requested();
  }
  // Makes the waits check their condition again.
  void notify();

  // An eventfd that becomes readable on request, for a thread waiting on descriptors; created on
  // first use, -1 when the system refuses one.
  int event_fd();

 private:
  std::atomic<bool> requested_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  int event_fd_ = -1;
};

}  // namespace tembrin
