// The one application window: GTK 3 window, WebKitGTK web view, custom scheme and bridge.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "app/app_config.hpp"
#include "app/app_state.hpp"
#include "app/command_thread.hpp"
#include "assets/embedded_files.hpp"
#include "shell/command_bridge.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;

namespace tembrin {

inline constexpr std::string_view kPageScheme = "tembrin";
inline constexpr std::string_view kPageOrigin = "tembrin://localhost";

struct ShellSettings {
  const AppConfig* config = nullptr;
  const EmbeddedTable* pages = nullptr;  // served on our scheme
  std::string invoke_key;
  std::string page_scripts;  // the bridge's script, then the dialog script
  bool developer_tools = false;
  bool console_to_stdout = false;
  ExtraOpHandler extra_ops;
  // Serves the page's requests, so that none runs on the main context (none: the main context
  // serves them); outlives the loop.
  CommandThread* commands = nullptr;
};

// Lives until the process ends; every member function runs on the GTK main thread. Once the
// window is destroyed, its operations touch nothing and events are dropped.
class ShellWindow final : public ShellOps {
 public:
  // GTK must be initialised. Creates the window (shown, the start page loading).
  static std::unique_ptr<ShellWindow> create(Application& app, ShellSettings settings);
  ~ShellWindow() override;

  GtkWindow* gtk_window() const;
  // Pushes an event to the page when the page listens to it.
  void emit_event(const std::string& event, const std::string& payload_json);

  void show_message(const std::string& text) override;
  void ask_confirm(const std::string& text, std::function<void(bool)> done) override;
  std::string title() override;
  void set_title(const std::string& title) override;
  bool is_fullscreen() override;
  void set_fullscreen(bool on) override;
  bool is_focused() override;
  bool is_visible() override;
  std::pair<int, int> inner_size() override;
  void listen(const std::string& event, bool on) override;

  struct Callbacks;

 private:
  ShellWindow(Application& app, ShellSettings settings);
  void build();

  Application& app_;
  ShellSettings settings_;
  CommandBridge bridge_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  bool fullscreen_ = false;
  std::set<std::string> listened_;
};

// Whether a navigation may go ahead: only our own pages, and blank or inline frames.
bool navigation_allowed(std::string_view uri);

// The asset path a request on our scheme asks for ("/" is the start page).
std::string asset_path_for(std::string_view uri_path, std::string_view start_page);

}  // namespace tembrin
