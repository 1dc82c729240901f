// Reading and replacing the output configuration, one lock at a time and no lock for the file.
#include "app/commands/config_commands.hpp"

#include <unordered_set>

namespace tembrin {

std::string artnet_config_reply(const ArtNetConfig& current) {
  return to_json_text(current);
}

void cancel_vanished_tests(std::unordered_map<std::string, TestPattern>& output_tests,
                           const ArtNetConfig& next) {
  std::unordered_set<std::string_view> listed;
  for (const auto& node : next.nodes) listed.insert(node.id);
  std::erase_if(output_tests, [&](const auto& test) { return !listed.contains(test.first); });
}

Result<std::string> apply_artnet_config(ArtNetConfig next, Engine& engine,
                                        Locked<ArtNetConfig>& output_config,
                                        const std::optional<std::filesystem::path>& artnet_path) {
  auto warnings = validate_artnet_config(next);
  if (!warnings) return std::move(warnings).take_error();
  {
    auto state = engine.lock();
    cancel_vanished_tests(state->output_tests, next);
  }
  // The file is written from this copy once the lock is released.
  const ArtNetConfig stored = next;
  *output_config.lock() = std::move(next);
  if (artnet_path) {
    if (auto failure = write_artnet_file(*artnet_path, stored))
      return make_error(std::move(*failure));
  }
  return to_json_text(*warnings);
}

}  // namespace tembrin
