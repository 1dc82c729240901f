// The command bridge's side in the core: requests, replies, argument reading and dispatch.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"

namespace tembrin {

class Application;
struct AppState;

// One reply: compact JSON text written as it is, raw bytes, or an error text.
class Reply {
 public:
  enum class Kind { JsonText, Bytes, Error };

  static Reply json_text(std::string compact) { return Reply(Kind::JsonText, std::move(compact)); }
  static Reply null() { return json_text("null"); }
  static Reply boolean(bool v) { return json_text(v ? "true" : "false"); }
  static Reply error(std::string text) { return Reply(Kind::Error, std::move(text)); }
  static Reply raw_bytes(std::vector<std::uint8_t> bytes) {
    Reply r(Kind::Bytes, {});
    r.bytes_ = std::move(bytes);
    return r;
  }
  template <class T>
  static Reply value(const T& v) {
    return json_text(to_json_text(v));
  }
  static Reply document(const Json& v) { return json_text(write_compact(v)); }
  template <class T>
  static Reply from(Result<T> r) {
    if (!r.ok()) return error(r.error());
    return value(*r);
  }

  Kind kind() const { return kind_; }
  bool is_error() const { return kind_ == Kind::Error; }
  // The JSON text for Kind::Json, the error text for Kind::Error.
  const std::string& text() const { return text_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  Reply(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  std::string text_;
  std::vector<std::uint8_t> bytes_;
};

// The reply as both front-ends send it: {"ok":TEXT}, {"err":"..."} or {"bytes":"BASE64"}, the
// JSON text put in as it is; an id (JSON text) given goes first.
std::string reply_envelope(const Reply& reply, std::optional<std::string_view> id_json = {});

using ReplyFn = std::function<void(Reply)>;

struct CommandRequest {
  std::string name;
  Json args = Json::object();
  bool bytes_payload = false;  // the bridge carried raw bytes instead of a JSON object
};

// Reads arguments by key with the bridge's refusal texts.
class Args {
 public:
  Args(const CommandRequest& request) : request_(request) {}
  // The dispatcher's own request, which `take` may move values out of.
  static Args owning(CommandRequest& request) {
    Args args(request);
    args.movable_ = &request;
    return args;
  }

  template <class T>
  Result<T> required(std::string_view key) const {
    if (request_.bytes_payload) return refuse(key, bytes_payload_text(key));
    const Json* v = find(key);
    if (!v) return refuse(key, missing_key_text(key));
    T out{};
    if (auto err = Codec<T>::read(*v, out)) return refuse(key, *err);
    return out;
  }

  // Absent or null reads as none.
  template <class T>
  Result<std::optional<T>> optional(std::string_view key) const {
    if (request_.bytes_payload) return refuse(key, bytes_payload_text(key));
    const Json* v = find(key);
    if (!v || v->is_null()) return std::optional<T>{};
    T out{};
    if (auto err = Codec<T>::read(*v, out)) return refuse(key, *err);
    return std::optional<T>(std::move(out));
  }

  // As `required<Json>`, but a large document is moved out of an owned request instead of copied
  // (the key then reads as null); a request only read is copied from.
  Result<Json> take(std::string_view key) const;

  const std::string& command() const { return request_.name; }

 private:
  const Json* find(std::string_view key) const;
  Error refuse(std::string_view key, const std::string& why) const;
  std::string missing_key_text(std::string_view key) const;
  std::string bytes_payload_text(std::string_view key) const;

  const CommandRequest& request_;
  CommandRequest* movable_ = nullptr;
};

// Early return from a handler when an argument cannot be read.
#define TEMBRIN_ARG(var, expr)                                       \
  auto var##_result = (expr);                                        \
  if (!var##_result.ok()) return Reply::error(var##_result.error()); \
  auto var = std::move(var##_result).value()

using StateHandler = Reply (*)(AppState& state, const Args& args);
using PlainHandler = Reply (*)(const Args& args);
// Asynchronous: runs on a detached thread of its own (Application::spawn) and replies through
// the function when done.
using AsyncHandler = void (*)(Application& app, CommandRequest request, ReplyFn reply);

struct CommandEntry {
  std::string_view name;
  StateHandler with_state = nullptr;
  PlainHandler plain = nullptr;
  AsyncHandler async = nullptr;
};

const std::vector<CommandEntry>& command_table();
std::size_t command_count();

// True when the name is a command: the reply then comes through `reply` (now, or later for an
// asynchronous one). False for any other name, and nothing is replied.
bool dispatch_command(Application& app, CommandRequest request, ReplyFn reply);

// The bridge's own text for a name that is not a command.
std::string command_not_found_text(std::string_view name);

}  // namespace tembrin
