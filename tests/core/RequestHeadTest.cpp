// The check-in server's front door: which bytes make a whole request, which are refused at
// once and with what, how long a connection may take, and the refusal's own bytes.

#include <gtest/gtest.h>

#include <string>

#include "core/CheckInPage.h"
#include "core/RequestHead.h"

namespace tovrani {
namespace {

using namespace std::chrono_literals;

// Ends with the empty line and has no body, so its size is also its head's size. The first test
// reuses it whole, cut short and with bytes after it.
const std::string kGet = "GET /c?t=abc HTTP/1.1\r\nHost: 192.168.1.20:8080\r\n\r\n";

// Every line in `fields` must bring its own CRLF: the one added after them is the empty line that
// ends the head. The length is not worked out from `body`, so a case can state a wrong one or
// leave it out.
std::string PostWith(const std::string& fields, const std::string& body) {
  return "POST /c HTTP/1.1\r\nHost: h\r\n" + fields + "\r\n" + body;
}

TEST(RequestHead, WholeRequestsAreHandedOnAndPartOfOneWaits) {
  RequestVerdict whole = JudgeRequest(kGet);
  EXPECT_EQ(whole.Is, RequestVerdict::Whole);
  // The head's count takes in the closing empty line.
  EXPECT_EQ(whole.HeadBytes, kGet.size());
  // Every prefix of a good request waits for more; none is refused.
  for (std::size_t n = 0; n < kGet.size(); ++n)
    EXPECT_EQ(JudgeRequest(std::string_view(kGet).substr(0, n)).Is, RequestVerdict::Incomplete)
        << n;

  const std::string post = PostWith("Content-Length: 5\r\nCookie: tovrani_phone=ab\r\n", "n=abc");
  const RequestVerdict form = JudgeRequest(post);
  EXPECT_EQ(form.Is, RequestVerdict::Whole);
  EXPECT_EQ(form.BodyBytes, 5u);
  // Four of the five body bytes are there. HeadWhole tells this wait from one for the rest of the
  // head, and the deadline test below turns on that difference.
  const RequestVerdict waiting = JudgeRequest(post.substr(0, post.size() - 1));
  EXPECT_EQ(waiting.Is, RequestVerdict::Incomplete);
  EXPECT_TRUE(waiting.HeadWhole);
  // What follows the first request is not its business.
  EXPECT_EQ(JudgeRequest(kGet + "GARBAGE\r\n").Is, RequestVerdict::Whole);
  EXPECT_EQ(JudgeRequest("GET / HTTP/1.0\r\n\r\n").Is, RequestVerdict::Whole);  // no Host needed
  // Blanks around the number are not part of it, and a length of 0 leaves no body to wait for.
  EXPECT_EQ(JudgeRequest(PostWith("Content-Length:  0 \r\n", "")).Is, RequestVerdict::Whole);
}

TEST(RequestHead, MalformedHeadsAreRefusedWithTheirStatus) {
  // About 1500 bytes, well short of the 4 KB cases below, so the 431 must come from the number of
  // cookies and not from the head's size.
  const std::string manyCookies = [] {
    std::string cookie = "Cookie: ";
    for (int i = 0; i < 200; ++i) cookie.append("c").append(std::to_string(i)).append("=1; ");
    return cookie + "\r\n";
  }();
  // Under 600 bytes, so here too it is the count that is refused.
  const std::string manyFields = [] {
    std::string fields;
    for (int i = 0; i < 60; ++i) fields.append("X-F").append(std::to_string(i)).append(": 1\r\n");
    return fields;
  }();
  // Where a length is refused for its form, the body still fits it: "+5" comes with five bytes, so
  // the sign alone earns the 400. The huge length does not fit in 64 bits and is malformed (400),
  // while 1025 is a good number but one over the limit (413). Some cases stop in mid-line, such as
  // the long target and the long method: they must be refused at once, not waited on.
  struct Case {
    const char* What;
    // A std::string, not a char pointer, because two cases hold a NUL; they pass their length (29
    // and 5) so the bytes from the NUL on are kept.
    std::string Bytes;
    int Status;
  } cases[] = {
      {"negative length", PostWith("Content-Length: -1\r\n", ""), 400},
      {"signed length", PostWith("Content-Length: +5\r\n", "n=abc"), 400},
      {"hexadecimal length", PostWith("Content-Length: 0x10\r\n", ""), 400},
      {"length list", PostWith("Content-Length: 5, 5\r\n", "n=abc"), 400},
      {"two lengths", PostWith("Content-Length: 5\r\nContent-Length: 5\r\n", "n=abc"), 400},
      {"empty length", PostWith("Content-Length:\r\n", ""), 400},
      {"huge length", PostWith("Content-Length: 99999999999999999999\r\n", ""), 400},
      {"length over a body", PostWith("Content-Length: 1025\r\n", ""), 413},
      {"chunked", PostWith("Transfer-Encoding: chunked\r\n", "5\r\nn=abc\r\n0\r\n\r\n"), 411},
      {"chunked and length", PostWith("Transfer-Encoding: chunked\r\nContent-Length: 3\r\n", ""),
       400},
      {"expect continue", PostWith("Expect: 100-continue\r\nContent-Length: 5\r\n", ""), 417},
      {"200 cookies", "GET /c HTTP/1.1\r\nHost: h\r\n" + manyCookies + "\r\n", 431},
      {"60 fields", "GET /c HTTP/1.1\r\nHost: h\r\n" + manyFields + "\r\n", 431},
      {"head over 4 KB",
       "GET /c HTTP/1.1\r\nHost: h\r\nX: " + std::string(kMostRequestBytes, 'a') + "\r\n\r\n", 431},
      {"head still coming past 4 KB",
       "GET /c HTTP/1.1\r\nHost: h\r\nX: " + std::string(kMostRequestBytes, 'a'), 431},
      {"long target", "GET /" + std::string(kMostTargetBytes, 'a'), 414},
      {"version 2", "GET / HTTP/2.0\r\nHost: h\r\n\r\n", 505},
      {"version 1.2", "GET / HTTP/1.2\r\nHost: h\r\n\r\n", 505},
      {"no version", "GET /\r\n\r\n", 400},
      {"not HTTP", "GET / HTTX/1.1\r\n\r\n", 400},
      {"no Host", "GET / HTTP/1.1\r\n\r\n", 400},
      {"two Hosts", "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 400},
      {"folded field", "GET / HTTP/1.1\r\nHost: a\r\n b\r\n\r\n", 400},
      {"space before colon", "GET / HTTP/1.1\r\nHost : a\r\n\r\n", 400},
      {"no colon", "GET / HTTP/1.1\r\nHost a\r\n\r\n", 400},
      {"bare LF in a field", "GET / HTTP/1.1\r\nHost: a\nX: b\r\n\r\n", 400},
      {"bare LF still coming", "GET / HTTP/1.1\r\nHost: a\nX", 400},
      {"NUL in a value", std::string("GET / HTTP/1.1\r\nHost: a\0b\r\n\r\n", 29), 400},
      {"absolute target", "GET http://h/c HTTP/1.1\r\nHost: h\r\n\r\n", 400},
      {"asterisk", "OPTIONS * HTTP/1.1\r\nHost: h\r\n\r\n", 400},
      {"target with UTF-8", "GET /\xE7\x8E\x8B HTTP/1.1\r\nHost: h\r\n\r\n", 400},
      {"leading empty line", "\r\nGET / HTTP/1.1\r\nHost: h\r\n\r\n", 400},
      {"two spaces", "GET  / HTTP/1.1\r\nHost: h\r\n\r\n", 400},
      {"binary", std::string("\x16\x03\x01\x02\x00", 5), 400},
      {"long method", std::string(40, 'G'), 400},
  };
  for (const Case& c : cases) {
    const RequestVerdict verdict = JudgeRequest(c.Bytes);
    EXPECT_EQ(verdict.Is, RequestVerdict::Refused) << c.What;
    EXPECT_EQ(verdict.Status, c.Status) << c.What;
  }
  // At the limits, still a request.
  std::string cookies = "Cookie:";
  // The last cookie also ends in a semicolon, which must not count as one more.
  for (std::size_t i = 0; i < kMostCookies; ++i)
    cookies.append(" c").append(std::to_string(i)).append("=1;");
  EXPECT_EQ(JudgeRequest("GET /c HTTP/1.1\r\nHost: h\r\n" + cookies + "\r\n\r\n").Is,
            RequestVerdict::Whole);
  // One byte less than the length refused with 413 above.
  EXPECT_EQ(JudgeRequest(PostWith("Content-Length: 1024\r\n", std::string(1024, 'x'))).Is,
            RequestVerdict::Whole);
}

TEST(RequestHead, AHeadHasItsTimeAndABodyTimeForItsLength) {
  const RequestPace pace;  // 5 s, then 2 s and a second for every 512 bytes
  // Made-up times, so nothing here waits or depends on the real clock.
  const auto opened = std::chrono::steady_clock::time_point{} + 100s;
  // Set apart from `opened` so the results show which of the two a deadline counts from.
  const auto headWhole = opened + 3s;
  const RequestVerdict partial = JudgeRequest("GET /c?t=");
  // While the head is incomplete the time runs from the opening, and `headWhole` plays no part.
  EXPECT_EQ(RequestDeadline(pace, partial, opened, headWhole), opened + 5s);
  RequestVerdict body = JudgeRequest(PostWith("Content-Length: 1024\r\n", ""));
  ASSERT_TRUE(body.HeadWhole);
  // 1024 / 512 = 2 s on top of the 2 s, counted afresh from the end of the head: 7 s after the
  // opening.
  EXPECT_EQ(RequestDeadline(pace, body, opened, headWhole), headWhole + 4s);
  body = JudgeRequest(PostWith("Content-Length: 0\r\n", ""));
  EXPECT_EQ(RequestDeadline(pace, body, opened, headWhole), headWhole + 2s);
}

TEST(RequestHead, ARefusalCarriesThePagesHeadersAndOneStatusLine) {
  // The same statuses as in the table of malformed heads; a new one there belongs here too.
  for (int status : {400, 411, 413, 414, 417, 431, 505}) {
    const std::string answer = RefusalAnswer(status);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 " + std::to_string(status) + " ")) << status;
    const std::size_t headEnd = answer.find("\r\n\r\n");
    // The cuts below add to `headEnd`, and npos would wrap round to a small number.
    ASSERT_NE(headEnd, std::string::npos);
    // Keeps the last field's CRLF, so that field too can be found as a whole line between two
    // CRLFs.
    const std::string head = answer.substr(0, headEnd + 2);
    for (const auto& [name, value] : CheckInCommonHeaders())
      EXPECT_NE(head.find("\r\n" + name + ": " + value + "\r\n"), std::string::npos) << name;
    EXPECT_NE(head.find("\r\nConnection: close\r\n"), std::string::npos);
    EXPECT_NE(head.find("\r\nContent-Type: text/plain; charset=utf-8\r\n"), std::string::npos);
    const std::string body = answer.substr(headEnd + 4);
    // size() counts bytes, as Content-Length must, whatever characters the text holds.
    EXPECT_NE(head.find("Content-Length: " + std::to_string(body.size()) + "\r\n"),
              std::string::npos);
    // Looking from 1 skips the status line at the start; another would mean a second answer in the
    // same bytes.
    EXPECT_EQ(answer.find("HTTP/1.1", 1), std::string::npos);
  }
}

}  // namespace
}  // namespace tovrani
