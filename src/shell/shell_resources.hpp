// The shell's own built-in files: the dialog script (alert, confirm) and the window icons.
#pragma once

#include <string>
#include <string_view>

#include "assets/embedded_files.hpp"

namespace tembrin {

// "/scripts/dialog.js", "/icons/*.png" (generated at build time).
const EmbeddedTable& shell_resources();

// The scripts given to every page: the command bridge with the key, the system name and the
// version put in, then the dialog script.
std::string build_page_scripts(std::string_view invoke_key, std::string_view os,
                               std::string_view version);

}  // namespace tembrin
