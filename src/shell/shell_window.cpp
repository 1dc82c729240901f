// The GTK window, its web view, the scheme that serves the built-in pages, and the bridge.
#include "shell/shell_window.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>

#include "json/json.hpp"
#include "shell/main_context.hpp"
#include "shell/shell_resources.hpp"

namespace tembrin {

namespace {

// Puts a web view in a GTK window and carries the traffic between the page and the program.
// build() sets up storage, scheme, scripts and signals, then loads the start page. A page request
// enters at on_message, goes through bridge_ on the command thread or in place, and its answer
// returns to the main thread through reply_function. Events go the other way through emit_event,
// which drops names absent from listened_. on_destroy clears window_ and view_, the shared state
// that the window operations test before touching GTK.
constexpr const char* kHandlerName = "tembrin";

std::string start_uri(std::string_view start_page) {
  return std::string(kPageOrigin) + "/" + std::string(start_page);
}

// One page request waiting for its reply; released on the main thread only.
struct PendingReply {
  // Both pointers are references owned by this struct: hold_reply takes them and the destructor
  // gives them back. Copying the struct would release them twice, so it is shared through a
  // pointer.
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
};

// WebKit only lends the reply and the context to the signal handler, so each gets its own
// reference here to stay alive until an answer comes, perhaps long after the handler has returned.
std::shared_ptr<PendingReply> hold_reply(WebKitScriptMessageReply* reply, JSCContext* context) {
  auto* pending =
      new PendingReply{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(context))};
  // The last owner can let go on any thread, for instance the command thread once it drops its
  // answer function. The deleter then posts the deletion, so the WebKit and JSC references are
  // still released on the main thread.
  return std::shared_ptr<PendingReply>(pending, [](PendingReply* p) {
    if (on_main_thread()) {
      delete p;
    } else {
      post_to_main([p] { delete p; });
    }
  });
}

// Main thread only. The envelope goes to the page as one JavaScript string; returning it does not
// take over our reference to the value, hence the unref.
void deliver(const PendingReply& pending, const Reply& reply) {
  const std::string envelope = reply_envelope(reply);
  JSCValue* value = jsc_value_new_string(pending.context, envelope.c_str());
  webkit_script_message_reply_return_value(pending.reply, value);
  g_object_unref(value);
}

// Exactly one reply per request, from whichever thread answers.
ReplyFn reply_function(std::shared_ptr<PendingReply> pending) {
  // The flag lives on the heap because a ReplyFn can be copied and all copies must share it.
  // exchange() returns the old value: the first call sees false and answers, a later or
  // simultaneous one sees true and does nothing.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  return [pending = std::move(pending), answered](Reply reply) {
    if (answered->exchange(true)) return;
    if (on_main_thread()) {
      deliver(*pending, reply);
    } else {
      // The task holds its own copy of `pending`, so the reply object survives until delivery even
      // if the answer function is destroyed first.
      post_to_main([pending, reply = std::move(reply)] { deliver(*pending, reply); });
    }
  };
}

// Empty for a missing property and for one of another type: the number 5 is not turned into "5".
// The text JSC returns is a fresh allocation, so it is copied and then freed.
std::optional<std::string> string_property(JSCValue* object, const char* name) {
  JSCValue* v = jsc_value_object_get_property(object, name);
  std::optional<std::string> out;
  if (v && jsc_value_is_string(v)) {
    char* text = jsc_value_to_string(v);
    out = text;
    g_free(text);
  }
  if (v) g_object_unref(v);
  return out;
}

// The caller owns the returned pixbuf; null means that the file is absent or cannot be decoded.
// The stream reads `bytes` in place, without a copy, which works because decoding ends before
// `bytes` goes out of scope.
GdkPixbuf* pixbuf_of(std::string_view path) {
  auto bytes = shell_resources().read(path);
  if (!bytes) return nullptr;
  GInputStream* stream = g_memory_input_stream_new_from_data(
      bytes->data(), static_cast<gssize>(bytes->size()), nullptr);
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr);
  g_object_unref(stream);
  return pixbuf;
}

}  // namespace

bool navigation_allowed(std::string_view uri) {
  const std::string origin = std::string(kPageOrigin) + "/";
  return uri.starts_with(origin) || uri == "about:blank" || uri == "about:srcdoc";
}

// Sent with each asset that is found. 'self' is the page scheme's own origin, so fetches and
// scripts from other hosts are blocked, while inline scripts and styles, data: images and blob:
// workers still work. An asset of a new kind or source may need a change here.
constexpr const char* kPageSecurityPolicy =
    "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self'; "
    "worker-src 'self' blob:; object-src 'none'; base-uri 'self'; form-action 'none'";

// The result starts with a slash, the form the asset tables are keyed by. With start page
// "index.html", both "" and "/?x=1" give "/index.html"; "/a.css?v=2" gives "/a.css" and "a.css"
// gives "/a.css".
std::string asset_path_for(std::string_view uri_path, std::string_view start_page) {
  std::string path(uri_path.substr(0, uri_path.find_first_of("?#")));
  if (path.empty() || path == "/") return "/" + std::string(start_page);
  if (path[0] != '/') path.insert(path.begin(), '/');
  return path;
}

// Nested in the class so that these static functions reach its private members while the header
// needs only forward declarations. Where used, `data` is the ShellWindow that build() registered,
// and each signature must match its signal, since G_CALLBACK turns off type checking.
struct ShellWindow::Callbacks {
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<ShellWindow*>(data);
    const char* raw_path = webkit_uri_scheme_request_get_path(request);
    // Assets are looked up by decoded name: "/a%20b.png" becomes "/a b.png". A malformed escape
    // makes GLib return null, which is passed on as "" and so ends at the start page.
    char* unescaped = g_uri_unescape_string(raw_path ? raw_path : "/", nullptr);
    const std::string path =
        asset_path_for(unescaped ? unescaped : "", self->settings_.config->window.start_page);
    g_free(unescaped);
    auto bytes = self->settings_.pages->read(path);
    GInputStream* stream;
    gint64 size = 0;
    if (bytes) {
      // Read before the move below, which leaves the vector empty.
      size = static_cast<gint64>(bytes->size());
      // The stream owns the decoded bytes; no second copy.
      auto* owned = new std::vector<std::uint8_t>(std::move(*bytes));
      // The GBytes frees the heap vector through the lambda when its last reference goes. The
      // stream takes a reference of its own, so dropping ours just after does not end the data.
      GBytes* data_bytes = g_bytes_new_with_free_func(
          owned->data(), owned->size(),
          [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, owned);
      stream = g_memory_input_stream_new_from_bytes(data_bytes);
      g_bytes_unref(data_bytes);
    } else {
      stream = g_memory_input_stream_new();
    }
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    // Still true for a found asset: moving the vector out empties it but leaves the optional
    // engaged.
    if (bytes) {
      const std::string type(mime_type_for(path));
      webkit_uri_scheme_response_set_content_type(response, type.c_str());
      webkit_uri_scheme_response_set_status(response, 200, nullptr);
      // Navigations elsewhere are refused already; this keeps sub-resources at home too.
      SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
      soup_message_headers_append(headers, "Content-Security-Policy", kPageSecurityPolicy);
      // The response takes ownership of the headers, so they get no unref here, unlike the
      // response and the stream.
      webkit_uri_scheme_response_set_http_headers(response, headers);
    } else {
      webkit_uri_scheme_response_set_content_type(response, "text/plain");
      webkit_uri_scheme_response_set_status(response, 404, "Not Found");
    }
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
  }

  // Returning TRUE tells WebKit that the reply is being handled, even when the answer comes later
  // from another thread. Each path therefore has to answer through `answer` or hand it on.
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer data) {
    auto* self = static_cast<ShellWindow*>(data);
    JSCContext* context = jsc_value_get_context(value);
    ReplyFn answer = reply_function(hold_reply(reply, context));
    if (!jsc_value_is_object(value)) {
      answer(Reply::error(std::string(kInvalidKeyText)));
      return TRUE;
    }
    // The JSC values are read here, on the main thread; only plain strings travel on to the
    // command thread.
    const auto key = string_property(value, "key");
    const auto cmd = string_property(value, "cmd");
    const auto args = string_property(value, "args");
    if (!key) {
      answer(Reply::error(std::string(kInvalidKeyText)));
      return TRUE;
    }
    // A missing command becomes "" and missing arguments become "{}", so the bridge gets strings
    // in either case. The lambda is mutable because it moves `answer` out, and so it is good for
    // one run.
    auto serve = [self, key = *key, cmd = cmd.value_or(""), args = args.value_or("{}"),
                  answer = std::move(answer)]() mutable {
      self->bridge_.handle(key, cmd, args, std::move(answer));
    };
    // With a command thread, this handler returns at once and the window stays responsive. Without
    // one, the main loop waits until the bridge's handle() returns.
    if (self->settings_.commands) {
      self->settings_.commands->post(std::move(serve));
    } else {
      serve();
    }
    return TRUE;
  }

  // TRUE means that the decision was settled here; FALSE leaves it to WebKit's default, as for
  // response decisions. A navigation without an address is refused like a foreign one.
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer) {
    switch (type) {
      case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(nav);
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const char* uri = webkit_uri_request_get_uri(request);
        if (uri && navigation_allowed(uri)) {
          webkit_policy_decision_use(decision);
        } else {
          webkit_policy_decision_ignore(decision);
        }
        return TRUE;
      }
      case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        webkit_policy_decision_ignore(decision);
        return TRUE;
      default:
        return FALSE;
    }
  }

  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;  // no second window, ever
  }

  // The start event comes before the new document is committed, hence before its scripts can
  // listen to anything. Clearing at a later stage could wipe out their fresh registrations.
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    // A new document has none of the old one's listeners.
    if (event == WEBKIT_LOAD_STARTED) static_cast<ShellWindow*>(data)->listened_.clear();
  }

  // Follows the state the window system reports, so changes made outside set_fullscreen count too.
  // FALSE lets other handlers see the event.
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    static_cast<ShellWindow*>(data)->fullscreen_ =
        (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    return FALSE;
  }

  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                  WebKitHitTestResult* hit, gpointer data) {
    // Fields keep their editing menu; elsewhere the view's own menu (reload, back, open
    // link) has no place, unless developer tools are on.
    if (static_cast<ShellWindow*>(data)->settings_.developer_tools) return FALSE;
    // TRUE suppresses the menu, FALSE lets it open.
    return webkit_hit_test_result_context_is_editable(hit) ? FALSE : TRUE;
  }

  static void on_destroy(GtkWidget*, gpointer data) {
    // Tasks already queued on the main context may still run in this turn of the loop.
    auto* self = static_cast<ShellWindow*>(data);
    self->window_ = nullptr;
    self->view_ = nullptr;
    gtk_main_quit();
  }
};

// bridge_ is built from settings_, since the `settings` parameter has already been moved from.
// Members are initialised in declaration order, so settings_ must stay declared before bridge_.
ShellWindow::ShellWindow(Application& app, ShellSettings settings)
    : app_(app),
      settings_(std::move(settings)),
      bridge_(app, *this, settings_.invoke_key, settings_.extra_ops, post_to_main) {}

ShellWindow::~ShellWindow() = default;

// build() registers the object's address with GTK and WebKit, so the object must not move
// afterwards; the heap allocation keeps it in place while the pointer changes hands.
std::unique_ptr<ShellWindow> ShellWindow::create(Application& app, ShellSettings settings) {
  std::unique_ptr<ShellWindow> shell(new ShellWindow(app, std::move(settings)));
  shell->build();
  return shell;
}

// Null once the window is destroyed.
GtkWindow* ShellWindow::gtk_window() const {
  return GTK_WINDOW(window_);
}

// The order matters: the scheme and the page scripts must be in place before the view loads
// anything, and the signals must be connected before the load starts, or the first navigation
// would escape the policy handler.
void ShellWindow::build() {
  const WindowConfig& config = settings_.config->window;

  // Web context with its own storage, so the page's local storage lives in our data folder.
  WebKitWebsiteDataManager* data_manager;
  if (auto folder = app_.data_folder()) {
    const std::string base = (*folder / "webview").string();
    const std::string cache = (*folder / "webview" / "cache").string();
    data_manager = webkit_website_data_manager_new("base-data-directory", base.c_str(),
                                                   "base-cache-directory", cache.c_str(), nullptr);
  } else {
    // Without a data folder the storage stays in memory and is gone when the program ends.
    data_manager = webkit_website_data_manager_new_ephemeral();
  }
  context_ = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  const std::string scheme(kPageScheme);
  webkit_web_context_register_uri_scheme(context_, scheme.c_str(), Callbacks::on_scheme_request,
                                         this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  // Marked secure, so that features reserved for secure contexts work on our pages as they would
  // over HTTPS.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Runs before the page's own scripts, so they can count on the bridge being there. Frames inside
  // the page do not get it. The two null lists mean no filtering by address.
  WebKitUserScript* script =
      webkit_user_script_new(settings_.page_scripts.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  // The signal detail must equal the name registered below. Connecting first means that no message
  // can arrive while nobody handles it.
  g_signal_connect(content,
                   (std::string("script-message-with-reply-received::") + kHandlerName).c_str(),
                   G_CALLBACK(Callbacks::on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandlerName,
                                                                         nullptr);

  WebKitSettings* web_settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(web_settings, settings_.developer_tools);
  webkit_settings_set_javascript_can_open_windows_automatically(web_settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(web_settings,
                                                              settings_.console_to_stdout);
  webkit_settings_set_allow_file_access_from_file_urls(web_settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(web_settings, FALSE);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                       "user-content-manager", content, "settings", web_settings,
                                       nullptr));
  // The view holds its own references to both objects; these give up ours.
  g_object_unref(content);
  g_object_unref(web_settings);

  // GdkRGBA wants 0 to 1: a channel of 51 becomes 51 / 255.0 = 0.2. Dividing by a plain 255 would
  // give 0 for every channel below 255.
  GdkRGBA background{config.background[0] / 255.0, config.background[1] / 255.0,
                     config.background[2] / 255.0, config.background[3] / 255.0};
  webkit_web_view_set_background_color(view_, &background);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(Callbacks::on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(Callbacks::on_create), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(Callbacks::on_load_changed), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(Callbacks::on_context_menu), this);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  const std::string title(config.title);
  gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), config.width, config.height);
  gtk_window_set_resizable(GTK_WINDOW(window_), config.resizable);
  GdkGeometry hints{};
  hints.min_width = config.min_width;
  hints.min_height = config.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);

  // The window's own background, so no light frame shows before the page paints.
  char css[128];
  // Channels 26, 27, 30 print as #1A1B1E. With values from 0 to 255 the rule is 50 characters
  // long, well within the buffer. The selector applies through the style class added below, and
  // alpha is left out.
  std::snprintf(css, sizeof css, "window.tembrin-main { background-color: #%02X%02X%02X; }",
                config.background[0], config.background[1], config.background[2]);
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  GtkStyleContext* style = gtk_widget_get_style_context(window_);
  gtk_style_context_add_class(style, "tembrin-main");
  gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);

  GList* icons = nullptr;
  for (const char* path : {"/icons/32x32.png", "/icons/128x128.png", "/icons/128x128@2x.png"}) {
    // An icon that cannot be read or decoded is skipped, and the window takes the remaining sizes.
    if (GdkPixbuf* icon = pixbuf_of(path)) icons = g_list_append(icons, icon);
  }
  gtk_window_set_icon_list(GTK_WINDOW(window_), icons);
  // GTK took its own references to the icons, so both the list and ours are released.
  g_list_free_full(icons, g_object_unref);

  g_signal_connect(window_, "window-state-event", G_CALLBACK(Callbacks::on_window_state), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(Callbacks::on_destroy), this);

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // Asked for before the window is shown, so that it opens fullscreen instead of changing size in
  // view.
  if (config.fullscreen) gtk_window_fullscreen(GTK_WINDOW(window_));
  gtk_widget_show_all(window_);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  webkit_web_view_load_uri(view_, start_uri(config.start_page).c_str());
}

// `payload_json` goes into the script as it stands and must already be valid JSON, while the event
// name is quoted here. Event "saved" with {"n":1} ends in ("saved",{"n":1}); and the && in front
// makes the script do nothing on a page that has not defined the function.
void ShellWindow::emit_event(const std::string& event, const std::string& payload_json) {
  if (!view_ || !listened_.contains(event)) return;
  std::string script = "window.__TEMBRIN_EVENT__&&window.__TEMBRIN_EVENT__(";
  append_json_string(script, event);
  script += ",";
  script += payload_json;
  script += ");";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Returns at once; the dialog destroys itself on its response. The text goes through "%s" because
// GTK takes a format string there, and a percent sign in the message would be misread.
void ShellWindow::show_message(const std::string& text) {
  if (!window_) return;
  GtkWidget* dialog = gtk_message_dialog_new(
      GTK_WINDOW(window_),
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", text.c_str());
  const std::string title(settings_.config->product_name);
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(dialog);
}

// Does not wait for the user: `done` runs later on the main thread, or right here with false when
// the window is gone. Only the OK button gives true; cancelling or closing the dialog gives false.
void ShellWindow::ask_confirm(const std::string& text, std::function<void(bool)> done) {
  if (!window_) return done(false);
  GtkWidget* dialog = gtk_message_dialog_new(
      GTK_WINDOW(window_),
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", text.c_str());
  const std::string title(settings_.config->product_name);
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "Annuler", GTK_RESPONSE_CANCEL, "OK", GTK_RESPONSE_OK,
                         nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  // The signal connection owns this copy. Destroying the dialog drops the connection, and the
  // notify function passed below then deletes it.
  auto* heap = new std::function<void(bool)>(std::move(done));
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
        auto* callback = static_cast<std::function<void(bool)>*>(data);
        // The callback is taken out and cleared before it is called, so a second response arriving
        // while it runs finds it empty and cannot answer twice.
        if (*callback) {
          auto once = std::move(*callback);
          *callback = nullptr;
          once(response == GTK_RESPONSE_OK);
        }
        gtk_widget_destroy(GTK_WIDGET(d));
      }),
      heap, +[](gpointer data, GClosure*) { delete static_cast<std::function<void(bool)>*>(data); },
      GConnectFlags{});
  gtk_widget_show(dialog);
}

// Gives "" both for a destroyed window and for one without a title.
std::string ShellWindow::title() {
  const char* t = window_ ? gtk_window_get_title(GTK_WINDOW(window_)) : nullptr;
  return t ? t : "";
}

void ShellWindow::set_title(const std::string& title) {
  if (!window_) return;
  gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
}

bool ShellWindow::is_fullscreen() {
  return fullscreen_;
}

// Only a request to the window system: fullscreen_, and with it is_fullscreen(), changes when the
// state event arrives, not when this returns.
void ShellWindow::set_fullscreen(bool on) {
  if (!window_) return;
  if (on) {
    gtk_window_fullscreen(GTK_WINDOW(window_));
  } else {
    gtk_window_unfullscreen(GTK_WINDOW(window_));
  }
}

bool ShellWindow::is_focused() {
  return window_ && gtk_window_is_active(GTK_WINDOW(window_));
}

bool ShellWindow::is_visible() {
  return window_ && gtk_widget_get_visible(window_);
}

// The size of the web view, not of the window with its frame, in GTK's logical pixels. It is {0,
// 0} once the window is destroyed.
std::pair<int, int> ShellWindow::inner_size() {
  if (!view_) return {0, 0};
  return {gtk_widget_get_allocated_width(GTK_WIDGET(view_)),
          gtk_widget_get_allocated_height(GTK_WIDGET(view_))};
}

// A set, not a count: two listens followed by one unlisten leave the event off. There is no lock,
// because emit_event and on_load_changed use the set on the main thread too.
void ShellWindow::listen(const std::string& event, bool on) {
  if (on) {
    listened_.insert(event);
  } else {
    listened_.erase(event);
  }
}

}  // namespace tembrin
