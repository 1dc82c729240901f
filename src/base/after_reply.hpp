// Large values a command replaces, kept until its reply has gone out and freed then.
#pragma once

#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace tembrin {

class AfterReply {
 public:
  template <class T>
  void keep(T&& value) {
    auto held = std::make_shared<std::remove_cvref_t<T>>(std::forward<T>(value));
    std::lock_guard<std::mutex> lock(mutex_);
    kept_.push_back(std::move(held));
  }

  // Frees what was kept, outside the lock.
  void free_now() {
    std::vector<std::shared_ptr<void>> gone;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      gone.swap(kept_);
    }
  }

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<void>> kept_;
};

}  // namespace tembrin
