// POSIX implementation of the atomic file write.
#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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

}  // namespace

std::filesystem::path temporary_path_for(const std::filesystem::path& target) {
  std::filesystem::path tmp = target;
  tmp.replace_extension("tmp");
  return tmp;
}

std::optional<WriteFailure> write_file_atomically(const std::filesystem::path& target,
                                                  std::string_view bytes) {
  const auto parent = target.parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) return failure(WriteStep::CreateFolder, ec.value());
  }
  const auto tmp = temporary_path_for(target);
  Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (fd.get() < 0) return failure(WriteStep::Write, errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure(WriteStep::Write, errno);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fdatasync(fd.get()) != 0) return failure(WriteStep::Sync, errno);
  if (::close(fd.release()) != 0) return failure(WriteStep::Write, errno);
  if (::rename(tmp.c_str(), target.c_str()) != 0) return failure(WriteStep::Rename, errno);
  // The rename is durable only once the folder itself reaches the device.
  Fd dir(::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return failure(WriteStep::SyncFolder, errno);
  if (::fsync(dir.get()) != 0 && errno != EINVAL) return failure(WriteStep::SyncFolder, errno);
  return std::nullopt;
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
