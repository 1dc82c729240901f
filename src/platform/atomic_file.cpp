// POSIX implementation of the atomic file write.
#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <cerrno>

#include "base/system_error.hpp"

namespace tembrin {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

WriteFailure failure(WriteStep step, int err) {
  return {step, err, system_error_text(err)};
}

constexpr std::string_view kNameLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomLetters = 6;
constexpr std::string_view kTemporaryExtension = ".tmp";
// A name taken by chance is rare; a hundred in a row means something else is wrong.
constexpr int kNameAttempts = 100;

// "{target name}.{six random letters}.tmp", the target's name shortened when the whole would
// exceed a file name's limit.
std::filesystem::path fresh_temporary_name(const std::filesystem::path& target) {
  std::array<unsigned char, kRandomLetters> random{};
  std::size_t got = 0;
  while (got < random.size()) {
    const ssize_t n = ::getrandom(random.data() + got, random.size() - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (errno != EINTR) {
      break;  // the exclusive creation still keeps two writers apart
    }
  }
  std::string suffix = ".";
  for (unsigned char r : random) suffix.push_back(kNameLetters[r % kNameLetters.size()]);
  suffix += kTemporaryExtension;
  std::string name = target.filename().native();
  if (name.size() + suffix.size() > NAME_MAX) name.resize(NAME_MAX - suffix.size());
  return target.parent_path() / (name + suffix);
}

}  // namespace

TemporaryFile::TemporaryFile(std::filesystem::path target) : target_(std::move(target)) {}

TemporaryFile::~TemporaryFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

std::optional<WriteFailure> TemporaryFile::write(std::string_view bytes,
                                                 const WriteOptions& options) {
  const auto parent = target_.parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) return failure(WriteStep::CreateFolder, ec.value());
  }
  int raw = -1;
  std::filesystem::path name;
  for (int attempt = 0; raw < 0 && attempt < kNameAttempts; ++attempt) {
    name = fresh_temporary_name(target_);
    raw = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (raw < 0 && errno != EEXIST) break;
  }
  Fd fd(raw);
  if (fd.get() < 0) return failure(WriteStep::Write, errno);
  path_ = std::move(name);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure(WriteStep::Write, errno);
    }
    done += static_cast<std::size_t>(n);
  }
  // Before the rename, so the target never has other permissions than these.
  if (options.permissions && ::fchmod(fd.get(), *options.permissions) != 0) {
    return failure(WriteStep::Write, errno);
  }
  if (::fdatasync(fd.get()) != 0) return failure(WriteStep::Sync, errno);
  if (::close(fd.release()) != 0) return failure(WriteStep::Write, errno);
  return std::nullopt;
}

std::optional<WriteFailure> TemporaryFile::replace(const std::filesystem::path& target) {
  if (::rename(path_.c_str(), target.c_str()) != 0) return failure(WriteStep::Rename, errno);
  path_.clear();
  // The rename is durable only once the folder itself reaches the device.
  const auto parent = target.parent_path();
  Fd dir(::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return failure(WriteStep::SyncFolder, errno);
  if (::fsync(dir.get()) != 0 && errno != EINVAL) return failure(WriteStep::SyncFolder, errno);
  return std::nullopt;
}

std::optional<WriteFailure> write_file_atomically(const std::filesystem::path& target,
                                                  std::string_view bytes,
                                                  const WriteOptions& options) {
  TemporaryFile file(target);
  if (auto failed = file.write(bytes, options)) return failed;
  return file.replace_target();
}

std::optional<ReadFailure> read_whole_file(const std::filesystem::path& path, std::string& out) {
  // Non-blocking open, then only regular files (and folders, whose read fails): a FIFO or a
  // device in a file's place must not hang or flood the reader.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    const int err = errno;
    return ReadFailure{err, system_error_text(err)};
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    const int err = errno;
    return ReadFailure{err, system_error_text(err)};
  }
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
    return ReadFailure{EINVAL, system_error_text(EINVAL)};
  std::string data;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      return ReadFailure{err, system_error_text(err)};
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  out = std::move(data);
  return std::nullopt;
}

}  // namespace tembrin
