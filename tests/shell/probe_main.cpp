// The shell around a small test page, with a few test-only requests, for the bridge checks.
#include <gtk/gtk.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/app_state.hpp"
#include "app/file_dialogs.hpp"
#include "shell/launch.hpp"

namespace tembrin {
const EmbeddedTable& probe_pages();
}

namespace {

using namespace tembrin;

// How long "probe:block" holds its thread: the page's "ms", unless the test sets
// TEMBRIN_PROBE_BLOCK_MS.
std::chrono::milliseconds block_time(const Json& args) {
  if (const char* forced = std::getenv("TEMBRIN_PROBE_BLOCK_MS")) {
    return std::chrono::milliseconds(std::strtol(forced, nullptr, 10));
  }
  return std::chrono::milliseconds(args.value("ms", 500));
}

// "probe:report" prints a line for the test; "probe:emit" pushes an event from a worker;
// "probe:bytes" answers raw bytes; "probe:later" answers from a worker; "probe:echo" answers
// its arguments; "probe:choose_show_path" opens the save dialog from a task, as the show-file
// command does; "probe:block" holds the thread that serves it, as a long write to the disk does,
// between a BLOCKING and a BLOCKED line.
bool probe_op(Application& app, const std::string& name, const Json& args, const ReplyFn& reply) {
  if (name == "probe:report") {
    std::printf("REPORT %s\n", write_compact(args).c_str());
    std::fflush(stdout);
    reply(Reply::null());
    return true;
  }
  if (name == "probe:emit") {
    const std::string event = args.value("event", "");
    const std::string payload = write_compact(args.value("payload", Json()));
    app.spawn([&app, event, payload] { app.emit(event, payload); });
    reply(Reply::null());
    return true;
  }
  if (name == "probe:bytes") {
    reply(Reply::raw_bytes({0, 1, 127, 128, 255}));
    return true;
  }
  if (name == "probe:later") {
    // Answered from a worker thread, as the asynchronous commands are.
    app.spawn([reply] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      reply(Reply::json_text(R"({"from":"worker","n":1.0})"));
    });
    return true;
  }
  if (name == "probe:block") {
    const auto held = block_time(args);
    std::printf("BLOCKING %lld\n", static_cast<long long>(held.count()));
    std::fflush(stdout);
    std::this_thread::sleep_for(held);
    std::printf("BLOCKED %lld\n", static_cast<long long>(held.count()));
    std::fflush(stdout);
    reply(Reply::null());
    return true;
  }
  if (name == "probe:echo") {
    reply(Reply::document(args));
    return true;
  }
  if (name == "probe:choose_show_path") {
    const bool save = args.value("save", true);
    app.spawn([&app, save, reply] {
      FileDialogRequest request;
      request.save = save;
      request.proposed_name = "Essai.tembrin";
      app.dialogs()->choose(request, [reply](std::optional<std::filesystem::path> path) {
        reply(path ? Reply::document(Json(path->string())) : Reply::null());
      });
    });
    return true;
  }
  return false;
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  gtk_disable_setlocale();
  LaunchOptions options;
  options.pages = &probe_pages();
  options.extra_ops = probe_op;
  options.console_to_stdout = true;
  launch_application(std::move(options));
}
