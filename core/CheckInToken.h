// The tokens of the check-in page. The QR code on the stage carries a token that changes every
// 30 seconds, made from a secret of this run and the number of the 30-second window, so a
// photo of the code stops working a minute later; the page's form carries a ticket bound to
// the phone's cookie that lasts long enough to type a name. Core has no cryptography of its
// own: the hashes come in as functions (platform/Digests gives Qt's).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/Digests.h"

namespace tovrani {

// The sealed draw's hashes, under the name the tokens' own accessor leaves free.
using CheckInDigests = Digests;

using WallClock = std::chrono::system_clock;

// What the record keeps of a phone: the SHA-256 of its cookie's id, in hex. The cookie is
// random, so the hash tells nothing of the phone, and it stays the same across a restart.
std::string PhoneHash(const CheckInDigests& digests, std::string_view phoneId);

class CheckInTokens {
 public:
  static constexpr std::chrono::seconds kWindow{30};
  // How many windows a form ticket lasts: time to read the page and type a name.
  static constexpr std::int64_t kTicketWindows = 20;

  // `secret`: random bytes of this run (platform/SystemRandom makes them).
  CheckInTokens(std::string secret, CheckInDigests digests);

  static std::int64_t WindowAt(WallClock::time_point now);

  // The token for the QR code's address now, and whether a token is the current window's or
  // the previous one's.
  std::string QrToken(WallClock::time_point now) const;
  bool AcceptsQrToken(std::string_view token, WallClock::time_point now) const;

  // A form's ticket for the phone of `phoneId`: "<window>.<mac>", accepted for kTicketWindows
  // windows and from that phone only.
  std::string FormTicket(std::string_view phoneId, WallClock::time_point now) const;
  bool AcceptsFormTicket(std::string_view ticket, std::string_view phoneId,
                         WallClock::time_point now) const;

  const CheckInDigests& Digests() const { return digests_; }

 private:
  std::string Mac(std::string_view message) const;
  std::string QrTokenOf(std::int64_t window) const;
  std::string TicketMac(std::int64_t window, std::string_view phoneId) const;

  std::string secret_;
  CheckInDigests digests_;
};

}  // namespace tovrani
