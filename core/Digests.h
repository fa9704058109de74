// The hashes the sealed draw and the check-in page use. Core has no cryptography of its own:
// the platform gives SHA-256 and HMAC-SHA256 as functions (platform/Digests.h gives Qt's).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tovrani {

using Digest = std::array<std::uint8_t, 32>;

struct Digests {
  std::function<Digest(std::string_view bytes)> Sha256;
  std::function<Digest(std::string_view key, std::string_view message)> HmacSha256;
};

// Lower-case hex of some bytes.
std::string HexOf(std::string_view bytes);
std::string HexOf(const Digest& digest);

}  // namespace tovrani
