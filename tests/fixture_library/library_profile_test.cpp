// Profile blocks: inflating with its bound, positioned reads and every failure text.
#include <gtest/gtest.h>

#include <array>

#include "app/commands/library_commands.hpp"
#include "fixture_library/library_folder_fixture.hpp"
#include "fixture_library/library_profile.hpp"

namespace tembrin {
namespace {

using testkit::deflate_raw;
using testkit::LibraryFolder;
using testkit::put_file;
using testkit::TempFolder;

TEST(InflateRaw, RoundTripAndDamage) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "{\"channel\":" + std::to_string(i) + "},";
  const std::string packed = deflate_raw(text);
  EXPECT_EQ(inflate_raw(packed), text);
  // Inflating ends where the stream says it ends, so bytes behind it do no harm. A stream cut
  // short by even one byte gives nothing rather than a partial text.
  EXPECT_EQ(inflate_raw(packed + "trailing bytes"), text);
  EXPECT_FALSE(inflate_raw(packed.substr(0, packed.size() - 1)));
  EXPECT_FALSE(inflate_raw(packed.substr(0, 1)));
  EXPECT_FALSE(inflate_raw(""));
  // The first three bits are ones: a last block of type 3, which DEFLATE reserves as an error.
  EXPECT_FALSE(inflate_raw("\xFF\xFF\xFF\xFF"));
  // A zlib stream (with its header) is not raw DEFLATE.
  EXPECT_FALSE(inflate_raw(std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)));
  // An empty text still packs into a few bytes. The result is an empty string, unlike the refusal
  // that input of no bytes gets above.
  EXPECT_EQ(inflate_raw(deflate_raw("")), "");
}

// The limit itself is allowed: 100000 bytes pass a limit of 100000 and fail at 99999. Beyond it
// nothing is returned, not even the part that would fit.
TEST(InflateRaw, NeverPastTheLimit) {
  const std::string zeros(100000, '\0');
  const std::string packed = deflate_raw(zeros);  // about a thousand times smaller
  EXPECT_EQ(inflate_raw(packed, 100000), zeros);
  EXPECT_FALSE(inflate_raw(packed, 99999));
  EXPECT_FALSE(inflate_raw(packed, 1));
}

// `size` spaces, compressed piece by piece so the input never sits whole in memory.
std::string packed_spaces(std::size_t size) {
  const std::string chunk(1 << 20, ' ');
  z_stream s{};
  deflateInit2(&s, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out;
  std::array<char, 1 << 16> buffer{};
  // The loop has no condition because the end of the stream ends it. For 256 MiB + 1, 256 full
  // chunks leave one byte, which goes in with Z_FINISH; for exactly 256 MiB the last full chunk
  // finishes the stream.
  for (std::size_t left = size;;) {
    const std::size_t n = std::min(left, chunk.size());
    left -= n;
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
    s.avail_in = static_cast<uInt>(n);
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int ret;
    // A full buffer may mean that more output is pending, so deflate runs again on the same input.
    // Once room is left over, the chunk has been taken in and the next one may replace it.
    do {
      s.next_out = reinterpret_cast<Bytef*>(buffer.data());
      s.avail_out = buffer.size();
      ret = deflate(&s, flush);
      out.append(buffer.data(), buffer.size() - s.avail_out);
    } while (s.avail_out == 0);
    if (ret == Z_STREAM_END) break;
  }
  deflateEnd(&s);
  return out;
}

TEST(InflateRaw, DefaultLimitIs256MiB) {
  EXPECT_FALSE(inflate_raw(packed_spaces(kMaxInflatedProfile + 1)));
  const auto exact = inflate_raw(packed_spaces(kMaxInflatedProfile));
  // Stops here when nothing came back, before the result is dereferenced.
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->size(), kMaxInflatedProfile);
}

// Ten digits, each equal to its own offset, so an expected text shows at once where the read
// began.
class ReadBlockTest : public ::testing::Test {
 protected:
  ReadBlockTest() { put_file(file(), "0123456789"); }
  std::filesystem::path file() const { return folder.path() / "profiles.dat"; }
  TempFolder folder;
};

TEST_F(ReadBlockTest, PositionedReads) {
  EXPECT_EQ(read_profile_block(file(), 3, 4).value(), "3456");
  EXPECT_EQ(read_profile_block(file(), 0, 10).value(), "0123456789");
  // Blocks that begin inside and end outside, begin at the end, or begin past it get the same
  // text. 5 + UINT64_MAX wraps around to 4, so an end computed in 64 bits would seem to lie inside
  // the file.
  for (auto [offset, length] : std::vector<std::pair<std::uint64_t, std::uint64_t>>{
           {9, 2}, {10, 1}, {11, 1}, {0, 11}, {5, UINT64_MAX}, {1000, 1}}) {
    EXPECT_EQ(read_profile_block(file(), offset, length).error(),
              "Profil illisible : fin du fichier avant la fin du bloc")
        << offset << "+" << length;
  }
  // Past the range of a file offset: the positioning itself fails, with the system's text alone.
  EXPECT_EQ(read_profile_block(file(), 1ull << 63, 1).error(), "Invalid argument (os error 22)");
  // The plural "Profils" reports that the data file could not be opened, the singular "Profil"
  // that a block could not be read. The two tests for a missing file and a directory keep them
  // apart.
  EXPECT_EQ(read_profile_block(folder.path() / "none.dat", 0, 1).error(),
            "Profils illisibles : No such file or directory (os error 2)");
  EXPECT_EQ(read_profile_block(folder.path(), 0, 1).error(),
            "Profil illisible : Is a directory (os error 21)");
}

Json profile(const std::string& id) {
  return Json{{"id", id}, {"name", "Profil " + id}, {"modes", Json::array({1, 2.5})}};
}

// The parameter chooses plain or compressed blocks. The constructor prepares the rows but does not
// write them, so a test can add blocks of its own and must then call library.write() before
// loading.
class LoadProfileTest : public ::testing::TestWithParam<bool> {
 protected:
  LoadProfileTest() : library(GetParam()) {
    library.add_device({"spot", "Acme", "Spot", "spot", "12"}, profile("spot"));
    library.add_device({"dup", "Acme", "First", "par", "1"}, profile("dup"));
    // The second "dup" row points to a profile with another id: if it were chosen, the load would
    // fail as the wrong device.
    library.add_device({"dup", "Acme", "Second", "par", "1"}, profile("other"));
    // Four blocks that parse but do not carry the row's id as a string in an object: another id,
    // an array, no id, and a number.
    library.add_device({"liar", "Acme", "Liar", "par", "1"}, profile("someone-else"));
    library.add_device({"list", "Acme", "List", "par", "1"}, Json::array({"id", "list"}));
    library.add_device({"noid", "Acme", "NoId", "par", "1"}, Json{{"name", "x"}});
    library.add_device({"numid", "Acme", "NumId", "par", "1"}, Json{{"id", 5}});
    // These rows have no block of their own. "empty" has length 0 and "huge" is one byte over the
    // limit; "past-end" has an acceptable length but an offset of 1 GiB, so it fails in the read.
    library.add_item({"empty", "", "", "", "", 0, 0});
    library.add_item({"huge", "", "", "", "", 0, kMaxProfileBlock + 1});
    library.add_item({"past-end", "", "", "", "", 1u << 30, 10});
    state.folder = library.path();
  }
  // Stores the bytes exactly as given, whatever encoding the index announces. It must run before
  // library.write(), which copies the collected blocks and rows to disk.
  void write_garbage_block(const std::string& id, const std::string& bytes) {
    auto [offset, length] = library.add_block(bytes);
    library.add_item({id, "", "", "", "", offset, length});
  }
  // A profile that loads comes back as "served ..." and so matches none of the expected texts,
  // while the failure message shows what was returned.
  std::string error_of(const std::string& id) {
    auto r = load_profile(state, id);
    return r ? "served " + write_compact(*r) : r.error();
  }

  LibraryFolder library;
  LibraryState state;
};

TEST_P(LoadProfileTest, ServesTheFirstRowsBlock) {
  library.write();
  EXPECT_EQ(write_compact(load_profile(state, "spot").value()),
            R"({"id":"spot","modes":[1,2.5],"name":"Profil spot"})");
  EXPECT_EQ(write_compact(load_profile(state, "dup").value()), write_compact(profile("dup")));
}

TEST_P(LoadProfileTest, FailureTexts) {
  const std::string json_text = R"({"id":"packed"})";
  // A block of the other encoding than the index says.
  write_garbage_block("other-encoding", GetParam() ? json_text : deflate_raw(json_text));
  // The compressed variant is a sound stream around broken JSON, so the failure comes from parsing
  // and not from inflating.
  write_garbage_block("not-json", GetParam() ? deflate_raw("{\"id\":") : "{\"id\":");
  const std::string packed = deflate_raw(write_compact(profile("cut")));
  write_garbage_block("cut", GetParam() ? packed.substr(0, packed.size() / 2) : "{\"id\":\"cut\"");
  library.write();

  EXPECT_EQ(error_of("nobody"), "Appareil inconnu dans la bibliothèque : nobody");
  // Ids are compared with their case: "spot" exists, "SPOT" does not.
  EXPECT_EQ(error_of("SPOT"), "Appareil inconnu dans la bibliothèque : SPOT");
  EXPECT_EQ(error_of("empty"), "Profil vide ou trop grand.");
  EXPECT_EQ(error_of("huge"), "Profil vide ou trop grand.");
  EXPECT_EQ(error_of("past-end"), "Profil illisible : fin du fichier avant la fin du bloc");
  for (const char* id : {"liar", "list", "noid", "numid"}) {
    EXPECT_EQ(error_of(id), "Profil abîmé (mauvais appareil).") << id;
  }
  EXPECT_EQ(error_of("not-json").rfind("Profil illisible : ", 0), 0u) << error_of("not-json");
  if (GetParam()) {
    EXPECT_EQ(error_of("other-encoding"), "Profil abîmé (décompression).");
    EXPECT_EQ(error_of("cut"), "Profil abîmé (décompression).");
  } else {
    // In a plain library the bytes go straight to the JSON parser, so the same two rows end in a
    // parse error instead of a decompression error.
    EXPECT_EQ(error_of("other-encoding").rfind("Profil illisible : ", 0), 0u);
    EXPECT_EQ(error_of("cut").rfind("Profil illisible : ", 0), 0u);
  }

  // The index is still there, so the row is found and the data file is what fails. Once the index
  // is removed too, the missing library is reported first.
  std::filesystem::remove(library.path() / "profiles.dat");
  EXPECT_EQ(error_of("spot"), "Profils illisibles : No such file or directory (os error 2)");
  std::filesystem::remove(library.path() / "index.json");
  EXPECT_EQ(error_of("spot"), kLibraryMissingText);
}

// Runs each LoadProfileTest case twice, once with plain and once with compressed blocks.
INSTANTIATE_TEST_SUITE_P(PlainAndDeflate, LoadProfileTest, ::testing::Bool());

TEST(LoadProfile, BlockOfExactly64MiBIsServed) {
  LibraryFolder library(false);
  std::string block = R"({"id":"big"})";
  // Spaces after a JSON value are allowed, so the padding fills the block to the limit without
  // changing the profile. Together with "huge", one byte longer, this fixes the limit as
  // inclusive.
  block.resize(kMaxProfileBlock, ' ');
  auto [offset, length] = library.add_block(block);
  library.add_item({"big", "", "", "", "", offset, length});
  library.write();
  LibraryState state;
  state.folder = library.path();
  EXPECT_EQ(write_compact(load_profile(state, "big").value()), R"({"id":"big"})");
}

TEST(LibraryStatus, KeysAndDirInEveryReply) {
  LibraryState state;
  // The literal is split because a hex escape takes every hex digit that follows: written
  // together, the "b" would become part of it.
  state.folder =
      "/nowhere/l\xFF"
      "b";
  // The byte FF cannot stand in JSON text and appears as U+FFFD, the bytes EF BF BD. An
  // unavailable library still answers with each key, using 0, empty texts and null.
  EXPECT_EQ(to_json_text(library_status(state)),
            "{\"available\":false,\"count\":0,\"built\":\"\",\"dir\":\"/nowhere/l\xEF\xBF\xBD"
            "b\",\"sources\":null,\"message\":\"Biblioth\xC3\xA8que absente : copie le dossier "
            "\xC2\xAB library \xC2\xBB dans le dossier de l'application.\"}");

  LibraryFolder library(true);
  library.add_device({"a"}, profile("a"));
  library.write();
  // The same state now points to another folder, and the reply must describe that one.
  state.folder = library.path();
  EXPECT_EQ(to_json_text(library_status(state)),
            R"({"available":true,"count":1,"built":"2024-05-01","dir":")" +
                library.path().native() + R"(","sources":["ofl","qlc"],"message":""})");
}

}  // namespace
}  // namespace tembrin
