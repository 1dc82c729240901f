// Saved venue plans: one JSON value in "plans.json", the interface's own content.
#include "app/app_state.hpp"
#include "app/commands.hpp"
#include "platform/atomic_file.hpp"

namespace tembrin {
namespace {

// Reads and replaces the saved plans as a single JSON value, with no lock taken. On reading, no
// path, an unreadable file and text that does not parse all give an empty array. On writing, no
// path counts as success, while a failed write is reported.
Reply get_plans(AppState& state, const Args&) {
  if (!state.plans_path) return Reply::json_text("[]");
  std::string text;
  // A result that tests true is a failure here, the reverse of `value` below.
  if (read_whole_file(*state.plans_path, text)) return Reply::json_text("[]");
  auto value = parse_json(text, kArgsParse);
  if (!value) return Reply::json_text("[]");
  return Reply::document(*value);
}

Reply set_plans(AppState& state, const Args& args) {
  TEMBRIN_ARG(plans, args.take("plans"));
  if (!state.plans_path) return Reply::null();
  if (auto failure = write_file_atomically(*state.plans_path, write_pretty(plans))) {
    return Reply::error(failure->text);
  }
  return Reply::null();
}

}  // namespace

void append_plan_commands(std::vector<CommandEntry>& table) {
  table.push_back({"get_plans", get_plans});
  table.push_back({"set_plans", set_plans});
}

}  // namespace tembrin
