// Stop requests: the flag, the waits' wake-up and the descriptor that reads once stopped.
#include "base/stop_signal.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace tembrin {

StopSignal::~StopSignal() {
  if (event_fd_ >= 0) ::close(event_fd_);
}

void StopSignal::request() {
  int fd = -1;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (requested_.exchange(true, std::memory_order_acq_rel)) return;
    fd = event_fd_;
    changed_.notify_all();
  }
  // After the lock: a thread waking from a wait on it never waits behind this write. A
  // descriptor made meanwhile starts readable, as the request is already raised.
  if (fd >= 0) {
    const std::uint64_t one = 1;
    (void)::write(fd, &one, sizeof one);
  }
}

void StopSignal::notify() {
  std::lock_guard<std::mutex> lock(mutex_);
  changed_.notify_all();
}

int StopSignal::event_fd() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (event_fd_ < 0) {
    event_fd_ = ::eventfd(requested() ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK);
  }
  return event_fd_;
}

}  // namespace tembrin
