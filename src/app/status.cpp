// "get_status": copying under the locks, writing after them.
#include "app/status.hpp"

#include "playback/value_computation.hpp"

#include <algorithm>

#include "app/commands.hpp"

namespace tembrin {
namespace {

// Builds the status reply in two stages: collect_status copies the shared values while holding
// their locks, then write_status turns the copy into JSON with no lock held. The small writers
// each add one key with its value to the object that write_status has opened, so they must be
// called between its begin and end.
void write_node_statuses(JsonWriter& w, const std::vector<NodeStatus>& nodes) {
  w.key("nodes");
  write_value(w, nodes);
}

void write_usb_status(JsonWriter& w, const UsbStatus& usb) {
  w.key("usb");
  write_value(w, usb);
}

void write_node_tests(JsonWriter& w,
                      const std::vector<std::pair<std::string, TestPattern>>& tests) {
  w.key("tests");
  w.begin_array();
  for (const auto& [id, pattern] : tests) {
    // Each test is a two-element array, the id and then the pattern name.
    w.begin_array();
    w.string(id);
    w.string(enum_name(pattern));
    w.end_array();
  }
  w.end_array();
}

void write_tube_test_entry(JsonWriter& w, const std::optional<TubeTest>& test) {
  w.key("tubeTest");
  write_tube_test(w, test);
}

void write_executor_statuses(JsonWriter& w, const std::vector<ExecutorStatus>& rows) {
  w.key("executors");
  write_value(w, rows);
}

void write_file_status_entry(JsonWriter& w, const FileStatus& file) {
  w.key("file");
  write_file_status(w, file);
}

Reply get_status(AppState& state, const Args&) {
  return Reply::json_text(write_status(collect_status(state)));
}

}  // namespace

// The caller must hold the engine lock and pass a position below the number of executors.
ExecutorStatus executor_status(const PlaybackState& playback, std::size_t position) {
  const Executor& e = playback.executors[position];
  ExecutorStatus row;
  row.id = e.id;
  row.current = e.current;
  // Clamped to the last cue: with 3 cues, a next of 3 is reported as 2. Without cues the field
  // keeps its default, and the size minus one, which would wrap around, is not computed.
  if (!e.cues.empty()) row.next = std::min(e.next, e.cues.size() - 1);
  row.progress = crossfade_progress(e, playback.clock);
  row.active = executor_active(e);
  row.level = e.level;
  // The computed levels can be fewer than the executors, so the position is checked before
  // reading. An inactive executor keeps the default output.
  if (row.active && position < playback.executor_levels.size()) {
    row.out = playback.executor_levels[position];
  }
  return row;
}

// Takes the engine, node, USB and show file locks in that order and holds them together, so all
// the values belong to one moment. Code that holds several of these at once must keep the same
// order, or two threads can block each other.
StatusSnapshot collect_status(AppState& state) {
  StatusSnapshot s;
  std::optional<Engine::Guard> engine(state.engine->lock());
  s.master = (*engine)->grand_master;
  s.blackout = (*engine)->blackout;
  s.artnet_ok = state.discovery != nullptr;
  // Art-Net can be running without this being true, when the default port was taken and another
  // one was opened.
  s.artnet_bound = state.discovery && state.discovery->bound_default_port;
  std::optional<Locked<std::vector<NodeStatus>>::Guard> nodes(state.node_statuses->lock());
  s.nodes = **nodes;
  std::optional<Locked<UsbStatus>::Guard> usb(state.usb_status->lock());
  s.usb = **usb;
  // Refers into the guarded engine, so it must not be used after the engine guard is reset below.
  const EngineState& e = **engine;
  s.tests.assign(e.output_tests.begin(), e.output_tests.end());
  if (e.tube_test) s.tube_test = e.tube_test->test;
  s.executors.reserve(e.playback.executors.size());
  for (std::size_t i = 0; i < e.playback.executors.size(); ++i) {
    s.executors.push_back(executor_status(e.playback, i));
  }
  s.frozen = e.playback.frozen;
  std::optional<Locked<ShowFileState>::Guard> file(state.show_file.lock());
  s.file = file_status_of(**file);
  // The engine is released first, as soon as the last copy is made.
  engine.reset();
  file.reset();
  usb.reset();
  nodes.reset();
  return s;
}

// No test writes null. Identify adds the tube number and Color adds the colour; other kinds write
// their type alone.
void write_tube_test(JsonWriter& w, const std::optional<TubeTest>& test) {
  if (!test) {
    w.null();
    return;
  }
  w.begin_object();
  w.key("type");
  w.string(enum_name(test->kind));
  if (test->kind == TubeTestKind::Identify) {
    w.key("tube");
    w.unsigned_integer(test->tube);
  } else if (test->kind == TubeTestKind::Color) {
    w.key("rgb");
    write_value(w, test->rgb);
  }
  w.end_object();
}

std::string write_status(const StatusSnapshot& s) {
  JsonWriter w;
  w.begin_object();
  w.key("master");
  w.f32(s.master);
  w.key("blackout");
  w.boolean(s.blackout);
  w.key("artnetBound");
  w.boolean(s.artnet_bound);
  w.key("artnetOk");
  w.boolean(s.artnet_ok);
  write_node_statuses(w, s.nodes);
  write_usb_status(w, s.usb);
  write_node_tests(w, s.tests);
  write_tube_test_entry(w, s.tube_test);
  write_executor_statuses(w, s.executors);
  w.key("frozen");
  w.boolean(s.frozen);
  write_file_status_entry(w, s.file);
  w.end_object();
  return w.take();
}

void append_status_commands(std::vector<CommandEntry>& table) {
  table.push_back({"get_status", get_status});
}

}  // namespace tembrin
