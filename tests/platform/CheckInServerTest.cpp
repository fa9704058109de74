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
#include <QTcpSocket>
#include <cerrno>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "core/CheckInAddress.h"
#include "core/CheckInPage.h"
#include "core/CheckInRecord.h"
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

void ExpectSafeHeaders(const HttpAnswer& answer, const std::string& what) {
  EXPECT_EQ(answer.Headers.count("cache-control") ? answer.Headers.at("cache-control") : "",
            "no-store")
      << what;
  EXPECT_EQ(answer.Headers.count("x-content-type-options")
                ? answer.Headers.at("x-content-type-options")
                : "",
            "nosniff")
      << what;
  const auto csp = answer.Headers.find("content-security-policy");
  EXPECT_TRUE(csp != answer.Headers.end() && csp->second.starts_with("default-src 'none'")) << what;
  const auto type = answer.Headers.find("content-type");
  EXPECT_TRUE(type != answer.Headers.end() &&
              type->second.find("charset=utf-8") != std::string::npos)
      << what;
}

class CheckInServerTest : public testing::Test {
 protected:
  CheckInServerTest()
      : folder_("checkin-server"),
        book_({{"王芳", "技术部"}, {"李雷", "市场部"}, {"王芳", "财务部"}},
              folder_.Path() / fs::path(kCheckInRecordName)),
        tokens_(SystemRandomBytes(32), QtDigests()),
        server_(book_, tokens_) {}

  CheckInServerOptions Options() {
    CheckInServerOptions options;
    options.Address = "127.0.0.1";
    options.Port = 0;
    options.RequestsPerAddress = 1000;
    return options;
  }

  // A phone scans the code: its cookie and the form's ticket.
  std::pair<std::string, std::string> Scan() {
    const HttpAnswer page = Exchange(port_, Get("/c?t=" + tokens_.QrToken(WallClock::now())));
    EXPECT_EQ(page.Status, 200);
    const std::string setCookie =
        page.Headers.count("set-cookie") ? page.Headers.at("set-cookie") : "";
    std::smatch ticket;
    std::regex_search(page.Body, ticket, std::regex("name=\"f\" value=\"([0-9a-f.-]+)\""));
    return {setCookie.substr(0, setCookie.find(';')), ticket.size() > 1 ? ticket[1].str() : ""};
  }

  // The form that presses 确认签到 on the "是你吗？" page of `person` of the name `name`.
  std::string Confirmed(const std::string& ticket, const std::string& name,
                        const std::string& person, const std::string& cookie) {
    const std::string form = "f=" + ticket + "&n=" + name + "&p=" + person;
    const HttpAnswer asked = Exchange(port_, Post(form, cookie));
    std::smatch confirmation;
    std::regex_search(asked.Body, confirmation, std::regex("name=\"c\" value=\"([0-9a-f.-]+)\""));
    return form + "&ok=1&c=" + (confirmation.size() > 1 ? confirmation[1].str() : "");
  }

  TempFolder folder_;
  CheckIn book_;
  CheckInTokens tokens_;
  CheckInServer server_;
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

  const auto [cookie, ticket] = Scan();
  const HttpAnswer asked = Exchange(port_, Post("f=" + ticket + "&n=" + kLiLei, cookie));
  ExpectSafeHeaders(asked, "confirm");
  EXPECT_NE(asked.Body.find("是你吗？"), std::string::npos);

  const HttpAnswer done = Exchange(port_, Post(Confirmed(ticket, kLiLei, "1", cookie), cookie));
  EXPECT_EQ(done.Status, 200);
  EXPECT_NE(done.Body.find("已签到 ✓"), std::string::npos);
  const std::vector<CheckInRow> rows = ReadCheckIns(book_.Record());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Name, "李雷");
  EXPECT_EQ(rows[0].Way, kByScan);
  EXPECT_EQ(rows[0].PhoneHash, PhoneHash(QtDigests(), cookie.substr(cookie.find('=') + 1)));
  EXPECT_EQ(rows[0].PhoneHash.size(), 64u);
  EXPECT_EQ(book_.CountText(), "1 / 3");

  // A second check-in of the same person, from another phone, changes nothing.
  const auto [otherCookie, otherTicket] = Scan();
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
  Exchange(port_, Post(Confirmed(ticket, kWangFang, "2", cookie), cookie));
  EXPECT_EQ(book_.CheckedIn(), (std::vector<bool>{false, false, true}));

  const auto [strangerCookie, strangerTicket] = Scan();
  const HttpAnswer stranger =
      Exchange(port_, Post("f=" + strangerTicket + "&n=%E5%BC%A0%E4%BC%9F", strangerCookie));
  EXPECT_NE(stranger.Body.find("名单中没有找到，请联系工作人员"), std::string::npos);
  EXPECT_EQ(stranger.Body.find("王芳"), std::string::npos);
  EXPECT_EQ(stranger.Body.find("李雷"), std::string::npos);
}

TEST_F(CheckInServerTest, AnExpiredCodeIsSaidSo) {
  port_ = server_.Start(Options());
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
      {"chunked body over 1 KB",
       "POST /c HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
       "Content-Type: application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n"
       "400\r\n" +
           std::string(1024, 'x') + "\r\n10\r\n" + std::string(16, 'y') + "\r\n0\r\n\r\n",
       413},
  };
  for (const Case& c : cases) {
    const HttpAnswer answer = Exchange(port_, c.Request);
    EXPECT_EQ(answer.Status, c.Status) << c.What;
    ExpectSafeHeaders(answer, c.What);
  }
  // Far past what a connection may hold, the library refuses by itself; the server goes on.
  const HttpAnswer huge =
      Exchange(port_, "GET /c HTTP/1.1\r\nHost: 127.0.0.1\r\n" + std::string(40, bigHeader[0]) +
                          ": " + std::string(30000, 'b') + "\r\n\r\n");
  EXPECT_TRUE(huge.Status == 0 || huge.Status >= 400) << huge.Status;
  EXPECT_EQ(Exchange(port_, Get("/c?t=" + token)).Status, 200);
  EXPECT_EQ(book_.CheckedInCount(), 0u);
}

TEST_F(CheckInServerTest, AnAddressAskingTooOftenIsToldToWait) {
  CheckInServerOptions options = Options();
  options.RequestsPerAddress = 20;
  port_ = server_.Start(options);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(Exchange(port_, Get("/c")).Status, 403) << i;
  const HttpAnswer refused = Exchange(port_, Get("/c"));
  EXPECT_EQ(refused.Status, 429);
  ExpectSafeHeaders(refused, "429");
  EXPECT_EQ(refused.Headers.count("retry-after"), 1u);
}

TEST_F(CheckInServerTest, ASlowConnectionIsClosed) {
  CheckInServerOptions options = Options();
  options.TimeoutSeconds = 1;
  port_ = server_.Start(options);
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port_));
  ASSERT_TRUE(socket.waitForConnected(2000));
  socket.write("GET /c?t=");  // and nothing more
  socket.waitForBytesWritten(1000);
  QElapsedTimer timer;
  timer.start();
  ReadUntilClosed(socket, 6000);
  EXPECT_NE(socket.state(), QAbstractSocket::ConnectedState);
  EXPECT_LT(timer.elapsed(), 5000);
}

TEST_F(CheckInServerTest, TooManyConnectionsFromOneAddressAreRefused) {
  CheckInServerOptions options = Options();
  options.ConnectionsPerAddress = 2;
  port_ = server_.Start(options);
  std::vector<std::unique_ptr<QTcpSocket>> held;
  for (int i = 0; i < 2; ++i) {
    held.push_back(std::make_unique<QTcpSocket>());
    held.back()->connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port_));
    ASSERT_TRUE(held.back()->waitForConnected(2000));
  }
  // The system accepts the third; the server closes it without an answer.
  const HttpAnswer third = Exchange(port_, Get("/c"), 3000);
  EXPECT_EQ(third.Status, 0);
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
  options.PortTries = 1;
  EXPECT_THROW(server_.Start(options), CheckInServerError);  // the first still has it
  first.Stop();
  EXPECT_EQ(server_.Start(options), taken);
}

TEST_F(CheckInServerTest, AServerThatGoesLeavesNothingListening) {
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

TEST_F(CheckInServerTest, AnAddressThatIsNoAddressIsSaidInChinese) {
  CheckInServerOptions options = Options();
  options.Address = "192.168.1.999";
  try {
    server_.Start(options);
    FAIL() << "started";
  } catch (const CheckInServerError& error) {
    EXPECT_NE(std::string(error.what()).find("192.168.1.999"), std::string::npos);
    EXPECT_TRUE(std::string(error.what()).ends_with("。"));
  }
  EXPECT_FALSE(server_.Running());
}

TEST(GiveWayToTheStage, LowersTheCallingThreadAloneBelowTheStage) {
#ifdef _WIN32
  int answering = 0;
  std::thread([&] {
    GiveWayToTheStage();
    GiveWayToTheStage();  // once is enough; again changes nothing
    answering = GetThreadPriority(GetCurrentThread());
  }).join();
  EXPECT_EQ(answering, THREAD_PRIORITY_BELOW_NORMAL);
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
#else
  const int stage = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  int answering = 0;
  std::thread([&] {
    GiveWayToTheStage();
    GiveWayToTheStage();
    answering = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  }).join();
  EXPECT_EQ(answering, std::min(19, stage + 10));
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))), stage);
#endif
}

TEST(CheckInRecordMessage, NamesTheCheckInRecord) {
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
  EXPECT_TRUE(ParseIpv4(DefaultCheckInAddress(), octets));
}

}  // namespace
}  // namespace tovrani
