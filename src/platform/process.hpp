// The running program's file and arguments, and starting it anew.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tembrin {

void remember_process_arguments(int argc, char** argv);
const std::vector<std::string>& process_arguments();
std::optional<std::filesystem::path> running_executable();

// Starts the program file in a new process with the same arguments and environment, then ends
// this one. Returns only when the new process could not start, with the system's text.
std::string relaunch_process(const std::filesystem::path& program);

}  // namespace tembrin
