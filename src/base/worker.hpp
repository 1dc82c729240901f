// A stoppable thread: dropping the handle raises its stop flag and joins it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace tembrin {

using StopFlag = std::shared_ptr<std::atomic<bool>>;

inline StopFlag make_stop_flag() {
  return std::make_shared<std::atomic<bool>>(false);
}

class WorkerHandle {
 public:
  WorkerHandle() = default;
  WorkerHandle(StopFlag stop, std::optional<std::thread> thread)
      : stop_(std::move(stop)), thread_(std::move(thread)) {}
  WorkerHandle(WorkerHandle&&) = default;
  WorkerHandle& operator=(WorkerHandle&& other) noexcept {
    if (this != &other) {
      stop_worker();
      stop_ = std::move(other.stop_);
      thread_ = std::move(other.thread_);
    }
    return *this;
  }
  ~WorkerHandle() { stop_worker(); }

  bool running() const { return thread_.has_value(); }

 private:
  void stop_worker() {
    if (stop_) stop_->store(true, std::memory_order_relaxed);
    if (thread_) {
      if (thread_->joinable()) thread_->join();
      thread_.reset();
    }
    stop_.reset();
  }

  StopFlag stop_;
  std::optional<std::thread> thread_;
};

// Starts a named thread; none when the system refuses. The body's exceptions never escape.
std::optional<std::thread> start_named_thread(std::string name, std::function<void()> body);

// Starts a named thread and lets it go.
bool start_detached_thread(std::string name, std::function<void()> body);

}  // namespace tembrin
