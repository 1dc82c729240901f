// ArtDmx output of one node and its status.
#include "output/node_output.hpp"

#include <algorithm>
#include <cmath>

#include "base/system_error.hpp"
#include "output/test_patterns.hpp"
#include "output/tube_overlay.hpp"
#include "platform/ipv4.hpp"
#include "platform/unicode_text.hpp"

namespace tembrin {
namespace {

// The result points into `snapshot`, so it holds only while that vector is unchanged; set_detected
// copies the text. The first entry with the node's address wins, and its long name stands in for
// an empty short one. A broadcast node has no single device to name.
const std::string* detected_name(const NodeConfig& node,
                                 const std::vector<DiscoveredNode>& snapshot) {
  if (snapshot.empty() || node.mode == NodeMode::Broadcast) return nullptr;
  const std::string_view ip = trim_white_space(node.ip);
  for (const auto& found : snapshot) {
    if (found.ip == ip) return found.short_name.empty() ? &found.long_name : &found.short_name;
  }
  return nullptr;
}

// Assigned in place, so that the text's storage from the last tick is reused.
void set_detected(std::optional<std::string>& detected, const std::string* name) {
  if (!name) {
    detected.reset();
  } else if (detected) {
    *detected = *name;
  } else {
    detected.emplace(*name);
  }
}

// Each piece fits a short string's own storage, so only `text` may grow.
void append_endpoint(std::string& text, Ipv4Endpoint e) {
  text += format_dotted_quad(e.address);
  text += ':';
  text += std::to_string(e.port);
}

float seconds_f32(Instant from, Instant to) {
  if (to < from) return 0;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
  return static_cast<float>(static_cast<double>(ns / 1000000000) +
                            static_cast<double>(ns % 1000000000) / 1e9);
}

// The node's buffers for this tick, under the engine lock.
void fill_buffers(const NodeConfig& node, const EngineState& state, Instant now,
                  std::vector<Universe>& buffers, std::vector<std::uint8_t>& tube_pixels) {
  const std::span<Universe> view(buffers);
  // A running test replaces the node's whole output: the return skips both the engine's universes
  // and the tube overlay.
  if (auto test = state.output_tests.find(node.id); test != state.output_tests.end()) {
    fill_test_pattern(test->second, seconds_f32(state.started, now), master_level(state), view);
    return;
  }
  for (std::size_t i = 0; i < buffers.size(); ++i) {
    // Engine universes count from 1: with universe_start 3, buffer 0 takes universes[2].
    const std::uint64_t u = std::uint64_t{node.universe_start} + i;
    if (u >= 1 && u <= state.universes.size()) {
      buffers[i] = state.universes[u - 1];
    } else {
      // The buffers are shared by the nodes and reused, so a universe outside the engine's range
      // must be blanked or it would send an earlier node's levels.
      buffers[i].fill(0);
    }
  }
  // Comes after the copy, which would otherwise overwrite the pixels.
  if (node.id == state.tube_config.node_id) {
    overlay_tube_pixels(state, now, node.artnet_start, view, tube_pixels);
  }
}

}  // namespace

void output_node(const NodeConfig& node, const std::vector<DiscoveredNode>& node_snapshot,
                 Engine& engine, DatagramSender& sender, NodeOutputTables& tables, Clock& clock,
                 NodeStatus& status) {
  set_detected(status.detected, detected_name(node, node_snapshot));
  status.id = node.id;
  status.message = "Désactivé";
  status.fps = 0;

  // Every return passes through here. Leaving the Sending state drops the rate window, so a node
  // that resumes starts a fresh count; its sequence number is kept.
  auto finish = [&](OutputState state) {
    status.state = state;
    if (state != OutputState::Sending) tables.rate_windows.erase(node.id);
  };

  if (!node.enabled) return finish(OutputState::Off);

  const bool unicast = node.mode == NodeMode::Unicast;
  const std::string_view text = trim_white_space(unicast ? node.ip : node.broadcast);
  if (text.empty()) {
    status.message = "Renseigner ";
    status.message += unicast ? "l'adresse IP du boîtier" : "la carte réseau";
    return finish(OutputState::Unconfigured);
  }
  const auto address = parse_dotted_quad(text);
  if (!address) {
    status.message = "Adresse IP invalide : « ";
    status.message += text;
    status.message += " »";
    return finish(OutputState::Unconfigured);
  }
  const Ipv4Endpoint destination{*address, node.port};

  // Validation keeps a node within the 64 engine universes; the bound keeps a bad one cheap.
  const std::size_t count = std::min<std::size_t>(node.universe_count, kUniverseCount);
  // Sized before the lock is taken, so any allocation stays out of the locked section.
  tables.buffers.resize(count);
  {
    auto state = engine.lock();
    // Read once the lock is held, so the time spent waiting for it is not counted in
    // engine_lock_held.
    const Instant locked = clock.now();
    fill_buffers(node, *state, locked, tables.buffers, tables.tube_pixels);
    tables.engine_lock_held += clock.now() - locked;
  }

  // A node's first tick starts at 1; later ticks find the stored number. All the packets of one
  // tick carry the same number.
  const auto seq = tables.sequence_numbers.try_emplace(node.id, std::uint8_t{1}).first;
  const std::uint8_t sequence = seq->second;
  // Must come before the loop: the datagrams are views into these packets, and a later resize
  // could move them.
  tables.packets.resize(count);
  tables.datagrams.clear();
  for (std::size_t i = 0; i < count; ++i) {
    const auto universe = static_cast<std::uint16_t>(node.artnet_start + i);
    build_art_dmx(tables.packets[i], sequence, universe, tables.buffers[i]);
    tables.datagrams.emplace_back(tables.packets[i]);
  }
  const int last_error = sender.send_all(destination, tables.datagrams);
  // Advances even when a send failed, since other packets of the batch may have gone out with this
  // number.
  seq->second = next_sequence(sequence);

  if (last_error != 0) {
    status.message = "Envoi impossible vers ";
    append_endpoint(status.message, destination);
    status.message += " : ";
    status.message += system_error_text(last_error);
    return finish(OutputState::Error);
  }
  status.message = "Envoi vers ";
  append_endpoint(status.message, destination);
  const Instant now = clock.now();
  // Counts one frame per tick, however many universes were sent. The window is created at the
  // first successful send.
  status.fps = tables.rate_windows.try_emplace(node.id, now).first->second.count_frame(now);
  return finish(OutputState::Sending);
}

}  // namespace tembrin
