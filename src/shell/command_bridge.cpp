// The bridge's routing: the key check, the shell's operations, then the dispatcher.
#include "shell/command_bridge.hpp"

#include "app/app_config.hpp"
#include "assets/bridge_script.hpp"

namespace tembrin {

// Takes a page request through a fixed series of gates, each of which either answers it or passes
// it on. handle checks the key, parses the arguments, offers the request to the optional extra
// handler, then sends prefixed names to run_shell_op and the others to the dispatcher. The reply
// function travels along with the request, so a path that ends the routing must answer or hand the
// reply on.
CommandBridge::CommandBridge(Application& app, ShellOps& ops, std::string invoke_key,
                             ExtraOpHandler extra, MainRunner on_main)
    : app_(app),
      ops_(ops),
      key_(std::move(invoke_key)),
      extra_(std::move(extra)),
      on_main_(std::move(on_main)) {}

void CommandBridge::handle(std::string_view key, const std::string& name,
                           std::string_view args_json, ReplyFn reply) {
  if (!same_invoke_key(key_, key)) {
    reply(Reply::error(std::string(kInvalidKeyText)));
    return;
  }
  // A command sent without arguments is read as an empty object; an empty text would be a JSON
  // error.
  auto args = parse_json(args_json.empty() ? std::string_view("{}") : args_json, kArgsParse);
  if (!args) {
    reply(Reply::error("invalid args for command `" + name + "`: " + args.error()));
    return;
  }
  CommandRequest request{name, std::move(args).value(), false};
  // Asked before the prefix test, so it can also take shell operations. When it returns false it
  // must not have replied, as routing goes on with the same reply.
  if (extra_ && extra_(app_, request.name, request.args, reply)) return;
  if (name.starts_with(kShellOpPrefix)) {
    // No entry means an unknown name, an entry without a granted operation a refused one; the page
    // gets a different text for each.
    const ShellOpEntry* entry = find_shell_op(name);
    if (!entry) {
      reply(Reply::error(command_not_found_text(name)));
    } else if (!entry->granted) {
      reply(Reply::error(name + " not allowed"));
    } else if (on_main_) {
      // Window and dialog objects belong to the main context; its queue keeps the order.
      on_main_([this, op = *entry->granted, request = std::move(request),
                reply = std::move(reply)] { run_shell_op(op, request, reply); });
    } else {
      // Without a runner the operation runs on the calling thread, before handle returns. A queued
      // task instead owns its request and reply but holds a bare pointer to the bridge, which must
      // still exist when it runs.
      run_shell_op(*entry->granted, request, reply);
    }
    return;
  }
  // The request is moved away here, so the error text below uses name, and reply is passed unmoved
  // to remain usable.
  if (!dispatch_command(app_, std::move(request), reply)) {
    reply(Reply::error(command_not_found_text(name)));
  }
}

void CommandBridge::run_shell_op(ShellOp op, const CommandRequest& request, const ReplyFn& reply) {
  const Args args(request);
  auto text_arg = [&](std::string_view key) { return args.required<std::string>(key); };
  switch (op) {
    case ShellOp::DialogMessage: {
      auto message = text_arg("message");
      if (!message) return reply(Reply::error(message.error()));
      ops_.show_message(*message);
      return reply(Reply::null());
    }
    case ShellOp::DialogConfirm: {
      auto message = text_arg("message");
      if (!message) return reply(Reply::error(message.error()));
      // The answer can come after this method has returned, so the callback keeps its own copy of
      // reply, not the reference.
      ops_.ask_confirm(*message, [reply](bool yes) { reply(Reply::boolean(yes)); });
      return;
    }
    case ShellOp::EventListen:
    case ShellOp::EventUnlisten: {
      auto event = text_arg("event");
      if (!event) return reply(Reply::error(event.error()));
      ops_.listen(*event, op == ShellOp::EventListen);
      return reply(Reply::null());
    }
    case ShellOp::AppName:
      return reply(Reply::document(Json(std::string(app_config().product_name))));
    case ShellOp::AppVersion:
      return reply(Reply::document(Json(std::string(app_config().version))));
    case ShellOp::WindowTitle:
      return reply(Reply::document(Json(ops_.title())));
    case ShellOp::WindowSetTitle: {
      auto title = text_arg("title");
      if (!title) return reply(Reply::error(title.error()));
      ops_.set_title(*title);
      return reply(Reply::null());
    }
    case ShellOp::WindowIsFullscreen:
      return reply(Reply::boolean(ops_.is_fullscreen()));
    case ShellOp::WindowSetFullscreen: {
      auto on = args.required<bool>("fullscreen");
      if (!on) return reply(Reply::error(on.error()));
      ops_.set_fullscreen(*on);
      return reply(Reply::null());
    }
    case ShellOp::WindowIsFocused:
      return reply(Reply::boolean(ops_.is_focused()));
    case ShellOp::WindowIsVisible:
      return reply(Reply::boolean(ops_.is_visible()));
    case ShellOp::WindowInnerSize: {
      const auto [w, h] = ops_.inner_size();
      // Two integers need no escaping: 1280 by 720 gives {"width":1280,"height":720}.
      return reply(Reply::json_text("{\"width\":" + std::to_string(w) +
                                    ",\"height\":" + std::to_string(h) + "}"));
    }
  }
  // Reached only by a value outside the cases above, since each of them returns.
  reply(Reply::error(command_not_found_text(request.name)));
}

}  // namespace tembrin
