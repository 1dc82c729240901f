// The core's view of the shell: events posted to the page, and the native file dialogs.
#pragma once

#include "app/app_state.hpp"
#include "shell/file_dialogs_gtk.hpp"

namespace tembrin {

class ShellWindow;

class ShellApplication final : public Application {
 public:
  using Application::Application;

  void attach(ShellWindow* window, GtkWindow* parent);
  // From any thread; the page gets it on the main context.
  void emit(std::string_view event, const std::string& payload_json) override;
  FileDialogs* dialogs() override { return &file_dialogs_; }

 private:
  ShellWindow* window_ = nullptr;
  GtkFileDialogs file_dialogs_;
};

}  // namespace tembrin
