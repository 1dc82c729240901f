// Stoppable threads: dropping a handle raises its stop signal and joins the thread.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/stop_signal.hpp"

namespace tembrin {

using StopFlag = std::shared_ptr<StopSignal>;

inline StopFlag make_stop_flag() {
  return std::make_shared<StopSignal>();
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
  // Raises the stop signal without waiting for the thread.
  void request_stop() {
    if (stop_) stop_->request();
  }

 private:
  void stop_worker() {
    if (stop_) stop_->request();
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

// Starts a named thread with its own stop signal; the handle has no thread when the system
// refuses one.
WorkerHandle start_worker(std::string name, std::function<void(StopSignal&)> body);

// Threads that end on their own, kept joinable: the finished ones are joined at the next start,
// the rest are stopped and joined when the group goes.
class WorkerGroup {
 public:
  WorkerGroup() = default;
  ~WorkerGroup() { stop_all(); }
  WorkerGroup(const WorkerGroup&) = delete;
  WorkerGroup& operator=(const WorkerGroup&) = delete;

  // False when the system refuses the thread.
  bool start(std::string name, std::function<void(StopSignal&)> body);
  // Raises every stop signal, then joins every thread (outside the group's lock, so a body may
  // start another member meanwhile; that one is joined too).
  void stop_all();
  std::size_t size();

 private:
  struct Member {
    std::shared_ptr<std::atomic<bool>> done;
    WorkerHandle handle;
  };
  std::mutex mutex_;
  std::list<Member> members_;
};

}  // namespace tembrin
