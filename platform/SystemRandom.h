// Bytes from the system's cryptographic random source (QRandomGenerator::system(): the
// kernel's on Linux, the system's on Windows), for what must not be guessed: the sealed
// draw's seed, the check-in page's secret and its phones' cookies.
#pragma once

#include <cstddef>
#include <string>

namespace tovrani {

std::string SystemRandomBytes(std::size_t n);
// A phone cookie's id: 16 random bytes as 32 hex digits.
std::string NewPhoneId();

}  // namespace tovrani
