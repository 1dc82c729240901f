// Any bytes as "files.json" and "recent.json" of a base folder, read at start-up and by the
// recent-show list, then a show pushed to the front of that list.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "showfile/show_file_state.hpp"
#include "showfile/show_files.hpp"

using namespace tembrin;
namespace fs = std::filesystem;

namespace {

void put(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::abort();
}

// A base folder of our own, made the working folder so that relative names stay inside it.
const fs::path& base_folder() {
  static const fs::path folder = [] {
    std::string name = (fs::temp_directory_path() / "tembrin-fuzz-XXXXXX").native();
    if (!::mkdtemp(name.data()) || ::chdir(name.c_str()) != 0) std::abort();
    const fs::path made = name;
    std::atexit([] { fs::remove_all(base_folder()); });
    put(made / "Gala.tembrin", R"({"version": 1, "fixtures": [{"id": 1}], "scenes": []})");
    return made;
  }();
  return folder;
}

// The start-up reads the file that "current" names: the fuzzer must not read the machine's files.
bool names_outside(const Json& files, const fs::path& folder) {
  if (!files.is_object()) return false;
  const auto current = files.find("current");
  if (current == files.end() || !current->is_string()) return false;
  const std::string& path = current->get_ref<const std::string&>();
  if (path.find("..") != std::string::npos) return true;
  return path.starts_with('/') && !path.starts_with(folder.native() + "/");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& folder = base_folder();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  put(folder / "files.json", text);
  put(folder / "recent.json", text);
  auto doc = parse_json(text, kArgsParse);
  if (doc) {
    (void)show_counts(*doc);
    (void)show_has_content(*doc);
    (void)is_show_document(*doc);
  }

  ShowFileState state;
  state.base_dir = folder;
  if (!doc || !names_outside(*doc, folder)) {
    load_current_show_file(state, doc ? &*doc : nullptr);
    const FileStatus status = file_status_of(state);
    if (status.path.has_value() != state.current_path.has_value()) std::abort();
    if (state.current_path && !state.saved_document) std::abort();
  }

  (void)read_recent_list(state);
  const fs::path show = folder / "Gala.tembrin";
  push_recent_show(state, show);
  const auto recent = read_recent_list(state);
  if (recent.empty() || recent.size() > kRecentShowsKept || recent.front() != path_text(show) ||
      std::count(recent.begin(), recent.end(), recent.front()) != 1) {
    std::abort();
  }
  return 0;
}
