// The page's window.__TEMBRIN__ for each front-end, and the check of the key it carries.
#pragma once

#include <string>
#include <string_view>

namespace tembrin {

// How the bridge reaches its front-end: the window's script message handler, or the host's
// HTTP mode (fetch and an event stream).
enum class BridgeTransport { WebKit, Http };

// The bridge script with its transport, and with the per-run key, the system name and the version
// put in as script strings.
std::string bridge_script(BridgeTransport transport, std::string_view key, std::string_view os,
                          std::string_view version);

// Compares in a time that does not depend on where the texts differ.
bool same_invoke_key(std::string_view expected, std::string_view given);

}  // namespace tembrin
