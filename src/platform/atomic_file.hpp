// Writing a file so that a crash or a power cut leaves either the old or the new content.
#pragma once

#include <sys/types.h>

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

struct WriteOptions {
  // Given to the new file before it takes the target's place; none: 0666 less the umask.
  std::optional<mode_t> permissions;
};

// New content for a target, complete and flushed in a file of its own beside it, under a name
// no other writer of that folder uses ("show.json" -> "show.json.k3F9aZ.tmp"). Removed when it
// goes without having replaced the target, so a failed write leaves nothing behind.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::filesystem::path target);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Creates the parent folder, then the file (never through a link), writes it, gives it its
  // permissions and flushes it to the device.
  std::optional<WriteFailure> write(std::string_view bytes, const WriteOptions& options = {});

  // Renames the written file over the target and syncs the folder.
  std::optional<WriteFailure> replace_target() { return replace(target_); }
  // The same onto another file of the target's folder, named only once the content is flushed.
  std::optional<WriteFailure> replace(const std::filesystem::path& target);

  // Empty until written, and again once it has replaced the target.
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path target_;
  std::filesystem::path path_;
};

// TemporaryFile::write, then replace_target.
std::optional<WriteFailure> write_file_atomically(const std::filesystem::path& target,
                                                  std::string_view bytes,
                                                  const WriteOptions& options = {});

// Whole file as bytes; the error text is system_error_text.
struct ReadFailure {
  int error_number;
  std::string text;
};
std::optional<ReadFailure> read_whole_file(const std::filesystem::path& path, std::string& out);

}  // namespace tembrin
