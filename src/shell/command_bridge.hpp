// Routing of the page's requests: key check, the shell's own operations, then the core.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/dispatch.hpp"
#include "shell/shell_permissions.hpp"

namespace tembrin {

// The window and dialog services behind the shell's operations, on the GTK main thread.
class ShellOps {
 public:
  virtual ~ShellOps() = default;
  virtual void show_message(const std::string& text) = 0;  // returns before the dialog closes
  virtual void ask_confirm(const std::string& text, std::function<void(bool)> done) = 0;
  virtual std::string title() = 0;
  virtual void set_title(const std::string& title) = 0;
  virtual bool is_fullscreen() = 0;
  virtual void set_fullscreen(bool on) = 0;
  virtual bool is_focused() = 0;
  virtual bool is_visible() = 0;
  virtual std::pair<int, int> inner_size() = 0;
  virtual void listen(const std::string& event, bool on) = 0;
};

// A request a test build answers itself; true when it took the request.
using ExtraOpHandler = std::function<bool(Application& app, const std::string& name,
                                          const Json& args, const ReplyFn& reply)>;

// Hands a task to the thread that owns the window (none: runs it at once).
using MainRunner = std::function<void(std::function<void()>)>;

inline constexpr std::string_view kInvalidKeyText = "invalid invoke key";

class CommandBridge {
 public:
  CommandBridge(Application& app, ShellOps& ops, std::string invoke_key, ExtraOpHandler extra = {},
                MainRunner on_main = {});

  // One request of the page, on the command thread. `reply` is called exactly once, now or
  // later (for the asynchronous commands and the shell's operations, from another thread). The
  // shell's operations run through `on_main`, in the order they came. A request without the
  // run's key never reaches the dispatcher.
  void handle(std::string_view key, const std::string& name, std::string_view args_json,
              ReplyFn reply);

 private:
  void run_shell_op(ShellOp op, const CommandRequest& request, const ReplyFn& reply);

  Application& app_;
  ShellOps& ops_;
  std::string key_;
  ExtraOpHandler extra_;
  MainRunner on_main_;
};

}  // namespace tembrin
