// Request parsing, reply lines and the test-only requests of the host.
#include "host/host_protocol.hpp"

#include <charconv>
#include <cstring>

#include "json/base64.hpp"
#include "lib/setup.hpp"

namespace tembrin {

class Host::HostApplication final : public Application {
 public:
  HostApplication(Host& host, Clock& clock) : Application(clock), host_(host) {}
  void emit(std::string_view event, const std::string& payload_json) override {
    std::string line = "{\"event\":";
    append_json_string(line, event);
    line += ",\"payload\":";
    line += payload_json;
    line += "}";
    host_.emit_line(line);
  }

 private:
  Host& host_;
};

std::optional<std::string> parse_host_options(int argc, char** argv, HostOptions& out) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--manual-clock") {
      out.manual_clock = true;
    } else if (arg == "--http" && i + 1 < argc) {
      const std::string value = argv[++i];
      unsigned port = 0;
      const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
      if (ec != std::errc{} || ptr != value.data() + value.size() || port > 65535) {
        return "--http needs a port number from 0 to 65535, not " + value;
      }
      out.http_port = static_cast<std::uint16_t>(port);
    } else if (arg == "--http-root" && i + 1 < argc) {
      out.http_root = argv[++i];
    } else if ((arg == "--update-endpoint" || arg == "--update-pubkey" || arg == "--update-ca") &&
               i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "--update-endpoint") out.update_endpoint = value;
      if (arg == "--update-pubkey") out.update_pubkey = value;
      if (arg == "--update-ca") out.update_ca = value;
    } else {
      return "unknown option " + arg;
    }
  }
  if (out.http_root && !out.http_port) return "--http-root needs --http PORT";
  return std::nullopt;
}

Host::Host(HostOptions options, LineSink sink) : options_(options), sink_(std::move(sink)) {
  if (options_.manual_clock) {
    clock_ = std::make_unique<ManualClock>(std::chrono::steady_clock::now());
  } else {
    clock_ = std::make_unique<SystemClock>();
  }
  app_ = std::make_unique<HostApplication>(*this, *clock_);
  // Tests point the updater at a loopback server with its own authority and a throwaway key.
  if (options_.update_endpoint) app_->updater.endpoint = *options_.update_endpoint;
  if (options_.update_pubkey) app_->updater.pubkey = *options_.update_pubkey;
  if (options_.update_ca) app_->updater.ca_file = *options_.update_ca;
}

Host::~Host() = default;

Application& Host::app() {
  return *app_;
}

void Host::start() {
  setup_application(*app_);
}

void Host::write(const std::string& line) {
  std::lock_guard<std::mutex> guard(write_mutex_);
  sink_(line);
}

void Host::emit_line(const std::string& line) {
  write(line);
  std::lock_guard<std::mutex> guard(tap_mutex_);
  if (event_tap_) event_tap_(line);
}

void Host::set_event_tap(LineSink tap) {
  std::lock_guard<std::mutex> guard(tap_mutex_);
  event_tap_ = std::move(tap);
}

void Host::send_reply(const LineSink& to, const std::optional<std::string>& id_json,
                      const Reply& reply) {
  std::string line = "{";
  if (id_json) line += "\"id\":" + *id_json + ",";
  switch (reply.kind()) {
    case Reply::Kind::JsonText:
      line += "\"ok\":" + reply.text();
      break;
    case Reply::Kind::Error:
      line += "\"err\":";
      append_json_string(line, reply.text());
      break;
    case Reply::Kind::Bytes:
      line += "\"bytes\":\"" + base64_encode(reply.bytes()) + "\"";
      break;
  }
  line += "}";
  to(line);
}

bool Host::handle_test_request(const std::string&, const Json&, Reply&) {
  return false;
}

void Host::handle_line(const std::string& line) {
  if (line.find_first_not_of(" \t\r") == std::string::npos) return;
  handle_request(line, [this](const std::string& reply) { write(reply); });
}

void Host::handle_request(const std::string& text, LineSink reply_to) {
  auto parsed = parse_json(text, kArgsParse);
  if (!parsed) {
    send_reply(reply_to, std::nullopt, Reply::error("Requête illisible : " + parsed.error()));
    return;
  }
  const Json& request = *parsed;
  std::optional<std::string> id_json;
  if (request.is_object()) {
    if (auto it = request.find("id"); it != request.end()) id_json = write_compact(*it);
  }
  if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
    send_reply(reply_to, id_json, Reply::error("Requête sans texte « cmd »"));
    return;
  }
  const std::string name = request["cmd"].get<std::string>();
  Json args = Json::object();
  if (auto it = request.find("args"); it != request.end()) args = *it;

  if (!name.empty() && name[0] == '_') {
    Reply reply = Reply::null();
    if (!handle_test_request(name, args, reply)) reply = Reply::error(command_not_found_text(name));
    send_reply(reply_to, id_json, reply);
    return;
  }

  // A reply may come later, from another thread, for the asynchronous commands.
  {
    std::lock_guard<std::mutex> guard(pending_mutex_);
    ++pending_;
  }
  auto finish = [this, id_json, reply_to = std::move(reply_to)](Reply reply) {
    send_reply(reply_to, id_json, reply);
    std::lock_guard<std::mutex> guard(pending_mutex_);
    --pending_;
    pending_done_.notify_all();
  };
  CommandRequest command{name, std::move(args), false};
  if (!dispatch_command(*app_, std::move(command), finish)) {
    finish(Reply::error(command_not_found_text(name)));
  }
}

void Host::wait_for_pending(std::chrono::seconds limit) {
  std::unique_lock<std::mutex> lock(pending_mutex_);
  pending_done_.wait_for(lock, limit, [this] { return pending_ == 0; });
}

}  // namespace tembrin
