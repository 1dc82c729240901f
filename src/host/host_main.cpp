// Test host: the core's start-up and dispatcher without a window, driven by JSON lines.
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

#include "host/host_protocol.hpp"
#include "platform/process.hpp"

int main(int argc, char** argv) {
  tembrin::remember_process_arguments(argc, argv);
  tembrin::HostOptions options;
  if (auto err = tembrin::parse_host_options(argc, argv, options)) {
    std::fprintf(stderr, "%s\n", err->c_str());
    return 2;
  }
  tembrin::Host host(options, [](const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  });
  host.start();
  std::string line;
  while (std::getline(std::cin, line)) host.handle_line(line);
  host.wait_for_pending(std::chrono::seconds(60));
  std::fflush(stdout);
  std::_Exit(0);
}
