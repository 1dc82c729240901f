// The native open and save panels the show-file commands ask the shell for.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tembrin {

struct FileDialogRequest {
  bool save = false;
  // The folder of the current show file, when there is one.
  std::optional<std::filesystem::path> start_folder;
  // Save panels only: "Show.tembrin" and the like.
  std::string proposed_name;
  std::string filter_name = "Show Tembrin DMX";
  std::string filter_extension = "tembrin";
};

using FileDialogDone = std::function<void(std::optional<std::filesystem::path>)>;

// Implemented by the desktop shell. `choose` is called from a task thread, never the event loop;
// it shows the panel on the thread the toolkit needs and calls `done` exactly once, from any
// thread, with the local file chosen, or none when the operator cancels or picks no local file.
class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  virtual void choose(FileDialogRequest request, FileDialogDone done) = 0;
};

}  // namespace tembrin
