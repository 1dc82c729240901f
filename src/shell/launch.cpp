// launch_application: invoke key, context thread, window, the core's start-up, event loop.
#include "shell/launch.hpp"

#include <gtk/gtk.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "app/command_thread.hpp"
#include "app/setup.hpp"
#include "base/clock.hpp"
#include "shell/app_context.hpp"
#include "shell/invoke_key.hpp"
#include "shell/main_context.hpp"
#include "shell/shell_application.hpp"
#include "shell/shell_resources.hpp"
#include "shell/shell_window.hpp"

namespace tembrin {

namespace {

constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;
constexpr std::string_view kSystemName = "linux";

#ifdef NDEBUG
constexpr bool kDeveloperTools = false;
#else
constexpr bool kDeveloperTools = true;
#endif

struct ContextJob {
  const EmbeddedTable* pages;
  std::optional<Result<AppContext>> result;
};

void* make_context(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  job->result = job->pages ? app_context_with(*job->pages) : app_context();
  return nullptr;
}

// The context is made on a thread of its own with a large stack, and waited for.
AppContext create_context(const EmbeddedTable* pages) {
  ContextJob job{pages, std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStackBytes);
  pthread_t thread;
  const int created = pthread_create(&thread, &attr, make_context, &job);
  pthread_attr_destroy(&attr);
  if (created != 0) {
    fatal_error("impossible de créer le fil du contexte de l'application : " +
                std::string(std::strerror(created)));
  }
  if (const int joined = pthread_join(thread, nullptr); joined != 0) {
    fatal_error("impossible d'attendre le fil du contexte de l'application : " +
                std::string(std::strerror(joined)));
  }
  if (!job.result || !job.result->ok()) {
    fatal_error("contexte de l'application invalide : " +
                (job.result ? job.result->error() : std::string("aucun")));
  }
  return job.result->value();
}

// The core's start-up (setup_application), which never fails.
void setup_hook(Application& app) {
  setup_application(app);
}

}  // namespace

void fatal_error(const std::string& text) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  _exit(kFatalExitStatus);
}

void launch_application(LaunchOptions options) {
  mark_main_thread();

  // The run's invoke key is drawn first.
  auto key = make_invoke_key();
  if (!key) fatal_error("clé d'appel impossible : " + key.error());

  // The configuration, the built-in pages and the shell's permission table. The page scripts
  // (the bridge's, then the dialog script) are assembled below; the updater's settings come from
  // the configuration into Application::updater, where the update commands read them.
  const AppContext context = create_context(options.pages);

  // Build the application: display, window, web view.
  const std::string program_name(context.config->package_name);
  const std::string product_name(context.config->product_name);
  g_set_prgname(program_name.c_str());
  g_set_application_name(product_name.c_str());
  GError* error = nullptr;
  if (!gtk_init_with_args(nullptr, nullptr, nullptr, nullptr, nullptr, &error)) {
    std::string why = error && error->message ? error->message : "cannot open display";
    if (error) g_error_free(error);
    fatal_error("impossible de lancer Tembrin DMX: " + why);
  }

  static SystemClock clock;
  auto* app = new ShellApplication(clock);  // lives until the process ends
  ShellSettings settings;
  settings.config = context.config;
  settings.pages = context.pages;
  settings.invoke_key = *key;
  settings.page_scripts = build_page_scripts(*key, kSystemName, context.config->version);
  settings.developer_tools = kDeveloperTools;
  settings.console_to_stdout = options.console_to_stdout;
  settings.extra_ops = std::move(options.extra_ops);
  // The page's requests are served off the main context, so a write to the disk never stops
  // the window from painting.
  std::optional<CommandThread> commands;
  commands.emplace("shell-commands");
  settings.commands = &*commands;
  ShellWindow* window = ShellWindow::create(*app, std::move(settings)).release();
  app->attach(window, window->gtk_window());

  // The window exists; the core starts before the loop delivers any request of the page.
  setup_hook(*app);

  gtk_main();
  // The window is gone and no request can come: what the page asked before runs to its end.
  commands.reset();
  std::fflush(stdout);
  _exit(0);
}

}  // namespace tembrin
