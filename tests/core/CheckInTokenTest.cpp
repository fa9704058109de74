// The check-in page's tokens on their own: the QR code's, the phone's cookie, the form's
// ticket and the "是你吗？" confirmation, and what the page remembers of phones (PhoneSessions).

#include <gtest/gtest.h>

#include "core/CheckInToken.h"
#include "core/PhoneSessions.h"
#include "tests/core/FakeDigests.h"

namespace tovrani {
namespace {

using namespace std::chrono_literals;

// Checks that a token is accepted for the moment, phone or entrant it was made for and refused
// once one of these changes. The token tests pass the time in, so no clock is read; noon here is a
// multiple of 30 seconds and so opens a window. The PhoneSessions tests use bare window numbers,
// and there each step depends on the calls before it.
const WallClock::time_point kNoon = WallClock::time_point(std::chrono::seconds(1'797'336'000));

TEST(CheckInTokens, TheQrTokenHoldsForItsWindowAndTheNext) {
  const CheckInTokens tokens("secret", FakeDigests());
  const std::string token = tokens.QrToken(kNoon);
  EXPECT_EQ(token.size(), 16u);
  // With windows of 30 seconds, 29s is the end of the token's own window, 59s the end of the next,
  // and 60s opens the third, where the token is refused.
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
  // The sixteen zeros have the right length, so they must fail on their value; the last two must
  // fail on their length.
  for (const std::string& bad :
       {std::string(), std::string("0000000000000000"), token + "0", token.substr(0, 15)})
    EXPECT_FALSE(tokens.AcceptsQrToken(bad, kNoon)) << bad;
}

TEST(CheckInTokens, AFormTicketLastsFiveMinutesFromItsQrCodeOnItsOwnPhone) {
  const CheckInTokens tokens("secret", FakeDigests());
  const std::string ticket = tokens.FormTicket("phone", kNoon);
  EXPECT_EQ(ticket, tokens.FormTicket("phone", CheckInTokens::WindowAt(kNoon)));
  // The answer is the window the ticket started in, not the current one. At 299s nine more windows
  // have begun; 300s opens the tenth.
  EXPECT_EQ(tokens.AcceptedFormTicket(ticket, "phone", kNoon + 299s),
            CheckInTokens::WindowAt(kNoon));
  EXPECT_FALSE(tokens.AcceptsFormTicket(ticket, "phone", kNoon + 300s));
  EXPECT_FALSE(tokens.AcceptsFormTicket(ticket, "another phone", kNoon));
  const std::string mac = ticket.substr(ticket.find('.'));
  // The next window's number before this ticket's mac would gain 30 seconds if the mac did not
  // cover the number. A plus sign leaves the number's value as it was, so the text itself is held
  // to one form.
  for (const std::string& bad :
       {std::string(), std::string("."), ticket.substr(1), "x" + mac,
        std::to_string(CheckInTokens::WindowAt(kNoon) + 1) + mac, "+" + ticket, ticket + "0"})
    EXPECT_FALSE(tokens.AcceptsFormTicket(bad, "phone", kNoon)) << bad;
}

TEST(CheckInTokens, OnlyACookieTheServerMadeIsAPhone) {
  const CheckInTokens tokens("secret", FakeDigests());
  const std::string id(32, 'b');
  const std::string cookie = tokens.PhoneCookie(id);
  // 32 characters of id, the dot and 16 of mac.
  EXPECT_EQ(cookie.size(), 49u);
  EXPECT_TRUE(cookie.starts_with(id + "."));
  EXPECT_TRUE(tokens.MintedPhone(cookie));
  const std::string otherRun = CheckInTokens("other secret", FakeDigests()).PhoneCookie(id);
  // substr(32) begins at the dot, so the ids of c and of capital B carry a mac made for another
  // id.
  for (const std::string& invented :
       {id, otherRun, std::string(32, 'c') + cookie.substr(32), cookie.substr(0, 48), cookie + "0",
        std::string(32, 'B') + cookie.substr(32), std::string()})
    EXPECT_FALSE(tokens.MintedPhone(invented)) << invented;
}

TEST(CheckInTokens, AConfirmationIsForOnePhoneTicketAndEntrant) {
  const CheckInTokens tokens("secret", FakeDigests());
  const std::int64_t origin = CheckInTokens::WindowAt(kNoon);
  const std::string token = tokens.ConfirmToken("phone", origin, "0123abcd", 2, "王芳");
  // The check is not given the nonce, so it has to read it from the token: origin window, nonce
  // and mac, joined by dots.
  EXPECT_TRUE(tokens.AcceptsConfirmToken(token, "phone", origin, 2, "王芳"));
  struct Case {
    const char* What;
    std::string Token, Phone;
    std::int64_t Origin;
    std::size_t Entrant;
    std::string Name;
  } cases[] = {
      {"another entrant", token, "phone", origin, 0, "王芳"},
      {"another name at that index (another list)", token, "phone", origin, 2, "李雷"},
      {"another phone", token, "other", origin, 2, "王芳"},
      {"another ticket", token, "phone", origin + 1, 2, "王芳"},
      {"none", "", "phone", origin, 2, "王芳"},
      {"a nonce that is not hex",
       std::to_string(origin) + ".xyz." + token.substr(token.rfind('.') + 1), "phone", origin, 2,
       "王芳"},
      {"cut", token.substr(0, token.size() - 1), "phone", origin, 2, "王芳"},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(tokens.AcceptsConfirmToken(c.Token, c.Phone, c.Origin, c.Entrant, c.Name))
        << c.What;
}

TEST(PhoneSessions, AFewNewSessionsAnAddressInEachWindow) {
  PhoneSessions sessions;
  for (std::size_t i = 0; i < PhoneSessions::kMostNewPerWindow; ++i)
    EXPECT_TRUE(sessions.AllowNew("10.0.0.5", 100)) << i;
  EXPECT_FALSE(sessions.AllowNew("10.0.0.5", 100));
  EXPECT_TRUE(sessions.AllowNew("10.0.0.6", 100));  // another phone is not held back
  EXPECT_TRUE(sessions.AllowNew("10.0.0.5", 101));  // the code's next window
  EXPECT_EQ(sessions.Remembered(), 1u);             // the old window's are forgotten
}

TEST(PhoneSessions, AConfirmationIsUsedOnceUnlessGivenBack) {
  PhoneSessions sessions;
  // After the token come the window it started in, the window now and how many windows it lasts.
  EXPECT_TRUE(sessions.Use("c1", 100, 100, 10));
  EXPECT_FALSE(sessions.Use("c1", 100, 105, 10));
  EXPECT_TRUE(sessions.Use("c2", 100, 105, 10));
  sessions.GiveBack("c2");
  EXPECT_TRUE(sessions.Use("c2", 100, 105, 10));
  EXPECT_TRUE(sessions.Use("c3", 109, 109, 10));
  EXPECT_EQ(sessions.Remembered(), 3u);
  // 110 - 100 reaches the limit of 10, while c3, from 109, stays beside c4.
  EXPECT_TRUE(sessions.Use("c4", 110, 110, 10));  // c1 and c2 can no longer come: forgotten
  EXPECT_EQ(sessions.Remembered(), 2u);
}

}  // namespace
}  // namespace tovrani
