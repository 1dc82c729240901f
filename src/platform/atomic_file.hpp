// Writing a file so that a crash or a power cut leaves either the old or the new content.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tembrin {

enum class WriteStep { CreateFolder, Write, Sync, Rename, SyncFolder };

struct WriteFailure {
  WriteStep step;
  int error_number;
  std::string text;  // system_error_text(error_number)
};

// The temporary file beside the target: its extension replaced by "tmp" ("show.json" ->
// "show.tmp").
std::filesystem::path temporary_path_for(const std::filesystem::path& target);

// Creates the parent folder, writes the temporary file (never through a link), flushes it to the
// device, renames it over the target and syncs the folder.
std::optional<WriteFailure> write_file_atomically(const std::filesystem::path& target,
                                                  std::string_view bytes);

// Whole file as bytes; the error text is system_error_text.
struct ReadFailure {
  int error_number;
  std::string text;
};
std::optional<ReadFailure> read_whole_file(const std::filesystem::path& path, std::string& out);

}  // namespace tembrin
