// HTTP mode's per-run key, and the bridge script put into the page.
#pragma once

#include <string>
#include <string_view>

namespace tembrin {

// 32 random hexadecimal digits, new for each run of the host.
std::string make_run_key();

// The page with the script as the first element of its head.
std::string inject_bridge(std::string_view html, std::string_view script);

}  // namespace tembrin
