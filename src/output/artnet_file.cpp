// The file "artnet.json": the start-up reading with its silent fallback, and the atomic write.
#include "output/output_config.hpp"

#include "platform/atomic_file.hpp"

namespace tembrin {
namespace {

Result<ArtNetConfig> checked_file_config(const std::filesystem::path& path) {
  std::string text;
  if (auto failure = read_whole_file(path, text)) return make_error(std::move(failure->text));
  auto config = artnet_config_from_text(text);
  if (!config) return config;
  // The warnings of a valid file are not shown to anybody.
  if (auto valid = validate_artnet_config(*config); !valid) return std::move(valid).take_error();
  return config;
}

}  // namespace

ArtNetConfig read_artnet_file(const std::filesystem::path& path) {
  auto config = checked_file_config(path);
  return config ? std::move(config).value() : default_artnet_config();
}

ArtNetConfig load_artnet_config(const std::optional<std::filesystem::path>& path) {
  return path ? read_artnet_file(*path) : default_artnet_config();
}

std::optional<std::string> write_artnet_file(const std::filesystem::path& path,
                                             const ArtNetConfig& config) {
  if (auto failure = write_file_atomically(path, to_json_text(config, true))) {
    return std::move(failure->text);
  }
  return std::nullopt;
}

}  // namespace tembrin
