/*
 * Adapts Qt's hash functions to the string views and fixed-size digests that core uses, and draws
 * the random bytes that phone ids are made from.
 */
#include "platform/CheckInDigests.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <algorithm>

namespace tovrani {
namespace {

QByteArray Bytes(std::string_view text) {
  // The length is passed explicitly, so a zero byte inside a random key does not cut it short.
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

Digest256 DigestOf(const QByteArray& result) {
  Digest256 digest{};
  // Copies no more than either side holds; a shorter result would leave the remaining bytes zero.
  std::copy_n(reinterpret_cast<const std::uint8_t*>(result.constData()),
              std::min<std::size_t>(digest.size(), static_cast<std::size_t>(result.size())),
              digest.begin());
  return digest;
}

}  // namespace

CheckInDigests QtCheckInDigests() {
  return {
      [](std::string_view message) {
        return DigestOf(QCryptographicHash::hash(Bytes(message), QCryptographicHash::Sha256));
      },
      [](std::string_view key, std::string_view message) {
        // Qt takes the message first and the key second, the reverse of this function's own
        // parameters.
        return DigestOf(QMessageAuthenticationCode::hash(Bytes(message), Bytes(key),
                                                         QCryptographicHash::Sha256));
      },
  };
}

std::string RandomBytes(std::size_t size) {
  std::string bytes(size, '\0');
  // The bound is exclusive, so each draw gives 0 to 255; a size of 0 gives an empty string.
  for (char& byte : bytes)
    byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
  return bytes;
}

std::string NewPhoneId() {
  const std::string bytes = RandomBytes(16);
  return HexOf(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace tovrani
