/*
 * Makes the check-in tokens and checks them again without storing any: each is a truncated HMAC
 * under this run's secret, with what the check needs in clear beside it where the caller does not
 * already hold it. A check rebuilds the MAC from those parts and compares. The window number from
 * WindowAt is the only clock, so lifetimes count in whole windows. A phone's QR token leads to a
 * form ticket, whose accepted origin then goes into the confirmation. Nothing here changes after
 * construction.
 */
#include "core/CheckInToken.h"

#include <algorithm>
#include <charconv>

namespace tovrani {
namespace {

// 64 bits of the MAC: enough that guessing one within its minute is hopeless, short enough
// for a QR code that a phone reads from across a hall.
constexpr std::size_t kMacHexDigits = 16;
constexpr std::size_t kPhoneIdDigits = 32;
constexpr std::size_t kMostNonceDigits = 32;

// Compares without stopping at the first difference, so the time taken tells nothing.
bool SameText(std::string_view a, std::string_view b) {
  // Unequal lengths may end the comparison early, since the length of a MAC is no secret.
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

// Lower case only, and empty text passes, so callers check the length themselves.
bool IsHex(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The window at the head of "<window>.<rest>", and the rest.
std::optional<std::int64_t> WindowOf(std::string_view token, std::string_view& rest) {
  // The number must fill everything before the first dot: "12.ab" gives 12 and "ab", while ".ab"
  // and "12x.ab" are refused. On refusal `rest` is left untouched.
  const std::size_t dot = token.find('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::int64_t window = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + dot, window);
  if (error != std::errc() || end != token.data() + dot) return std::nullopt;
  rest = token.substr(dot + 1);
  return window;
}

}  // namespace

// The run's secret stays out of this hash, because one made with it would differ after a restart.
std::string PhoneHash(const CheckInDigests& digests, std::string_view phoneId) {
  const Digest digest = digests.Sha256(phoneId);
  return HexOf(digest);
}

CheckInTokens::CheckInTokens(std::string secret, CheckInDigests digests)
    : secret_(std::move(secret)), digests_(std::move(digests)) {}

std::int64_t CheckInTokens::WindowAt(WallClock::time_point now) {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  // Floor division, so a clock before 1970 still steps once every window.
  const std::int64_t window = kWindow.count();
  // Seconds 0 to 29 are window 0 and 30 to 59 window 1; -1 and -30 both give -1, and -31 gives -2.
  return seconds >= 0 ? seconds / window : -((-seconds + window - 1) / window);
}

// Callers start each message with its kind ("qr:", "phone:", "form:", "confirm:"), so a MAC made
// for one kind is not accepted as another. A new kind needs a prefix of its own.
std::string CheckInTokens::Mac(std::string_view message) const {
  const Digest digest = digests_.HmacSha256(secret_, message);
  return HexOf(digest).substr(0, kMacHexDigits);
}

std::string CheckInTokens::QrTokenOf(std::int64_t window) const {
  return Mac("qr:" + std::to_string(window));
}

std::string CheckInTokens::QrToken(WallClock::time_point now) const {
  return QrTokenOf(WindowAt(now));
}

bool CheckInTokens::AcceptsQrToken(std::string_view token, WallClock::time_point now) const {
  const std::int64_t window = WindowAt(now);
  // Both are worked out every time, so the answer takes as long either way.
  const bool current = SameText(token, QrTokenOf(window));
  // A token first shown at second 30 is window 1's and is accepted through second 89, so a phone
  // that reads the code just before it changes still gets in.
  const bool previous = SameText(token, QrTokenOf(window - 1));
  return current || previous;
}

// The id is not checked here, but MintedPhone accepts only 32 lower-case hex digits.
std::string CheckInTokens::PhoneCookie(std::string_view randomId) const {
  return std::string(randomId) + "." + Mac("phone:" + std::string(randomId));
}

bool CheckInTokens::MintedPhone(std::string_view cookie) const {
  const std::size_t dot = cookie.find('.');
  // This also refuses a cookie without a dot, as npos is not 32. The whole must be 32 + 1 + 16 =
  // 49 characters.
  if (dot != kPhoneIdDigits || cookie.size() != kPhoneIdDigits + 1 + kMacHexDigits) return false;
  const std::string_view id = cookie.substr(0, dot);
  return IsHex(id) && SameText(cookie.substr(dot + 1), Mac("phone:" + std::string(id)));
}

bool CheckInTokens::Fresh(std::int64_t origin, WallClock::time_point now) const {
  const std::int64_t age = WindowAt(now) - origin;
  // A ticket of origin 100 holds in windows 100 to 109; an origin ahead of the clock is refused.
  return age >= 0 && age < kTicketWindows;
}

std::string CheckInTokens::TicketMac(std::int64_t window, std::string_view phoneId) const {
  return Mac("form:" + std::to_string(window) + ":" + std::string(phoneId));
}

// When handing a ticket on, pass the origin that AcceptedFormTicket gave: the overload taking the
// time would start its life afresh.
std::string CheckInTokens::FormTicket(std::string_view phoneId, std::int64_t origin) const {
  return std::to_string(origin) + "." + TicketMac(origin, phoneId);
}

std::string CheckInTokens::FormTicket(std::string_view phoneId, WallClock::time_point now) const {
  return FormTicket(phoneId, WindowAt(now));
}

std::optional<std::int64_t> CheckInTokens::AcceptedFormTicket(std::string_view ticket,
                                                              std::string_view phoneId,
                                                              WallClock::time_point now) const {
  std::string_view mac;
  const std::optional<std::int64_t> origin = WindowOf(ticket, mac);
  if (!origin || !Fresh(*origin, now) || !SameText(mac, TicketMac(*origin, phoneId)))
    return std::nullopt;
  return origin;
}

bool CheckInTokens::AcceptsFormTicket(std::string_view ticket, std::string_view phoneId,
                                      WallClock::time_point now) const {
  return AcceptedFormTicket(ticket, phoneId, now).has_value();
}

std::string CheckInTokens::ConfirmMac(std::string_view phoneId, std::int64_t origin,
                                      std::string_view nonce, std::size_t entrant,
                                      std::string_view name) const {
  // The name last: it is the one part that may hold the separator.
  return Mac("confirm:" + std::to_string(origin) + ":" + std::string(nonce) + ":" +
             std::string(phoneId) + ":" + std::to_string(entrant) + ":" + std::string(name));
}

std::string CheckInTokens::ConfirmToken(std::string_view phoneId, std::int64_t origin,
                                        std::string_view nonce, std::size_t entrant,
                                        std::string_view name) const {
  return std::to_string(origin) + "." + std::string(nonce) + "." +
         ConfirmMac(phoneId, origin, nonce, entrant, name);
}

// Neither age nor earlier use is checked here, so `origin` must come from a ticket just accepted.
// With the name in the MAC, a confirmation fails if the index has come to stand for another name.
bool CheckInTokens::AcceptsConfirmToken(std::string_view token, std::string_view phoneId,
                                        std::int64_t origin, std::size_t entrant,
                                        std::string_view name) const {
  std::string_view rest;
  const std::optional<std::int64_t> made = WindowOf(token, rest);
  const std::size_t dot = rest.find('.');
  // An unreadable window leaves `made` empty, which equals no origin, so it is refused here too.
  if (made != origin || dot == std::string_view::npos || dot == 0 || dot > kMostNonceDigits)
    return false;
  const std::string_view nonce = rest.substr(0, dot);
  // Hex alone keeps ':' out of the nonce, so it cannot shift the fields of the MAC's message.
  return IsHex(nonce) &&
         SameText(rest.substr(dot + 1), ConfirmMac(phoneId, origin, nonce, entrant, name));
}

}  // namespace tovrani
