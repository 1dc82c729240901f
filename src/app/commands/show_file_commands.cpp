// The show-file commands: status, save, open, mark clean, forget, recent list, file dialogs.
#include <optional>
#include <string>

#include "app/app_state.hpp"
#include "app/commands.hpp"
#include "app/file_dialogs.hpp"
#include "showfile/backups.hpp"
#include "showfile/data_files.hpp"
#include "showfile/show_files.hpp"

namespace tembrin {
namespace {

// Ties the show in memory to a file on disk: saving, opening and forgetting it, its recent list,
// and the dialog that picks a path. The current path, saved document, saved time and dirty flag
// live together in ShowFileState and change under the show-file lock, which is also held during
// the reads and writes of the show. Where the snapshot is needed it is copied before that lock is
// taken, and opening takes the backups mutex last. Saving and opening touch the fields only once
// the file work has succeeded.
std::optional<Json> copy_snapshot(AppState& state) {
  return *state.show_snapshot.lock();
}

Reply show_file_status(AppState& state, const Args&) {
  return Reply::value(file_status_of(*state.show_file.lock()));
}

Reply save_show_file(AppState& state, const Args& args) {
  TEMBRIN_ARG(path, args.optional<std::string>("path"));
  TEMBRIN_ARG(show, args.take("show"));
  auto files = state.show_file.lock();
  std::optional<std::filesystem::path> target;
  // An empty path counts as a missing one, so both save to the current file. A path that is given
  // wins over the current one.
  if (path && !path->empty()) {
    target = std::filesystem::path(*path);
  } else if (files->current_path) {
    target = *files->current_path;
  }
  if (!target) return Reply::error("Aucun fichier : utilise « Enregistrer sous… ».");
  *target = with_show_extension(*target);
  if (auto written = write_json_file(*target, show); !written) {
    return Reply::error(written.error());
  }
  // Moved only now, since the write above still needed it. A failed write has already returned,
  // with the old document and the dirty flag untouched.
  files->saved_document = std::move(show);
  files->saved_at = unix_now_ms();
  files->dirty = false;
  files->current_path = *target;
  // Comes after the new path is set, so that what is recorded is the file just saved.
  write_files_json(*files);
  push_recent_show(*files, *target);
  return Reply::value(file_status_of(*files));
}

Reply open_show_file(AppState& state, const Args& args) {
  TEMBRIN_ARG(path_arg, args.required<std::string>("path"));
  const std::optional<Json> previous = copy_snapshot(state);
  const std::filesystem::path path(path_arg);
  auto files = state.show_file.lock();
  // The file is read and recognised as a show before anything is written, so a wrong choice costs
  // no safety copy.
  auto document = read_json_file(path);
  if (!document) return Reply::error(document.error());
  if (!is_show_document(*document)) {
    return Reply::error(path_arg + " n'est pas un show Tembrin DMX.");
  }
  // The safety copy comes before the switch: when it fails nothing has changed, so a later
  // plain save cannot write the old show over the opened file.
  if (previous) {
    std::lock_guard<std::mutex> folder(state.backups);
    if (auto backup = write_autosave(*files, "avant-ouverture", *previous); !backup) {
      return Reply::error(backup.error());
    }
  }
  files->saved_document = *std::move(document);
  // The time is the file's own, not the moment of opening; saving uses the current clock instead.
  files->saved_at = file_mtime_ms(path);
  files->current_path = path;
  write_files_json(*files);
  push_recent_show(*files, path);
  // `document` has been moved from by now, so the reply is built from the stored copy, still under
  // the lock.
  return Reply::document(*files->saved_document);
}

Reply mark_show_clean(AppState& state, const Args& args) {
  TEMBRIN_ARG(show, args.take("show"));
  auto files = state.show_file.lock();
  // With no current file there is nothing the show could be clean against, so the saved document
  // is left alone and only the flag is worked out again.
  if (files->current_path) files->saved_document = show;
  recompute_dirty(*files, &show);
  return Reply::value(file_status_of(*files));
}

Reply forget_show_file(AppState& state, const Args&) {
  const std::optional<Json> snapshot = copy_snapshot(state);
  auto files = state.show_file.lock();
  files->current_path.reset();
  files->saved_document.reset();
  files->saved_at.reset();
  write_files_json(*files);
  // Must follow the resets, so that the comparison no longer sees the forgotten file. A null
  // pointer stands for no show in memory.
  recompute_dirty(*files, snapshot ? &*snapshot : nullptr);
  return Reply::value(file_status_of(*files));
}

Reply recent_shows(AppState& state, const Args&) {
  auto files = state.show_file.lock();
  std::vector<RecentShow> rows;
  for (auto& text : read_recent_list(*files)) {
    const std::filesystem::path path(text);
    std::error_code ec;
    // The error_code form gives false for a path that cannot be examined, where the other form
    // would throw. A missing file stays in the list, marked as not existing.
    const bool exists = std::filesystem::is_regular_file(path, ec);
    rows.push_back({text, show_display_name(path), exists});
  }
  return Reply::value(rows);
}

Reply clear_recent_shows(AppState& state, const Args&) {
  auto files = state.show_file.lock();
  if (prepare_base_folder(*files)) {
    (void)write_json_file(files->base_dir / "recent.json", Json::array());
  }
  return Reply::null();
}

// No name, or one that sanitising leaves empty, gives "Show.tembrin".
std::string proposed_show_name(const std::optional<std::string>& name) {
  std::string base = sanitize_file_name(name.value_or("Show"));
  if (base.empty()) base = "Show";
  return base + ".tembrin";
}

// Each way out answers once: an argument error, no state, no dialogs, or the user's choice through
// the callback.
void run_choose_show_path(Application& app, const CommandRequest& request, const ReplyFn& reply) {
  const Args args(request);
  auto save = args.required<bool>("save");
  if (!save) return reply(Reply::error(save.error()));
  auto name = args.optional<std::string>("name");
  if (!name) return reply(Reply::error(name.error()));

  AppState* state = app.state();
  if (!state) {
    return reply(Reply::error("state not managed for field `state` on command `" + request.name +
                              "`. The state must be registered before the command is used."));
  }
  FileDialogRequest dialog;
  dialog.save = *save;
  {
    // The block drops the lock as soon as the folder is read, so an open dialog does not hold up
    // the other show-file commands.
    auto files = state->show_file.lock();
    if (files->current_path) dialog.start_folder = files->current_path->parent_path();
  }
  if (dialog.save) dialog.proposed_name = proposed_show_name(*name);

  FileDialogs* dialogs = app.dialogs();
  // An application without dialogs answers null, just as when the user cancels.
  if (!dialogs) return reply(Reply::null());
  // `reply` is captured by value because the choice may come after this function has returned.
  dialogs->choose(std::move(dialog), [reply](std::optional<std::filesystem::path> chosen) {
    reply(chosen ? Reply::value(path_text(*chosen)) : Reply::null());
  });
}

void choose_show_path(Application& app, CommandRequest request, ReplyFn reply) {
  try {
    run_choose_show_path(app, request, reply);
  } catch (const std::exception& ex) {
    // Cannot happen by design; the task must still answer.
    reply(Reply::error(std::string("Erreur interne : ") + ex.what()));
  }
}

}  // namespace

void append_show_file_commands(std::vector<CommandEntry>& table) {
  table.push_back({"show_file_status", show_file_status});
  // This command needs the Application and may answer later through a ReplyFn, so it takes the
  // fourth slot and leaves the two direct handlers null.
  table.push_back({"choose_show_path", nullptr, nullptr, choose_show_path});
  table.push_back({"save_show_file", save_show_file});
  table.push_back({"open_show_file", open_show_file});
  table.push_back({"forget_show_file", forget_show_file});
  table.push_back({"mark_show_clean", mark_show_clean});
  table.push_back({"recent_shows", recent_shows});
  table.push_back({"clear_recent_shows", clear_recent_shows});
}

}  // namespace tembrin
