// Assembling the injected page scripts from the built-in files.
#include "shell/shell_resources.hpp"

#include "json/json.hpp"

namespace tembrin {

namespace {
std::string text_of(std::string_view path) {
  auto bytes = shell_resources().read(path);
  if (!bytes) return {};
  return std::string(bytes->begin(), bytes->end());
}

void replace_all(std::string& text, std::string_view from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string js_string(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}
}  // namespace

std::string build_page_scripts(std::string_view invoke_key, std::string_view os,
                               std::string_view version) {
  std::string bridge = text_of("/scripts/bridge.js");
  replace_all(bridge, "__TEMBRIN_KEY__", js_string(invoke_key));
  replace_all(bridge, "__TEMBRIN_OS__", js_string(os));
  replace_all(bridge, "__TEMBRIN_VERSION__", js_string(version));
  return bridge + "\n" + text_of("/scripts/dialog.js");
}

}  // namespace tembrin
