/*
 * Cuts the system generator's 32-bit words into a byte string of the length asked.
 */
#include "platform/SystemRandom.h"

#include <QRandomGenerator>
#include <cstdint>

#include "core/Digests.h"

namespace tovrani {

std::string SystemRandomBytes(std::size_t n) {
  std::string bytes;
  bytes.reserve(n);
  QRandomGenerator* system = QRandomGenerator::system();
  while (bytes.size() < n) {
    const std::uint32_t word = system->generate();
    // The size test drops the last word's unused bytes: n = 6 takes four, then two.
    for (int shift = 0; shift < 32 && bytes.size() < n; shift += 8)
      bytes += static_cast<char>((word >> shift) & 0xFF);
  }
  return bytes;
}

std::string NewPhoneId() { return HexOf(SystemRandomBytes(16)); }

}  // namespace tovrani
