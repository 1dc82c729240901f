// The script that HTTP mode puts into the page in place of the shell's bridge.
#pragma once

#include <string>
#include <string_view>

namespace tembrin {

// 32 random hexadecimal digits, new for each run of the host.
std::string make_run_key();

// window.__TEMBRIN__ backed by POST /invoke and GET /events, carrying the key.
std::string page_bridge_script(std::string_view key, std::string_view version);

// The page with the script as the first element of its head.
std::string inject_bridge(std::string_view html, std::string_view script);

}  // namespace tembrin
