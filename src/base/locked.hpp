// A value behind its own exclusive lock; the only way to reach it is through a guard.
#pragma once

#include <mutex>
#include <utility>

namespace tembrin {

template <class T>
class Locked {
 public:
  template <class... Args>
  explicit Locked(Args&&... args) : value_(std::forward<Args>(args)...) {}

  class Guard {
   public:
    explicit Guard(Locked& owner) : lock_(owner.mutex_), value_(&owner.value_) {}
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

   private:
    std::unique_lock<std::mutex> lock_;
    T* value_;
  };

  Guard lock() { return Guard(*this); }

  template <class F>
  decltype(auto) with(F&& f) {
    std::lock_guard<std::mutex> guard(mutex_);
    return std::forward<F>(f)(value_);
  }

 private:
  std::mutex mutex_;
  T value_;
};

}  // namespace tembrin
