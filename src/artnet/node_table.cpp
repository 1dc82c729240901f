// The bounded, ageing table of discovered nodes.
#include "artnet/discovery_state.hpp"

namespace tembrin {
namespace {

// Keeps the node table bounded and in reply order: store moves a heard node to the back, so
// expired entries are dropped from the front until a young one is met, while fresh only filters
// copies.
bool young(const DiscoveredNode& n, Instant now) {
  return n.last_seen > now || now - n.last_seen < kNodeWindow;
}

}  // namespace

void NodeTable::store(DiscoveredNode node) {
  const Instant now = node.last_seen;
  if (auto it = by_ip_.find(node.ip); it != by_ip_.end()) {
    by_age_.erase(it->second);
    by_ip_.erase(it);
  }
  while (!by_age_.empty() && !young(by_age_.front(), now)) {
    // The index goes first, because its key is read from the list entry.
    by_ip_.erase(by_age_.front().ip);
    by_age_.pop_front();
  }
  if (by_age_.size() >= kMaxDiscoveredNodes) {
    by_ip_.erase(by_age_.front().ip);
    by_age_.pop_front();
  }
  by_age_.push_back(std::move(node));
  // List iterators stay valid while other entries come and go.
  by_ip_.emplace(by_age_.back().ip, std::prev(by_age_.end()));
}

std::vector<DiscoveredNode> NodeTable::fresh(Instant now) const {
  std::vector<DiscoveredNode> out;
  for (const auto& n : by_age_) {
    if (young(n, now)) out.push_back(n);
  }
  return out;
}

}  // namespace tembrin
