// A limit on the size of the files this process writes, for as long as it lives: writes beyond
// it fail with EFBIG, which stands for a disk that fills or a write cut short, even as root.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <cstddef>

namespace tembrin::testkit {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::size_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    // Without this the first write beyond the limit ends the process.
    previous_signal_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    ::signal(SIGXFSZ, previous_signal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  sighandler_t previous_signal_ = SIG_DFL;
};

}  // namespace tembrin::testkit
