// The command thread: a queue of tasks and the one thread that empties it.
#include "app/command_thread.hpp"

#include "base/worker.hpp"

namespace tembrin {

CommandThread::CommandThread(std::string name) {
  thread_ = start_named_thread(std::move(name), [this] { run(); });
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
    try {
      task();
    } catch (...) {
      // As on the thread: one failed request never stops the caller.
    }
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
    // The task's captures go before the next one starts, off the lock.
    task = nullptr;
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace tembrin
