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
    host_.write(line);
  }

 private:
  Host& host_;
};

namespace {

std::optional<std::uint16_t> parse_usb_id(const std::string& text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  std::uint16_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, 16);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// PATH,VID,PID,MANUFACTURER,PRODUCT,SERIAL with VID and PID in hex; an empty text is absent.
std::optional<SerialPortEntry> parse_extra_serial_port(const std::string& value) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t comma; (comma = value.find(',', start)) != std::string::npos;
       start = comma + 1) {
    fields.push_back(value.substr(start, comma - start));
  }
  fields.push_back(value.substr(start));
  if (fields.size() != 6 || fields[0].empty()) return std::nullopt;
  const auto vendor = parse_usb_id(fields[1]);
  const auto product = parse_usb_id(fields[2]);
  if (!vendor || !product) return std::nullopt;
  auto text = [](const std::string& s) {
    return s.empty() ? std::nullopt : std::optional<std::string>(s);
  };
  SerialPortEntry port;
  port.name = fields[0];
  port.type = SerialPortType::Usb;
  port.vendor_id = *vendor;
  port.product_id = *product;
  port.manufacturer = text(fields[3]);
  port.product = text(fields[4]);
  port.serial_number = text(fields[5]);
  return port;
}

}  // namespace

std::optional<std::string> parse_host_options(int argc, char** argv, HostOptions& out) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--manual-clock") {
      out.manual_clock = true;
    } else if ((arg == "--update-endpoint" || arg == "--update-pubkey" || arg == "--update-ca") &&
               i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "--update-endpoint") out.update_endpoint = value;
      if (arg == "--update-pubkey") out.update_pubkey = value;
      if (arg == "--update-ca") out.update_ca = value;
    } else if (arg == "--extra-serial-port") {
      if (i + 1 >= argc) {
        return "--extra-serial-port needs PATH,VID,PID,MANUFACTURER,PRODUCT,SERIAL";
      }
      auto port = parse_extra_serial_port(argv[++i]);
      if (!port) return std::string("invalid --extra-serial-port ") + argv[i];
      out.extra_serial_ports.push_back(std::move(*port));
    } else {
      return "unknown option " + arg;
    }
  }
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
  for (const auto& port : options_.extra_serial_ports) add_extra_serial_port(port);
  setup_application(*app_);
}

void Host::write(const std::string& line) {
  std::lock_guard<std::mutex> guard(write_mutex_);
  sink_(line);
}

void Host::send_reply(const std::optional<std::string>& id_json, const Reply& reply) {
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
  write(line);
}

bool Host::handle_test_request(const std::string&, const Json&, Reply&) {
  return false;
}

void Host::handle_line(const std::string& line) {
  if (line.find_first_not_of(" \t\r") == std::string::npos) return;
  auto parsed = parse_json(line, kArgsParse);
  if (!parsed) {
    send_reply(std::nullopt, Reply::error("Requête illisible : " + parsed.error()));
    return;
  }
  const Json& request = *parsed;
  std::optional<std::string> id_json;
  if (request.is_object()) {
    if (auto it = request.find("id"); it != request.end()) id_json = write_compact(*it);
  }
  if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
    send_reply(id_json, Reply::error("Requête sans texte « cmd »"));
    return;
  }
  const std::string name = request["cmd"].get<std::string>();
  Json args = Json::object();
  if (auto it = request.find("args"); it != request.end()) args = *it;

  if (!name.empty() && name[0] == '_') {
    Reply reply = Reply::null();
    if (!handle_test_request(name, args, reply)) reply = Reply::error(command_not_found_text(name));
    send_reply(id_json, reply);
    return;
  }

  // A reply may come later, from another thread, for the asynchronous commands.
  {
    std::lock_guard<std::mutex> guard(pending_mutex_);
    ++pending_;
  }
  auto finish = [this, id_json](Reply reply) {
    send_reply(id_json, reply);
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
