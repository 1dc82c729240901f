// The permission table of the shell's operations.
#include "shell/shell_permissions.hpp"

#include <array>

namespace tembrin {

namespace {
// Listed but refused, so that a page asking for them is told so rather than "not found".
constexpr std::array<ShellOpEntry, 19> kOps{{
    {"plugin:dialog|message", ShellOp::DialogMessage},
    {"plugin:dialog|confirm", ShellOp::DialogConfirm},
    {"plugin:event|listen", ShellOp::EventListen},
    {"plugin:event|unlisten", ShellOp::EventUnlisten},
    {"plugin:app|name", ShellOp::AppName},
    {"plugin:app|version", ShellOp::AppVersion},
    {"plugin:window|title", ShellOp::WindowTitle},
    {"plugin:window|set_title", ShellOp::WindowSetTitle},
    {"plugin:window|is_fullscreen", ShellOp::WindowIsFullscreen},
    {"plugin:window|set_fullscreen", ShellOp::WindowSetFullscreen},
    {"plugin:window|is_focused", ShellOp::WindowIsFocused},
    {"plugin:window|is_visible", ShellOp::WindowIsVisible},
    {"plugin:window|inner_size", ShellOp::WindowInnerSize},
    {"plugin:dialog|open", std::nullopt},
    {"plugin:dialog|save", std::nullopt},
    {"plugin:dialog|ask", std::nullopt},
    {"plugin:updater|check", std::nullopt},
    {"plugin:updater|download", std::nullopt},
    {"plugin:updater|download_and_install", std::nullopt},
}};
}  // namespace

// Hands out a view of the constant table itself, which lasts as long as the program, so callers
// may keep it. Refused operations are in it too: a caller that wants the granted ones must test
// `granted`.
std::span<const ShellOpEntry> shell_operations() {
  return kOps;
}

// Exact, case-sensitive match, with three outcomes the caller must tell apart: "plugin:app|name"
// gives an entry with an operation, "plugin:dialog|open" gives an entry whose `granted` is empty,
// and "plugin:app|other" gives null.
const ShellOpEntry* find_shell_op(std::string_view name) {
  for (const auto& e : kOps) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

}  // namespace tembrin
