// Process arguments and relaunch on Linux.
#include "platform/process.hpp"

#include <spawn.h>
#include <unistd.h>

#include "base/system_error.hpp"

namespace tembrin {
namespace {

std::vector<std::string>& arguments() {
  static std::vector<std::string> args;
  return args;
}

}  // namespace

void remember_process_arguments(int argc, char** argv) {
  arguments().assign(argv, argv + argc);
}

const std::vector<std::string>& process_arguments() {
  return arguments();
}

std::optional<std::filesystem::path> running_executable() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return p;
}

std::string relaunch_process(const std::filesystem::path& program) {
  std::vector<std::string> args = arguments();
  if (args.empty()) args.push_back(program.string());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // posix_spawn, not fork: other threads may hold locks a forked copy of them would never
  // release, and it reports a program that cannot start. Our descriptors are close-on-exec, so
  // the new process finds the ports free once we end.
  pid_t child = 0;
  const int err = ::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (err != 0) return system_error_text(err);
  ::_exit(0);
}

}  // namespace tembrin
