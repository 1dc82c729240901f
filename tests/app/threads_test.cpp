// The core's threads against its shared state: autosave on the application's clock with its file
// flushed outside the show-file lock, discovery rounds with no lock held, "artnet-rx" and the
// command tasks joined when their owner goes.
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <fstream>
#include <future>
#include <memory>
#include <thread>

#include "app/app_state.hpp"
#include "app/autosave.hpp"
#include "app/dispatch.hpp"
#include "artnet/discovery.hpp"
#include "artnet/packets.hpp"
#include "showfile/backups.hpp"
#include "support/temp_folder.hpp"

namespace tembrin {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Generous: a bound for a broken build to fail on instead of hanging, never a measured time.
constexpr auto kPatience = 30s;

// Polls until `done()`; false when the patience ran out.
template <class Done>
bool eventually(Done done) {
  const auto give_up = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(entry.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names.push_back(name);
  }
  return names;
}

bool has_thread(const std::string& name) {
  const auto names = thread_names();
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A joined thread can stay listed for a moment while the kernel finishes its exit; one that was
// never joined stays for good.
bool thread_gone(const std::string& name) {
  return eventually([&] { return !has_thread(name); });
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

Json show_with_a_fixture() {
  return Json{{"version", 1u}, {"fixtures", Json::array({Json{{"id", 1u}}})}};
}

class AutosaveThread : public ::testing::Test {
 protected:
  AutosaveThread()
      : state(std::make_unique<AppState>(std::make_shared<Engine>(clock.now()), clock)) {
    state->show_file.lock()->base_dir = folder.path();
    *state->show_snapshot.lock() = show_with_a_fixture();
  }
  fs::path autosaves() const { return folder.path() / kBackupFolder; }

  testkit::TempFolder folder;
  ManualClock clock{Instant(1h)};
  std::unique_ptr<AppState> state;
};

TEST_F(AutosaveThread, WaitsOnTheApplicationClockAndTouchesTheDiskOutsideTheShowFileLock) {
  state->autosave_worker =
      start_autosave_thread(*state, AutosaveRun{60, std::nullopt, {folder.path()}}, clock);
  ASSERT_TRUE(state->autosave_worker.running());
  {
    // Holding the backup folder: the pass still writes and flushes its temporary file, and
    // only the rename waits.
    std::lock_guard<std::mutex> held(state->backups);
    ASSERT_TRUE(eventually([&] { return clock.waiting() == 1; }));
    clock.advance(59s);
    clock.advance(1s);
    ASSERT_TRUE(eventually([&] {
      const auto names = names_in(autosaves());
      return names.size() == 1 && names[0].ends_with(".tmp");
    })) << "no temporary file while the lock was held";
  }
  ASSERT_TRUE(eventually([&] {
    const auto names = names_in(autosaves());
    return names.size() == 1 && names[0].starts_with("auto-") && names[0].ends_with(".json");
  }));
  std::ifstream written(autosaves() / names_in(autosaves())[0]);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}),
            write_pretty(show_with_a_fixture()));

  // Holding the show-file lock, as the status report does with the engine lock held: the next
  // pass places its backup all the same, so a tick never waits behind the disk.
  const Json changed{{"version", 1u}, {"fixtures", Json::array({Json{{"id", 2u}}})}};
  *state->show_snapshot.lock() = changed;
  {
    auto held = state->show_file.lock();
    ASSERT_TRUE(eventually([&] { return clock.waiting() == 1; }));
    clock.advance(60s);
    EXPECT_TRUE(eventually([&] {
      for (const auto& name : names_in(autosaves())) {
        if (!name.starts_with("auto-") || !name.ends_with(".json")) continue;
        std::ifstream placed(autosaves() / name);
        if (std::string(std::istreambuf_iterator<char>(placed), {}) == write_pretty(changed)) {
          return true;
        }
      }
      return false;
    })) << "the backup waited for the show-file lock";
  }
  ASSERT_TRUE(has_thread("autosave"));
  state.reset();  // joins the thread, which is waiting for its next period
  EXPECT_TRUE(thread_gone("autosave"));
}

TEST_F(AutosaveThread, HostStepsRunAPassEachWholePeriod) {
  AutosaveSteps steps(AutosaveRun{2, std::nullopt, {folder.path()}});
  steps.advance(*state, 1999ms);
  EXPECT_TRUE(names_in(autosaves()).empty());
  steps.advance(*state, 1ms);
  EXPECT_EQ(names_in(autosaves()).size(), 1u);
  // The same document again: a period goes by, nothing is written.
  steps.advance(*state, 2s);
  EXPECT_EQ(names_in(autosaves()).size(), 1u);
}

TEST(DiscoveryThreads, TheReceiverHearsRepliesAndBothListenersAreJoinedWithTheState) {
  // Loopback only: nothing leaves the machine.
  auto socket = std::move(UdpSocket::create()).value();
  ASSERT_TRUE(socket.bind(Ipv4Endpoint{INADDR_LOOPBACK, 0}).ok());
  const std::uint16_t port = *socket.local_port();
  ManualClock clock{Instant(1h)};
  auto state = std::make_unique<DiscoveryState>(UdpSocket(), false, clock);
  ASSERT_TRUE(start_artnet_receiver(*state, std::move(socket)));

  ArtPollReplyFields fields;
  fields.ip = 0xC0000202;
  fields.short_name = "Peer";
  const auto reply = build_art_poll_reply(fields);
  auto sender = std::move(UdpSocket::create()).value();
  ASSERT_EQ(sender.send_to({INADDR_LOOPBACK, port}, reply.data(), reply.size()), 0);
  ASSERT_TRUE(eventually([&] { return snapshot_nodes(*state).size() == 1; }));
  EXPECT_EQ(snapshot_nodes(*state)[0].short_name, "Peer");

  // A poll window on the real clock, which would listen for 3 s.
  std::promise<void> listening;
  DiscoveryState& discovery = *state;
  ASSERT_TRUE(state->poll_windows.start("artnet-poll", [&](StopSignal& stop) {
    listening.set_value();
    run_poll_window({}, discovery, stop);
  }));
  listening.get_future().wait();

  ASSERT_TRUE(has_thread("artnet-rx"));
  ASSERT_TRUE(has_thread("artnet-poll"));
  state.reset();  // the receiver waits in its socket, the window in its pause: both wake, both go
  EXPECT_TRUE(thread_gone("artnet-rx"));
  EXPECT_TRUE(thread_gone("artnet-poll"));
}

class TaskApplication final : public Application {
 public:
  TaskApplication() : Application(system_clock()) {}
  void emit(std::string_view, const std::string&) override {}
};

TEST(Discovery, ArtnetDiscoverHoldsNoOutputConfigurationLockDuringItsRound) {
  ManualClock clock{Instant(1h)};
  TaskApplication app;
  app.manage(std::make_unique<AppState>(std::make_shared<Engine>(clock.now()), clock));
  std::unique_ptr<AppState> state(app.state());  // the test's own to destroy
  state->output_config = std::make_shared<Locked<ArtNetConfig>>();
  // No socket: every poll fails quietly, nothing is sent.
  state->discovery = std::make_shared<DiscoveryState>(UdpSocket(), true, clock);
  bool frame_could_copy_the_configuration = false;
  state->list_interfaces = [&] {
    // What the frame loop does at each tick, from another thread, while the round is under way.
    auto copy = std::async(std::launch::async, [&] { (void)*state->output_config->lock(); });
    frame_could_copy_the_configuration = copy.wait_for(kPatience) == std::future_status::ready;
    return std::vector<NetworkInterface>{};
  };
  std::optional<std::string> reply;
  ASSERT_TRUE(dispatch_command(app, {"artnet_discover", Json::object(), false},
                               [&](Reply r) { reply = r.text(); }));
  EXPECT_EQ(reply, "[]");
  EXPECT_TRUE(frame_could_copy_the_configuration);
}

TEST(ApplicationTasks, ARunningTaskIsJoinedWhenTheApplicationGoes) {
  std::atomic<bool> finished{false};
  std::promise<void> started;
  {
    TaskApplication app;
    app.spawn([&] {
      started.set_value();
      // Long enough that a thread left to run on its own would still be here.
      std::this_thread::sleep_for(100ms);
      finished = true;
    });
    started.get_future().wait();
  }
  EXPECT_TRUE(finished);
  EXPECT_TRUE(thread_gone("task"));
}

}  // namespace
}  // namespace tembrin
