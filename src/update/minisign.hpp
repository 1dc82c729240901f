// Checking a minisign signature (prehashed "ED" and legacy "Ed") against a public key.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace tembrin {

// `public_key` is the base64 text of a minisign public-key file (or that file's text);
// `signature` the text of a .minisig file (or its base64). Checks the algorithm, the key id,
// the signature of the data and the signature of the trusted comment.
Status verify_minisign(const std::vector<std::uint8_t>& data, std::string_view signature,
                       std::string_view public_key);

}  // namespace tembrin
