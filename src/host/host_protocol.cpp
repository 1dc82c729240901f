// Request parsing, reply lines and the test-only requests of the host.
#include "host/host_protocol.hpp"

#include <charconv>
#include <cstring>

#include <cmath>

#include "app/autosave.hpp"
#include "app/setup.hpp"
#include "output/output_loop.hpp"
#include "playback/frame.hpp"

namespace tembrin {

// Answers JSON requests with reply lines and sends the application's events out as lines too. The
// options decide which clock the Host builds its application on, and start() must run before
// requests that need the application's state. Each request goes through handle_request: names that
// begin with an underscore are answered there and then, the others go to the dispatcher and may be
// answered later from another thread. A counter of open requests lets wait_for_pending hold back
// the exit. Replies to handle_line and events share one locked sink, and events also reach an
// optional tap.
class Host::HostApplication final : public Application {
 public:
  HostApplication(Host& host, Clock& clock) : Application(clock), host_(host) {}
  // Joined here and not in the base class: once this destructor ends, a task calling emit would no
  // longer reach this override.
  ~HostApplication() override { join_tasks(); }
  void emit(std::string_view event, const std::string& payload_json) override {
    std::string line = "{\"event\":";
    append_json_string(line, event);
    line += ",\"payload\":";
    // The payload is pasted in unescaped, so callers must pass finished JSON: event "http" with
    // 8080 gives {"event":"http","payload":8080}.
    line += payload_json;
    line += "}";
    host_.emit_line(line);
  }

 private:
  Host& host_;
};

namespace {

std::optional<std::uint16_t> parse_usb_id(const std::string& text) {
  // Four hex digits are the most that 16 bits hold.
  if (text.empty() || text.size() > 4) return std::nullopt;
  std::uint16_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, 16);
  // The whole text must be digits: "1a2b" gives 6699, while "0x1F" stops at the x and is refused.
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
  // The text after the last comma is a field as well, even when empty. There is no quoting, so a
  // comma inside a name makes a seventh field and the entry is refused.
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

// Returns the error text, or none on success. Options read before an error have already been
// stored in `out`.
std::optional<std::string> parse_host_options(int argc, char** argv, HostOptions& out) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--manual-clock") {
      out.manual_clock = true;
    } else if (arg == "--http" && i + 1 < argc) {
      const std::string value = argv[++i];
      unsigned port = 0;
      const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
      // The pointer test refuses trailing characters such as "80a", and the unsigned type refuses
      // a minus sign.
      if (ec != std::errc{} || ptr != value.data() + value.size() || port > 65535) {
        return "--http needs a port number from 0 to 65535, not " + value;
      }
      out.http_port = static_cast<std::uint16_t>(port);
    } else if (arg == "--http-root" && i + 1 < argc) {
      out.http_root = argv[++i];
    } else if (arg == "--http-timeout-ms" && i + 1 < argc) {
      const std::string value = argv[++i];
      unsigned ms = 0;
      const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), ms);
      if (ec != std::errc{} || ptr != value.data() + value.size() || ms == 0) {
        return "--http-timeout-ms needs a number of milliseconds, not " + value;
      }
      out.http_timeout = std::chrono::milliseconds(ms);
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
      // The index has already moved on, so argv[i] is the refused value and not the option's name.
      if (!port) return std::string("invalid --extra-serial-port ") + argv[i];
      out.extra_serial_ports.push_back(std::move(*port));
    } else {
      return "unknown option " + arg;
    }
  }
  // Tested after the loop, so the options may come in any order.
  if (out.http_root && !out.http_port) return "--http-root needs --http PORT";
  if (out.http_timeout && !out.http_port) return "--http-timeout-ms needs --http PORT";
  return std::nullopt;
}

Host::Host(HostOptions options, LineSink sink) : options_(options), sink_(std::move(sink)) {
  if (options_.manual_clock) {
    auto manual = std::make_unique<ManualClock>(std::chrono::steady_clock::now());
    // A plain pointer to the clock that clock_ owns. It stays unset with the system clock, and
    // other methods test it to learn which mode is on.
    manual_clock_ = manual.get();
    clock_ = std::move(manual);
  } else {
    clock_ = std::make_unique<SystemClock>();
  }
  // Comes after the clock, because the application is given a reference to it.
  app_ = std::make_unique<HostApplication>(*this, *clock_);
  app_->host_drives_time = options_.manual_clock;
  // Tests point the updater at a loopback server with its own authority and a throwaway key.
  if (options_.update_endpoint) app_->updater.endpoint = *options_.update_endpoint;
  if (options_.update_pubkey) app_->updater.pubkey = *options_.update_pubkey;
  if (options_.update_ca) app_->updater.ca_file = *options_.update_ca;
}

// Defined in this file because HostApplication is a complete type only here.
Host::~Host() = default;

Application& Host::app() {
  return *app_;
}

void Host::start() {
  started_at_ = clock_->now();
  // The extra ports go in before the set-up, so they are present for whatever it reads.
  for (const auto& port : options_.extra_serial_ports) add_extra_serial_port(port);
  setup_application(*app_);
  // Autosave is stepped by hand only under the manual clock, where advance() moves it along with
  // the ticks.
  if (AppState* state = app_->state(); state && manual_clock_) {
    autosave_ = std::make_unique<AutosaveSteps>(autosave_run_for(*app_, *state));
  }
}

void Host::write(const std::string& line) {
  // Replies and events can come from different threads; the lock keeps each line whole.
  std::lock_guard<std::mutex> guard(write_mutex_);
  sink_(line);
}

void Host::emit_line(const std::string& line) {
  write(line);
  std::lock_guard<std::mutex> guard(tap_mutex_);
  // The tap runs with its mutex held, so it must not emit an event or change the tap itself: the
  // mutex is not recursive and the thread would block on itself.
  if (event_tap_) event_tap_(line);
}

void Host::set_event_tap(LineSink tap) {
  std::lock_guard<std::mutex> guard(tap_mutex_);
  event_tap_ = std::move(tap);
}

void Host::send_reply(const LineSink& to, const std::optional<std::string>& id_json,
                      const Reply& reply) {
  to(reply_envelope(reply, id_json));
}

// Returns false for an unknown name and leaves the reply untouched; the caller then supplies the
// error.
bool Host::handle_test_request(const std::string& name, const Json& args, Reply& reply) {
  if (name == "_advance") {
    reply = advance(args);
    return true;
  }
  if (name == "_universe") {
    reply = read_universe(args);
    return true;
  }
  if (name == "_events") {
    reply = emit_test_events(args);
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
  // Written as a negated range so that NaN, which fails every comparison, is refused too. The two
  // checks below do the same.
  if (!(step > 0.0 && step <= 0.5)) return Reply::error("_advance : step hors de ]0, 0.5]");
  if (!(seconds >= 0.0)) return Reply::error("_advance : seconds négatif");
  // The time that passes is whole steps, not exactly `seconds`: 1 s in steps of 0.3 gives 3 ticks,
  // or 0.9 s.
  const double count = std::round(seconds / step);
  if (!(count <= 100000.0)) return Reply::error("_advance : plus de 100000 pas");
  const auto step_time = std::chrono::nanoseconds(std::llround(step * 1e9));
  AppState* state = app_->state();
  if (!state) return Reply::error("_advance : état absent");
  // Ticks as the output thread does, without Art-Net too; autosave follows the same clock.
  if (!output_loop_) output_loop_ = std::make_unique<OutputLoopState>(started_at_);
  const OutputHandles handles{state->output_config, state->discovery, state->engine,
                              state->node_statuses};
  for (long i = 0; i < static_cast<long>(count); ++i) {
    // The clock moves first, so the tick and the autosave step both see the new time.
    manual_clock_->advance(step_time);
    run_output_tick(handles, *output_loop_, *manual_clock_);
    if (autosave_) autosave_->advance(*state, step_time);
  }
  return Reply::null();
}

// COUNT events "test" with the payload [i, TEXT of SIZE bytes], for the event streams' tests.
Reply Host::emit_test_events(const Json& args) {
  const CommandRequest request{"_events", args, false};
  const Args reader(request);
  TEMBRIN_ARG(count, reader.required<std::uint32_t>("count"));
  TEMBRIN_ARG(size, reader.required<std::uint32_t>("size"));
  if (count > 10000 || size > 1024 * 1024)
    return Reply::error("_events : au plus 10000 événements de 1 Mio");
  // Only the letter x, so the text can go into the JSON string without escaping.
  const std::string text(size, 'x');
  for (std::uint32_t i = 0; i < count; ++i) {
    app_->emit("test", "[" + std::to_string(i) + ",\"" + text + "\"]");
  }
  return Reply::null();
}

Reply Host::read_universe(const Json& args) {
  const Json* u = args.is_object() && args.contains("u") ? &args["u"] : nullptr;
  // The type is tested before the value is read, and 1.0 is refused because it is not stored as an
  // integer. Numbers start at 1 for the caller and at 0 in the array.
  if (!u || !u->is_number_integer() || u->get<std::int64_t>() < 1 ||
      u->get<std::int64_t>() > static_cast<std::int64_t>(kUniverseCount)) {
    return Reply::error("_universe : u doit être un univers de 1 à 64");
  }
  AppState* state = app_->state();
  if (!state) return Reply::error("_universe : état absent");
  // Copied in one statement, so what lock() returns is released at its end and the text below is
  // built without holding up the engine.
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
  // Blank lines get no reply; \r counts as blank, so an empty line ending in CRLF is skipped too.
  if (line.find_first_not_of(" \t\r") == std::string::npos) return;
  handle_request(line, [this](const std::string& reply) { write(reply); });
}

// The reply sink may be called after this method has returned, so whatever it refers to must live
// until then.
void Host::handle_request(const std::string& text, LineSink reply_to) {
  auto parsed = parse_json(text, kArgsParse);
  if (!parsed) {
    send_reply(reply_to, std::nullopt, Reply::error("Requête illisible : " + parsed.error()));
    return;
  }
  Json& request = *parsed;
  std::optional<std::string> id_json;
  if (request.is_object()) {
    // Read before the command is checked, so that the error replies below still carry the id. It
    // is echoed as JSON, whatever its type.
    if (auto it = request.find("id"); it != request.end()) id_json = write_compact(*it);
  }
  if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
    send_reply(reply_to, id_json, Reply::error("Requête sans texte « cmd »"));
    return;
  }
  const std::string name = request["cmd"].get<std::string>();
  Json args = Json::object();
  // Moved, not copied: a show's arguments run to megabytes.
  if (auto it = request.find("args"); it != request.end()) args = std::move(*it);

  // These names never reach the dispatcher. Their reply is sent before returning, so they are not
  // counted as pending.
  if (!name.empty() && name[0] == '_') {
    Reply reply = Reply::null();
    if (!handle_test_request(name, args, reply)) reply = Reply::error(command_not_found_text(name));
    send_reply(reply_to, id_json, reply);
    return;
  }

  // A reply may come later, from another thread, for the asynchronous commands.
  {
    std::lock_guard<std::mutex> guard(pending_mutex_);
    // Counted before the dispatch, because a command may finish before dispatch_command returns.
    ++pending_;
  }
  auto finish = [this, id_json, reply_to = std::move(reply_to)](Reply reply) {
    // The reply goes out before the count drops, so once wait_for_pending sees zero the replies
    // have been handed over.
    send_reply(reply_to, id_json, reply);
    std::lock_guard<std::mutex> guard(pending_mutex_);
    --pending_;
    pending_done_.notify_all();
  };
  CommandRequest command{name, std::move(args), false};
  // `finish` is not moved in, as it is needed again for an unknown name: that request was counted
  // and must be answered and uncounted as well.
  if (!dispatch_command(*app_, std::move(command), finish)) {
    finish(Reply::error(command_not_found_text(name)));
  }
}

void Host::wait_for_pending(std::chrono::seconds limit) {
  std::unique_lock<std::mutex> lock(pending_mutex_);
  // Returns when the count is zero or the time is up, without telling the caller which.
  pending_done_.wait_for(lock, limit, [this] { return pending_ == 0; });
}

}  // namespace tembrin
