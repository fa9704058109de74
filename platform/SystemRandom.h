// Bytes from the system's cryptographic random source (QRandomGenerator::system(): the
// kernel's on Linux, the system's on Windows), for what must not be guessed: the sealed
// draw's seed.
#pragma once

#include <cstddef>
#include <string>

namespace tovrani {

std::string SystemRandomBytes(std::size_t n);

}  // namespace tovrani
