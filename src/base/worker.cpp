// Thread start with names, and the guard that keeps exceptions inside thread bodies.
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

bool start_detached_thread(std::string name, std::function<void()> body) {
  auto t = start_named_thread(std::move(name), std::move(body));
  if (!t) return false;
  t->detach();
  return true;
}

}  // namespace tembrin
