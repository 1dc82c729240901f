// The library commands: each holds the library lock for its whole work.
#include "app/commands/library_commands.hpp"

#include "app/app_state.hpp"
#include "app/commands.hpp"
#include "fixture_library/library_index.hpp"
#include "fixture_library/library_profile.hpp"
#include "fixture_library/library_search.hpp"

namespace tembrin {

// Answers the state of the index, a search over it, and one profile by id. Status and search both
// begin with ensure_index but treat its failure differently: status still succeeds, with
// `available` false and the error as its message, while search passes the error on. The handlers
// read their arguments before they lock the library, so a malformed request does not wait for it.
LibraryStatus library_status(LibraryState& state) {
  LibraryStatus status;
  // Filled before the index is tried, so a failed status still tells which folder was used.
  status.dir = path_text(state.folder);
  auto index = ensure_index(state);
  if (!index) {
    status.message = index.error();
    return status;
  }
  status.available = true;
  status.count = (*index)->rows.size();
  status.built = (*index)->built;
  status.sources = (*index)->sources;
  return status;
}

Result<std::vector<LibraryDevice>> library_search(
    LibraryState& state, std::string_view query,
    const std::optional<std::vector<std::string>>& kinds, std::optional<std::uint64_t> limit) {
  auto index = ensure_index(state);
  if (!index) return std::move(index).take_error();
  // Missing kinds or a missing limit arrive as empty optionals; the two helpers settle what they
  // mean, not this function.
  const auto hits =
      search_index(**index, query, kind_filter_from(kinds), bounded_search_limit(limit));
  std::vector<LibraryDevice> devices;
  devices.reserve(hits.size());
  for (const SearchHit& hit : hits) {
    const IndexRow& r = *hit.row;
    // The values are matched to LibraryDevice by position, so a change in the order of its members
    // must be repeated here. Each hit only points to its row, hence the copy of the texts.
    devices.push_back({r.id, r.maker, r.model, r.kind, r.modes, r.multi_part});
  }
  return devices;
}

namespace {

Reply library_status_command(AppState& state, const Args&) {
  auto library = state.library.lock();
  return Reply::value(library_status(*library));
}

Reply library_search_command(AppState& state, const Args& args) {
  TEMBRIN_ARG(query, args.required<std::string>("query"));
  TEMBRIN_ARG(kinds, args.optional<std::vector<std::string>>("kinds"));
  TEMBRIN_ARG(limit, args.optional<std::uint64_t>("limit"));
  auto library = state.library.lock();
  return Reply::from(library_search(*library, query, kinds, limit));
}

Reply library_profile_command(AppState& state, const Args& args) {
  TEMBRIN_ARG(id, args.required<std::string>("id"));
  auto library = state.library.lock();
  auto profile = load_profile(*library, id);
  if (!profile) return Reply::error(profile.error());
  return Reply::document(*profile);
}

}  // namespace

void append_library_commands(std::vector<CommandEntry>& table) {
  table.push_back({"library_status", library_status_command});
  table.push_back({"library_search", library_search_command});
  table.push_back({"library_profile", library_profile_command});
}

}  // namespace tembrin
