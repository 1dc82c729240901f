// "network_interfaces", "artnet_discover", "artnet_nodes" and "set_test".
#include "app/app_state.hpp"
#include "app/commands.hpp"
#include "artnet/discovery.hpp"
#include "output/test_patterns.hpp"
#include "platform/network_interfaces.hpp"

namespace tembrin {

// The interface index stays inside the core.
template <>
struct RecordFields<NetworkInterface> {
  static constexpr std::string_view name = "NetworkInterface";
  static constexpr auto fields = std::tuple{
      req("name", &NetworkInterface::name), req("ip", &NetworkInterface::ip),
      req("netmask", &NetworkInterface::netmask), req("broadcast", &NetworkInterface::broadcast)};
};

namespace {

Reply network_interfaces(const Args&) {
  return Reply::value(list_network_interfaces());
}

// Calls discover_nodes before it takes the snapshot, so the reply shows the list as that call left
// it. Without a discovery state the reply is an empty array, not an error.
Reply artnet_discover(AppState& state, const Args&) {
  if (!state.discovery) return Reply::json_text("[]");
  discover_nodes(state);
  return Reply::json_text(respond_discovered_nodes(snapshot_nodes(*state.discovery)));
}

// Gives the same form of reply as artnet_discover, but from the nodes already held, with no new
// discovery.
Reply artnet_nodes(AppState& state, const Args&) {
  if (!state.discovery) return Reply::json_text("[]");
  return Reply::json_text(respond_discovered_nodes(snapshot_nodes(*state.discovery)));
}

// The pattern takes the one-key object form too, like every enumeration.
Reply set_test(AppState& state, const Args& args) {
  TEMBRIN_ARG(node_id, args.required<std::string>("nodeId"));
  TEMBRIN_ARG(pattern, args.optional<TestPattern>("pattern"));
  auto engine = state.engine->lock();
  if (pattern) {
    // A node has one test at most: a second pattern for the same id replaces the first, where a
    // plain insert would keep the old one.
    engine->output_tests.insert_or_assign(std::move(node_id), *pattern);
  } else {
    // A missing pattern ends the test. Erasing an id that has none does nothing, so stopping twice
    // still succeeds.
    engine->output_tests.erase(node_id);
  }
  return Reply::null();
}

}  // namespace

void append_artnet_commands(std::vector<CommandEntry>& table) {
  table.push_back({"set_test", set_test});
  table.push_back({"artnet_discover", artnet_discover});
  table.push_back({"artnet_nodes", artnet_nodes});
  // This handler takes no AppState, so it goes in the third slot and the second stays null.
  table.push_back({"network_interfaces", nullptr, network_interfaces});
}

}  // namespace tembrin
