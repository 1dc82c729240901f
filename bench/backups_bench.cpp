// The backup list over a base folder full of show-sized copies, and its streaming counts against
// reading each copy into a whole document.
#include <benchmark/benchmark.h>

#include <string>

#include "showfile/backups.hpp"
#include "showfile/data_files.hpp"
#include "showfile/show_scan.hpp"
#include "support/temp_folder.hpp"

namespace {

// A show of `fixtures` heads with their channels, a scene per ten heads and ten executors.
std::string show_text(int fixtures) {
  std::string s = R"({"version": 1, "fixtures": [)";
  for (int i = 0; i < fixtures; ++i) {
    // The separator goes before each element but the first, which keeps the array valid for any
    // count, zero included.
    if (i) s += ", ";
    // Heads differ in their id alone, counted from 1, so the text grows evenly with the count.
    s += R"({"id": )" + std::to_string(i + 1) +
         R"(, "name": "Lyre", "universe": 1, "address": 1, "channels": [{"attr": "dimmer"},)"
         R"( {"attr": "pan"}, {"attr": "tilt"}, {"attr": "red"}, {"attr": "green"}]})";
  }
  s += R"(], "scenes": [)";
  // Integer division: 2000 fixtures give 200 scenes, and fewer than ten give an empty array.
  for (int i = 0; i < fixtures / 10; ++i) {
    if (i) s += ", ";
    s += R"({"name": "S", "values": {"1": {"dimmer": 0.5, "pan": 0.25}}})";
  }
  s += R"(], "executors": [)";
  // Ten executors whatever the number of fixtures.
  for (int i = 0; i < 10; ++i) s += std::string(i ? ", " : "") + R"({"cues": [{"scene": 1}]})";
  return s + "]}";
}

void BM_ListBackups(benchmark::State& state) {
  tembrin::testkit::TempFolder folder;
  const std::string text = show_text(static_cast<int>(state.range(0)));
  // All copies are written before timing starts. The numbers run from 1000 to 1047, so the names
  // are distinct and equally long.
  for (int i = 0; i < 48; ++i) {
    tembrin::testkit::put_file(
        folder.path() / ("show.avant-vide-" + std::to_string(1000 + i) + ".json"), text);
  }
  for (auto _ : state) benchmark::DoNotOptimize(tembrin::list_backup_entries(folder.path()));
  // Throughput is counted over the full text of the 48 copies, however much of it the listing
  // reads.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 48 * text.size()));
}
BENCHMARK(BM_ListBackups)->Arg(2000)->Unit(benchmark::kMillisecond);

// Uses the same generated text as BM_CountsFromDocument, so the two throughputs can be compared
// directly.
void BM_CountsStreaming(benchmark::State& state) {
  const std::string text = show_text(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(tembrin::scan_show_counts(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CountsStreaming)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_CountsFromDocument(benchmark::State& state) {
  const std::string text = show_text(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The document is built and freed inside the loop, so its allocation and release belong to the
    // measured cost.
    auto document = tembrin::parse_json(text);
    benchmark::DoNotOptimize(tembrin::show_counts(*document));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CountsFromDocument)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
