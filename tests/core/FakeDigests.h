// Stand-ins for SHA-256 and HMAC-SHA256 in core's tests, which have no cryptography: each
// message gets its own 32 bytes (FNV-1a stretched), which is all the token and phone logic
// relies on. platform_tests run the real ones.
#pragma once

#include <string>
#include <string_view>

#include "core/CheckInToken.h"

namespace tovrani {

inline Digest FakeHash(std::string_view message) {
  Digest digest{};
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < digest.size(); ++i) {
    for (char c : message) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    h = (h ^ i) * 1099511628211ull;
    digest[i] = static_cast<std::uint8_t>(h >> 56);
  }
  return digest;
}

inline CheckInDigests FakeDigests() {
  return {FakeHash, [](std::string_view key, std::string_view message) {
            return FakeHash(std::string(key) + '\x01' + std::string(message));
          }};
}

}  // namespace tovrani
