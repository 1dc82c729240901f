// Dispatch by exact name, the bridge's refusal texts and the reply envelope.
#include "app/dispatch.hpp"

#include "app/app_state.hpp"
#include "json/base64.hpp"

namespace tembrin {

// Finds a command by exact name, runs its handler and passes the reply on; separately, wraps a
// reply in its JSON envelope. Handlers read their arguments through Args, whose refusals become
// error replies. Asynchronous commands run on a spawned thread, the others on the caller's thread
// before dispatch returns.
std::string reply_envelope(const Reply& reply, std::optional<std::string_view> id_json) {
  std::string out = "{";
  if (id_json) {
    out += "\"id\":";
    out += *id_json;
    out += ",";
  }
  switch (reply.kind()) {
    case Reply::Kind::JsonText:
      // Put in without escaping, so the text must already be valid JSON; error text, in contrast,
      // is quoted and escaped.
      out += "\"ok\":" + reply.text();
      break;
    case Reply::Kind::Error:
      out += "\"err\":";
      append_json_string(out, reply.text());
      break;
    case Reply::Kind::Bytes:
      out += "\"bytes\":\"" + base64_encode(reply.bytes()) + "\"";
      break;
  }
  out += "}";
  return out;
}

const Json* Args::find(std::string_view key) const {
  // Arguments that are not an object hold no keys, so every key reads as missing.
  if (!request_.args.is_object()) return nullptr;
  auto it = request_.args.find(std::string(key));
  return it == request_.args.end() ? nullptr : &*it;
}

Result<Json> Args::take(std::string_view key) const {
  // Without an owned request nothing may be moved, so the value is copied.
  if (!movable_) return required<Json>(key);
  if (request_.bytes_payload) return refuse(key, bytes_payload_text(key));
  Json& all = movable_->args;
  auto it = all.is_object() ? all.find(std::string(key)) : all.end();
  if (it == all.end()) return refuse(key, missing_key_text(key));
  // The key stays in the request with its value moved out, so a handler should take each key only
  // once.
  return std::move(*it);
}

Error Args::refuse(std::string_view key, const std::string& why) const {
  return make_error("invalid args `" + std::string(key) + "` for command `" + request_.name +
                    "`: " + why);
}

std::string Args::missing_key_text(std::string_view key) const {
  return "command " + request_.name + " missing required key " + std::string(key);
}

std::string Args::bytes_payload_text(std::string_view key) const {
  return "command " + request_.name + " expected a value for key " + std::string(key) +
         " but the IPC call used a bytes payload";
}

std::string command_not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

std::size_t command_count() {
  return command_table().size();
}

bool dispatch_command(Application& app, CommandRequest request, ReplyFn reply) {
  const CommandEntry* entry = nullptr;
  for (const auto& e : command_table()) {
    if (e.name == request.name) {
      entry = &e;
      break;
    }
  }
  if (!entry) return false;
  if (entry->async) {
    auto handler = entry->async;
    // The request and the reply function move into the closure because the thread can outlast this
    // call. The application is captured by reference and must outlive the thread.
    app.spawn([&app, handler, request = std::move(request), reply = std::move(reply)]() mutable {
      handler(app, std::move(request), std::move(reply));
    });
    return true;
  }
  // Args keeps a reference to the request, which lives in this function's parameter until the
  // handler has returned.
  const Args args = Args::owning(request);
  try {
    // Plain handlers are run before the state is looked up, so they answer even when none is
    // registered.
    if (entry->plain) {
      reply(entry->plain(args));
      return true;
    }
    AppState* state = app.state();
    if (!state) {
      reply(Reply::error("state not managed for field `state` on command `" + request.name +
                         "`. The state must be registered before the command is used."));
      return true;
    }
    reply(entry->with_state(*state, args));
    // The request (on return) and what the command replaced go once the reply is out.
    state->after_reply.free_now();
  } catch (const std::exception& ex) {
    // Cannot happen by design; a command must still answer once.
    reply(Reply::error(std::string("Erreur interne : ") + ex.what()));
  }
  return true;
}

}  // namespace tembrin
