// The check-in page without a network: the QR code's tokens and the form's tickets, the rate
// limit, the request's text, and what a phone is shown at each step, a stranger's names never
// among it.

#include <gtest/gtest.h>

#include <cerrno>
#include <map>

#include "core/CheckInAddress.h"
#include "core/CheckInPage.h"
#include "core/WinnersRecord.h"
#include "tests/core/FakeDigests.h"

namespace tovrani {
namespace {

using namespace std::chrono_literals;

const WallClock::time_point kNoon = WallClock::time_point(std::chrono::seconds(1'797'336'000));

TEST(CheckInTokens, TheQrTokenHoldsForItsWindowAndTheNext) {
  const CheckInTokens tokens("secret", FakeDigests());
  const std::string token = tokens.QrToken(kNoon);
  EXPECT_EQ(token.size(), 16u);
  struct Case {
    std::chrono::seconds Later;
    bool Accepted;
  } cases[] = {
      {0s, true},   {29s, true},    {30s, true},  {59s, true},
      {60s, false}, {3600s, false}, {-30s, false}};  // a token from the future is no phone's
  for (const Case& c : cases)
    EXPECT_EQ(tokens.AcceptsQrToken(token, kNoon + c.Later), c.Accepted) << c.Later.count();
  EXPECT_NE(tokens.QrToken(kNoon + 30s), token);
  EXPECT_NE(CheckInTokens("other secret", FakeDigests()).QrToken(kNoon), token);
  for (const std::string& bad :
       {std::string(), std::string("0000000000000000"), token + "0", token.substr(0, 15)})
    EXPECT_FALSE(tokens.AcceptsQrToken(bad, kNoon)) << bad;
}

TEST(CheckInTokens, AFormTicketLastsTenMinutesOnItsOwnPhone) {
  const CheckInTokens tokens("secret", FakeDigests());
  const std::string ticket = tokens.FormTicket("phone", kNoon);
  EXPECT_TRUE(tokens.AcceptsFormTicket(ticket, "phone", kNoon + 599s));
  EXPECT_FALSE(tokens.AcceptsFormTicket(ticket, "phone", kNoon + 600s + 30s));
  EXPECT_FALSE(tokens.AcceptsFormTicket(ticket, "another phone", kNoon));
  const std::string mac = ticket.substr(ticket.find('.'));
  for (const std::string& bad :
       {std::string(), std::string("."), ticket.substr(1), "x" + mac,
        std::to_string(CheckInTokens::WindowAt(kNoon) + 1) + mac, "+" + ticket, ticket + "0"})
    EXPECT_FALSE(tokens.AcceptsFormTicket(bad, "phone", kNoon)) << bad;
}

TEST(RateLimiter, TwentyInTenSecondsFromOneAddress) {
  RateLimiter limiter;
  const RateLimiter::Clock::time_point start{};
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(limiter.Allow("10.0.0.5", start + i * 100ms)) << i;
  EXPECT_FALSE(limiter.Allow("10.0.0.5", start + 2s));
  EXPECT_TRUE(limiter.Allow("10.0.0.6", start + 2s));  // another phone is not held back
  EXPECT_FALSE(limiter.Allow("10.0.0.5", start + 9999ms));
  EXPECT_TRUE(limiter.Allow("10.0.0.5", start + 10s));  // the first has left the window
  EXPECT_FALSE(limiter.Allow("10.0.0.5", start + 10s + 50ms));
}

TEST(RateLimiter, ForgetsQuietAddresses) {
  RateLimiter limiter(20, 10s);
  const RateLimiter::Clock::time_point start{};
  for (int i = 0; i < 3000; ++i) limiter.Allow("10.0." + std::to_string(i), start);
  EXPECT_GE(limiter.Addresses(), 1024u);
  for (int i = 0; i < 1100; ++i) limiter.Allow("10.1.0.1", start + 11s);
  EXPECT_LT(limiter.Addresses(), 100u);
}

TEST(CheckInRequestText, DecodesFormsStrictly) {
  struct Case {
    std::string In;
    bool Ok;
    std::vector<std::pair<std::string, std::string>> Fields;
  } cases[] = {
      {"", true, {}},
      {"n=%E7%8E%8B%E8%8A%B3&p=2", true, {{"n", "王芳"}, {"p", "2"}}},
      {"n=a+b%2Bc&&ok", true, {{"n", "a b+c"}, {"ok", ""}}},
      {"n=%4", false, {}},
      {"n=%", false, {}},
      {"n=%G0", false, {}},
      {"a=1&b=2&c=3&d=4&e=5&f=6&g=7&h=8&i=9", false, {}},  // no form of ours has so many
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> fields;
    EXPECT_EQ(ParseFormFields(c.In, fields), c.Ok) << c.In;
    if (c.Ok) {
      EXPECT_EQ(fields, c.Fields) << c.In;
    }
  }
  EXPECT_EQ(CookieValue("a=1; tovrani_phone=abc ;b=2", "tovrani_phone"), "abc");
  EXPECT_EQ(CookieValue("xtovrani_phone=abc", "tovrani_phone"), "");
  EXPECT_EQ(EscapeHtml("<b a=\"x\" b='y'>&\x01"), "&lt;b a=&quot;x&quot; b=&#39;y&#39;&gt;&amp;");
}

TEST(CheckInAddressChoice, PrefersThePrivateNetworkOfTheHall) {
  struct Case {
    std::vector<std::string> Addresses;
    std::string Chosen;
  } cases[] = {
      {{"127.0.0.1", "203.0.113.5", "192.168.1.20"}, "192.168.1.20"},
      {{"127.0.0.1", "172.20.0.3", "10.1.2.3"}, "172.20.0.3"},
      {{"172.32.0.1", "172.15.0.1", "10.0.0.9"}, "10.0.0.9"},  // 172.16/12 only
      {{"127.0.0.1", "203.0.113.5", "198.51.100.1"}, "203.0.113.5"},
      {{"127.0.0.1", "0.0.0.0"}, "127.0.0.1"},
      {{}, "127.0.0.1"},
      {{"fe80::1", "192.168.1", "192.168.001.2x", "256.1.1.1", "192.168.0.7"}, "192.168.0.7"},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseCheckInAddress(c.Addresses), c.Chosen);
}

// A phone at the page: the book, the tokens and the limiter, and the cookie it was given.
class CheckInPhone : public testing::Test {
 protected:
  CheckInPhone()
      : book_({{"王芳", "技术部"},
               {"李雷", "市场部"},
               {"王芳", "财务部"},
               {"<i>小</i>", "13800138000"}},
              "unused.csv"),
        tokens_("secret", FakeDigests()),
        desk_{book_, tokens_, limiter_, [this] { return NextPhoneId(); }} {
    book_.SetRecordWriter([this](const std::vector<CheckInRow>& rows) {
      if (failWrites_) throw RecordWriteError("签到记录.csv", EIO);
      rows_.insert(rows_.end(), rows.begin(), rows.end());
    });
  }
  std::string NextPhoneId() {
    std::string id = std::to_string(++phones_);
    return std::string(32 - id.size(), 'a') + id;
  }
  CheckInReply Get(const std::string& target, const std::string& cookie = {}) {
    return AnswerCheckIn({"GET", target, {}, cookie, address_, {}}, desk_, now_, steady_);
  }
  CheckInReply Post(const std::string& body, const std::string& cookie) {
    return AnswerCheckIn(
        {"POST", "/c", "application/x-www-form-urlencoded", cookie, address_, body}, desk_, now_,
        steady_);
  }
  // The phone scans the QR code: its cookie.
  std::string Scan() {
    const CheckInReply reply = Get("/c?t=" + tokens_.QrToken(now_));
    for (const auto& [name, value] : reply.Headers)
      if (name == "Set-Cookie") return value.substr(0, value.find(';'));
    return {};
  }
  std::string Ticket(const std::string& cookie) {
    return tokens_.FormTicket(cookie.substr(cookie.find('=') + 1), now_);
  }
  static std::string Header(const CheckInReply& reply, const std::string& name) {
    for (const auto& [n, value] : reply.Headers)
      if (n == name) return value;
    return {};
  }

  CheckIn book_;
  CheckInTokens tokens_;
  RateLimiter limiter_{1000, 10s};
  CheckInDesk desk_;
  std::vector<CheckInRow> rows_;
  bool failWrites_ = false;
  int phones_ = 0;
  std::string address_ = "192.168.1.50";
  WallClock::time_point now_ = kNoon;
  RateLimiter::Clock::time_point steady_{};
};

TEST_F(CheckInPhone, ScanTypeConfirmAndChecked) {
  const CheckInReply page = Get("/c?t=" + tokens_.QrToken(now_));
  EXPECT_EQ(page.Status, 200);
  EXPECT_EQ(page.ContentType, "text/html; charset=utf-8");
  EXPECT_NE(page.Body.find("name=\"viewport\""), std::string::npos);
  EXPECT_NE(page.Body.find("请输入你的名字"), std::string::npos);
  EXPECT_EQ(page.Body.find("<script"), std::string::npos);
  EXPECT_EQ(Header(page, "Set-Cookie"),
            "tovrani_phone=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1; Path=/; Max-Age=86400; HttpOnly; "
            "SameSite=Lax");
  const std::string cookie = "tovrani_phone=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1";
  const std::string f = "f=" + Ticket(cookie);

  const CheckInReply asked = Post(f + "&n=+%E6%9D%8E%E9%9B%B7+", cookie);  // " 李雷 "
  EXPECT_NE(asked.Body.find("是你吗？"), std::string::npos);
  EXPECT_NE(asked.Body.find("李雷"), std::string::npos);
  EXPECT_EQ(asked.Body.find("市场部"), std::string::npos);  // one of the name: no remark
  EXPECT_NE(asked.Body.find("确认签到"), std::string::npos);
  EXPECT_FALSE(book_.IsCheckedIn(1));

  const CheckInReply done = Post(f + "&n=%E6%9D%8E%E9%9B%B7&p=1&ok=1", cookie);
  EXPECT_EQ(done.Status, 200);
  EXPECT_NE(done.Body.find("已签到 ✓"), std::string::npos);
  EXPECT_NE(done.Body.find("你已在抽奖名单中"), std::string::npos);
  EXPECT_TRUE(book_.IsCheckedIn(1));
  ASSERT_EQ(rows_.size(), 1u);
  EXPECT_EQ(rows_[0].PhoneHash, PhoneHash(FakeDigests(), "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1"));
  EXPECT_EQ(Header(done, "Set-Cookie"), "");  // the phone keeps the cookie it has

  // The phone comes back, by any link, even an old one: it sees its check-in, and can make
  // no other.
  now_ += 1h;
  for (const CheckInReply& again :
       {Get("/c?t=old", cookie), Post(f + "&n=%E7%8E%8B%E8%8A%B3&p=0&ok=1", cookie)}) {
    EXPECT_NE(again.Body.find("你已签到过 ✓"), std::string::npos);
    EXPECT_NE(again.Body.find("李雷"), std::string::npos);
  }
  EXPECT_FALSE(book_.IsCheckedIn(0));
  EXPECT_EQ(rows_.size(), 1u);
}

TEST_F(CheckInPhone, TwoOfOneNameChooseByRemark) {
  const std::string cookie = Scan();
  const std::string f = "f=" + Ticket(cookie);
  const CheckInReply choose = Post(f + "&n=%E7%8E%8B%E8%8A%B3", cookie);  // 王芳
  EXPECT_NE(choose.Body.find("王芳 · 技术部"), std::string::npos);
  EXPECT_NE(choose.Body.find("王芳 · 财务部"), std::string::npos);
  EXPECT_EQ(choose.Body.find("李雷"), std::string::npos);
  EXPECT_EQ(choose.Body.find("市场部"), std::string::npos);

  const CheckInReply confirm = Post(f + "&n=%E7%8E%8B%E8%8A%B3&p=2", cookie);
  EXPECT_NE(confirm.Body.find("是你吗？"), std::string::npos);
  EXPECT_NE(confirm.Body.find("王芳 · 财务部"), std::string::npos);
  EXPECT_EQ(confirm.Body.find("技术部"), std::string::npos);

  Post(f + "&n=%E7%8E%8B%E8%8A%B3&p=2&ok=1", cookie);
  EXPECT_EQ(book_.CheckedIn(), (std::vector<bool>{false, false, true, false}));
}

TEST_F(CheckInPhone, NotMeGoesBackToTheNameBoxAndAnEmptyNameIsAskedFor) {
  const std::string cookie = Scan();
  const std::string f = "f=" + Ticket(cookie);
  const CheckInReply back = Post(f, cookie);
  EXPECT_NE(back.Body.find("请输入你的名字"), std::string::npos);
  EXPECT_EQ(back.Body.find("<p class=\"note\">"), std::string::npos);
  const CheckInReply empty = Post(f + "&n=+%E3%80%80+", cookie);
  EXPECT_NE(empty.Body.find("<p class=\"note\">请输入你的名字。</p>"), std::string::npos);
}

TEST_F(CheckInPhone, ANameNotOnTheListHintsAtNoOther) {
  const std::string cookie = Scan();
  const std::string f = "f=" + Ticket(cookie);
  // 王 (part of a name), 张伟, and a tag.
  for (const char* typed : {"%E7%8E%8B", "%E5%BC%A0%E4%BC%9F", "wang", "%3Cscript%3E"}) {
    const CheckInReply reply = Post(f + "&n=" + typed, cookie);
    EXPECT_EQ(reply.Status, 200);
    EXPECT_NE(reply.Body.find("名单中没有找到，请联系工作人员"), std::string::npos) << typed;
    for (const char* other : {"王芳", "李雷", "技术部", "市场部", "财务部", "138"})
      EXPECT_EQ(reply.Body.find(other), std::string::npos) << typed << " " << other;
    EXPECT_EQ(reply.Body.find("<script>"), std::string::npos);
  }
  // A number of the list's order, sent with another name, checks in nobody.
  const CheckInReply tampered = Post(f + "&n=wang&p=1&ok=1", cookie);
  EXPECT_NE(tampered.Body.find("名单中没有找到"), std::string::npos);
  EXPECT_EQ(book_.CheckedInCount(), 0u);
}

TEST_F(CheckInPhone, WhatAPhoneSendsIsShownEscaped) {
  const std::string cookie = Scan();
  const std::string f = "f=" + Ticket(cookie);
  const CheckInReply reply = Post(f + "&n=%3Ci%3E%E5%B0%8F%3C%2Fi%3E", cookie);  // <i>小</i>
  EXPECT_NE(reply.Body.find("&lt;i&gt;小&lt;/i&gt;"), std::string::npos);
  EXPECT_EQ(reply.Body.find("<i>"), std::string::npos);
  EXPECT_EQ(reply.Body.find("13800138000"), std::string::npos);
}

TEST_F(CheckInPhone, AnOldLinkOrAFormWithoutItsPhoneIsExpired) {
  const std::string old = tokens_.QrToken(now_ - 60s);
  const std::string cookie = Scan();
  struct Case {
    const char* What;
    CheckInReply Reply;
  } cases[] = {
      {"old link", Get("/c?t=" + old)},
      {"no token", Get("/c")},
      {"ticket of another phone",
       Post("f=" + tokens_.FormTicket("b" + std::string(31, 'b'), now_) + "&n=x", cookie)},
      {"no cookie", Post("f=" + Ticket(cookie) + "&n=x", "")},
      {"forged cookie", Post("f=" + Ticket(cookie) + "&n=x", "tovrani_phone=zz")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.Reply.Status, 403) << c.What;
    EXPECT_NE(c.Reply.Body.find("二维码已过期，请重新扫描现场的二维码"), std::string::npos)
        << c.What;
  }
  now_ += 11min;
  EXPECT_EQ(Post("f=" + Ticket(cookie) + "&n=x", cookie).Status, 200);  // a fresh ticket
}

TEST_F(CheckInPhone, BadRequestsGetShortAnswers) {
  const std::string cookie = Scan();
  const std::string form = "application/x-www-form-urlencoded";
  const std::string token = tokens_.QrToken(now_);
  struct Case {
    const char* What;
    CheckInRequest Request;
    int Status;
  } cases[] = {
      {"put", {"PUT", "/c", form, cookie, address_, "n=x"}, 405},
      {"delete", {"DELETE", "/c", {}, cookie, address_, {}}, 405},
      {"head", {"HEAD", "/c", {}, cookie, address_, {}}, 405},
      {"unknown path", {"GET", "/admin?t=" + token, {}, cookie, address_, {}}, 404},
      {"root", {"GET", "/", {}, cookie, address_, {}}, 404},
      {"path not UTF-8", {"GET", "/c%FF?t=" + token, {}, cookie, address_, {}}, 400},
      {"query not UTF-8", {"GET", "/c?t=%C3%28", {}, cookie, address_, {}}, 400},
      {"broken escape", {"GET", "/c?t=%ZZ", {}, cookie, address_, {}}, 400},
      {"body not UTF-8", {"POST", "/c", form, cookie, address_, "n=%ED%A0%80"}, 400},
      {"raw bytes not UTF-8", {"POST", "/c", form, cookie, address_, "n=\xC0\xAF"}, 400},
      {"not a form", {"POST", "/c", "application/json", cookie, address_, "{}"}, 400},
      {"body too large",
       {"POST", "/c", form, cookie, address_, "n=" + std::string(1100, 'x')},
       413},
      {"told too large", {"POST", "/c", form, cookie, address_, {}, false, true}, 413},
      {"request too large", {"GET", "/c", {}, cookie, address_, {}, true, false}, 431},
  };
  for (const Case& c : cases) {
    const CheckInReply reply = AnswerCheckIn(c.Request, desk_, now_, steady_);
    EXPECT_EQ(reply.Status, c.Status) << c.What;
    EXPECT_NE(reply.ContentType.find("charset=utf-8"), std::string::npos) << c.What;
    if (c.Status == 405) {
      EXPECT_EQ(Header(reply, "Allow"), "GET, POST");
    }
  }
  EXPECT_EQ(book_.CheckedInCount(), 0u);
}

TEST_F(CheckInPhone, AnAddressThatAsksTooOftenIsToldToWait) {
  RateLimiter strict;  // the server's: 20 in 10 seconds
  CheckInDesk desk{book_, tokens_, strict, [] { return std::string(32, 'c'); }};
  const std::string target = "/c?t=" + tokens_.QrToken(now_);
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(AnswerCheckIn({"GET", target, {}, {}, address_, {}}, desk, now_, steady_).Status,
              200);
  const CheckInReply refused =
      AnswerCheckIn({"GET", target, {}, {}, address_, {}}, desk, now_, steady_);
  EXPECT_EQ(refused.Status, 429);
  EXPECT_EQ(Header(refused, "Retry-After"), "10");
  EXPECT_LT(refused.Body.size(), 64u);
  EXPECT_EQ(AnswerCheckIn({"GET", target, {}, {}, "192.168.1.51", {}}, desk, now_, steady_).Status,
            200);
  EXPECT_EQ(AnswerCheckIn({"GET", target, {}, {}, address_, {}}, desk, now_, steady_ + 10s).Status,
            200);
}

TEST_F(CheckInPhone, ARecordThatCannotBeWrittenIsNoCheckIn) {
  const std::string cookie = Scan();
  failWrites_ = true;
  const CheckInReply reply = Post("f=" + Ticket(cookie) + "&n=%E6%9D%8E%E9%9B%B7&p=1&ok=1", cookie);
  EXPECT_EQ(reply.Status, 503);
  EXPECT_NE(reply.Body.find("签到没有成功"), std::string::npos);
  EXPECT_EQ(reply.Body.find("已签到"), std::string::npos);
  EXPECT_FALSE(book_.IsCheckedIn(1));
}

TEST(CheckInCommonHeaders, LetNothingInFromOutside) {
  std::map<std::string, std::string> headers(CheckInCommonHeaders().begin(),
                                             CheckInCommonHeaders().end());
  EXPECT_EQ(headers["Cache-Control"], "no-store");
  EXPECT_EQ(headers["X-Content-Type-Options"], "nosniff");
  EXPECT_TRUE(headers["Content-Security-Policy"].starts_with("default-src 'none'; "));
  EXPECT_EQ(CheckInUrl("192.168.1.5", 8080, "abc"), "http://192.168.1.5:8080/c?t=abc");
}

}  // namespace
}  // namespace tovrani
