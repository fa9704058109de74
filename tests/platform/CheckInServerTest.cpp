// The check-in server over real HTTP, on 127.0.0.1 only and a port the system gives: a
// guest's whole check-in, the headers of every answer, and each request the server must
// refuse (too large, not UTF-8, a wrong path or method, too many, too slow) without harm.

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "core/CheckInAddress.h"
#include "core/CheckInPage.h"
#include "core/CheckInRecord.h"
#include "core/RequestHead.h"
#include "platform/CheckInServer.h"
#include "platform/Digests.h"
#include "platform/FileMessages.h"
#include "platform/NetworkAddresses.h"
#include "platform/SystemRandom.h"
#include "platform/ThreadPriority.h"
#include "tests/FileBytes.h"
#include "tests/HttpForTests.h"
#include "tests/TempFolder.h"

namespace tovrani {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Takes a parsed answer and checks the four headers expected on pages and refusals alike. Names
// are looked up in lower case, so the map must hold them that way. The checks are EXPECTs, so one
// call reports several faults, and `what` tells which case of a table it was.
void ExpectSafeHeaders(const HttpAnswer& answer, const std::string& what) {
  // A missing header is read as an empty string, which then fails the comparison. Calling at()
  // alone would throw instead and end the test without the other checks.
  EXPECT_EQ(answer.Headers.count("cache-control") ? answer.Headers.at("cache-control") : "",
            "no-store")
      << what;
  EXPECT_EQ(answer.Headers.count("x-content-type-options")
                ? answer.Headers.at("x-content-type-options")
                : "",
            "nosniff")
      << what;
  const auto csp = answer.Headers.find("content-security-policy");
  // Just the start of the policy is fixed here: it must deny by default, and what it allows after
  // that is left open.
  EXPECT_TRUE(csp != answer.Headers.end() && csp->second.starts_with("default-src 'none'")) << what;
  const auto type = answer.Headers.find("content-type");
  EXPECT_TRUE(type != answer.Headers.end() &&
              type->second.find("charset=utf-8") != std::string::npos)
      << what;
}

// The fixture is built anew for each test, so a check-in in one test is not seen by another.
// Members are built in the order they are declared and destroyed in reverse: server_ is made from
// book_ and tokens_ and so must stay below them, and folder_, which holds the book's record, must
// stay first.
class CheckInServerTest : public testing::Test {
 protected:
  // The order of the guests matters: the tests name a person by the position in this list, from 0.
  // So 李雷 is "1" and the 王芳 of 财务部 is "2". The name 王芳 is there twice so that a name alone does
  // not settle who it is.
  CheckInServerTest()
      : folder_("checkin-server"),
        book_({{"王芳", "技术部"}, {"李雷", "市场部"}, {"王芳", "财务部"}},
              folder_.Path() / fs::path(kCheckInRecordName)),
        tokens_(SystemRandomBytes(32), QtDigests()),
        server_(book_, tokens_) {}

  // The usual settings, which a test copies and then narrows. With port 0 the system picks a free
  // port, so the real one is known just from what Start returns. The request limit is set high
  // because a test's requests come from one address and would otherwise count towards a refusal.
  CheckInServerOptions Options() {
    CheckInServerOptions options;
    options.Address = "127.0.0.1";
    options.Port = 0;
    options.RequestsPerAddress = 1000;
    return options;
  }

  // A phone scans the code: its cookie and the form's ticket.
  std::pair<std::string, std::string> Scan() {
    // Needs a started server and port_ already set. The token is made directly from tokens_, the
    // same object the server was given, so no code has to be read from a screen. The status is an
    // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    const HttpAnswer page = Exchange(port_, Get("/c?t=" + tokens_.QrToken(WallClock::now())));
    EXPECT_EQ(page.Status, 200);
    const std::string setCookie =
        page.Headers.count("set-cookie") ? page.Headers.at("set-cookie") : "";
    std::smatch ticket;
    std::regex_search(page.Body, ticket, std::regex("name=\"f\" value=\"([0-9a-f.-]+)\""));
    // The cookie is cut at its first semicolon, so "a=12; HttpOnly" becomes "a=12", the form a
    // browser sends back. A missing header or ticket gives an empty string, and the test then
    // fails at the request that uses it.
    return {setCookie.substr(0, setCookie.find(';')), ticket.size() > 1 ? ticket[1].str() : ""};
  }

  // The form that presses 确认签到 on the "是你吗？" page of `person` of the name `name`.
  std::string Confirmed(const std::string& ticket, const std::string& name,
                        const std::string& person, const std::string& cookie) {
    // The name goes into the form as it is, so the caller must pass it percent-encoded already.
    // `person` is the position in the guest list.
    const std::string form = "f=" + ticket + "&n=" + name + "&p=" + person;
    // This posts the form once without the confirmation, because the value of "c" is known just
    // from the page that comes back.
    const HttpAnswer asked = Exchange(port_, Post(form, cookie));
    std::smatch confirmation;
    std::regex_search(asked.Body, confirmation, std::regex("name=\"c\" value=\"([0-9a-f.-]+)\""));
    // Returns the body of the second form without sending it; the caller posts it with the same
    // cookie. If the page held no confirmation, "c" is left empty.
    return form + "&ok=1&c=" + (confirmation.size() > 1 ? confirmation[1].str() : "");
  }

  TempFolder folder_;
  CheckIn book_;
  CheckInTokens tokens_;
  CheckInServer server_;
  // Stays 0 until a test stores what Start returned; Scan and Confirmed read it from here.
  int port_ = 0;
};

const std::string kWangFang = "%E7%8E%8B%E8%8A%B3";  // 王芳
const std::string kLiLei = "%E6%9D%8E%E9%9B%B7";     // 李雷

TEST_F(CheckInServerTest, AGuestChecksInAndTheRecordHasItBeforeTheAnswer) {
  port_ = server_.Start(Options());
  ASSERT_GT(port_, 0);
  EXPECT_TRUE(server_.Url().starts_with("http://127.0.0.1:" + std::to_string(port_) + "/c?t="));

  const HttpAnswer first = Exchange(port_, Get("/c?t=" + tokens_.QrToken(WallClock::now())));
  ExpectSafeHeaders(first, "name page");
  EXPECT_NE(first.Body.find("请输入你的名字"), std::string::npos);
  ASSERT_TRUE(first.Headers.count("set-cookie"));
  EXPECT_NE(first.Headers.at("set-cookie").find("HttpOnly; SameSite=Lax"), std::string::npos);

  // A fresh scan, with a cookie and ticket of its own; the page fetched above served for its
  // headers and text.
  const auto [cookie, ticket] = Scan();
  const HttpAnswer asked = Exchange(port_, Post("f=" + ticket + "&n=" + kLiLei, cookie));
  ExpectSafeHeaders(asked, "confirm");
  EXPECT_NE(asked.Body.find("是你吗？"), std::string::npos);

  // Two requests run here: Confirmed posts the form to get its confirmation, and then the outer
  // Post sends the finished form. The record is read straight after the answer, with no wait, so
  // the row must be in the file by the time the guest is told.
  const HttpAnswer done = Exchange(port_, Post(Confirmed(ticket, kLiLei, "1", cookie), cookie));
  EXPECT_EQ(done.Status, 200);
  EXPECT_NE(done.Body.find("已签到 ✓"), std::string::npos);
  const std::vector<CheckInRow> rows = ReadCheckIns(book_.Record());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Name, "李雷");
  EXPECT_EQ(rows[0].Way, kByScan);
  // The value after the "=" of the cookie is what is hashed. The record is expected to hold that
  // hash, 64 characters long, and not the cookie itself.
  EXPECT_EQ(rows[0].PhoneHash, PhoneHash(QtDigests(), cookie.substr(cookie.find('=') + 1)));
  EXPECT_EQ(rows[0].PhoneHash.size(), 64u);
  // The total is counted by entries of the list, not by different names: 王芳 counts twice, which
  // makes 3.
  EXPECT_EQ(book_.CountText(), "1 / 3");

  // A second check-in of the same person, from another phone, changes nothing.
  const auto [otherCookie, otherTicket] = Scan();
  // The new scan gives another cookie, so the repeat has to be recognised by the person and not by
  // the phone.
  const HttpAnswer again =
      Exchange(port_, Post(Confirmed(otherTicket, kLiLei, "1", otherCookie), otherCookie));
  EXPECT_NE(again.Body.find("你已签到过 ✓"), std::string::npos);
  EXPECT_EQ(ReadCheckIns(book_.Record()).size(), 1u);
}

TEST_F(CheckInServerTest, TwoOfOneNameAreToldApartAndAStrangerIsNotFound) {
  port_ = server_.Start(Options());
  const auto [cookie, ticket] = Scan();
  const HttpAnswer choose = Exchange(port_, Post("f=" + ticket + "&n=" + kWangFang, cookie));
  EXPECT_NE(choose.Body.find("王芳 · 技术部"), std::string::npos);
  EXPECT_NE(choose.Body.find("王芳 · 财务部"), std::string::npos);
  // The answer is dropped on purpose; the book below shows which of the two was checked in.
  Exchange(port_, Post(Confirmed(ticket, kWangFang, "2", cookie), cookie));
  EXPECT_EQ(book_.CheckedIn(), (std::vector<bool>{false, false, true}));

  const auto [strangerCookie, strangerTicket] = Scan();
  // The name sent is 张伟, well-formed but not on the list. The answer must not give away who is on
  // it, so both listed names are looked for and must be absent.
  const HttpAnswer stranger =
      Exchange(port_, Post("f=" + strangerTicket + "&n=%E5%BC%A0%E4%BC%9F", strangerCookie));
  EXPECT_NE(stranger.Body.find("名单中没有找到，请联系工作人员"), std::string::npos);
  EXPECT_EQ(stranger.Body.find("王芳"), std::string::npos);
  EXPECT_EQ(stranger.Body.find("李雷"), std::string::npos);
}

TEST_F(CheckInServerTest, AnExpiredCodeIsSaidSo) {
  port_ = server_.Start(Options());
  // The token is made for a past moment, so nothing has to wait. One 90 seconds old is refused and
  // one 30 seconds old still works; the exact limit between them is not pinned down here.
  const HttpAnswer expired =
      Exchange(port_, Get("/c?t=" + tokens_.QrToken(WallClock::now() - 90s)));
  EXPECT_EQ(expired.Status, 403);
  ExpectSafeHeaders(expired, "expired");
  EXPECT_NE(expired.Body.find("二维码已过期，请重新扫描现场的二维码"), std::string::npos);
  EXPECT_EQ(Exchange(port_, Get("/c?t=" + tokens_.QrToken(WallClock::now() - 30s))).Status, 200);
}

TEST_F(CheckInServerTest, BadRequestsAreRefusedWithTheSameHeaders) {
  port_ = server_.Start(Options());
  const auto [cookie, ticket] = Scan();
  const std::string token = tokens_.QrToken(WallClock::now());
  const std::string bigHeader = "X-Filler: " + std::string(5000, 'a') + "\r\n";
  // Each row differs from a good request in one main respect. FF and FE never occur in UTF-8, and
  // C3 must be followed by a byte from 80 to BF, which 28 is not. The chunked body carries hex 400
  // and 10, that is 1024 + 16 = 1040 bytes, yet the expected answer is 411, for the missing
  // length, and not 413.
  struct Case {
    const char* What;
    std::string Request;
    int Status;
  } cases[] = {
      {"unknown path", Get("/admin"), 404},
      {"put",
       "PUT /c HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: 3\r\n\r\nn=x",
       405},
      {"delete", "DELETE /c HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", 405},
      {"query not UTF-8", Get("/c?t=%FF%FE"), 400},
      {"body not UTF-8", Post("f=" + ticket + "&n=%C3%28", cookie), 400},
      {"request over 4 KB",
       "GET /c?t=" + token + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + bigHeader +
           "\r\n",
       431},
      {"body over 1 KB", Post("f=" + ticket + "&n=" + std::string(1500, 'x'), cookie), 413},
      {"chunked body",
       "POST /c HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
       "Content-Type: application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n"
       "400\r\n" +
           std::string(1024, 'x') + "\r\n10\r\n" + std::string(16, 'y') + "\r\n0\r\n\r\n",
       411},
  };
  for (const Case& c : cases) {
    const HttpAnswer answer = Exchange(port_, c.Request);
    EXPECT_EQ(answer.Status, c.Status) << c.What;
    ExpectSafeHeaders(answer, c.What);
  }
  // Far past what a connection may hold: refused before it has all come; the server goes on.
  const HttpAnswer huge =
      Exchange(port_, "GET /c HTTP/1.1\r\nHost: 127.0.0.1\r\n" + std::string(40, bigHeader[0]) +
                          ": " + std::string(30000, 'b') + "\r\n\r\n");
  EXPECT_EQ(huge.Status, 431);
  ExpectSafeHeaders(huge, "huge");
  EXPECT_EQ(Exchange(port_, Get("/c?t=" + token)).Status, 200);
  // Some of the refused requests carried a real ticket and cookie, so this shows that none of them
  // left a check-in behind.
  EXPECT_EQ(book_.CheckedInCount(), 0u);
}

TEST_F(CheckInServerTest, AnAddressAskingTooOftenIsToldToWait) {
  CheckInServerOptions options = Options();
  options.RequestsPerAddress = 20;
  port_ = server_.Start(options);
  // These requests carry no token, so each gets 403, but they still count towards the limit. The
  // first 20 must pass the limit and the 21st gets 429.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(Exchange(port_, Get("/c")).Status, 403) << i;
  const HttpAnswer refused = Exchange(port_, Get("/c"));
  EXPECT_EQ(refused.Status, 429);
  ExpectSafeHeaders(refused, "429");
  EXPECT_EQ(refused.Headers.count("retry-after"), 1u);
}

// Whatever the library would have answered by itself, the server answers once, with the
// page's headers: each over a raw connection, counting the status lines that come back.
TEST_F(CheckInServerTest, MalformedHeadsGetOneAnswerWithThePagesHeaders) {
  port_ = server_.Start(Options());
  // Left open, without the blank line that ends a head: each row adds its own fields and then
  // closes it.
  const std::string head = "POST /c HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  std::string cookies = "Cookie: ";
  // The 200 cookies come to about 1.5 KB (10 of 6 bytes, 90 of 7 and 100 of 8), well below the 4
  // KB a request may have, so it is their number that is put to the test and not their size.
  for (int i = 0; i < 200; ++i) cookies.append("c").append(std::to_string(i)).append("=1; ");
  struct Case {
    const char* What;
    std::string Request;
    int Status;
  } cases[] = {
      {"length -1", head + "Content-Length: -1\r\n\r\n", 400},
      {"length +5", head + "Content-Length: +5\r\n\r\nn=abc", 400},
      {"length 0x10", head + "Content-Length: 0x10\r\n\r\n", 400},
      {"two lengths", head + "Content-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
      {"200 cookies", "GET /c HTTP/1.1\r\nHost: 127.0.0.1\r\n" + cookies + "\r\n\r\n", 431},
      {"no Host", "GET /c HTTP/1.1\r\nConnection: close\r\n\r\n", 400},
      {"bare LF", "GET /c HTTP/1.1\nHost: 127.0.0.1\n\n", 400},
      {"long target", Get("/c?t=" + std::string(3000, 'a')), 414},
      {"long head", Get("/c", "a=" + std::string(5000, 'b')), 431},
      {"body over 1 KB", head + "Content-Length: 5000\r\n\r\n", 413},
      {"version 2.0", "GET /c HTTP/2.0\r\nHost: 127.0.0.1\r\n\r\n", 505},
      {"version 1.7", "GET /c HTTP/1.7\r\nHost: 127.0.0.1\r\n\r\n", 505},
      {"expect", head + "Expect: 100-continue\r\nContent-Length: 3\r\n\r\n", 417},
      {"chunked", head + "Transfer-Encoding: chunked\r\n\r\n3\r\nn=x\r\n0\r\n\r\n", 411},
  };
  for (const Case& c : cases) {
    // The raw bytes are kept because a second answer on the same connection would not show in the
    // one parsed answer.
    const QByteArray bytes = ExchangeBytes(port_, c.Request);
    EXPECT_EQ(StatusLines(bytes), 1) << c.What << "\n" << bytes.toStdString();
    const HttpAnswer answer = Parse(bytes);
    EXPECT_EQ(answer.Status, c.Status) << c.What;
    ExpectSafeHeaders(answer, c.What);
  }
  // At the most that is let through, the library still has room to answer, once.
  std::string fields;
  // Three places are left for Host, Connection and Cookie, which the request below adds. With a
  // limit of 10, i would run from 0 to 6, giving 7 fields and 10 in all. Writing i + 3 on the left
  // also keeps the unsigned arithmetic from going below zero.
  for (std::size_t i = 0; i + 3 < kMostHeaderFields; ++i)
    fields.append("X-F").append(std::to_string(i)).append(": 1\r\n");
  std::string jar = "c0=1";
  // Starts at 1 because c0 is already in the jar, so the jar ends up with exactly kMostCookies.
  for (std::size_t i = 1; i < kMostCookies; ++i)
    jar.append("; c").append(std::to_string(i)).append("=1");
  const QByteArray most = ExchangeBytes(
      port_, "GET /c?t=" + tokens_.QrToken(WallClock::now()) +
                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nCookie: " + jar + "\r\n" +
                 fields + "\r\n");
  EXPECT_EQ(StatusLines(most), 1);
  EXPECT_EQ(Parse(most).Status, 200);
  EXPECT_EQ(Exchange(port_, Get("/c")).Status, 403);  // and goes on
}

TEST_F(CheckInServerTest, ATricklingHeadOrBodyIsClosedAtItsDeadline) {
  CheckInServerOptions options = Options();
  options.Pace.Head = 1s;
  options.Pace.BodyGrace = 500ms;
  port_ = server_.Start(options);
  const auto [cookie, ticket] = Scan();
  // The head row stops in the middle of its target. The body row announces 1000 bytes, which is
  // under the 1 KB limit, so it is not refused for its size, and sends just two of them at once.
  struct Case {
    const char* What;
    std::string Sent;  // at once
    char Trickle;      // then one byte every 200 ms
  } cases[] = {
      {"head", "GET /c?t=", 'a'},
      {"body", "POST /c HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000\r\n\r\nf=", 'x'},
  };
  for (const Case& c : cases) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port_));
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write(c.Sent.data(), static_cast<qint64>(c.Sent.size()));
    QElapsedTimer timer;
    timer.start();
    // Every byte is on time for the library's own timeout; the request as a whole is not.
    while (socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < 8000) {
      // No event loop runs here, so the socket learns that the server has closed it inside these
      // waits. The wait for reading also sets the pace of the trickle, as no answer is expected to
      // cut it short.
      socket.write(&c.Trickle, 1);
      socket.waitForBytesWritten(200);
      socket.waitForReadyRead(200);
    }
    EXPECT_NE(socket.state(), QAbstractSocket::ConnectedState) << c.What;
    // The loop gives up after 8 seconds so that a server that never closes cannot hang the test;
    // the close itself must come within 6.
    EXPECT_LT(timer.elapsed(), 6000) << c.What;
    EXPECT_TRUE(socket.readAll().isEmpty()) << c.What;
  }
  // One for the head and one for the body. The request after it shows that the server still
  // serves, and that the cookie and ticket from before are still good.
  EXPECT_GE(server_.DoorCounts()->TooSlow.load(), 2u);
  EXPECT_EQ(Exchange(port_, Post("f=" + ticket + "&n=" + kLiLei, cookie)).Status, 200);
}

// Slow connections from 40 addresses of the loopback network, more than the server holds:
// the one that has waited longest makes room, and a guest is still answered.
TEST_F(CheckInServerTest, SlowConnectionsFromManyAddressesLeaveRoomForAGuest) {
  {
    QTcpSocket probe;
    if (!probe.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0))
      GTEST_SKIP() << "this system does not let a socket use 127.0.0.2";
  }
  CheckInServerOptions options = Options();
  options.Connections = 24;
  // Each address below opens 2 connections, fewer than the 3 allowed, so the total of 24 is the
  // limit that is met.
  options.ConnectionsPerAddress = 3;
  port_ = server_.Start(options);
  std::vector<std::unique_ptr<QTcpSocket>> slow;
  for (int address = 2; address < 42; ++address)
    for (int i = 0; i < 2; ++i) {
      auto socket = std::make_unique<QTcpSocket>();
      ASSERT_TRUE(socket->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(address)), 0));
      socket->connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port_));
      ASSERT_TRUE(socket->waitForConnected(2000));
      socket->write("GET /c?t=");
      socket->waitForBytesWritten(1000);
      // Kept in the vector so that the sockets stay open on this side; destroying one would free
      // its place without the server having to make room.
      slow.push_back(std::move(socket));
    }
  for (int guest = 0; guest < 3; ++guest)
    EXPECT_EQ(Exchange(port_, Get("/c?t=" + tokens_.QrToken(WallClock::now())), 3000).Status, 200)
        << guest;
  // Of 80 connections at most 24 can be held at once, so at least 56 must have been put out.
  EXPECT_GE(server_.DoorCounts()->Evicted.load(), 80u - 24u);
}

// The library's panic: the thread it happens on never returns into it, the server stops
// answering and says why, what was recorded stays, and a new start serves again.
TEST_F(CheckInServerTest, ALibraryPanicStopsTheServerWithoutReturningIntoIt) {
  port_ = server_.Start(Options());
  const auto [cookie, ticket] = Scan();
  ASSERT_EQ(Exchange(port_, Post(Confirmed(ticket, kLiLei, "1", cookie), cookie)).Status, 200);
  // Shared and captured by value, because the detached thread outlives this test and a reference
  // to a local would dangle. It is atomic because two threads use it.
  auto returned = std::make_shared<std::atomic<bool>>(false);
  std::thread([returned] {
    // A static call that is handed no server, so it has to find the running one by itself.
    CheckInServer::LibraryPanicked(nullptr, "daemon.c", 1, "a broken invariant");
    *returned = true;
  }).detach();  // parked for good: it is never joined
  QElapsedTimer timer;
  timer.start();
  while (server_.Running() && timer.elapsed() < 3000) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(server_.Running());
  EXPECT_NE(server_.Failure().find("签到服务已停止"), std::string::npos);
  // Status 0 stands for no answer at all.
  EXPECT_EQ(Exchange(port_, Get("/c?t=" + tokens_.QrToken(WallClock::now())), 2000).Status, 0);
  // Stop must come back even though the panicked thread is still parked, and the reason must still
  // be there to read afterwards.
  server_.Stop();
  EXPECT_FALSE(*returned);
  EXPECT_FALSE(server_.Failure().empty());
  ASSERT_EQ(ReadCheckIns(book_.Record()).size(), 1u);
  EXPECT_EQ(ReadCheckIns(book_.Record())[0].Name, "李雷");

  // A new start clears the old failure. The port may be another one this time, so it is stored
  // again.
  port_ = server_.Start(Options());
  EXPECT_TRUE(server_.Running());
  EXPECT_TRUE(server_.Failure().empty());
  EXPECT_EQ(Exchange(port_, Get("/c")).Status, 403);
}

TEST_F(CheckInServerTest, TooManyConnectionsFromOneAddressAreRefused) {
  CheckInServerOptions options = Options();
  options.ConnectionsPerAddress = 2;
  port_ = server_.Start(options);
  std::vector<std::unique_ptr<QTcpSocket>> held;
  // These connect and send nothing: an idle connection already counts towards its address's limit
  // of 2.
  for (int i = 0; i < 2; ++i) {
    held.push_back(std::make_unique<QTcpSocket>());
    held.back()->connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port_));
    ASSERT_TRUE(held.back()->waitForConnected(2000));
  }
  // The system accepts the third; the server closes it without an answer.
  const HttpAnswer third = Exchange(port_, Get("/c"), 3000);
  EXPECT_EQ(third.Status, 0);
  // Destroying the sockets closes them, but the server notices that in its own time, so the loop
  // below asks again until an answer comes or 3 seconds pass.
  held.clear();
  QElapsedTimer timer;
  timer.start();
  int status = 0;
  while (status == 0 && timer.elapsed() < 3000) status = Exchange(port_, Get("/c")).Status;
  EXPECT_EQ(status, 403);  // the held ones gone, it answers again
}

TEST_F(CheckInServerTest, ATakenPortMovesOnAndStopLeavesNothingListening) {
  CheckInServer first(book_, tokens_);
  const int taken = first.Start(Options());
  CheckInServerOptions options = Options();
  // The second server is told to begin at a port that is in use. With 5 tries it may reach taken +
  // 4: for 50000 that is 50001 to 50004, the range checked below.
  options.Port = taken;
  options.PortTries = 5;
  port_ = server_.Start(options);
  EXPECT_GT(port_, taken);
  EXPECT_LT(port_, taken + 5);
  EXPECT_EQ(Exchange(port_, Get("/c")).Status, 403);

  server_.Stop();
  EXPECT_FALSE(server_.Running());
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port_));
  EXPECT_FALSE(socket.waitForConnected(1000));
  // With a single try there is no next port to move on to, so the taken one must end in an error
  // and not in a silent change of port.
  options.PortTries = 1;
  EXPECT_THROW(server_.Start(options), CheckInServerError);  // the first still has it
  first.Stop();
  EXPECT_EQ(server_.Start(options), taken);
}

TEST_F(CheckInServerTest, AServerThatGoesLeavesNothingListening) {
  // Declared outside the block because the port is needed after the server is gone. Stop is not
  // called, so it is the destructor that has to close the listening socket.
  int port = 0;
  {
    CheckInServer passing(book_, tokens_);
    port = passing.Start(Options());
    EXPECT_EQ(Exchange(port, Get("/c")).Status, 403);
  }
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
  EXPECT_FALSE(socket.waitForConnected(1000));
}

TEST_F(CheckInServerTest, AnAddressThatIsNoOneComputersIsRefusedInChinese) {
  struct Case {
    const char* Address;
    const char* Words;
  } cases[] = {
      {"192.168.1.999", "不是一个 IPv4 地址"}, {"0.0.0.0", "所有网络"},
      {"255.255.255.255", "广播地址"},         {"224.0.0.1", "组播地址"},
      {"239.255.255.250", "组播地址"},         {"240.0.0.1", "保留地址"},
  };
  // One server is used for the whole table, so a refused start must also leave it able to refuse
  // the next. The message has to quote the address as typed, give the reason and end as a full
  // sentence.
  for (const Case& c : cases) {
    CheckInServerOptions options = Options();
    options.Address = c.Address;
    try {
      server_.Start(options);
      // Reached just when Start did not throw; without it such a row could pass unnoticed.
      ADD_FAILURE() << "started on " << c.Address;
    } catch (const CheckInServerError& error) {
      const std::string what = error.what();
      EXPECT_NE(what.find(std::string("“") + c.Address + "”"), std::string::npos) << what;
      EXPECT_NE(what.find(c.Words), std::string::npos) << what;
      EXPECT_TRUE(what.ends_with("。")) << what;
    }
    EXPECT_FALSE(server_.Running()) << c.Address;
  }
}

TEST(GiveWayToTheStage, LowersTheCallingThreadAloneBelowTheStage) {
#ifdef _WIN32
  // Written in the thread and read after join, so the two never touch it at once. The priority
  // must be asked from inside the thread, while it still runs.
  int answering = 0;
  std::thread([&] {
    GiveWayToTheStage();
    GiveWayToTheStage();  // once is enough; again changes nothing
    answering = GetThreadPriority(GetCurrentThread());
  }).join();
  EXPECT_EQ(answering, THREAD_PRIORITY_BELOW_NORMAL);
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
#else
  // On Linux the nice value belongs to each thread, so the thread's own id is asked for; the
  // process id would name the main thread.
  const int stage = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  int answering = 0;
  std::thread([&] {
    GiveWayToTheStage();
    GiveWayToTheStage();
    answering = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  }).join();
  // A higher nice value means a lower priority, and 19 is the highest: from 0 the thread goes to
  // 10, from 12 it stops at 19. The new thread starts with the value of the one that made it.
  EXPECT_EQ(answering, std::min(19, stage + 10));
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))), stage);
#endif
}

TEST(CheckInRecordMessage, NamesTheCheckInRecord) {
  // The error number is the same in both checks, a full disk, so the wording must be chosen by the
  // name of the record file.
  const QString text = DescribeRecordError(
      RecordWriteError(fs::path(u8"活动") / fs::path(kCheckInRecordName), ENOSPC));
  EXPECT_TRUE(text.startsWith(QStringLiteral("无法写入签到记录“"))) << text.toStdString();
  EXPECT_TRUE(DescribeRecordError(RecordWriteError(fs::path(kWinnersRecordName), ENOSPC))
                  .startsWith(QStringLiteral("无法写入中奖记录“")));
}

TEST(NetworkAddresses, TheLoopbackIsAmongTheComputersAddresses) {
  const std::vector<std::string> addresses = LocalIpv4Addresses();
  EXPECT_NE(std::find(addresses.begin(), addresses.end(), "127.0.0.1"), addresses.end());
  unsigned char octets[4];
  // Checks that the default has the form of an IPv4 address, not that it is one of those listed
  // above; the octets themselves are not looked at.
  EXPECT_TRUE(ParseIpv4(DefaultCheckInAddress(), octets));
}

}  // namespace
}  // namespace tovrani
