// Parsing and writing show-sized documents.
#include <benchmark/benchmark.h>

#include <string>

#include "records/show_records.hpp"

namespace {

// Builds the array as text, with ids from 1 and identical channels otherwise. Zero fixtures give
// "[]".
std::string patch_text(int fixtures) {
  std::string s = "[";
  for (int i = 0; i < fixtures; ++i) {
    if (i) s += ",";
    s +=
        R"({"id":)" + std::to_string(i + 1) +
        R"(,"universe":1,"address":1,"channels":[{"attr":"dimmer","intensity":true},{"attr":"red"},{"attr":"green"},{"attr":"blue"},{"attr":"pan"},{"attr":"pan","fine":true}]})";
  }
  return s + "]";
}

void BM_ParseAndReadPatch(benchmark::State& state) {
  const auto text = patch_text(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The document and the records read from it are both created and destroyed within the loop, so
    // freeing them is timed too.
    auto doc = tembrin::parse_json(text);
    auto patch = tembrin::read_as<std::vector<tembrin::FixtureOut>>(*doc);
    benchmark::DoNotOptimize(patch);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseAndReadPatch)->Arg(100)->Arg(2000);

void BM_WritePretty(benchmark::State& state) {
  // Parsed once, before the loop, so the time covers writing alone.
  auto doc = tembrin::parse_json(patch_text(static_cast<int>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(tembrin::write_pretty(*doc));
}
BENCHMARK(BM_WritePretty)->Arg(2000);

}  // namespace
