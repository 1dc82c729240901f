// The host's line protocol: one request per line in, one reply or event per line out.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.hpp"
#include "app/autosave.hpp"
#include "app/dispatch.hpp"
#include "output/output_loop.hpp"
#include "platform/serial_enumeration.hpp"

namespace tembrin {

struct HostOptions {
  bool manual_clock = false;
  std::optional<std::uint16_t> http_port;  // test-only HTTP mode on 127.0.0.1
  std::optional<std::string> http_root;    // pages from this folder instead of the built-in ones
  std::optional<std::chrono::milliseconds> http_timeout;  // a request's whole time on HTTP
  std::optional<std::string> update_endpoint;
  std::optional<std::string> update_pubkey;
  std::optional<std::string> update_ca;
  // --extra-serial-port: listed as USB ports while their paths exist.
  std::vector<SerialPortEntry> extra_serial_ports;
};

std::optional<std::string> parse_host_options(int argc, char** argv, HostOptions& out);

// Writes whole lines, one at a time.
using LineSink = std::function<void(const std::string&)>;

class Host {
 public:
  Host(HostOptions options, LineSink sink);
  ~Host();

  void start();
  // Serves one request line; its reply (now, or later for an asynchronous command) goes to
  // standard output, or to `reply_to` for a request that came another way.
  void handle_line(const std::string& line);
  void handle_request(const std::string& text, LineSink reply_to);
  // Every event line also goes here (HTTP mode's event streams).
  void set_event_tap(LineSink tap);
  void wait_for_pending(std::chrono::seconds limit);
  Application& app();

 private:
  class HostApplication;
  void write(const std::string& line);
  void emit_line(const std::string& line);
  static void send_reply(const LineSink& to, const std::optional<std::string>& id_json,
                         const Reply& reply);
  bool handle_test_request(const std::string& name, const Json& args, Reply& reply);
  Reply advance(const Json& args);
  Reply read_universe(const Json& args);
  Reply emit_test_events(const Json& args);

  HostOptions options_;
  LineSink sink_;
  std::mutex write_mutex_;
  std::mutex tap_mutex_;
  LineSink event_tap_;
  std::mutex pending_mutex_;
  std::condition_variable pending_done_;
  int pending_ = 0;
  std::unique_ptr<Clock> clock_;
  ManualClock* manual_clock_ = nullptr;  // the same clock, with --manual-clock
  Instant started_at_{};
  std::unique_ptr<OutputLoopState> output_loop_;  // the ticks that _advance runs
  std::unique_ptr<AutosaveSteps> autosave_;       // and the autosave passes, on the same clock
  std::unique_ptr<HostApplication> app_;
};

}  // namespace tembrin
