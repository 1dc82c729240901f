// HTTP mode's run key and the page's bridge script put into index.html.
#include "host/page_bridge.hpp"

#include <algorithm>
#include <cctype>
#include <random>

namespace tembrin {

std::string make_run_key() {
  std::random_device device;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (int i = 0; i < 32; ++i) key += kHex[device() & 15u];
  return key;
}

std::string inject_bridge(std::string_view html, std::string_view script) {
  const std::string tag = "<script>" + std::string(script) + "</script>";
  std::string lowered(html);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string out(html);
  // Right after <head>, before the page's own scripts; a page without one gets it first.
  auto head = lowered.find("<head");
  while (head != std::string::npos && lowered[head + 5] != '>' &&
         !std::isspace(static_cast<unsigned char>(lowered[head + 5]))) {
    head = lowered.find("<head", head + 5);
  }
  const auto close = head == std::string::npos ? std::string::npos : lowered.find('>', head);
  if (close == std::string::npos) return tag + out;
  out.insert(close + 1, tag);
  return out;
}

}  // namespace tembrin
