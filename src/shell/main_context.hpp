// Posting work to the GTK main context, the only thread that touches GTK and WebKit objects.
#pragma once

#include <functional>

namespace tembrin {

// Remembers the calling thread as the main one; called once before the loop runs.
void mark_main_thread();
bool on_main_thread();

// Runs the task on the main context's next turn (from any thread).
void post_to_main(std::function<void()> task);

}  // namespace tembrin
