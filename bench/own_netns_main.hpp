// main() of the benchmarks that open sockets: they run inside a network namespace of their own.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tembrin::bench {

// Re-runs this program under `unshare -n` (loopback up) unless already there; false when it
// cannot, so nothing is sent outside a namespace.
inline bool enter_own_namespace(int argc, char** argv) {
  if (std::getenv("TEMBRIN_BENCH_NETNS")) return true;
  setenv("TEMBRIN_BENCH_NETNS", "1", 1);
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return false;
  self[n] = 0;
  std::vector<char*> args = {const_cast<char*>("unshare"),
                             const_cast<char*>("-n"),
                             const_cast<char*>("sh"),
                             const_cast<char*>("-c"),
                             const_cast<char*>("ip link set lo up && exec \"$@\""),
                             const_cast<char*>("bench"),
                             self};
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  ::execvp("unshare", args.data());
  std::fprintf(stderr, "cannot enter a network namespace (unshare -n): not running\n");
  return false;
}

inline int run_benchmarks_in_own_namespace(int argc, char** argv) {
  if (!enter_own_namespace(argc, argv)) return 0;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace tembrin::bench
