// The hashes of the sealed draw (core/Notary), from Qt: SHA-256 and HMAC-SHA256. The core
// takes them through its Digests struct, so it needs no cryptography of its own.
#pragma once

#include "core/Notary.h"

namespace tovrani {

Digests QtDigests();

}  // namespace tovrani
