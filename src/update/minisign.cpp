// Minisign file formats over libsodium's Ed25519 and BLAKE2b.
#include "update/minisign.hpp"

#include <sodium.h>

#include <array>
#include <cstring>
#include <string>

#include "json/base64.hpp"

namespace tembrin {
namespace {

// Checks a detached minisign signature over a byte buffer and returns an error text at the first
// step that fails. verify_minisign reads the public key, splits the signature text into lines,
// compares key ids, verifies the data or its digest, and then verifies a second signature that
// covers the first one and the trusted comment. Key and signature may each be given as text or as
// the base64 of that text, which file_text evens out. The decoded key and the first signature
// share a layout: two algorithm letters, the key id, then the key or signature bytes.
constexpr std::size_t kKeyIdSize = 8;

// The views point into `text`, so the caller must keep that string alive. Blank lines inside are
// kept because the signature is read by line index; a final newline adds no extra line.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto nl = text.find('\n');
    auto line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

// A file given either as its text or as the base64 of its text.
std::string file_text(std::string_view given) {
  if (given.rfind("untrusted comment:", 0) == 0) return std::string(given);
  std::string compact;
  for (char c : given) {
    if (c != '\n' && c != '\r' && c != ' ') compact.push_back(c);
  }
  auto decoded = base64_decode(compact);
  // Input that does not decode is passed on unchanged, and the callers' format checks refuse it.
  if (!decoded) return std::string(given);
  return std::string(decoded->begin(), decoded->end());
}

struct PublicKey {
  std::array<std::uint8_t, kKeyIdSize> id;
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> key;
};

Result<PublicKey> read_public_key(std::string_view given) {
  const std::string text = file_text(given);
  const auto lines = lines_of(text);
  std::string_view body;
  // The comment line is optional: the body is the first non-empty line that is not one.
  for (auto line : lines) {
    if (!line.empty() && line.rfind("untrusted comment:", 0) != 0) {
      body = line;
      break;
    }
  }
  auto bytes = base64_decode(body);
  // 2 + 8 + 32 = 42 bytes. The length is tested first, so the letters and both copies below stay
  // inside the buffer.
  if (!bytes || bytes->size() != 2 + kKeyIdSize + crypto_sign_PUBLICKEYBYTES ||
      (*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
    return make_error("Clé publique de mise à jour illisible.");
  }
  PublicKey pk;
  std::memcpy(pk.id.data(), bytes->data() + 2, kKeyIdSize);
  std::memcpy(pk.key.data(), bytes->data() + 2 + kKeyIdSize, pk.key.size());
  return pk;
}

}  // namespace

Status verify_minisign(const std::vector<std::uint8_t>& data, std::string_view signature,
                       std::string_view public_key) {
  // sodium_init gives 1 when the library is already set up, so only a negative result is a failure
  // and repeated calls do no harm.
  if (sodium_init() < 0) return make_error("Vérification de signature indisponible.");
  auto pk = read_public_key(public_key);
  if (!pk) return std::move(pk).take_error();

  const std::string text = file_text(signature);
  const auto lines = lines_of(text);
  if (lines.size() < 4 || lines[0].rfind("untrusted comment:", 0) != 0 ||
      lines[2].rfind("trusted comment: ", 0) != 0) {
    return make_error("Signature de la mise à jour illisible.");
  }
  auto sig = base64_decode(lines[1]);
  auto global = base64_decode(lines[3]);
  // 74 bytes for the first signature and 64 for the second, which carries neither letters nor key
  // id. The pointer arithmetic below relies on these lengths.
  if (!sig || sig->size() != 2 + kKeyIdSize + crypto_sign_BYTES || !global ||
      global->size() != crypto_sign_BYTES) {
    return make_error("Signature de la mise à jour illisible.");
  }
  // "ED" means the BLAKE2b digest of the data was signed, "Ed" the data itself. The public key
  // carries "Ed" in both cases.
  const bool prehashed = (*sig)[0] == 'E' && (*sig)[1] == 'D';
  const bool legacy = (*sig)[0] == 'E' && (*sig)[1] == 'd';
  if (!prehashed && !legacy) return make_error("Signature de la mise à jour illisible.");
  // A matching id proves nothing about the data; the comparison lets a different key be reported
  // apart from a signature that does not match.
  if (std::memcmp(sig->data() + 2, pk->id.data(), kKeyIdSize) != 0) {
    return make_error("La mise à jour est signée avec une autre clé.");
  }
  const std::uint8_t* signature_bytes = sig->data() + 2 + kKeyIdSize;

  int verified;
  if (prehashed) {
    // The format signs the full 64-byte digest, so a shorter one would fail to verify.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest;
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    verified =
        crypto_sign_verify_detached(signature_bytes, digest.data(), digest.size(), pk->key.data());
  } else {
    verified =
        crypto_sign_verify_detached(signature_bytes, data.data(), data.size(), pk->key.data());
  }
  if (verified != 0) return make_error("La signature de la mise à jour ne correspond pas.");

  // The trusted comment is signed together with the signature itself.
  const std::string_view comment = lines[2].substr(std::strlen("trusted comment: "));
  // The signed message is the 64 signature bytes followed by the comment without its prefix or
  // line ending. A comment moved over from another signature therefore fails, even when the data
  // itself verified.
  std::vector<std::uint8_t> signed_comment(signature_bytes, signature_bytes + crypto_sign_BYTES);
  signed_comment.insert(signed_comment.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(global->data(), signed_comment.data(), signed_comment.size(),
                                  pk->key.data()) != 0) {
    return make_error("La signature de la mise à jour ne correspond pas.");
  }
  return {};
}

}  // namespace tembrin
