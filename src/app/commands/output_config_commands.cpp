// "get_artnet_config" and "set_artnet_config" on the shared state.
#include "app/app_state.hpp"
#include "app/commands.hpp"
#include "app/commands/config_commands.hpp"

namespace tembrin {
namespace {

// Joins the two configuration commands to the functions that do the work and turns their results
// into replies. Reading copies the configuration in one statement, so its lock is gone before the
// JSON is written. Setting takes no lock here, because apply_artnet_config takes the ones it needs
// itself.
Reply get_artnet_config(AppState& state, const Args&) {
  const ArtNetConfig copy = *state.output_config->lock();
  return Reply::json_text(artnet_config_reply(copy));
}

Reply set_artnet_config(AppState& state, const Args& args) {
  TEMBRIN_ARG(config, args.required<ArtNetConfig>("config"));
  auto reply = apply_artnet_config(std::move(config), *state.engine, *state.output_config,
                                   state.artnet_path);
  if (!reply) return Reply::error(reply.error());
  return Reply::json_text(std::move(reply).value());
}

}  // namespace

void append_output_config_commands(std::vector<CommandEntry>& table) {
  table.push_back({"get_artnet_config", get_artnet_config});
  table.push_back({"set_artnet_config", set_artnet_config});
}

}  // namespace tembrin
