// Any bytes as a tube configuration file, a tube test and a generator, then checked and mapped.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tubes/tube_config.hpp"
#include "tubes/tube_generator.hpp"
#include "tubes/tube_map.hpp"
#include "tubes/tube_test.hpp"
#include "tubes/tube_validation.hpp"

using namespace tembrin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto config = tubes_config_from_text(text); config.ok()) {
    if (validate_tubes_config(*config).ok()) {
      (void)map_tube_addresses(*config);
      (void)layout_tube_pixels(config->tubes);
    }
    (void)tubes_config_pretty(*config);
  }
  if (auto doc = parse_json(text, kArgsParse); doc.ok()) {
    (void)read_as<TubeTest>(*doc);
    if (auto g = generator_from_value(*doc); g.ok()) (void)generate_tube_list(*g, 170);
  }
  return 0;
}
