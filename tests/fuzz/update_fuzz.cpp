// Any bytes as the update manifest, its versions and date, and as a minisign signature and key;
// and any bytes signed here with a key made at start must pass the check, and fail once changed.
#include <sodium.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "json/base64.hpp"
#include "update/minisign.hpp"
#include "update/updater.hpp"

using namespace tembrin;

namespace {

// Drives the update code with raw input and with signatures made here. SigningKey builds a
// minisign key pair and writes signature files, key() shares one instance, and check_signed
// requires its signatures to verify and to fail on changed data. The entry point also checks the
// manifest reader and version comparison, then splits the input at NUL bytes into signature, key
// and data for a verification whose result is left open.
struct SigningKey {
  std::array<std::uint8_t, 8> id{1, 2, 3, 4, 5, 6, 7, 8};
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> pk{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> sk{};
  std::string public_file;

  SigningKey() {
    if (sodium_init() < 0) std::abort();
    std::array<std::uint8_t, crypto_sign_SEEDBYTES> seed{};
    // A fixed seed gives the same key in every run, so a failing input fails again when replayed.
    seed.fill(42);
    crypto_sign_seed_keypair(pk.data(), sk.data(), seed.data());
    // The key line holds 2 bytes of algorithm, 8 of key id and 32 of public key, 42 bytes before
    // base64.
    std::vector<std::uint8_t> body{'E', 'd'};
    body.insert(body.end(), id.begin(), id.end());
    body.insert(body.end(), pk.begin(), pk.end());
    public_file = "untrusted comment: minisign public key\n" + base64_encode(body) + "\n";
  }

  // A .minisig file for `data`: "ED" signs its BLAKE2b-512 digest, "Ed" the data itself.
  std::string sign(const std::vector<std::uint8_t>& data, bool prehashed,
                   std::string_view comment) const {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    const std::uint8_t* message = data.data();
    std::size_t length = data.size();
    if (prehashed) {
      crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
      message = digest.data();
      length = digest.size();
    }
    std::array<std::uint8_t, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr, message, length, sk.data());
    // The tag has to match what was signed above, as it tells the verifier whether to hash the
    // data first. The line is 2 + 8 + 64 = 74 bytes.
    std::vector<std::uint8_t> line{'E', prehashed ? std::uint8_t('D') : std::uint8_t('d')};
    line.insert(line.end(), id.begin(), id.end());
    line.insert(line.end(), signature.begin(), signature.end());
    // The second signature covers the first one followed by the comment, which ties the trusted
    // comment to this signature.
    std::vector<std::uint8_t> with_comment(signature.begin(), signature.end());
    with_comment.insert(with_comment.end(), comment.begin(), comment.end());
    std::array<std::uint8_t, crypto_sign_BYTES> global{};
    crypto_sign_detached(global.data(), nullptr, with_comment.data(), with_comment.size(),
                         sk.data());
    return "untrusted comment: signature\n" + base64_encode(line) +
           "\ntrusted comment: " + std::string(comment) + "\n" +
           base64_encode(global.data(), global.size()) + "\n";
  }
};

// Built on the first call, then shared by all inputs, so key generation is paid for once.
const SigningKey& key() {
  static const SigningKey k;
  return k;
}

std::vector<std::uint8_t> bytes_of(std::string_view s) {
  return {s.begin(), s.end()};
}

void check_signed(std::string_view text) {
  const auto data = bytes_of(text);
  // The trusted comment is one line of the file.
  std::string comment(text.substr(0, text.size() < 60 ? text.size() : 60));
  std::erase_if(comment, [](char c) { return c == '\n' || c == '\r'; });
  // The input itself picks the mode: an even first byte such as 'b' (98) is prehashed, an odd one
  // such as 'a' (97) is not. Empty input counts as prehashed.
  const bool prehashed = text.empty() || (text[0] & 1) == 0;
  const std::string sig = key().sign(data, prehashed, comment);
  if (!verify_minisign(data, sig, key().public_file)) std::abort();
  // The verifier has to take both files wrapped in another layer of base64 as well as plain.
  const std::string sig64 = base64_encode(bytes_of(sig));
  const std::string key64 = base64_encode(bytes_of(key().public_file));
  if (!verify_minisign(data, sig64, key64)) std::abort();
  auto changed = data;
  // One extra byte changes the message even when the data is empty.
  changed.push_back(0);
  if (verify_minisign(changed, sig, key().public_file)) std::abort();
}

// Parts separated by NUL bytes.
std::vector<std::string_view> parts_of(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto nul = text.find('\0');
    // Without a further NUL the count is npos and substr takes the rest. At least one part is
    // therefore returned, possibly empty, which makes parts[0] valid for every input.
    parts.push_back(text.substr(0, nul));
    if (nul == std::string_view::npos) return parts;
    text.remove_prefix(nul + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  UpdaterSettings settings;
  settings.current_version = "0.2.0";
  if (auto found = read_update_manifest(text, settings); found.ok() && found->has_value()) {
    // An update may be offered only if it is strictly newer than the current version.
    if (compare_versions((*found)->version, settings.current_version) != 1) std::abort();
  }
  (void)update_date_text(text);

  const auto parts = parts_of(text);
  for (std::string_view other : {std::string_view("0.2.0"), std::string_view("1.0.0-rc.1"),
                                 parts.size() > 1 ? parts[1] : std::string_view()}) {
    const auto ab = compare_versions(parts[0], other);
    const auto ba = compare_versions(other, parts[0]);
    // Swapping the arguments must flip the sign, and a version that cannot be compared must fail
    // in both orders.
    if (ab.has_value() != ba.has_value() || (ab && *ab != -*ba)) std::abort();
  }

  // signature, public key (this key when left out), data.
  const std::string_view pub =
      parts.size() > 1 && !parts[1].empty() ? parts[1] : std::string_view(key().public_file);
  std::vector<std::uint8_t> signed_data;
  // The 2 skips both separators. Data is cut from the text and not taken from parts[2], so that it
  // keeps its own NULs: in "s\0k\0a\0b" it starts at 1 + 1 + 2 = 4 and is "a\0b".
  if (parts.size() > 2) signed_data = bytes_of(text.substr(parts[0].size() + parts[1].size() + 2));
  (void)verify_minisign(signed_data, parts[0], pub);

  check_signed(text);
  return 0;
}
