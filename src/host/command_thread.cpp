// The host's command thread: a queue of tasks and the one thread that empties it.
#include "host/command_thread.hpp"

#include "base/worker.hpp"

namespace tembrin {

CommandThread::CommandThread() {
  thread_ = start_named_thread("host-commands", [this] { run(); });
  inline_ = !thread_.has_value();
}

CommandThread::~CommandThread() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_ && thread_->joinable()) thread_->join();
}

void CommandThread::post(std::function<void()> task) {
  if (inline_) {
    // The system refused a thread: the caller's thread serves, still one task at a time.
    std::lock_guard<std::mutex> serial(inline_mutex_);
    task();
    return;
  }
  {
    std::lock_guard<std::mutex> guard(mutex_);
    tasks_.push_back(std::move(task));
  }
  changed_.notify_all();
}

void CommandThread::drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return tasks_.empty() && !busy_; });
}

void CommandThread::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    if (tasks_.empty()) return;
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    busy_ = true;
    lock.unlock();
    try {
      task();
    } catch (...) {
      // One failed request never stops the ones behind it.
    }
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace tembrin
