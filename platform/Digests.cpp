/*
 * Supplies SHA-256 and HMAC-SHA256 as two plain functions over string views, converting to and
 * from Qt's byte arrays.
 */
#include "platform/Digests.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <algorithm>

namespace tovrani {
namespace {

QByteArray Bytes(std::string_view text) {
  // Wraps the caller's memory without copying, so the result must not outlive the view.
  return QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size()));
}

Digest DigestOf(const QByteArray& result) {
  Digest digest{};
  std::copy_n(reinterpret_cast<const std::uint8_t*>(result.constData()),
              std::min<std::size_t>(digest.size(), static_cast<std::size_t>(result.size())),
              digest.begin());
  return digest;
}

}  // namespace

Digests QtDigests() {
  return Digests{
      [](std::string_view bytes) {
        return DigestOf(QCryptographicHash::hash(Bytes(bytes), QCryptographicHash::Sha256));
      },
      [](std::string_view key, std::string_view message) {
        // Qt takes the message before the key, the reverse of this lambda's parameters; swapping
        // them would still compile.
        return DigestOf(QMessageAuthenticationCode::hash(Bytes(message), Bytes(key),
                                                         QCryptographicHash::Sha256));
      },
  };
}

}  // namespace tovrani
