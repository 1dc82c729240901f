// Events posted to the page on the GTK main context.
#include "shell/shell_application.hpp"

#include "shell/main_context.hpp"
#include "shell/shell_window.hpp"

namespace tembrin {

void ShellApplication::attach(ShellWindow* window, GtkWindow* parent) {
  window_ = window;
  file_dialogs_.set_parent(parent);
}

void ShellApplication::emit(std::string_view event, const std::string& payload_json) {
  post_to_main([this, event = std::string(event), payload_json] {
    if (window_) window_->emit_event(event, payload_json);
  });
}

}  // namespace tembrin
