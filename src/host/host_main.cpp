// Test host: the core's start-up and dispatcher without a window, driven by JSON lines.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "app/command_thread.hpp"
#include "host/host_protocol.hpp"
#include "host/http_mode.hpp"
#include "platform/process.hpp"

namespace {

// The pages HTTP mode serves: the folder given, else the ones built in; none is an error.
std::optional<tembrin::AssetLookup> page_source(const tembrin::HostOptions& options,
                                                std::string& why) {
  if (options.http_root) {
    std::error_code ec;
    if (!std::filesystem::is_directory(*options.http_root, ec)) {
      why = "--http-root: " + *options.http_root + " is not a folder";
      return std::nullopt;
    }
    return tembrin::folder_assets(*options.http_root);
  }
  if (auto embedded = tembrin::embedded_assets()) return embedded;
  why = "--http needs --http-root DIR: this build has no pages built in";
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  tembrin::remember_process_arguments(argc, argv);
  tembrin::HostOptions options;
  if (auto err = tembrin::parse_host_options(argc, argv, options)) {
    std::fprintf(stderr, "%s\n", err->c_str());
    return 2;
  }
  std::optional<tembrin::AssetLookup> pages;
  if (options.http_port) {
    std::string why;
    pages = page_source(options, why);
    if (!pages) {
      std::fprintf(stderr, "%s\n", why.c_str());
      return 2;
    }
  }
  tembrin::Host host(options, [](const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  });
  host.start();

  std::string line;
  if (!options.http_port) {
    // The main thread is the one command thread.
    while (std::getline(std::cin, line)) host.handle_line(line);
    host.wait_for_pending(std::chrono::seconds(60));
    std::fflush(stdout);
    std::_Exit(0);
  }

  // Standard input and HTTP share one command thread, one request at a time, as the window does.
  tembrin::CommandThread commands("host-commands");
  std::unique_ptr<tembrin::HttpMode> http;
  {
    tembrin::HttpLimits limits;
    if (options.http_timeout) limits.timeout = *options.http_timeout;
    auto started =
        tembrin::HttpMode::start(host, commands, *options.http_port, std::move(*pages), limits);
    if (!started) {
      std::fprintf(stderr, "--http %u: %s\n", static_cast<unsigned>(*options.http_port),
                   started.error().c_str());
      std::fflush(stdout);
      std::_Exit(2);
    }
    http = std::move(*started);
    host.set_event_tap(
        [mode = http.get()](const std::string& event_line) { mode->broadcast(event_line); });
    host.app().emit("http", std::to_string(http->port()));
  }

  while (std::getline(std::cin, line)) {
    commands.post([&host, line] { host.handle_line(line); });
  }
  commands.drain();
  host.wait_for_pending(std::chrono::seconds(60));
  std::fflush(stdout);
  std::_Exit(0);
}
