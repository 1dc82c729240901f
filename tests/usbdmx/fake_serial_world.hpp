// A scripted world for the "usb-dmx" loop: a clock that jumps on sleeps, listed ports and fake
// devices, with one ordered log of everything the loop did.
#pragma once

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "usbdmx/usb_output.hpp"

namespace tembrin::testkit {

// How one device behaves when opened.
struct FakeDevice {
  std::optional<std::string> open_error;
  // What successive reads give; an empty chunk, or an empty queue, reads as a time-out.
  std::deque<std::vector<std::uint8_t>> replies;
  // Writes that succeed before every later write fails with `write_error`.
  std::size_t writes_before_failure = SIZE_MAX;
  std::string write_error = "Input/output error (os error 5)";
  std::optional<std::string> break_error;
  std::optional<std::string> flush_error;
};

class FakeWorld {
 public:
  static constexpr std::size_t kMaxEvents = 20000;

  class FakeClock final : public Clock {
   public:
    explicit FakeClock(FakeWorld& world) : world_(world) {}
    Instant now() const override { return now_; }
    void sleep_until(Instant deadline) override {
      const auto us = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now_);
      now_ = std::max(now_, deadline);
      world_.event("sleep " + std::to_string(us.count()) + "us");
    }
    void advance(Duration d) { now_ += d; }

   private:
    FakeWorld& world_;
    Instant now_{};
  };

  FakeWorld()
      : clock(*this),
        engine(std::make_shared<Engine>(Instant{})),
        output_config(std::make_shared<Locked<ArtNetConfig>>()),
        status(std::make_shared<Locked<UsbStatus>>()),
        stop(make_stop_flag()) {}

  // Runs the loop in this thread until `stop_when` (checked after every event) says so.
  void run() {
    output_config->lock()->usb = usb;
    UsbDmxContext context{
        .stop = stop,
        .output_config = output_config,
        .status = status,
        .engine = engine,
        .clock = &clock,
        .list_ports =
            [this] {
              event("list");
              return ports;
            },
        .open_port = [this](const std::string& path,
                            const SerialSettings& settings) { return open(path, settings); }};
    run_usb_dmx(std::move(context));
  }

  void set_usb(const UsbConfig& next) { output_config->lock()->usb = next; }
  UsbStatus current_status() { return *status->lock(); }

  void event(std::string what) {
    log.push_back(std::move(what));
    if (on_event) on_event(*this, log.back());
    if (stop_when && stop_when(*this)) stop->request();
    // A loop that never reaches its stop condition fails its test instead of hanging it.
    if (log.size() >= kMaxEvents) stop->request();
  }

  std::size_t count(const std::string& what) const {
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), what));
  }
  std::size_t count_prefix(const std::string& prefix) const {
    return static_cast<std::size_t>(std::count_if(
        log.begin(), log.end(), [&](const std::string& e) { return e.starts_with(prefix); }));
  }
  // The log from the first event equal to `from`, at most `n` events.
  std::vector<std::string> log_from(const std::string& from, std::size_t n) const {
    auto it = std::find(log.begin(), log.end(), from);
    std::vector<std::string> out;
    for (; it != log.end() && out.size() < n; ++it) out.push_back(*it);
    return out;
  }

  // The settings the loop starts with.
  UsbConfig usb;
  FakeClock clock;
  EngineHandle engine;
  std::shared_ptr<Locked<ArtNetConfig>> output_config;
  std::shared_ptr<Locked<UsbStatus>> status;
  StopFlag stop;
  std::vector<UsbPortInfo> ports;
  std::map<std::string, FakeDevice> devices;
  std::vector<std::string> log;
  // Every write's bytes, and the status as it stood when the write began.
  std::vector<std::vector<std::uint8_t>> writes;
  std::vector<UsbStatus> status_at_write;
  std::function<void(FakeWorld&, const std::string&)> on_event;
  std::function<bool(const FakeWorld&)> stop_when;

 private:
  class FakePort final : public SerialPort {
   public:
    FakePort(FakeWorld& world, FakeDevice& device, SerialSettings settings)
        : world_(world), device_(device), settings_(settings) {}
    ~FakePort() override { world_.event("close"); }

    Status clear() override {
      world_.event("clear");
      return {};
    }
    Status write_all(std::span<const std::uint8_t> bytes) override {
      world_.status_at_write.push_back(world_.current_status());
      world_.writes.emplace_back(bytes.begin(), bytes.end());
      world_.event("write " + std::to_string(bytes.size()));
      if (device_.writes_before_failure == 0) return make_error(device_.write_error);
      if (device_.writes_before_failure != SIZE_MAX) --device_.writes_before_failure;
      return {};
    }
    Result<std::size_t> read(std::span<std::uint8_t> buffer) override {
      std::vector<std::uint8_t> chunk;
      if (!device_.replies.empty()) {
        chunk = std::move(device_.replies.front());
        device_.replies.pop_front();
      }
      if (chunk.empty()) {
        world_.clock.advance(settings_.timeout);
        world_.event("read timeout");
        return make_error("Connection timed out (os error 110)");
      }
      const std::size_t n = std::min(chunk.size(), buffer.size());
      std::copy(chunk.begin(), chunk.begin() + static_cast<long>(n), buffer.begin());
      world_.clock.advance(std::chrono::milliseconds(1));
      world_.event("read " + std::to_string(n));
      return n;
    }
    Status flush() override {
      world_.event("flush");
      if (device_.flush_error) return make_error(*device_.flush_error);
      return {};
    }
    Status set_break() override {
      world_.event("break");
      if (device_.break_error) return make_error(*device_.break_error);
      return {};
    }
    Status clear_break() override {
      world_.event("clear break");
      return {};
    }

   private:
    FakeWorld& world_;
    FakeDevice& device_;
    SerialSettings settings_;
  };

  Result<std::unique_ptr<SerialPort>> open(const std::string& path,
                                           const SerialSettings& settings) {
    event("open " + path + " " + std::to_string(settings.baud) + " " +
          std::to_string(settings.stop_bits) + " " + std::to_string(settings.timeout.count()) +
          "ms");
    FakeDevice& device = devices[path];
    if (device.open_error) return make_error(*device.open_error);
    return std::unique_ptr<SerialPort>(std::make_unique<FakePort>(*this, device, settings));
  }
};

}  // namespace tembrin::testkit
