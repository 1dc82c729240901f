// The command thread: one task at a time, in the order posted, to the end of the queue.
#include "app/command_thread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tembrin {
namespace {

TEST(CommandThread, RunsTasksOneAtATimeInPostedOrderOffTheCaller) {
  CommandThread commands("test-commands");
  std::vector<int> order;  // touched by the command thread only, until drain returns
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  std::atomic<bool> on_caller{false};
  const auto caller = std::this_thread::get_id();
  for (int i = 0; i < 50; ++i) {
    commands.post([&, i] {
      if (running.fetch_add(1) != 0) overlapped = true;
      if (std::this_thread::get_id() == caller) on_caller = true;
      if (i % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      running.fetch_sub(1);
      if (i == 7) throw std::runtime_error("one failed request");
      order.push_back(i);
    });
  }
  commands.drain();
  EXPECT_FALSE(overlapped);
  EXPECT_FALSE(on_caller);
  ASSERT_EQ(order.size(), 49u);  // the one that threw stopped none behind it
  for (std::size_t k = 1; k < order.size(); ++k) EXPECT_LT(order[k - 1], order[k]);
}

TEST(CommandThread, DroppingItFinishesWhatWasPosted) {
  std::vector<int> done;
  {
    CommandThread commands("test-commands");
    commands.post([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      done.push_back(1);
    });
    commands.post([&] { done.push_back(2); });
  }
  EXPECT_EQ(done, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace tembrin
