#include "core/CheckInToken.h"

#include <charconv>

namespace tovrani {
namespace {

// 64 bits of the MAC: enough that guessing one within its minute is hopeless, short enough
// for a QR code that a phone reads from across a hall.
constexpr std::size_t kMacHexDigits = 16;

// Compares without stopping at the first difference, so the time taken tells nothing.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace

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
  return seconds >= 0 ? seconds / window : -((-seconds + window - 1) / window);
}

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
  const bool previous = SameText(token, QrTokenOf(window - 1));
  return current || previous;
}

std::string CheckInTokens::TicketMac(std::int64_t window, std::string_view phoneId) const {
  return Mac("form:" + std::to_string(window) + ":" + std::string(phoneId));
}

std::string CheckInTokens::FormTicket(std::string_view phoneId, WallClock::time_point now) const {
  const std::int64_t window = WindowAt(now);
  return std::to_string(window) + "." + TicketMac(window, phoneId);
}

bool CheckInTokens::AcceptsFormTicket(std::string_view ticket, std::string_view phoneId,
                                      WallClock::time_point now) const {
  const std::size_t dot = ticket.find('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::int64_t window = 0;
  const auto [end, error] = std::from_chars(ticket.data(), ticket.data() + dot, window);
  if (error != std::errc() || end != ticket.data() + dot) return false;
  const std::int64_t age = WindowAt(now) - window;
  if (age < 0 || age >= kTicketWindows) return false;
  return SameText(ticket.substr(dot + 1), TicketMac(window, phoneId));
}

}  // namespace tovrani
