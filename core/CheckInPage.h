// What the check-in page answers, apart from any socket: platform/CheckInServer hands each
// request here as bytes and sends back the reply, so every answer can be tested and fuzzed
// without a network. One small Chinese page for phones, plain HTML forms that work with
// scripts off and nothing loaded from elsewhere:
//
//   GET  /c?t=<QR token>        the name box (and the phone's cookie, the first time)
//   POST /c  n=<name>           one entrant of that name: "是你吗？"; several: their remarks
//                               to choose from; none: "名单中没有找到，请联系工作人员"
//   POST /c  n, p=<entrant>     "是你吗？" with the 确认签到 button
//   POST /c  n, p, ok=1, c      the check-in, then "已签到 ✓"
//
// Every POST carries the form's ticket (f, see core/CheckInToken.h); the check-in itself the
// confirmation (c) of the "是你吗？" page of that entrant, used once. One phone checks in one
// person: a phone, known by its cookie or by its address on the hall's network, that checked
// in someone is told "这部手机已为 X 签到；请本人用自己的手机签到" for anyone else. The computer's
// own address (127.0.0.1) is the staff's, trying the page: the address rule is not for it.
// Remarks are shown only to tell apart entrants of the name typed; no other name is ever shown
// or hinted at but the one a phone or its address checked in.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/CheckIn.h"
#include "core/CheckInToken.h"
#include "core/PhoneSessions.h"
#include "core/RateLimit.h"

namespace tovrani {

inline constexpr std::string_view kCheckInPath = "/c";
inline constexpr std::string_view kPhoneCookie = "tovrani_phone";
// The computer's own address: requests from it are the staff's, not a phone's.
inline constexpr std::string_view kComputersOwnAddress = "127.0.0.1";
// The most a request may be (request line and headers), and its body.
inline constexpr std::size_t kMostRequestBytes = 4096;
inline constexpr std::size_t kMostBodyBytes = 1024;

struct CheckInRequest {
  std::string Method;
  std::string Target;  // the request line's path and query, as sent
  std::string ContentType;
  std::string Cookie;   // the Cookie header
  std::string Address;  // the phone's, dotted; kept in memory only, never written
  std::string Body;
  // Found by the server as the request came in.
  bool TooLarge = false;      // request line and headers over kMostRequestBytes
  bool BodyTooLarge = false;  // body over kMostBodyBytes
};

struct CheckInReply {
  int Status = 200;
  std::string ContentType;  // with its charset
  std::string Body;
  // Headers of this answer beyond those of every answer (CheckInCommonHeaders).
  std::vector<std::pair<std::string, std::string>> Headers;
};

// The headers every answer carries: no caching, a content policy that lets nothing in from
// outside, no type sniffing, no referrer (the address holds a token).
const std::vector<std::pair<std::string, std::string>>& CheckInCommonHeaders();

// What the page works with. NewPhoneId makes random hex of 32 digits (a cookie's id, a
// confirmation's nonce). Sessions is the page's own memory of phones.
struct CheckInDesk {
  CheckIn& Book;
  const CheckInTokens& Tokens;
  RateLimiter& Limiter;
  std::function<std::string()> NewPhoneId;
  PhoneSessions Sessions{};
};

CheckInReply AnswerCheckIn(const CheckInRequest& request, CheckInDesk& desk,
                           WallClock::time_point now, RateLimiter::Clock::time_point steadyNow);

// The address the QR code shows: http://<host>:<port>/c?t=<token>.
std::string CheckInUrl(std::string_view host, int port, std::string_view token);

// The pieces, for tests. Percent-decoding ('+' is a space); false for a broken escape.
bool DecodeFormText(std::string_view text, std::string& decoded);
// name=value pairs separated by '&', decoded; false for a broken escape.
bool ParseFormFields(std::string_view text,
                     std::vector<std::pair<std::string, std::string>>& fields);
// The value of a cookie of the Cookie header, empty when absent.
std::string CookieValue(std::string_view header, std::string_view name);
// Text made safe inside HTML, in an element or an attribute; control bytes and direction
// controls (WithoutDirectionControls) are dropped.
std::string EscapeHtml(std::string_view text);

}  // namespace tovrani
