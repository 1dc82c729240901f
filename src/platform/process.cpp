// Process arguments and relaunch on Linux.
#include "platform/process.hpp"

#include <unistd.h>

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

void relaunch_process(const std::filesystem::path& program) {
  std::vector<std::string> args = arguments();
  if (args.empty()) args.push_back(program.string());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Our descriptors are close-on-exec, so the new process finds the ports free once we end.
  const pid_t child = ::fork();
  if (child == 0) {
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::_exit(0);
}

}  // namespace tembrin
