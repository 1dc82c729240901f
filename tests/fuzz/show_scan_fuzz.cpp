// Any bytes as a backup's text: the one-pass counts of the backup list must be those of the
// whole document, and none exactly when the document is no show.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "showfile/show_file_state.hpp"
#include "showfile/show_scan.hpp"

using namespace tembrin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto scanned = scan_show_counts(text);
  auto document = parse_json(text, kArgsParse);
  if (!document || !is_show_document(*document)) {
    if (scanned) std::abort();
    return 0;
  }
  const ShowCounts full = show_counts(*document);
  if (!scanned || scanned->fixtures != full.fixtures || scanned->scenes != full.scenes ||
      scanned->executors != full.executors) {
    std::abort();
  }
  return 0;
}
