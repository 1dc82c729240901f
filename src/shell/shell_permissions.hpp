// The shell's own operations and which of them the page is granted.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace tembrin {

enum class ShellOp {
  DialogMessage,
  DialogConfirm,
  EventListen,
  EventUnlisten,
  AppName,
  AppVersion,
  WindowTitle,
  WindowSetTitle,
  WindowIsFullscreen,
  WindowSetFullscreen,
  WindowIsFocused,
  WindowIsVisible,
  WindowInnerSize,
};

struct ShellOpEntry {
  std::string_view name;           // "plugin:window|set_title"
  std::optional<ShellOp> granted;  // none: refused (the file dialogs and the updater)
};

// The permission table of the shell's operations. The program's own commands are not in
// it: the page may call every one of them.
std::span<const ShellOpEntry> shell_operations();

inline constexpr std::string_view kShellOpPrefix = "plugin:";

// The entry of a shell operation, or none for a name the shell does not know.
const ShellOpEntry* find_shell_op(std::string_view name);

}  // namespace tembrin
