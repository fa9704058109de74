// The check-in page without a network: the rate limit, the request's text, and what a phone
// is shown at each step (the tokens on their own: CheckInTokenTest.cpp), a stranger's names
// never among it.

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

// Runs the check-in on requests built by hand, with no socket and no running clock. The first
// tests try single pieces; the CheckInPhone fixture then puts a book, tokens, a limiter and a desk
// together and sends its requests through AnswerCheckIn. A check-in goes in a fixed order: a scan
// gives the cookie, the cookie gets a form ticket, the form with a name and number gets a
// confirmation, and the same form with ok=1 and that confirmation writes the row. Time passes only
// where a test moves it.
const WallClock::time_point kNoon = WallClock::time_point(std::chrono::seconds(1'797'336'000));

TEST(RateLimiter, TwentyInTenSecondsFromOneAddress) {
  RateLimiter limiter;
  const RateLimiter::Clock::time_point start{};
  // The twenty calls fall at 0, 100, ... 1900 ms and fill the window, so the call at 2 s is the
  // twenty-first.
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(limiter.Allow("10.0.0.5", start + i * 100ms)) << i;
  EXPECT_FALSE(limiter.Allow("10.0.0.5", start + 2s));
  EXPECT_TRUE(limiter.Allow("10.0.0.6", start + 2s));  // another phone is not held back
  // The call at 0 still counts at 9999 ms and has gone at exactly 10 s. The two refused calls must
  // not count themselves: with them, the 19 calls left at 10 s would be 21 and this phone would
  // stay shut out.
  EXPECT_FALSE(limiter.Allow("10.0.0.5", start + 9999ms));
  EXPECT_TRUE(limiter.Allow("10.0.0.5", start + 10s));  // the first has left the window
  // At 10.05 s the window holds the 19 calls from 100 to 1900 ms and the one at 10 s, twenty
  // again.
  EXPECT_FALSE(limiter.Allow("10.0.0.5", start + 10s + 50ms));
}

TEST(RateLimiter, ForgetsQuietAddresses) {
  RateLimiter limiter(20, 10s);
  const RateLimiter::Clock::time_point start{};
  // The limiter takes the address as plain text, so "10.0.2999" will do as one of 3000 different
  // keys.
  for (int i = 0; i < 3000; ++i) limiter.Allow("10.0." + std::to_string(i), start);
  EXPECT_GE(limiter.Addresses(), 1024u);
  // By 11 s the 3000 calls have left the ten-second window. The results are not looked at, since
  // most of these calls are refused; the run is there to bring on the clean-up, and the loose
  // bounds leave open at which call it comes.
  for (int i = 0; i < 1100; ++i) limiter.Allow("10.1.0.1", start + 11s);
  EXPECT_LT(limiter.Addresses(), 100u);
}

TEST(CheckInRequestText, DecodesFormsStrictly) {
  // An empty text is a good form without fields. The gap between two ampersands is skipped, a
  // piece without "=" is a field with an empty value, and "+" is a space while %2B is a plus. One
  // bad escape fails the whole form.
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
    // What a failed parse leaves in the fields is not part of the promise, so it is compared only
    // on success.
    if (c.Ok) {
      EXPECT_EQ(fields, c.Fields) << c.In;
    }
  }
  // Blanks around the value are dropped, and the name has to match as a whole: "xtovrani_phone"
  // merely ends with it.
  EXPECT_EQ(CookieValue("a=1; tovrani_phone=abc ;b=2", "tovrani_phone"), "abc");
  EXPECT_EQ(CookieValue("xtovrani_phone=abc", "tovrani_phone"), "");
  // Both kinds of quote are escaped, so the text also fits inside an attribute; the control
  // character 0x01 disappears.
  EXPECT_EQ(EscapeHtml("<b a=\"x\" b='y'>&\x01"), "&lt;b a=&quot;x&quot; b=&#39;y&#39;&gt;&amp;");
  // Direction controls go; other characters of those blocks stay.
  EXPECT_EQ(EscapeHtml("\xE2\x80\xAE王\xE2\x81\xA6芳\xE2\x80\x8F\xD8\x9C\xE2\x80\xAC"), "王芳");
  // U+2014 and U+200D begin with the same bytes E2 80 as the dropped U+202E and U+200F, so the
  // third byte has to decide. The literal is split because a hex escape runs on: "\x94b" would be
  // read as one number.
  const std::string dashAndJoiner =
      "a\xE2\x80\x94"
      "b\xE2\x80\x8D"
      "c";
  EXPECT_EQ(EscapeHtml(dashAndJoiner), dashAndJoiner);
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
  // The forms' p is the position in this list: 王芳 is 0 and 2, 李雷 is 1. The double name forces a
  // choice by remark; the last entrant has markup for a name and a phone number for a remark, to
  // show up missing escapes and leaks.
  CheckInPhone()
      : book_({{"王芳", "技术部"},
               {"李雷", "市场部"},
               {"王芳", "财务部"},
               {"<i>小</i>", "13800138000"}},
              "unused.csv"),
        tokens_("secret", FakeDigests()),
        desk_{book_, tokens_, limiter_, [this] { return NextPhoneId(); }} {
    // Rows land in rows_ instead of a file. The throw comes before the insert, so a failed write
    // leaves no row behind.
    book_.SetRecordWriter([this](const std::vector<CheckInRow>& rows) {
      if (failWrites_) throw RecordWriteError("签到记录.csv", EIO);
      rows_.insert(rows_.end(), rows.begin(), rows.end());
    });
  }
  // Ids are 32 characters long and differ from call to call: the first is 31 times "a" and then
  // "1", which the first fixture test spells out.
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
    // Keeps "tovrani_phone=..." up to the first semicolon, as a browser sends it back, without
    // Path and Max-Age. A refused scan sets no cookie and gives an empty string.
    for (const auto& [name, value] : reply.Headers)
      if (name == "Set-Cookie") return value.substr(0, value.find(';'));
    return {};
  }
  std::string Ticket(const std::string& cookie) {
    // The ticket is bound to the cookie's value, the part after "=", and to now_ at the moment of
    // the call. A test that wants an old ticket has to take it before moving the time.
    return tokens_.FormTicket(cookie.substr(cookie.find('=') + 1), now_);
  }
  static std::string HiddenField(const std::string& body, const std::string& name) {
    // Relies on the page writing value right after name. A missing field gives an empty string, as
    // an empty value does.
    const std::string start = "name=\"" + name + "\" value=\"";
    const std::size_t at = body.find(start);
    if (at == std::string::npos) return {};
    const std::size_t from = at + start.size();
    return body.substr(from, body.find('"', from) - from);
  }
  // The "是你吗？" page's confirmation for the form `form` (f, n and p).
  std::string Confirmation(const std::string& form, const std::string& cookie) {
    // The form goes without ok=1, so this post only asks and the book stays as it is.
    return HiddenField(Post(form, cookie).Body, "c");
  }
  // The whole check-in from the "是你吗？" page on.
  CheckInReply Confirm(const std::string& form, const std::string& cookie) {
    // Two posts: the inner one fetches the confirmation, the outer one spends it.
    return Post(form + "&ok=1&c=" + Confirmation(form, cookie), cookie);
  }
  static std::string Header(const CheckInReply& reply, const std::string& name) {
    for (const auto& [n, value] : reply.Headers)
      if (n == name) return value;
    // Comparing with an empty string therefore checks that the header is absent.
    return {};
  }

  CheckIn book_;
  CheckInTokens tokens_;
  // Wide enough that these tests don't run into it; the test of the real limit makes its own
  // limiter.
  RateLimiter limiter_{1000, 10s};
  // Built from the three members declared above it, so it has to stay below them.
  CheckInDesk desk_;
  std::vector<CheckInRow> rows_;
  bool failWrites_ = false;
  int phones_ = 0;
  // Requests are sent from this address; a test changes it to move a phone elsewhere or to act as
  // another one.
  std::string address_ = "192.168.1.50";
  WallClock::time_point now_ = kNoon;
  // The limiter's clock, apart from now_: moving now_ ages tokens and tickets but leaves the
  // limiter's window where it is.
  RateLimiter::Clock::time_point steady_{};
};

TEST_F(CheckInPhone, ScanTypeConfirmAndChecked) {
  const CheckInReply page = Get("/c?t=" + tokens_.QrToken(now_));
  EXPECT_EQ(page.Status, 200);
  EXPECT_EQ(page.ContentType, "text/html; charset=utf-8");
  EXPECT_NE(page.Body.find("name=\"viewport\""), std::string::npos);
  EXPECT_NE(page.Body.find("请输入你的名字"), std::string::npos);
  EXPECT_EQ(page.Body.find("<script"), std::string::npos);
  // Can be worked out beforehand because this is the fixture's first new phone and so gets the
  // first id.
  const std::string cookie =
      "tovrani_phone=" + tokens_.PhoneCookie("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1");
  EXPECT_EQ(Header(page, "Set-Cookie"), cookie + "; Path=/; Max-Age=86400; HttpOnly; SameSite=Lax");
  const std::string f = "f=" + Ticket(cookie);

  // No p is sent. The blanks around the name are trimmed, and a single match goes straight to the
  // question.
  const CheckInReply asked = Post(f + "&n=+%E6%9D%8E%E9%9B%B7+", cookie);  // " 李雷 "
  EXPECT_NE(asked.Body.find("是你吗？"), std::string::npos);
  EXPECT_NE(asked.Body.find("李雷"), std::string::npos);
  EXPECT_EQ(asked.Body.find("市场部"), std::string::npos);  // one of the name: no remark
  EXPECT_NE(asked.Body.find("确认签到"), std::string::npos);
  // Asking changes nothing yet; only the post with ok=1 and the confirmation does.
  EXPECT_FALSE(book_.IsCheckedIn(1));
  const std::string c = HiddenField(asked.Body, "c");
  EXPECT_FALSE(c.empty());

  const CheckInReply done = Post(f + "&n=%E6%9D%8E%E9%9B%B7&p=1&ok=1&c=" + c, cookie);
  EXPECT_EQ(done.Status, 200);
  EXPECT_NE(done.Body.find("已签到 ✓"), std::string::npos);
  EXPECT_NE(done.Body.find("你已在抽奖名单中"), std::string::npos);
  EXPECT_TRUE(book_.IsCheckedIn(1));
  ASSERT_EQ(rows_.size(), 1u);
  // The record holds a hash of the cookie's value, not the value itself, so the row doesn't give
  // away a working cookie.
  EXPECT_EQ(rows_[0].PhoneHash, PhoneHash(FakeDigests(), cookie.substr(cookie.find('=') + 1)));
  EXPECT_EQ(Header(done, "Set-Cookie"), "");  // the phone keeps the cookie it has

  // The phone comes back, by any link, even an old one: it sees its check-in, and can make
  // no other.
  now_ += 1h;
  // Neither the link's token nor the hour-old ticket would pass by itself. The cookie's earlier
  // check-in has to be looked up first, or this guest would be told to scan again.
  for (const CheckInReply& again :
       {Get("/c?t=old", cookie), Post(f + "&n=%E6%9D%8E%E9%9B%B7", cookie)}) {
    EXPECT_NE(again.Body.find("你已签到过 ✓"), std::string::npos);
    EXPECT_NE(again.Body.find("李雷"), std::string::npos);
  }
  // The ticket has run out and c was given for 李雷 and is spent, yet the answer names the earlier
  // check-in: that test comes before the others. The name is shown, the remark is not.
  const CheckInReply other = Post(f + "&n=%E7%8E%8B%E8%8A%B3&p=0&ok=1&c=" + c, cookie);
  EXPECT_EQ(other.Status, 403);
  EXPECT_NE(other.Body.find("这部手机已为 李雷 签到；请本人用自己的手机签到"), std::string::npos);
  EXPECT_EQ(other.Body.find("市场部"), std::string::npos);
  EXPECT_FALSE(book_.IsCheckedIn(0));
  EXPECT_EQ(rows_.size(), 1u);
}

TEST_F(CheckInPhone, TwoOfOneNameChooseByRemark) {
  const std::string cookie = Scan();
  const std::string f = "f=" + Ticket(cookie);
  // Two entrants match and no p is given, so the page offers both with their remarks, the one
  // thing that tells them apart.
  const CheckInReply choose = Post(f + "&n=%E7%8E%8B%E8%8A%B3", cookie);  // 王芳
  EXPECT_NE(choose.Body.find("王芳 · 技术部"), std::string::npos);
  EXPECT_NE(choose.Body.find("王芳 · 财务部"), std::string::npos);
  EXPECT_EQ(choose.Body.find("李雷"), std::string::npos);
  EXPECT_EQ(choose.Body.find("市场部"), std::string::npos);

  const CheckInReply confirm = Post(f + "&n=%E7%8E%8B%E8%8A%B3&p=2", cookie);
  EXPECT_NE(confirm.Body.find("是你吗？"), std::string::npos);
  EXPECT_NE(confirm.Body.find("王芳 · 财务部"), std::string::npos);
  EXPECT_EQ(confirm.Body.find("技术部"), std::string::npos);

  Confirm(f + "&n=%E7%8E%8B%E8%8A%B3&p=2", cookie);
  // Only position 2 is set; the other 王芳 at 0 can still check in.
  EXPECT_EQ(book_.CheckedIn(), (std::vector<bool>{false, false, true, false}));
}

TEST_F(CheckInPhone, NotMeGoesBackToTheNameBoxAndAnEmptyNameIsAskedFor) {
  const std::string cookie = Scan();
  const std::string f = "f=" + Ticket(cookie);
  // A form without n at all gets the plain name box. One with n holding only blanks, below, gets
  // the note as well.
  const CheckInReply back = Post(f, cookie);
  EXPECT_NE(back.Body.find("请输入你的名字"), std::string::npos);
  EXPECT_EQ(back.Body.find("<p class=\"note\">"), std::string::npos);
  // %E3%80%80 is U+3000, the full-width space of Chinese keyboards; it has to count as blank like
  // the ASCII ones.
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
    // 王 is the beginning of a listed name, so a match on parts would show here. "138" is the start
    // of the last entrant's remark.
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
  // This name matches an entrant, so the list's own text has to be escaped on its way to the page,
  // not just what was typed.
  EXPECT_NE(reply.Body.find("&lt;i&gt;小&lt;/i&gt;"), std::string::npos);
  EXPECT_EQ(reply.Body.find("<i>"), std::string::npos);
  EXPECT_EQ(reply.Body.find("13800138000"), std::string::npos);
}

TEST_F(CheckInPhone, AnOldLinkOrAFormWithoutItsPhoneIsExpired) {
  const std::string old = tokens_.QrToken(now_ - 60s);
  const std::string cookie = Scan();
  // The replies are made while the array is filled, all at the same now_, before the time moves on
  // below.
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
      // Cookies of the right shape that the server never gave, with their own tickets.
      {"invented cookie", Post("f=" + tokens_.FormTicket(std::string(32, 'd'), now_) + "&n=x",
                               "tovrani_phone=" + std::string(32, 'd'))},
      {"invented cookie with a MAC",
       Post("f=" + tokens_.FormTicket(std::string(32, 'd') + "." + std::string(16, 'e'), now_) +
                "&n=x",
            "tovrani_phone=" + std::string(32, 'd') + "." + std::string(16, 'e'))},
  };
  // The status and words are the same in each case, so a reply doesn't tell which part was wrong.
  for (const Case& c : cases) {
    EXPECT_EQ(c.Reply.Status, 403) << c.What;
    EXPECT_NE(c.Reply.Body.find("二维码已过期，请重新扫描现场的二维码"), std::string::npos)
        << c.What;
  }
  now_ += 11min;
  // The cookie outlives its tickets: eleven minutes later it still works with a newly made one.
  // The name "x" is on no list, but that answer is a 200 too.
  EXPECT_EQ(Post("f=" + Ticket(cookie) + "&n=x", cookie).Status, 200);  // a fresh ticket
}

TEST_F(CheckInPhone, ATicketIsHandedOnButNeverRenewedPastFiveMinutesFromTheCode) {
  const std::string cookie = Scan();
  const std::string first = Ticket(cookie);
  now_ += 4min + 50s;
  const CheckInReply late = Post("f=" + first + "&n=%E6%9D%8E%E9%9B%B7", cookie);
  EXPECT_EQ(late.Status, 200);
  // Were the page to hand out a fresh ticket with each step, a phone could go on for ever without
  // seeing the code again.
  EXPECT_EQ(HiddenField(late.Body, "f"), first);  // the same ticket, not a new one
  const std::string form = "f=" + first + "&n=%E6%9D%8E%E9%9B%B7&p=1";
  const std::string c = HiddenField(late.Body, "c");
  // 4 min 50 s and 10 s make five minutes exactly, which is already too late. The confirmation is
  // only ten seconds old but doesn't help an expired ticket.
  now_ += 10s;
  EXPECT_EQ(Post(form + "&ok=1&c=" + c, cookie).Status, 403);
  EXPECT_FALSE(book_.IsCheckedIn(1));
  // A new sight of the code gives the same phone a new ticket.
  const CheckInReply again = Get("/c?t=" + tokens_.QrToken(now_), cookie);
  // The phone has a good cookie, so it gets no second one, only a new ticket in the form.
  EXPECT_EQ(Header(again, "Set-Cookie"), "");
  EXPECT_EQ(
      Confirm("f=" + HiddenField(again.Body, "f") + "&n=%E6%9D%8E%E9%9B%B7&p=1", cookie).Status,
      200);
  EXPECT_TRUE(book_.IsCheckedIn(1));
}

TEST_F(CheckInPhone, ACheckInNeedsItsOwnConfirmationUsedOnce) {
  const std::string cookie = Scan();
  const std::string f = "f=" + Ticket(cookie);
  const std::string wangFang = f + "&n=%E7%8E%8B%E8%8A%B3";
  // Given for this phone and position 2; the cases below try it for position 0, and try another
  // phone's confirmation on this one.
  const std::string forFinance = Confirmation(wangFang + "&p=2", cookie);
  address_ = "192.168.1.60";
  const std::string otherCookie = Scan();
  const std::string ofOtherPhone =
      Confirmation("f=" + Ticket(otherCookie) + "&n=%E7%8E%8B%E8%8A%B3&p=2", otherCookie);
  address_ = "192.168.1.50";
  // The made-up confirmation carries the present window, so it can't be refused merely for its
  // age.
  struct Case {
    const char* What;
    std::string Body;
  } cases[] = {
      {"the step skipped", wangFang + "&p=2&ok=1"},
      {"an empty confirmation", wangFang + "&p=2&ok=1&c="},
      {"another entrant's", wangFang + "&p=0&ok=1&c=" + forFinance},
      {"another phone's", wangFang + "&p=2&ok=1&c=" + ofOtherPhone},
      {"a made-up one", wangFang + "&p=2&ok=1&c=" + std::to_string(CheckInTokens::WindowAt(now_)) +
                            ".00.0000000000000000"},
  };
  for (const Case& c : cases) {
    const CheckInReply reply = Post(c.Body, cookie);
    EXPECT_EQ(reply.Status, 403) << c.What;
    // The refusal says why and shows the name box again, so an honest guest can go on from there.
    EXPECT_NE(reply.Body.find("“是你吗？”一页确认本人"), std::string::npos) << c.What;
    EXPECT_NE(reply.Body.find("请输入你的名字"), std::string::npos) << c.What;
  }
  EXPECT_EQ(book_.CheckedInCount(), 0u);

  // The same confirmation was refused above for position 0. Success here shows that a failed try
  // doesn't use it up.
  EXPECT_EQ(Post(wangFang + "&p=2&ok=1&c=" + forFinance, cookie).Status, 200);
  EXPECT_TRUE(book_.IsCheckedIn(2));
  // Taken back by the staff, the person is free again, but not by the confirmation used.
  ASSERT_EQ(book_.TakeBack(2), CheckInOutcome::kTakenBack);
  EXPECT_EQ(Post(wangFang + "&p=2&ok=1&c=" + forFinance, cookie).Status, 403);
  EXPECT_FALSE(book_.IsCheckedIn(2));
  // Taking back frees both the person and the phone, so a newly fetched confirmation goes through.
  EXPECT_EQ(Confirm(wangFang + "&p=2", cookie).Status, 200);
  EXPECT_TRUE(book_.IsCheckedIn(2));
}

TEST_F(CheckInPhone, APhoneOfAnAddressThatCheckedInSomeoneIsToldWhoAndNothingMore) {
  const std::string first = Scan();
  ASSERT_EQ(Confirm("f=" + Ticket(first) + "&n=%E6%9D%8E%E9%9B%B7&p=1", first).Status, 200);
  // A second phone on the same address: the cookie is new (another browser, or the cookie
  // dropped), the address the same.
  const std::string words = "这部手机已为 李雷 签到；请本人用自己的手机签到";
  // Sent without a cookie, so the address alone brings the refusal, before a new phone is made.
  const CheckInReply scanned = Get("/c?t=" + tokens_.QrToken(now_));
  EXPECT_EQ(scanned.Status, 403);
  EXPECT_NE(scanned.Body.find(words), std::string::npos);
  EXPECT_EQ(scanned.Body.find("市场部"), std::string::npos);
  EXPECT_EQ(Header(scanned, "Set-Cookie"), "");
  // One minted before the first checked in is refused at its check-in too.
  address_ = "192.168.1.77";
  const std::string second = Scan();
  const std::string form = "f=" + Ticket(second) + "&n=%E7%8E%8B%E8%8A%B3&p=0";
  const std::string c = Confirmation(form, second);
  address_ = "192.168.1.50";
  const CheckInReply refused = Post(form + "&ok=1&c=" + c, second);
  EXPECT_EQ(refused.Status, 403);
  EXPECT_NE(refused.Body.find(words), std::string::npos);
  EXPECT_EQ(book_.CheckedIn(), (std::vector<bool>{false, true, false, false}));
  // From another address that phone may; and the staff's own computer checks in anyone.
  address_ = "192.168.1.77";
  // The refusal above left c unspent, so the same form goes through from here.
  EXPECT_EQ(Post(form + "&ok=1&c=" + c, second).Status, 200);
  address_ = std::string(kComputersOwnAddress);
  for (const char* person : {"2", "3"}) {
    // A new scan for each person: the exception is for the computer's address, and a cookie still
    // stands for a single check-in.
    const std::string staff = Scan();
    const char* name = person[0] == '2' ? "%E7%8E%8B%E8%8A%B3" : "%3Ci%3E%E5%B0%8F%3C%2Fi%3E";
    EXPECT_EQ(Confirm("f=" + Ticket(staff) + "&n=" + name + "&p=" + person, staff).Status, 200)
        << person;
  }
  EXPECT_EQ(book_.CheckedInCount(), 4u);
}

TEST_F(CheckInPhone, AnAddressGetsAFewNewPhonesForEachCodeAndTheComputerAny) {
  const std::string target = "/c?t=" + tokens_.QrToken(now_);
  std::vector<std::string> cookies;
  // Uses up the address's share of new phones for this code, whatever the constant is, so that the
  // next request without a cookie is one too many.
  for (std::size_t i = 0; i < PhoneSessions::kMostNewPerWindow; ++i) {
    const CheckInReply reply = Get(target);
    EXPECT_EQ(reply.Status, 200) << i;
    cookies.push_back(Header(reply, "Set-Cookie"));
  }
  const CheckInReply refused = Get(target);
  EXPECT_EQ(refused.Status, 429);
  EXPECT_EQ(Header(refused, "Set-Cookie"), "");
  EXPECT_NE(refused.Body.find("二维码更新后"), std::string::npos);
  // A phone with its cookie still gets its page.
  const std::string cookie = cookies.front().substr(0, cookies.front().find(';'));
  EXPECT_EQ(Get(target, cookie).Status, 200);
  now_ += 30s;
  // With the next code, 30 seconds later, the count starts afresh.
  EXPECT_EQ(Get("/c?t=" + tokens_.QrToken(now_)).Status, 200);
  address_ = std::string(kComputersOwnAddress);
  // The target still carries the code of 30 seconds ago, which is accepted, whereas one of 60
  // seconds ago is expired.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Get(target).Status, 200) << i;
}

TEST_F(CheckInPhone, DirectionControlsOfTheListNeverReachAPage) {
  // U+202E turns what follows around, U+2066 opens an isolate, U+200F is a mark.
  CheckIn book({{"\xE2\x80\xAE王芳", "\xE2\x81\xA6技术部"}, {"王\xE2\x80\x8F芳", "财务部"}},
               "unused.csv");
  book.SetRecordWriter([](const std::vector<CheckInRow>&) {});
  // Its own desk, because the fixture's is tied to the other book; the tokens and the limiter are
  // shared. Get and Post answer from desk_, so the requests here go through the lambda.
  CheckInDesk desk{book, tokens_, limiter_, [this] { return NextPhoneId(); }};
  const auto answer = [&](CheckInRequest request) {
    return AnswerCheckIn(request, desk, now_, steady_);
  };
  const CheckInReply page = answer({"GET", "/c?t=" + tokens_.QrToken(now_), {}, {}, address_, {}});
  const std::string setCookie = Header(page, "Set-Cookie");
  const std::string cookie = setCookie.substr(0, setCookie.find(';'));
  const std::string f = "f=" + tokens_.FormTicket(cookie.substr(cookie.find('=') + 1), now_);
  const std::string form = "application/x-www-form-urlencoded";
  // The name as the guest types it finds both; each step's page is clean.
  const CheckInReply choose =
      answer({"POST", "/c", form, cookie, address_, f + "&n=%E7%8E%8B%E8%8A%B3"});
  const CheckInReply confirm =
      answer({"POST", "/c", form, cookie, address_, f + "&n=%E7%8E%8B%E8%8A%B3&p=0"});
  const CheckInReply done =
      answer({"POST", "/c", form, cookie, address_,
              f + "&n=%E7%8E%8B%E8%8A%B3&p=0&ok=1&c=" + HiddenField(confirm.Body, "c")});
  EXPECT_NE(choose.Body.find("王芳 · 技术部"), std::string::npos);
  EXPECT_NE(done.Body.find("已签到 ✓"), std::string::npos);
  for (const CheckInReply* reply : {&choose, &confirm, &done})
    for (const char* control : {"\xE2\x80\xAE", "\xE2\x81\xA6", "\xE2\x80\x8F"})
      EXPECT_EQ(reply->Body.find(control), std::string::npos);
}

TEST_F(CheckInPhone, BadRequestsGetShortAnswers) {
  const std::string cookie = Scan();
  const std::string form = "application/x-www-form-urlencoded";
  const std::string token = tokens_.QrToken(now_);
  // The bytes are wrong in different ways: C3 lacks its second byte before 28, ED A0 80 is a
  // surrogate, and C0 AF is an overlong slash. The last two flags of a request report what the
  // reader had already found too large: the first gives 431 for the request, the second 413 for
  // the body.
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
    // HTTP wants a 405 to list the methods that are allowed.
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
  // With a cookie at hand these requests don't count as new phones, so the 429 below can come only
  // from the limiter.
  const std::string cookie = "tovrani_phone=" + tokens_.PhoneCookie(std::string(32, 'c'));
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(AnswerCheckIn({"GET", target, {}, cookie, address_, {}}, desk, now_, steady_).Status,
              200);
  const CheckInReply refused =
      AnswerCheckIn({"GET", target, {}, cookie, address_, {}}, desk, now_, steady_);
  EXPECT_EQ(refused.Status, 429);
  // Ten seconds is the limiter's whole window; after such a wait the earlier calls have left it.
  EXPECT_EQ(Header(refused, "Retry-After"), "10");
  EXPECT_LT(refused.Body.size(), 64u);
  EXPECT_EQ(AnswerCheckIn({"GET", target, {}, {}, "192.168.1.51", {}}, desk, now_, steady_).Status,
            200);
  // Only the steady time moves on. With now_ unchanged the token in the target stays good, and the
  // answer depends on the limiter alone.
  EXPECT_EQ(
      AnswerCheckIn({"GET", target, {}, cookie, address_, {}}, desk, now_, steady_ + 10s).Status,
      200);
}

TEST_F(CheckInPhone, ARecordThatCannotBeWrittenIsNoCheckIn) {
  const std::string cookie = Scan();
  const std::string form = "f=" + Ticket(cookie) + "&n=%E6%9D%8E%E9%9B%B7&p=1";
  // Fetched while writing still works, so the one thing that fails below is the record.
  const std::string confirmed = form + "&ok=1&c=" + Confirmation(form, cookie);
  failWrites_ = true;
  const CheckInReply reply = Post(confirmed, cookie);
  EXPECT_EQ(reply.Status, 503);
  EXPECT_NE(reply.Body.find("签到没有成功"), std::string::npos);
  // A guest must not read a success that isn't in the record, so even the beginning of that
  // message is ruled out.
  EXPECT_EQ(reply.Body.find("已签到"), std::string::npos);
  EXPECT_FALSE(book_.IsCheckedIn(1));
  // The guest presses 确认签到 again once the disk is back.
  failWrites_ = false;
  // The very same form is sent again: a failed write must leave the confirmation unspent and the
  // person unmarked, or the guest would be stuck.
  EXPECT_EQ(Post(confirmed, cookie).Status, 200);
  EXPECT_TRUE(book_.IsCheckedIn(1));
}

TEST(CheckInCommonHeaders, LetNothingInFromOutside) {
  // begin and end come from two calls, which works only while the function returns a reference to
  // one lasting container.
  std::map<std::string, std::string> headers(CheckInCommonHeaders().begin(),
                                             CheckInCommonHeaders().end());
  // A missing header reads as an empty string from the map, so the check fails instead of
  // throwing.
  EXPECT_EQ(headers["Cache-Control"], "no-store");
  EXPECT_EQ(headers["X-Content-Type-Options"], "nosniff");
  // Under this default the browser loads nothing that the rest of the policy doesn't allow by
  // name; only the beginning is pinned here.
  EXPECT_TRUE(headers["Content-Security-Policy"].starts_with("default-src 'none'; "));
  // The path and the t parameter are the ones the fixture's scans ask for, so the printed code and
  // the page have to change together.
  EXPECT_EQ(CheckInUrl("192.168.1.5", 8080, "abc"), "http://192.168.1.5:8080/c?t=abc");
}

}  // namespace
}  // namespace tovrani
