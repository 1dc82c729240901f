// Assembling the injected page scripts from the built-in files.
#include "shell/shell_resources.hpp"

#include "assets/bridge_script.hpp"

namespace tembrin {

namespace {
std::string text_of(std::string_view path) {
  auto bytes = shell_resources().read(path);
  if (!bytes) return {};
  return std::string(bytes->begin(), bytes->end());
}
}  // namespace

std::string build_page_scripts(std::string_view invoke_key, std::string_view os,
                               std::string_view version) {
  return bridge_script(BridgeTransport::WebKit, invoke_key, os, version) + "\n" +
         text_of("/scripts/dialog.js");
}

}  // namespace tembrin
