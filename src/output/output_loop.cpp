// The "artnet-tx" tick and its pacing.
#include "output/output_loop.hpp"

#include <algorithm>

#include "artnet/discovery.hpp"
#include "platform/realtime.hpp"
#include "playback/frame.hpp"

namespace tembrin {

Duration frame_period(std::uint32_t fps) {
  const std::uint32_t f = std::clamp(fps, kMinFps, kMaxFps);
  return std::chrono::duration_cast<Duration>(std::chrono::nanoseconds(1000000000LL / f));
}

TickReport run_output_tick(const OutputHandles& handles, OutputLoopState& loop, Clock& clock,
                           DatagramSender& sender) {
  TickReport report;
  // The configuration in force for this whole tick.
  loop.config = *handles.output_config->lock();
  loop.fps = loop.config.fps;
  report.fps = loop.config.fps;

  // The detected names, refreshed at most every half second; a clock that went backwards
  // skips the refresh.
  const Instant now = clock.now();
  if (handles.discovery && now >= loop.last_refresh && now - loop.last_refresh > kSnapshotRefresh) {
    loop.node_snapshot = snapshot_nodes(*handles.discovery);
    loop.last_refresh = clock.now();
  }

  // The frame, under the engine lock.
  {
    auto state = handles.engine->lock();
    const Instant locked = clock.now();
    compute_frame(*state, locked);
    report.engine_lock_held += clock.now() - locked;
  }

  // Every configured node, with no lock held while sending.
  loop.tables.engine_lock_held = Duration::zero();
  std::vector<NodeStatus>& statuses = loop.statuses;
  statuses.resize(loop.config.nodes.size());
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    output_node(loop.config.nodes[i], loop.node_snapshot, *handles.engine, sender, loop.tables,
                clock, statuses[i]);
  }
  report.engine_lock_held += loop.tables.engine_lock_held;

  // The statuses, published as a whole; the ones they replace are the next tick's storage.
  handles.node_statuses->lock()->swap(statuses);
  return report;
}

namespace {

// Stands in for the socket when there is none, so the tick's order stays the same.
class NoSender final : public DatagramSender {
 public:
  int send(Ipv4Endpoint, const std::uint8_t*, std::size_t) override { return 0; }
};

}  // namespace

TickReport run_output_tick(const OutputHandles& handles, OutputLoopState& loop, Clock& clock) {
  if (!handles.discovery) {
    TickReport report;
    loop.config = *handles.output_config->lock();
    loop.fps = report.fps = loop.config.fps;
    auto state = handles.engine->lock();
    compute_frame(*state, clock.now());
    return report;
  }
  SocketSender sender(handles.discovery->socket);
  return run_output_tick(handles, loop, clock, sender);
}

Instant pace_output(OutputLoopState& loop, Clock& clock, Duration period) {
  const Instant deadline = loop.frame_reference + period;
  const Instant now = clock.now();
  loop.frame_reference = deadline > now ? deadline : now;
  return deadline;
}

void run_output_engine(StopSignal& stop, const OutputHandles& handles, Clock& clock,
                       DatagramSender* sender) {
  OutputLoopState loop(clock.now());
  while (!stop.requested()) {
    try {
      if (sender) {
        (void)run_output_tick(handles, loop, clock, *sender);
      } else {
        (void)run_output_tick(handles, loop, clock);
      }
    } catch (...) {
      // One bad tick must not end the output: the next one starts afresh.
    }
    if (clock.wait_until(pace_output(loop, clock, frame_period(loop.fps)), stop)) return;
  }
}

WorkerHandle start_output_thread(OutputHandles handles, Clock& clock, bool realtime) {
  return start_worker("artnet-tx",
                      [handles = std::move(handles), &clock, realtime](StopSignal& stop) {
                        if (realtime) (void)enter_realtime_scheduling(kOutputRealtimePriority);
                        run_output_engine(stop, handles, clock);
                      });
}

}  // namespace tembrin
