// One thread that serves requests one at a time, to completion, in the order they were posted.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tembrin {

// Both front-ends serve their requests here. Dropping it runs what was posted before, then
// joins the thread.
class CommandThread {
 public:
  explicit CommandThread(std::string name);
  ~CommandThread();
  CommandThread(const CommandThread&) = delete;
  CommandThread& operator=(const CommandThread&) = delete;

  void post(std::function<void()> task);
  // Returns once every task posted so far has run.
  void drain();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> tasks_;
  bool busy_ = false;
  bool stopping_ = false;
  bool inline_ = false;
  std::mutex inline_mutex_;
  std::optional<std::thread> thread_;
};

}  // namespace tembrin
