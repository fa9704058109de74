// The tokens of the check-in page, all made with a secret of this run. The QR code on the stage
// carries a token that changes every 30 seconds, made from the number of the 30-second window,
// so a photo of the code stops working a minute later. A phone's cookie is a random id with its
// MAC, so a cookie the server never gave is no phone. The page's form carries a ticket bound to
// the phone and to the window in which the phone read the code: the ticket is handed on from
// page to page but never renewed, so a sight of the code is good for a few minutes only. The
// "是你吗？" page carries a confirmation bound to the phone, that ticket's window and the one
// entrant it shows, which core/PhoneSessions lets be used once. Core has no cryptography of its
// own: the hashes come in as functions (platform/Digests gives Qt's).
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/Digests.h"

namespace tovrani {

// The sealed draw's hashes, under the name the tokens' own accessor leaves free.
using CheckInDigests = Digests;

using WallClock = std::chrono::system_clock;

// What the record keeps of a phone: the SHA-256 of its cookie, in hex. The cookie is random,
// so the hash tells nothing of the phone, and it stays the same across a restart.
std::string PhoneHash(const CheckInDigests& digests, std::string_view phoneId);

class CheckInTokens {
 public:
  static constexpr std::chrono::seconds kWindow{30};
  // How many windows a form ticket lasts from the window its phone read the QR code in: time
  // to read the page and type a name, and no more.
  static constexpr std::int64_t kTicketWindows = 10;

  // `secret`: random bytes of this run (platform/SystemRandom makes them).
  CheckInTokens(std::string secret, CheckInDigests digests);

  static std::int64_t WindowAt(WallClock::time_point now);

  // The token for the QR code's address now, and whether a token is the current window's or
  // the previous one's.
  std::string QrToken(WallClock::time_point now) const;
  bool AcceptsQrToken(std::string_view token, WallClock::time_point now) const;

  // A phone's cookie made from `randomId` (random hex, platform/SystemRandom's NewPhoneId):
  // "<id>.<mac>". MintedPhone says whether a cookie is one of this run's.
  std::string PhoneCookie(std::string_view randomId) const;
  bool MintedPhone(std::string_view cookie) const;

  // A form's ticket for the phone of `phoneId` whose QR code was read in window `origin`:
  // "<origin>.<mac>", accepted from that phone only, until kTicketWindows windows after
  // `origin`. AcceptedFormTicket gives the origin of a ticket it accepts.
  std::string FormTicket(std::string_view phoneId, std::int64_t origin) const;
  std::optional<std::int64_t> AcceptedFormTicket(std::string_view ticket, std::string_view phoneId,
                                                 WallClock::time_point now) const;
  // The same, with the QR code read at `now`.
  std::string FormTicket(std::string_view phoneId, WallClock::time_point now) const;
  bool AcceptsFormTicket(std::string_view ticket, std::string_view phoneId,
                         WallClock::time_point now) const;

  // The confirmation of the "是你吗？" page: "<origin>.<nonce>.<mac>", bound to the phone, the
  // origin of the ticket it came with (whose own life bounds its life), and the entrant's
  // index and name. `nonce`: hex, up to 32 digits. That it is used once is PhoneSessions'
  // to keep.
  std::string ConfirmToken(std::string_view phoneId, std::int64_t origin, std::string_view nonce,
                           std::size_t entrant, std::string_view name) const;
  bool AcceptsConfirmToken(std::string_view token, std::string_view phoneId, std::int64_t origin,
                           std::size_t entrant, std::string_view name) const;

  const CheckInDigests& Digests() const { return digests_; }

 private:
  std::string Mac(std::string_view message) const;
  std::string QrTokenOf(std::int64_t window) const;
  std::string TicketMac(std::int64_t window, std::string_view phoneId) const;
  std::string ConfirmMac(std::string_view phoneId, std::int64_t origin, std::string_view nonce,
                         std::size_t entrant, std::string_view name) const;
  bool Fresh(std::int64_t origin, WallClock::time_point now) const;

  std::string secret_;
  CheckInDigests digests_;
};

}  // namespace tovrani
