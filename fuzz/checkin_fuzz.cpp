// Any bytes as a request to the check-in page: the answer is made without a crash, a leak or
// undefined behaviour, is always one of the page's statuses, and never echoes a tag.
//
// The input is the request's fields separated by NUL bytes: method, target, content type,
// cookie, body. In the target and body "{t}" stands for the current QR token and "{f}" for
// the form ticket of the cookie's phone, and in the cookie "{c}" for a phone's cookie as the
// server makes it, so the fuzzer reaches past the token and cookie checks.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/CheckInPage.h"
#include "core/WinnersRecord.h"
#include "tests/core/FakeDigests.h"

namespace {

std::string Replace(std::string text, std::string_view from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovrani;
  static const CheckInTokens tokens("fuzz secret", FakeDigests());
  static const WallClock::time_point now{std::chrono::seconds(1'797'336'000)};

  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string fields[5];
  for (std::string& field : fields) {
    const std::size_t nul = input.find('\0');
    field = std::string(input.substr(0, nul));
    input = nul == std::string_view::npos ? std::string_view{} : input.substr(nul + 1);
  }
  CheckIn book({{"王芳", "技术部"}, {"王芳", "财务部"}, {"李雷", ""}, {"<b>&</b>", "x"}}, "unused");
  book.SetRecordWriter([](const std::vector<CheckInRow>& rows) {
    if (!rows.empty() && rows.front().Name == "李雷") throw RecordWriteError("unused", ENOSPC);
  });
  RateLimiter limiter(1'000'000, std::chrono::seconds(10));
  CheckInDesk desk{book, tokens, limiter, [] { return std::string(32, 'e'); }};

  fields[3] = Replace(fields[3], "{c}", tokens.PhoneCookie(std::string(32, 'd')));
  const std::string phoneId = CookieValue(fields[3], kPhoneCookie);
  const std::string token = tokens.QrToken(now);
  const std::string ticket = tokens.FormTicket(phoneId, now);
  CheckInRequest request{fields[0],
                         Replace(fields[1], "{t}", token),
                         fields[2],
                         fields[3],
                         "10.0.0.2",
                         Replace(Replace(fields[4], "{f}", ticket), "{t}", token)};
  request.TooLarge = size > 0 && (data[0] & 0x80) != 0;
  // The same request twice: a second answer follows from the first's check-in.
  for (int i = 0; i < 2; ++i) {
    const CheckInReply reply = AnswerCheckIn(request, desk, now, {});
    switch (reply.Status) {
      case 200: case 400: case 403: case 404: case 405: case 413: case 429: case 431: case 503:
        break;
      default:
        __builtin_trap();
    }
    if (reply.Body.find("<b>&") != std::string::npos) __builtin_trap();
  }
  return 0;
}
