// The "artnet-tx" frame loop: one whole tick, and the deadline pacing between ticks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "artnet/discovery_state.hpp"
#include "base/clock.hpp"
#include "base/locked.hpp"
#include "base/worker.hpp"
#include "output/node_output.hpp"
#include "output/node_status.hpp"
#include "output/output_config.hpp"
#include "playback/engine_state.hpp"

namespace tembrin {

// The shared handles a tick works on (the thread holds them strongly).
struct OutputHandles {
  std::shared_ptr<Locked<ArtNetConfig>> output_config;
  std::shared_ptr<DiscoveryState> discovery;  // may be null: no snapshot, no default sender
  EngineHandle engine;
  std::shared_ptr<Locked<std::vector<NodeStatus>>> node_statuses;
};

// State owned by the loop alone, kept from tick to tick.
struct OutputLoopState {
  explicit OutputLoopState(Instant start)
      : last_refresh(start - std::chrono::seconds(10)), frame_reference(start) {}

  ArtNetConfig config;  // the tick's copy
  std::vector<DiscoveredNode> node_snapshot;
  Instant last_refresh;
  Instant frame_reference;
  NodeOutputTables tables;
  std::vector<NodeStatus> statuses;  // the last published but one, refilled by the next tick
  std::uint32_t fps = kMinFps;       // of the last copied configuration, for pacing
};

struct TickReport {
  std::uint32_t fps = 0;        // the copied configuration's, as configured
  Duration engine_lock_held{};  // frame and every node's buffers, on the tick's clock
};

inline constexpr auto kSnapshotRefresh = std::chrono::milliseconds(500);

// 1 / fps with fps limited to 1..50 (0 counts as 1, above 50 as 50).
Duration frame_period(std::uint32_t fps);

// One whole tick: copy the configuration, refresh the detected names at most twice a second,
// compute the frame, send each node, publish the statuses. The engine lock is released before
// any send; `sender` carries the ArtDmx packets.
TickReport run_output_tick(const OutputHandles& handles, OutputLoopState& loop, Clock& clock,
                           DatagramSender& sender);
// The same through the discovery's Art-Net socket; without a discovery state the frame is
// computed and nothing is sent or published.
TickReport run_output_tick(const OutputHandles& handles, OutputLoopState& loop, Clock& clock);

// The next frame's deadline: one period after the previous frame reference, never catching up.
// The reference moves to the deadline, or to now when the deadline has already passed.
Instant pace_output(OutputLoopState& loop, Clock& clock, Duration period);

// The loop: stop signal before each tick, a tick (its exceptions caught), a wait for the next
// deadline that a stop request cuts short. Without a sender the packets go through the
// discovery's socket, and without a discovery state only the frame is computed.
void run_output_engine(StopSignal& stop, const OutputHandles& handles, Clock& clock,
                       DatagramSender* sender = nullptr);

// Starts "artnet-tx", with or without Art-Net; the handle has no thread when the start failed.
// `realtime`: the thread asks for low-priority real-time scheduling, and runs normally when
// the system refuses it.
WorkerHandle start_output_thread(OutputHandles handles, Clock& clock, bool realtime = false);

}  // namespace tembrin
