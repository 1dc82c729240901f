// Any bytes through the parser, the record readers and back through the writers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "output/output_config.hpp"
#include "records/show_records.hpp"

using namespace tembrin;

// Parses the input under both option sets and tries each document as several record types;
// whatever reads successfully is written back as JSON. No result is compared, so a failure shows
// only as a crash or a sanitizer report.
template <class R>
static void read_and_write(const Json& doc) {
  auto r = read_as<R>(doc);
  if (r.ok()) (void)to_json_text(*r, true);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (auto options : {kArgsParse, kFileParse}) {
    auto doc = parse_json(text, options);
    // Text refused under one option set still gets its try under the other.
    if (!doc.ok()) continue;
    (void)write_pretty(*doc);
    (void)json_equal(*doc, *doc);
    read_and_write<FixtureOut>(*doc);
    read_and_write<std::vector<ExecutorOut>>(*doc);
    read_and_write<AimSetup>(*doc);
    read_and_write<std::optional<MatrixLook>>(*doc);
    read_and_write<std::vector<EffectSpec>>(*doc);
    read_and_write<std::vector<ValueChange>>(*doc);
    read_and_write<Masters>(*doc);
    // Validation needs a configuration that was read successfully.
    if (auto cfg = read_as<ArtNetConfig>(*doc); cfg.ok()) (void)validate_artnet_config(*cfg);
  }
  return 0;
}
