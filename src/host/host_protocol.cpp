// Request parsing, reply lines and the test-only requests of the host.
#include "host/host_protocol.hpp"

#include <cstring>

#include <cmath>

#include "fixtures/frame.hpp"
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

std::optional<std::string> parse_host_options(int argc, char** argv, HostOptions& out) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--manual-clock") {
      out.manual_clock = true;
    } else {
      return "unknown option " + arg;
    }
  }
  return std::nullopt;
}

Host::Host(HostOptions options, LineSink sink) : options_(options), sink_(std::move(sink)) {
  if (options_.manual_clock) {
    auto manual = std::make_unique<ManualClock>(std::chrono::steady_clock::now());
    manual_clock_ = manual.get();
    clock_ = std::move(manual);
  } else {
    clock_ = std::make_unique<SystemClock>();
  }
  app_ = std::make_unique<HostApplication>(*this, *clock_);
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

bool Host::handle_test_request(const std::string& name, const Json& args, Reply& reply) {
  if (name == "_advance") {
    reply = advance(args);
    return true;
  }
  if (name == "_universe") {
    reply = read_universe(args);
    return true;
  }
  return false;
}

// Runs round(seconds / step) ticks on the fake clock, each one step later than the last.
Reply Host::advance(const Json& args) {
  if (!manual_clock_) return Reply::error("_advance demande l'option --manual-clock");
  const CommandRequest request{"_advance", args, false};
  const Args reader(request);
  TEMBRIN_ARG(seconds, reader.required<double>("seconds"));
  TEMBRIN_ARG(step, reader.required<double>("step"));
  if (!(step > 0.0 && step <= 0.5)) return Reply::error("_advance : step hors de ]0, 0.5]");
  if (!(seconds >= 0.0)) return Reply::error("_advance : seconds négatif");
  const double count = std::round(seconds / step);
  if (!(count <= 100000.0)) return Reply::error("_advance : plus de 100000 pas");
  const auto step_time = std::chrono::nanoseconds(std::llround(step * 1e9));
  AppState* state = app_->state();
  if (!state) return Reply::error("_advance : état absent");
  for (long i = 0; i < static_cast<long>(count); ++i) {
    manual_clock_->advance(step_time);
    auto engine = state->engine->lock();
    compute_frame(*engine, manual_clock_->now());
  }
  return Reply::null();
}

Reply Host::read_universe(const Json& args) {
  const Json* u = args.is_object() && args.contains("u") ? &args["u"] : nullptr;
  if (!u || !u->is_number_integer() || u->get<std::int64_t>() < 1 ||
      u->get<std::int64_t>() > static_cast<std::int64_t>(kUniverseCount)) {
    return Reply::error("_universe : u doit être un univers de 1 à 64");
  }
  AppState* state = app_->state();
  if (!state) return Reply::error("_universe : état absent");
  Universe copy =
      state->engine->lock()->universes[static_cast<std::size_t>(u->get<std::int64_t>() - 1)];
  std::string out = "[";
  for (std::size_t i = 0; i < copy.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(copy[i]);
  }
  out += ']';
  return Reply::json_text(std::move(out));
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
