// The fixture library on a generated 40,000-device library: cold index load, warm searches and
// one 300 KB profile; with TEMBRIN_BENCH_LIBRARY naming a real library folder (the one set-up
// converts), the same on it, its largest profile included.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/commands/library_commands.hpp"
#include "app/dispatch.hpp"
#include "fixture_library/library_folder_fixture.hpp"
#include "fixture_library/library_index.hpp"
#include "fixture_library/library_profile.hpp"

namespace {

using namespace tembrin;

using testkit::deflate_raw;

// A profile of about `bytes` bytes: many modes of many channels, as large moving heads have.
Json big_profile(const std::string& id, std::size_t bytes) {
  Json modes = Json::array();
  // A fixed seed gives the same profile in every run, so figures stay comparable.
  std::mt19937 rng(3);
  // Rewrites all modes each round to measure them, and stops at the first size that reaches
  // `bytes`. The result overshoots by less than one mode plus the outer fields. This is slow but
  // happens during set-up.
  for (int m = 0; write_compact(modes).size() < bytes; ++m) {
    Json channels = Json::array();
    for (int c = 0; c < 40; ++c) {
      channels.push_back({{"attr", "attribute" + std::to_string(rng() % 500)},
                          {"default", rng() % 65536},
                          {"ranges", {{0, rng() % 256, "Ouvert"}, {128, 255, "Stroboscope lent"}}},
                          {"fine", c % 3 == 0}});
    }
    modes.push_back({{"name", "Mode " + std::to_string(m)}, {"channels", channels}});
  }
  return {{"id", id}, {"name", "Profil lourd"}, {"modes", modes}};
}

// Writes the two files the library code reads, index.json and profiles.dat, into a folder of its
// own, and removes it when destroyed.
struct GeneratedLibrary {
  std::filesystem::path folder;
  std::size_t profile_bytes = 0;
  std::string big_id;

  GeneratedLibrary() {
    // A writable array, because mkdtemp replaces the X characters in place and returns the same
    // buffer.
    char pattern[] = "/tmp/tembrin-library-bench-XXXXXX";
    folder = ::mkdtemp(pattern);
    const std::vector<std::string> kinds = {"par",     "bar",     "fog",    "beam",   "spot",
                                            "wash",    "laser",   "strobe", "effect", "dimmer",
                                            "scanner", "blinder", "pixel"};
    const std::vector<std::string> stems = {"Générique", "Équinox",  "Stairville", "Cameo",
                                            "Varytec",   "Eurolite", "Showtec",    "Ayrton",
                                            "Robe",      "Clay Paky"};
    const std::vector<std::string> words = {"Spot", "Wash", "Beam", "Par",    "Bar",  "Zoom", "LED",
                                            "RGBW", "Pro",  "Mini", "Hybrid", "Flat", "Pixel"};
    std::mt19937 rng(42);
    std::string data;
    Json items = Json::array();
    big_id = "big-profile";
    const std::string big = write_compact(big_profile(big_id, 300 * 1000));
    profile_bytes = big.size();
    for (int i = 0; i < 40000; ++i) {
      // Both parts depend on i % 400, which gives 400 makers with 100 devices each. For i = 1234
      // the stem is number 4 and the suffix is 34 / 10 = 3.
      const std::string maker = stems[i % stems.size()] + " " + std::to_string(i % 400 / 10);
      const std::string& kind = kinds[rng() % kinds.size()];
      std::string model = words[rng() % words.size()] + " " + std::to_string(rng() % 1000);
      // About half the models get a second word, so several-word searches find names of different
      // lengths.
      if (rng() % 2) model += " " + words[rng() % words.size()];
      // The large profile sits in the middle of the library, at row 20000; the other rows get a
      // tiny one.
      const std::string id = i == 20000 ? big_id : "dev-" + std::to_string(i);
      // Each profile is compressed on its own, so one can be read and inflated from its offset and
      // length without touching the others.
      const std::string block = deflate_raw(
          i == 20000 ? big : write_compact(Json{{"id", id}, {"name", model}, {"modes", {{"1"}}}}));
      // data.size() is the block's offset and must be read before the block is appended below.
      // Appending first would point every row past its own data.
      items.push_back({id, maker, model, kind, "8/16", data.size(), block.size(),
                       "extra words " + std::to_string(i % 97), i % 50 == 0 ? 1 : 0});
      data += block;
    }
    const Json index = {{"items", items}, {"built", "bench"}, {"compression", "deflate-raw"}};
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything reads it.
    std::ofstream(folder / "index.json", std::ios::binary) << write_compact(index);
    std::ofstream(folder / "profiles.dat", std::ios::binary) << data;
  }
  ~GeneratedLibrary() {
    // Passing an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

GeneratedLibrary& library() {
  // Built on the first call and shared by the benchmarks that use it, then removed at program
  // exit. A run filtered to the real library never pays for generating this one.
  static GeneratedLibrary generated;
  return generated;
}

// Loads the index before the caller's timed loop, so searches and profile loads start with it in
// memory.
LibraryState warm_state() {
  LibraryState state;
  state.folder = library().folder;
  (void)ensure_index(state);
  return state;
}

void BM_ColdIndexLoad(benchmark::State& bench) {
  // Fetched before the loop so that generating the library is not timed.
  const auto& generated = library();
  for (auto _ : bench) {
    // A new state each time forces the index to be loaded again. Cold refers to this state: the
    // files themselves may already be in the system's page cache.
    LibraryState state;
    state.folder = generated.folder;
    auto index = ensure_index(state);
    // The row count is checked as well, so an incomplete load cannot pass for a fast one.
    if (!index || index.value()->rows.size() != 40000) bench.SkipWithError("index not loaded");
    benchmark::DoNotOptimize(index);
  }
}
BENCHMARK(BM_ColdIndexLoad)->Unit(benchmark::kMillisecond);

// The whole command's work: the metadata check, the search and the reply text.
void search(benchmark::State& bench, const char* query, std::optional<std::uint64_t> limit) {
  LibraryState state = warm_state();
  std::size_t rows = 0;
  for (auto _ : bench) {
    auto devices = library_search(state, query, std::nullopt, limit);
    rows = devices->size();
    // Building the reply is part of the timed work, so a query with many results costs more here
    // too.
    benchmark::DoNotOptimize(Reply::value(*devices));
  }
  // The result size of the last iteration, which helps tell a slow search from a large reply.
  bench.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK_CAPTURE(search, one_word, "spot", std::nullopt)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search, two_words, "lyre 250", std::nullopt)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search, three_words, "Équinox spot pro", std::nullopt)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search, rare_word, "zzz", std::nullopt)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search, empty_limit_2000, "", 2000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search, led_limit_2000, "led", 2000)->Unit(benchmark::kMillisecond);

void BM_Profile300KB(benchmark::State& bench) {
  LibraryState state = warm_state();
  for (auto _ : bench) {
    auto profile = load_profile(state, library().big_id);
    if (!profile) bench.SkipWithError(profile.error().c_str());
    // The reply is built inside the loop, so this measures more than
    // BM_Profile300KBReadAndInflate, which stops at the inflated bytes.
    benchmark::DoNotOptimize(Reply::document(*profile));
  }
  bench.counters["bytes"] = static_cast<double>(library().profile_bytes);
}
BENCHMARK(BM_Profile300KB)->Unit(benchmark::kMillisecond);

// The library's own share of the above, without the JSON document's parse, write and release.
void BM_Profile300KBReadAndInflate(benchmark::State& bench) {
  LibraryState state = warm_state();
  // The row pointer found below refers into this index, so it has to stay alive through the timed
  // loop.
  const auto index = ensure_index(state).value();
  const IndexRow* row = nullptr;
  // Looked up before timing starts. The generator gives the large profile's id to one row, so a
  // match exists.
  for (const auto& r : index->rows) {
    if (r.id == library().big_id) row = &r;
  }
  for (auto _ : bench) {
    auto block =
        read_profile_block(state.folder / "profiles.dat", row->block_offset, row->block_length);
    benchmark::DoNotOptimize(inflate_raw(*block));
  }
}
BENCHMARK(BM_Profile300KBReadAndInflate)->Unit(benchmark::kMillisecond);

// A real library folder, when one is named: the figures an operator's library gives.
const bool kRealLibrary = [] {
  const char* named = std::getenv("TEMBRIN_BENCH_LIBRARY");
  // An unset or empty variable registers nothing, and the generated library's benchmarks run as
  // usual.
  if (named == nullptr || *named == '\0') return false;
  const std::filesystem::path folder = named;
  // The folder is captured by value because the benchmark runs long after this initialiser has
  // returned.
  benchmark::RegisterBenchmark("real/cold_index_load", [folder](benchmark::State& bench) {
    for (auto _ : bench) {
      LibraryState state;
      state.folder = folder;
      auto index = ensure_index(state);
      if (!index) bench.SkipWithError(index.error().c_str());
      benchmark::DoNotOptimize(index);
    }
  })->Unit(benchmark::kMillisecond);
  // The queries are string literals, so the captured pointers stay valid when the benchmarks run
  // later.
  for (const char* query : {"spot", "robin", "par 64", "led bar"}) {
    benchmark::RegisterBenchmark((std::string("real/search/") + query).c_str(),
                                 [folder, query](benchmark::State& bench) {
                                   LibraryState state;
                                   state.folder = folder;
                                   (void)ensure_index(state);
                                   for (auto _ : bench) {
                                     auto devices =
                                         library_search(state, query, std::nullopt, std::nullopt);
                                     benchmark::DoNotOptimize(Reply::value(*devices));
                                   }
                                 })
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("real/largest_profile", [folder](benchmark::State& bench) {
    LibraryState state;
    state.folder = folder;
    auto index = ensure_index(state);
    if (!index) {
      bench.SkipWithError(index.error().c_str());
      // Skipping does not leave the function by itself; the return keeps the code below from
      // reading an index that was not loaded.
      return;
    }
    const IndexRow* largest = nullptr;
    for (const auto& row : index.value()->rows) {
      // Compares compressed lengths, since the index holds those; the first row wins a tie. The
      // largest block need not inflate to the largest profile.
      if (largest == nullptr || row.block_length > largest->block_length) largest = &row;
    }
    if (largest == nullptr) {
      bench.SkipWithError("empty library");
      return;
    }
    const std::string id = largest->id;
    for (auto _ : bench) {
      auto profile = load_profile(state, id);
      if (!profile) bench.SkipWithError(profile.error().c_str());
      benchmark::DoNotOptimize(Reply::document(*profile));
    }
    // The compressed size from the index, unlike the generated benchmark's counter, which gives
    // the uncompressed text size.
    bench.counters["block_bytes"] = static_cast<double>(largest->block_length);
  })->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
