// The main-context queue over GLib's idle sources.
#include "shell/main_context.hpp"

#include <glib.h>

#include <atomic>
#include <thread>

namespace tembrin {

namespace {
std::atomic<std::thread::id> main_thread_id{};

gboolean run_task(gpointer data) {
  auto* task = static_cast<std::function<void()>*>(data);
  try {
    (*task)();
  } catch (...) {
    // A task must not unwind into GLib.
  }
  return G_SOURCE_REMOVE;
}

void free_task(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}
}  // namespace

void mark_main_thread() {
  main_thread_id.store(std::this_thread::get_id());
}

bool on_main_thread() {
  return main_thread_id.load() == std::this_thread::get_id();
}

void post_to_main(std::function<void()> task) {
  auto* heap = new std::function<void()>(std::move(task));
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, heap, free_task);
}

}  // namespace tembrin
