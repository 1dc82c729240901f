// The batched send's loop: every datagram attempted once, in order, and the last failure kept.
#include "platform/udp_socket.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <utility>
#include <vector>

namespace tembrin {
namespace {

// A scripted callback stands in for the system call. It returns how many datagrams were taken, or
// a negative error number when the first one fails.
TEST(SendInBatches, ResumesAfterPartialSendsAndSkipsFailures) {
  struct Case {
    const char* name;
    std::size_t count;
    std::size_t most_per_call;           // what the system takes in one call
    std::map<std::size_t, int> failing;  // datagram -> error number
    std::vector<std::pair<std::size_t, std::size_t>> want_calls;
    int want_error;
  };
  // want_calls lists (first, count) pairs. With 130 datagrams and batches of 64 they are (0, 64),
  // (64, 64) and (128, 2).
  const Case cases[] = {
      {"one batch", 5, 64, {}, {{0, 5}}, 0},
      {"nothing to send", 0, 64, {}, {}, 0},
      {"partial sends resume", 5, 2, {}, {{0, 5}, {2, 3}, {4, 1}}, 0},
      {"more than a batch", 130, 64, {}, {{0, 64}, {64, 64}, {128, 2}}, 0},
      {"a failure in the middle", 5, 64, {{2, EMSGSIZE}}, {{0, 5}, {2, 3}, {3, 2}}, EMSGSIZE},
      {"the last failure is kept",
       5,
       64,
       {{1, EPERM}, {3, ENOBUFS}},
       {{0, 5}, {1, 4}, {2, 3}, {3, 2}, {4, 1}},
       ENOBUFS},
      {"every one fails", 2, 64, {{0, EPERM}, {1, EPERM}}, {{0, 2}, {1, 1}}, EPERM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    std::vector<std::size_t> attempted;
    const int error = send_in_batches(c.count, 64, [&](std::size_t first, std::size_t n) {
      calls.emplace_back(first, n);
      attempted.push_back(first);
      // An error can be reported only for the first datagram of a call. With datagram 2 failing,
      // (0, 5) returns 2, (2, 3) returns the error, and sending resumes at (3, 2).
      if (auto f = c.failing.find(first); f != c.failing.end()) return -f->second;
      std::size_t sent = 1;
      // The loop stops in front of a failing datagram without counting it, so that it comes first
      // in the next call.
      while (sent < std::min(n, c.most_per_call) && !c.failing.contains(first + sent)) {
        attempted.push_back(first + sent);
        ++sent;
      }
      return static_cast<int>(sent);
    });
    EXPECT_EQ(calls, c.want_calls);
    EXPECT_EQ(error, c.want_error);
    std::vector<std::size_t> every(c.count);
    for (std::size_t i = 0; i < c.count; ++i) every[i] = i;
    // The attempts must be exactly 0 to count - 1 in order, so a datagram that is repeated,
    // skipped or sent early would show here.
    EXPECT_EQ(attempted, every);
  }
}

}  // namespace
}  // namespace tembrin
