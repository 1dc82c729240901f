// Any bytes as the arguments of "set_show": read, prepared and installed over a playing show,
// played, then installed once more as an unchanged edit.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "playback/executors.hpp"
#include "playback/frame.hpp"
#include "playback/show_install.hpp"
#include "records/show_records.hpp"

using namespace tembrin;

namespace {

// Three pars on an executor that runs when the fuzzed show comes in, so the install meets
// executors, fades and values already playing.
constexpr std::string_view kPlayingShow = R"({
  "fixtures": [
    {"id": 1, "universe": 1, "address": 1, "channels": [{"attr": "dimmer", "intensity": true},
      {"attr": "red", "fade": true}, {"attr": "pan", "fade": true}, {"attr": "tilt"}]},
    {"id": 2, "universe": 1, "address": 5, "channels": [{"attr": "dimmer", "intensity": true}]},
    {"id": 3, "universe": 2, "address": 1, "channels": [{"attr": "dimmer", "intensity": true}]}],
  "executors": [{"id": 1, "cues": [{"values": [{"fixture": 1, "attr": "dimmer", "value": 65535},
    {"fixture": 2, "attr": "dimmer", "value": 30000}], "fade": 1}]}],
  "aim": {"fixtures": [], "points": []}})";

struct ShowArgs {
  std::vector<FixtureOut> fixtures;
  std::vector<ExecutorOut> executors;
  AimSetup aim;
};

// A missing table reads as empty, so that inputs with only some of them still reach the install.
template <class T>
bool read_member(const Json& args, const char* key, T& out) {
  const auto it = args.find(key);
  if (it == args.end()) return true;
  auto r = read_as<T>(*it);
  if (!r) return false;
  out = std::move(r).value();
  return true;
}

bool read_show(std::string_view text, ShowArgs& show) {
  auto doc = parse_json(text, kArgsParse);
  if (!doc || !doc->is_object()) return false;
  return read_member(*doc, "fixtures", show.fixtures) &&
         read_member(*doc, "executors", show.executors) && read_member(*doc, "aim", show.aim);
}

bool install(EngineState& engine, ShowArgs show) {
  auto prepared = prepare_show(std::move(show.fixtures), std::move(show.executors), show.aim,
                               engine.playback.dense.show);
  if (!prepared) return false;
  install_show(engine.playback, *prepared);
  return true;
}

void play(EngineState& engine, Instant& now, int frames) {
  for (int i = 0; i < frames; ++i) {
    now += std::chrono::milliseconds(20);
    compute_frame(engine, now);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ShowArgs show;
  if (!read_show(std::string_view(reinterpret_cast<const char*>(data), size), show)) return 0;

  EngineState engine{Instant{}};
  Instant now{};
  ShowArgs playing;
  if (!read_show(kPlayingShow, playing) || !install(engine, playing)) std::abort();
  compute_frame(engine, now);
  exec_go(engine.playback, 1);
  play(engine, now, 2);

  const ShowArgs again = show;
  if (!install(engine, std::move(show))) return 0;
  play(engine, now, 2);
  // Every executor of the new show goes once, and the first one twice, so cues cross-fade.
  std::vector<std::uint8_t> ids;
  for (const auto& e : engine.playback.executors) ids.push_back(e.id);
  for (std::size_t i = 0; i < ids.size() && i < 16; ++i) exec_go(engine.playback, ids[i]);
  play(engine, now, 3);
  if (!ids.empty()) exec_go(engine.playback, ids.front());
  play(engine, now, 3);

  if (!install(engine, again)) std::abort();  // the same tables cannot be refused the second time
  play(engine, now, 2);
  return 0;
}
