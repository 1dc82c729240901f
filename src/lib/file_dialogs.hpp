// The native file dialogs the shell lends the core ("choose_show_path").
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tembrin {

class FileDialogs {
 public:
  virtual ~FileDialogs();
  // A save panel proposing `name` (when given) or an open panel for one existing file, both
  // filtered on show files. `done` gets the chosen local path, or none when cancelled; it may
  // be called on another thread than the caller's.
  virtual void choose_show_path(bool save, std::optional<std::string> name,
                                std::function<void(std::optional<std::string>)> done) = 0;
};

}  // namespace tembrin
