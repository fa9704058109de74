// The hashes and random bytes of the check-in, from Qt: core/CheckInToken.h takes the hashes
// as functions so that core needs no cryptography of its own.
#pragma once

#include <cstddef>
#include <string>

#include "core/CheckInToken.h"

namespace tovrani {

// SHA-256 and HMAC-SHA256 by QCryptographicHash and QMessageAuthenticationCode.
CheckInDigests QtCheckInDigests();
// `size` bytes from the system's random source, for the run's secret.
std::string RandomBytes(std::size_t size);
// A phone cookie's id: 16 random bytes as 32 hex digits.
std::string NewPhoneId();

}  // namespace tovrani
