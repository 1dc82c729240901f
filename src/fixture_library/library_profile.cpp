// One profile block: positioned read, raw DEFLATE with a bound, and the device check.
#include "fixture_library/library_profile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "base/system_error.hpp"

namespace tembrin {
namespace {

// Loads one fixture's profile from "profiles.dat" by its id. The index gives the row, the row
// gives a byte range, and exactly that range is read, inflated when the index says so, parsed and
// checked against the id. A failure at one step ends the load with an error text, and the steps
// after it do not run.
constexpr std::string_view kProfileUnreadablePrefix = "Profil illisible : ";
constexpr std::string_view kShortBlockText = "fin du fichier avant la fin du bloc";

// Closes the descriptor on every way out of the read; a negative one from a failed open is held
// but not closed.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Ends the zlib stream only when its start succeeded. It cannot be copied because zlib's internal
// state points back to the z_stream it was started with.
class InflateStream {
 public:
  // Negative window bits select raw DEFLATE, with no zlib header or checksum. The zeroed stream
  // makes zlib use its default allocator.
  InflateStream() { ok_ = ::inflateInit2(&stream_, -15) == Z_OK; }
  ~InflateStream() {
    if (ok_) ::inflateEnd(&stream_);
  }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;
  bool ok() const { return ok_; }
  z_stream& get() { return stream_; }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

}  // namespace

std::optional<std::string> inflate_raw(std::string_view block, std::size_t limit) {
  // zlib counts its input and output room in uInt, so both sizes must fit one; capping at the
  // maximum less one leaves space for the extra byte.
  constexpr std::size_t kMaxChunk = std::numeric_limits<uInt>::max();
  // One byte of room past the limit tells a stream of exactly `limit` bytes from a longer one.
  const std::size_t capacity = std::min(limit, kMaxChunk - 1) + 1;
  if (block.size() > kMaxChunk) return std::nullopt;
  InflateStream inflater;
  if (!inflater.ok()) return std::nullopt;
  z_stream& s = inflater.get();
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
  s.avail_in = static_cast<uInt>(block.size());

  std::string out;
  // Starts at twice the input but at least 64 bytes, within the capacity: a 10-byte block begins
  // with 64, then 128, then 256.
  out.resize(std::min(capacity, std::max<std::size_t>(block.size() * 2, 64)));
  std::size_t produced = 0;
  for (;;) {
    // Set again on each round, because growing the text may move its buffer.
    s.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    s.avail_out = static_cast<uInt>(out.size() - produced);
    const int ret = ::inflate(&s, Z_NO_FLUSH);
    produced = out.size() - s.avail_out;
    if (ret == Z_STREAM_END) {
      // With a limit of 100 the capacity is 101: a stream of 100 bytes passes, one of 101 is
      // refused here, and a longer one fills the buffer and is refused below.
      if (produced > limit) return std::nullopt;
      out.resize(produced);
      return out;
    }
    // Z_BUF_ERROR only says that no progress was possible; the checks below tell a full buffer
    // from input that ran out.
    if (ret != Z_OK && ret != Z_BUF_ERROR) return std::nullopt;
    // With room left for output, inflate stopped because the input ended before the stream did.
    if (s.avail_out != 0) return std::nullopt;
    if (out.size() >= capacity) return std::nullopt;
    out.resize(std::min(capacity, out.size() * 2));
  }
}

Result<std::string> read_profile_block(const std::filesystem::path& file, std::uint64_t offset,
                                       std::uint64_t length) {
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return make_error("Profils illisibles : " + system_error_text(errno));
  // An offset beyond the file offset's range becomes negative here, which lseek refuses.
  if (::lseek(fd.get(), static_cast<off_t>(offset), SEEK_SET) < 0) {
    return make_error(system_error_text(errno));
  }
  const auto short_block = [] {
    return make_error(std::string(kProfileUnreadablePrefix) + std::string(kShortBlockText));
  };
  // A damaged row must not make us allocate 64 MiB for a block the file cannot hold.
  struct stat info {};
  if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode)) {
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // Subtracting avoids the overflow that `offset + length` could have. With a size of 100 and an
    // offset of 90, a length of 20 exceeds the 10 bytes left.
    if (offset > size || length > size - offset) return short_block();
  }
  std::string block(static_cast<std::size_t>(length), '\0');
  std::size_t done = 0;
  while (done < block.size()) {
    const ssize_t n = ::read(fd.get(), block.data() + done, block.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return make_error(std::string(kProfileUnreadablePrefix) + system_error_text(errno));
    }
    // Still reachable after the size check, for instance when the file shrinks before it is read.
    if (n == 0) return short_block();
    done += static_cast<std::size_t>(n);
  }
  return block;
}

Result<Json> profile_from_block(std::string_view block, bool deflate, std::string_view id) {
  std::optional<std::string> inflated;
  if (deflate) {
    inflated = inflate_raw(block);
    if (!inflated) return make_error(std::string(kProfileInflateText));
    // The view now points into `inflated`, which is declared outside this branch so that it
    // outlives the parse.
    block = *inflated;
  }
  auto doc = parse_json(block, kArgsParse);
  if (!doc) return make_error(std::string(kProfileUnreadablePrefix) + doc.error());
  if (!doc->is_object()) return make_error(std::string(kProfileWrongDeviceText));
  const auto stored_id = doc->find("id");
  // An offset that leads to another device's block can still give valid JSON; comparing the ids
  // catches that.
  if (stored_id == doc->end() || !stored_id->is_string() ||
      stored_id->get_ref<const std::string&>() != id) {
    return make_error(std::string(kProfileWrongDeviceText));
  }
  return doc;
}

Result<Json> load_profile(LibraryState& state, std::string_view id) {
  auto index = ensure_index(state);
  if (!index) return std::move(index).take_error();
  // `index` shares ownership of the rows, so `row` stays valid until the function returns.
  const auto& rows = (*index)->rows;
  const auto row =
      std::find_if(rows.begin(), rows.end(), [&](const IndexRow& r) { return r.id == id; });
  if (row == rows.end()) {
    return make_error("Appareil inconnu dans la bibliothèque : " + std::string(id));
  }
  // Checked before the read because this length becomes the size of the allocation. Zero is also
  // what a missing or non-integer column gives.
  if (row->block_length == 0 || row->block_length > kMaxProfileBlock) {
    return make_error(std::string(kProfileEmptyOrTooBigText));
  }
  auto block =
      read_profile_block(state.folder / "profiles.dat", row->block_offset, row->block_length);
  if (!block) return std::move(block).take_error();
  return profile_from_block(*block, (*index)->deflate, id);
}

}  // namespace tembrin
