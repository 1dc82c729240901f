// Thread start with names, the guard that keeps exceptions inside thread bodies, and groups.
#include "base/worker.hpp"

#include <pthread.h>

#include <system_error>

namespace tembrin {

std::optional<std::thread> start_named_thread(std::string name, std::function<void()> body) {
  try {
    return std::thread([name = std::move(name), body = std::move(body)] {
      // The kernel keeps 15 characters of a thread's name.
      pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
      try {
        body();
      } catch (...) {
        // A worker that fails ends quietly; its status tells the rest.
      }
    });
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

WorkerHandle start_worker(std::string name, std::function<void(StopSignal&)> body) {
  StopFlag stop = make_stop_flag();
  auto thread =
      start_named_thread(std::move(name), [stop, body = std::move(body)] { body(*stop); });
  return WorkerHandle(std::move(stop), std::move(thread));
}

bool WorkerGroup::start(std::string name, std::function<void(StopSignal&)> body) {
  // Joined on the way out, once the lock is released: those threads have left their bodies.
  std::list<Member> finished;
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = members_.begin(); it != members_.end();) {
    auto next = std::next(it);
    if (it->done->load(std::memory_order_acquire)) finished.splice(finished.end(), members_, it);
    it = next;
  }
  auto done = std::make_shared<std::atomic<bool>>(false);
  WorkerHandle handle =
      start_worker(std::move(name), [done, body = std::move(body)](StopSignal& stop) {
        // Set on every way out, so a body that throws is reaped too.
        struct MarkDone {
          std::atomic<bool>& flag;
          ~MarkDone() { flag.store(true, std::memory_order_release); }
        } mark{*done};
        body(stop);
      });
  if (!handle.running()) return false;
  members_.push_back(Member{std::move(done), std::move(handle)});
  return true;
}

void WorkerGroup::stop_all() {
  for (;;) {
    std::list<Member> leaving;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (members_.empty()) return;
      leaving.swap(members_);
    }
    for (auto& member : leaving) member.handle.request_stop();
    leaving.clear();
  }
}

std::size_t WorkerGroup::size() {
  std::lock_guard<std::mutex> lock(mutex_);
  return members_.size();
}

}  // namespace tembrin
