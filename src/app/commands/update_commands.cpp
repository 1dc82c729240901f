// "update_check" and "update_install": asynchronous commands, each on a detached "task" thread.
#include <mutex>

#include "app/app_state.hpp"
#include "app/commands.hpp"
#include "platform/process.hpp"

namespace tembrin {
namespace {

// Checks for a newer version and installs it, answering through the reply function from the
// command's own thread. The check replies with the version details, or null when there is nothing
// newer. The installation repeats that check, downloads the archive while emitting progress
// events, installs it on the running executable and relaunches; a failed step replies its error
// and ends the command.
void write_update_info(JsonWriter& w, const UpdateInfo& info) {
  w.begin_object();
  w.key("version").string(info.version);
  w.key("current").string(info.current);
  w.key("notes");
  info.notes ? w.string(*info.notes) : w.null();
  w.key("date");
  info.date ? w.string(*info.date) : w.null();
  w.end_object();
}

void update_check(Application& app, CommandRequest, ReplyFn reply) {
  auto update = check_for_update(app.updater);
  // Two layers: the outer result holds a failed check, the inner optional is empty when no update
  // exists.
  if (!update) return reply(Reply::error(update.error()));
  if (!*update) return reply(Reply::null());
  JsonWriter w;
  write_update_info(w, **update);
  reply(Reply::json_text(w.take()));
}

// A second installation waits for the first, then makes its own check.
std::mutex& install_mutex() {
  static std::mutex m;
  return m;
}

void update_install(Application& app, CommandRequest, ReplyFn reply) {
  // Held through check, download and installation, so two requests never write to the executable
  // at the same time.
  std::lock_guard<std::mutex> one_at_a_time(install_mutex());
  // One copy of the settings serves the check, the download and the installation.
  const UpdaterSettings settings = app.updater;
  auto update = check_for_update(settings);
  if (!update) return reply(Reply::error(update.error()));
  if (!*update) return reply(Reply::error("Tembrin DMX est déjà à jour."));
  std::uint64_t downloaded = 0;
  auto archive = download_update(settings, **update,
                                 [&](std::uint64_t chunk, std::optional<std::uint64_t> total) {
                                   // Chunks are sizes, not positions, so they are summed here:
                                   // chunks of 100 and 50 with a total of 400 emit [100,400], then
                                   // [150,400]. An unknown total is written as null.
                                   downloaded += chunk;
                                   JsonWriter w;
                                   w.begin_array().unsigned_integer(downloaded);
                                   total ? w.unsigned_integer(*total) : w.null();
                                   w.end_array();
                                   app.emit("update-progress", w.take());
                                 });
  if (!archive) return reply(Reply::error(archive.error()));
  // The same path is used to install and to relaunch, so it is resolved once, before anything is
  // replaced.
  const auto target = running_executable();
  if (!target) return reply(Reply::error("Installation impossible : programme introuvable."));
  if (auto installed = install_update(settings, **update, *archive, *target); !installed) {
    return reply(Reply::error(installed.error()));
  }
  // Returns only when the new program could not start: this one goes on running.
  reply(Reply::error("Redémarrage impossible : " + relaunch_process(*target)));
}

}  // namespace

void append_update_commands(std::vector<CommandEntry>& table) {
  table.push_back({"update_check", nullptr, nullptr, update_check});
  table.push_back({"update_install", nullptr, nullptr, update_install});
}

}  // namespace tembrin
