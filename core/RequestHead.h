// What the check-in server's front door decides before the HTTP library sees a connection's
// bytes: whether they hold one whole request that the page can answer, one to refuse at once,
// or not enough yet; how long a connection may take to send it; and the refusal's bytes.
// platform/CheckInServer looks at what has arrived without taking it off the socket, and hands
// a connection to the library only once its request is whole and plain. The library then never
// waits on a slow sender, and never words a refusal of its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace tovrani {

// The most header fields (the request line not counted) and cookies a request may carry. A
// phone's browser sends about a dozen fields and our one cookie; the library keeps every field
// and every cookie in a pool of its own per connection, and with a few hundred of them it ran
// out of room halfway through its answer.
inline constexpr std::size_t kMostHeaderFields = 48;
inline constexpr std::size_t kMostCookies = 32;
// The request line's target; a longer one is refused with 414.
inline constexpr std::size_t kMostTargetBytes = 2048;

struct RequestVerdict {
  enum Kind { Incomplete, Whole, Refused };
  Kind Is = Incomplete;
  int Status = 0;          // when refused: 400, 411, 413, 414, 417, 431 or 505
  bool HeadWhole = false;  // the head (line, fields, empty line) has all arrived
  std::size_t HeadBytes = 0;
  std::size_t BodyBytes = 0;  // its Content-Length
};

// Judges the bytes that arrived so far on a connection: the first request's head is checked
// line by line as it comes, so a refusal does not wait for the rest. Bytes after the first
// request are not looked at (every answer closes its connection).
RequestVerdict JudgeRequest(std::string_view bytes);

// How fast a request must arrive: its head within `Head` of the connection opening, whatever
// trickles in meanwhile; then its body within `BodyGrace` and one second more for every
// `BodyBytesPerSecond` of it (a body is at most kMostBodyBytes, so this is bounded too).
struct RequestPace {
  std::chrono::steady_clock::duration Head = std::chrono::seconds(5);
  std::chrono::steady_clock::duration BodyGrace = std::chrono::seconds(2);
  std::size_t BodyBytesPerSecond = 512;
};

// When a request must be whole: `opened` is when its connection was accepted, `headWhole`
// when its head was first seen whole (only read when `verdict.HeadWhole`).
std::chrono::steady_clock::time_point RequestDeadline(
    const RequestPace& pace, const RequestVerdict& verdict,
    std::chrono::steady_clock::time_point opened, std::chrono::steady_clock::time_point headWhole);

// The whole answer refusing a request with `status`: the headers every answer of the page
// carries, a line of Chinese, and the connection closed after it.
std::string RefusalAnswer(int status);

}  // namespace tovrani
