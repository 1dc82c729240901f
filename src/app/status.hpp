// The status report: the snapshot taken under the locks and the JSON written after them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.hpp"
#include "output/node_status.hpp"
#include "playback/engine_state.hpp"
#include "records/tube_records.hpp"
#include "showfile/show_file_state.hpp"
#include "usbdmx/usb_status.hpp"

namespace tembrin {

struct ExecutorStatus {
  std::uint8_t id = 0;
  std::optional<std::size_t> current;
  std::optional<std::size_t> next;
  float progress = 1;
  bool active = false;
  float level = 0;
  float out = 0;
};

template <>
struct RecordFields<ExecutorStatus> {
  static constexpr std::string_view name = "ExecutorStatus";
  static constexpr auto fields =
      std::tuple{req("id", &ExecutorStatus::id),         req("current", &ExecutorStatus::current),
                 req("next", &ExecutorStatus::next),     req("progress", &ExecutorStatus::progress),
                 req("active", &ExecutorStatus::active), req("level", &ExecutorStatus::level),
                 req("out", &ExecutorStatus::out)};
};

// The row of the executor at `position` of the engine's list; engine lock held.
ExecutorStatus executor_status(const PlaybackState& playback, std::size_t position);

struct StatusSnapshot {
  float master = 1;
  bool blackout = false;
  bool artnet_bound = false;
  bool artnet_ok = false;
  std::vector<NodeStatus> nodes;
  UsbStatus usb;
  std::vector<std::pair<std::string, TestPattern>> tests;
  std::optional<TubeTest> tube_test;
  std::vector<ExecutorStatus> executors;
  bool frozen = false;
  FileStatus file;
};

// Takes the engine, node-status, USB-status and show-file locks, in the order written beside
// AppState, and releases them together (engine, show-file, USB status, node statuses).
StatusSnapshot collect_status(AppState& state);

// The reply object, keys in the report's order, with no lock held.
std::string write_status(const StatusSnapshot& snapshot);

void write_tube_test(JsonWriter& w, const std::optional<TubeTest>& test);

}  // namespace tembrin
