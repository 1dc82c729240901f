// Any bytes as what a client sends the host's HTTP mode, read whole and in the pieces a
// connection receives them in (sizes from the first byte).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/http_server.hpp"

using namespace tembrin;

namespace {

// Small limits, so that long heads and bodies over the cap are reached too.
const HttpLimits kLimits{512, 2048, 1, std::chrono::milliseconds(1)};

bool same(const HttpHead& a, const HttpHead& b) {
  return a.state == b.state && a.status == b.status && a.body_start == b.body_start &&
         a.body_length == b.body_length && a.request.method == b.request.method &&
         a.request.path == b.request.path && a.request.headers == b.request.headers;
}

void check(const HttpHead& head, std::string_view bytes) {
  switch (head.state) {
    case HeadState::NeedMore:
      if (bytes.size() >= kLimits.max_head_bytes) std::abort();
      break;
    case HeadState::Bad:
      if (head.status != 400 && head.status != 413 && head.status != 431) std::abort();
      break;
    case HeadState::Done:
      if (head.body_start > kLimits.max_head_bytes || head.body_start > bytes.size() ||
          bytes.substr(head.body_start - 4, 4) != "\r\n\r\n" ||
          head.body_length > kLimits.max_body_bytes || !head.request.path.starts_with('/')) {
        std::abort();
      }
      for (const auto& [name, value] : head.request.headers) {
        if (std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
          std::abort();
        }
      }
      (void)head.request.query_value("key");
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const HttpHead whole = parse_http_head(bytes, kLimits);
  check(whole, bytes);

  // A connection parses again after every read and stops at the first answer, which must be the
  // one the whole input gives: nothing after the head changes it.
  const std::size_t piece = size > 0 ? data[0] % 97 + 1 : 1;
  std::string received;
  for (std::size_t at = 0; at < size; at += piece) {
    received.append(bytes.substr(at, piece));
    const HttpHead head = parse_http_head(received, kLimits);
    check(head, received);
    if (head.state != HeadState::NeedMore) {
      if (!same(head, whole)) std::abort();
      return 0;
    }
  }
  if (whole.state != HeadState::NeedMore) std::abort();
  return 0;
}
