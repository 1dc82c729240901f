// A fresh temporary folder per test, removed with everything in it afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace tembrin::testkit {

// Makes a uniquely named directory under /tmp when built and deletes it with its contents when
// destroyed, so a path taken from it is good only while the object lives. The two helpers write
// and read whole files as raw bytes.
class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/tembrin-test-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~TempFolder() {
    // Passing ec makes a failed removal end quietly instead of throwing from the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void put_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace tembrin::testkit
