// Process entry of the console: locale and SIGPIPE settings, then the shell's whole life.
#include <gtk/gtk.h>

#include <clocale>
#include <csignal>

#include "shell/launch.hpp"

int main() {
  // Interface texts follow the user's language; numbers keep the C form the core writes.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  gtk_disable_setlocale();
  // A peer closing a socket must not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  tembrin::launch_application();
}
