// Assembling the bridge script from its built-in parts, and the key check.
#include "assets/bridge_script.hpp"

#include <sodium.h>

#include "assets/embedded_files.hpp"
#include "json/json.hpp"

namespace tembrin {

// "/bridge.js" and one transport per front-end (generated at build time).
const EmbeddedTable& bridge_scripts();

namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// A part's code: its opening comment lines and its final line feed left out, so the script
// starts with its code and a transport reads as one expression.
std::string code_of(std::string_view path) {
  auto bytes = bridge_scripts().read(path);
  if (!bytes) return {};
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  while (text.starts_with("//")) {
    const auto end = text.find('\n');
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  while (text.ends_with('\n')) text.remove_suffix(1);
  return std::string(text);
}

std::string script_string(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  // An inline script element ends at "</": keep that sequence out of the strings.
  replace_all(out, "</", "<\\/");
  return out;
}

}  // namespace

std::string bridge_script(BridgeTransport transport, std::string_view key, std::string_view os,
                          std::string_view version) {
  std::string script = code_of("/bridge.js") + "\n";
  replace_all(script, "__TEMBRIN_TRANSPORT__",
              code_of(transport == BridgeTransport::WebKit ? "/webkit.js" : "/http.js"));
  replace_all(script, "__TEMBRIN_KEY__", script_string(key));
  replace_all(script, "__TEMBRIN_OS__", script_string(os));
  replace_all(script, "__TEMBRIN_VERSION__", script_string(version));
  return script;
}

bool same_invoke_key(std::string_view expected, std::string_view given) {
  return expected.size() == given.size() &&
         sodium_memcmp(expected.data(), given.data(), expected.size()) == 0;
}

}  // namespace tembrin
