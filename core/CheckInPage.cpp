/*
 * Turns one HTTP request of a guest's phone into one reply. AnswerCheckIn first refuses what is
 * too frequent, too large or unreadable, then finds out whether the phone or its address has
 * checked someone in already. Otherwise a GET with the QR code's token gets the name form, and a
 * POST goes to AnswerForm, which leads from the name, through a choice among namesakes, to the
 * confirmation and CheckIn::ByPhone. Between these steps the page's progress travels in the forms'
 * hidden fields and the cookie, so each POST is checked afresh against the list.
 */
#include "core/CheckInPage.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "core/TextBlanks.h"
#include "core/Utf8.h"

namespace tovrani {
namespace {

constexpr char kHtml[] = "text/html; charset=utf-8";
constexpr char kPlain[] = "text/plain; charset=utf-8";
// A form holds four fields; more is not our page.
constexpr std::size_t kMostFields = 8;
// Long enough for any name a person types.
constexpr std::size_t kMostNameBytes = 200;
constexpr std::size_t kPhoneIdDigits = 32;

// Large type and boxes for a phone held at arm's length, WeChat's browser included.
constexpr std::string_view kPageHead =
    "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
    "<title>现场签到</title><style>"
    "body{margin:0;font:20px/1.5 -apple-system,\"PingFang SC\",\"Microsoft YaHei\",sans-serif;"
    "background:#fdf6ec;color:#222}"
    "main{max-width:28em;margin:0 auto;padding:1.2em}"
    "h1{font-size:1.5em;color:#a8161b;margin:.4em 0 .8em}"
    "p{margin:.8em 0}"
    "input,button{box-sizing:border-box;width:100%;font-size:22px;padding:.6em;margin:.4em 0;"
    "border-radius:8px}"
    "input{border:2px solid #c9a86a;background:#fff}"
    "button{border:0;background:#b3191f;color:#fff}"
    "button.other{background:#fff;color:#a8161b;border:2px solid #b3191f}"
    ".who{font-size:1.6em;font-weight:bold;margin:.6em 0}"
    ".ok{font-size:1.6em;color:#1a7f37;font-weight:bold}"
    ".note{color:#a8161b}"
    "</style></head><body><main><h1>现场签到</h1>";
constexpr std::string_view kPageFoot = "</main></body></html>";

constexpr char kExpiredText[] = "二维码已过期，请重新扫描现场的二维码。";

// The fields as the phone sent them, decoded but not yet checked. Name is optional because a
// missing name and an empty one differ: without the field AnswerForm shows a fresh name box, with
// an empty one it adds a note asking for the name.
struct Form {
  std::string Ticket;
  std::optional<std::string> Name;
  std::optional<std::string> Person;
  bool Confirm = false;
  std::string Confirmation;
};

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// True for empty text too, so the caller has to check the length itself.
bool IsHex(std::string_view text) { return std::all_of(text.begin(), text.end(), IsHexDigit); }

// A cookie as this program gives them ("<32 hex>.<16 hex>"), or as it gave them before they
// carried their MAC (32 hex): only these are looked up in the record.
bool LooksLikePhoneId(std::string_view id) {
  if (id.size() == kPhoneIdDigits) return IsHex(id);
  // 32 digits, the dot and 16 digits make 49 characters. The length is tested first, so the index
  // and the substr calls after it stay in range.
  return id.size() == kPhoneIdDigits + 17 && id[kPhoneIdDigits] == '.' &&
         IsHex(id.substr(0, kPhoneIdDigits)) && IsHex(id.substr(kPhoneIdDigits + 1));
}

// Takes capitals as well, unlike IsHexDigit, because a percent escape may be written %E5 or %e5.
// Gives -1 for anything else.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `content` goes into the page as it stands, so whatever comes from the list or the phone must
// have passed EscapeHtml before.
CheckInReply Page(int status, std::string_view content) {
  CheckInReply reply;
  reply.Status = status;
  reply.ContentType = kHtml;
  reply.Body.reserve(kPageHead.size() + content.size() + kPageFoot.size());
  reply.Body.append(kPageHead).append(content).append(kPageFoot);
  return reply;
}

// Plain text, so `text` needs no escaping.
CheckInReply Short(int status, std::string_view text) {
  CheckInReply reply;
  reply.Status = status;
  reply.ContentType = kPlain;
  reply.Body = std::string(text) + "\n";
  return reply;
}

// The value is escaped, quotes included, so it cannot end its attribute early. The name is not, so
// pass only fixed names.
std::string Hidden(std::string_view name, std::string_view value) {
  return "<input type=\"hidden\" name=\"" + std::string(name) + "\" value=\"" + EscapeHtml(value) +
         "\">";
}

// Leaves the form open: the caller adds its fields and the closing tag. Every form begins here, so
// every POST brings the ticket back.
std::string FormStart(std::string_view ticket) {
  return "<form method=\"post\" action=\"" + std::string(kCheckInPath) + "\">" +
         Hidden("f", ticket);
}

// Puts the typed name back for correction. The browser's limit of 40 UTF-16 units is at most 120
// bytes of UTF-8, well under kMostNameBytes, which AnswerForm checks again since a request need
// not come from this form.
std::string NameForm(std::string_view ticket, std::string_view typed) {
  return FormStart(ticket) +
         "<p><label for=\"n\">请输入你的名字</label></p>"
         "<input id=\"n\" name=\"n\" type=\"text\" maxlength=\"40\" autocomplete=\"name\" "
         "required value=\"" +
         EscapeHtml(typed) + "\"><button type=\"submit\">下一步</button></form>";
}

// The result is escaped HTML already; escaping it again would show the entities as text.
std::string Shown(const CheckInEntrant& entrant, bool withRemark) {
  std::string text = EscapeHtml(entrant.Name);
  if (withRemark && !entrant.Remark.empty()) text += " · " + EscapeHtml(entrant.Remark);
  return text;
}

CheckInReply ExpiredPage() {
  return Page(403, std::string("<p class=\"note\">") + kExpiredText + "</p>");
}

CheckInReply DonePage(const CheckInEntrant& entrant, bool withRemark, bool already) {
  return Page(200,
              std::string("<p class=\"who\">") + Shown(entrant, withRemark) + "</p>" +
                  (already ? "<p class=\"ok\">你已签到过 ✓</p>" : "<p class=\"ok\">已签到 ✓</p>") +
                  "<p>你已在抽奖名单中。</p>");
}

// The name only: the remark may be a column the list keeps private, and the one who reads
// this may be another person on the same address.
CheckInReply PhoneUsedPage(const CheckIn& book, std::size_t entrant) {
  return Page(403, "<p class=\"note\">这部手机已为 " + EscapeHtml(book.Entrant(entrant).Name) +
                       " 签到；请本人用自己的手机签到。</p><p>如有疑问，请联系工作人员。</p>");
}

// Two forms. The first sends the name, the index, ok=1 and the confirmation back, which is all
// AnswerForm needs to check in. The second sends the ticket alone, and the missing name brings up
// an empty name box.
CheckInReply ConfirmPage(const CheckIn& book, std::string_view ticket, std::string_view typed,
                         std::size_t entrant, bool several, std::string_view confirmation) {
  return Page(200, "<p>是你吗？</p><p class=\"who\">" + Shown(book.Entrant(entrant), several) +
                       "</p>" + FormStart(ticket) + Hidden("n", typed) +
                       Hidden("p", std::to_string(entrant)) + Hidden("ok", "1") +
                       Hidden("c", confirmation) +
                       "<button type=\"submit\">确认签到</button></form>" + FormStart(ticket) +
                       "<button class=\"other\" type=\"submit\">不是我，重新输入</button></form>");
}

// A check-in without its "是你吗？" page, with a confirmation used already, or one of another
// name.
CheckInReply NotConfirmedPage(std::string_view ticket, std::string_view typed) {
  return Page(403,
              "<p class=\"note\">签到要先在“是你吗？”一页确认本人，每次确认只能用一次。"
              "请重新输入你的名字。</p>" +
                  NameForm(ticket, typed));
}

CheckInReply TooManyPhonesPage() {
  CheckInReply reply =
      Page(429,
           "<p class=\"note\">这个网络地址刚才扫码次数太多，请等舞台上的二维码更新后"
           "再扫。</p>");
  reply.Headers.emplace_back("Retry-After", "30");
  return reply;
}

// `matches` must not be empty, since the heading takes its name from the first. Each button is a
// form of its own that sends the person's index without "ok", so the next page is still the
// confirmation.
CheckInReply ChoosePage(const CheckIn& book, std::string_view ticket, std::string_view typed,
                        const std::vector<std::size_t>& matches) {
  std::string content =
      "<p>名单中有几位“" + EscapeHtml(book.Entrant(matches.front()).Name) + "”，请选择你自己：</p>";
  for (std::size_t entrant : matches)
    content += FormStart(ticket) + Hidden("n", typed) + Hidden("p", std::to_string(entrant)) +
               "<button class=\"other\" type=\"submit\">" + Shown(book.Entrant(entrant), true) +
               "</button></form>";
  return Page(200, content);
}

// Unknown fields are passed over, and of a repeated field the last one counts. When the body
// cannot be parsed the form is left untouched; AnswerCheckIn has parsed the same body before, so
// it does not look at the result.
bool ParseForm(std::string_view body, Form& form) {
  std::vector<std::pair<std::string, std::string>> fields;
  if (!ParseFormFields(body, fields)) return false;
  for (auto& [name, value] : fields) {
    if (name == "f")
      form.Ticket = std::move(value);
    else if (name == "n")
      form.Name = std::move(value);
    else if (name == "p")
      form.Person = std::move(value);
    else if (name == "ok")
      form.Confirm = value == "1";
    else if (name == "c")
      form.Confirmation = std::move(value);
  }
  return true;
}

// The whole text must be one decimal number that fits: "12x", "-1", " 3" and empty text all give
// nothing. Whether an entrant has that index is left to the caller, which looks for it among the
// matches of the name.
std::optional<std::size_t> ParseIndex(std::string_view text) {
  std::size_t index = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return index;
}

// Runs on decoded fields, because percent escapes can produce any bytes, even where the request
// itself was plain ASCII.
bool AllUtf8(const std::vector<std::pair<std::string, std::string>>& fields) {
  return std::all_of(fields.begin(), fields.end(), [](const auto& field) {
    return IsValidUtf8(field.first) && IsValidUtf8(field.second);
  });
}

// `address`: the phone's for the one-phone rule, empty for the computer's own.
CheckInReply AnswerForm(const Form& form, CheckInDesk& desk, const std::string& phoneId,
                        std::int64_t origin, const std::string& address,
                        WallClock::time_point now) {
  CheckIn& book = desk.Book;
  // The ticket goes on as it came: its life is counted from the QR code, never renewed.
  const std::string ticket = desk.Tokens.FormTicket(phoneId, origin);
  // "不是我" sends no name: the name box again, without a reproach.
  if (!form.Name) return Page(200, NameForm(ticket, {}));
  const std::string& typed = *form.Name;
  if (TrimTypedName(typed).empty())
    return Page(200, "<p class=\"note\">请输入你的名字。</p>" + NameForm(ticket, {}));
  // A name over the limit counts as not found, without being looked up.
  const std::vector<std::size_t> matches =
      typed.size() > kMostNameBytes ? std::vector<std::size_t>{} : book.FindByName(typed);
  if (matches.empty())
    return Page(200,
                "<p class=\"note\">名单中没有找到，请联系工作人员。</p>" + NameForm(ticket, typed));
  // Also decides whether later pages show the remark: only when the name alone does not say who is
  // meant.
  const bool several = matches.size() > 1;
  std::optional<std::size_t> chosen;
  if (form.Person) {
    chosen = ParseIndex(*form.Person);
    // Only an entrant of the name typed: a number alone checks in nobody.
    if (!chosen || std::find(matches.begin(), matches.end(), *chosen) == matches.end())
      return Page(
          200, "<p class=\"note\">名单中没有找到，请联系工作人员。</p>" + NameForm(ticket, typed));
  } else if (!several) {
    chosen = matches.front();
  }
  if (!chosen) return ChoosePage(book, ticket, typed, matches);
  const std::string& name = book.Entrant(*chosen).Name;
  // The first time round nothing is written. The confirmation is made for this phone, origin,
  // entrant and name, and the same four are handed over for checking when it comes back, so it
  // does not serve for another person.
  if (!form.Confirm)
    return ConfirmPage(book, ticket, typed, *chosen, several,
                       desk.Tokens.ConfirmToken(phoneId, origin, desk.NewPhoneId(), *chosen, name));
  const std::string& confirmation = form.Confirmation;
  // The order matters: a confirmation is marked as used only after it has been accepted for this
  // phone and person.
  if (!desk.Tokens.AcceptsConfirmToken(confirmation, phoneId, origin, *chosen, name) ||
      !desk.Sessions.Use(confirmation, origin, CheckInTokens::WindowAt(now),
                         CheckInTokens::kTicketWindows))
    return NotConfirmedPage(ticket, typed);

  // Runs on the server's thread and returns once the row is on the disk or has failed, so the done
  // page is never sent ahead of the record.
  switch (book.ByPhone(*chosen, PhoneHash(desk.Tokens.Digests(), phoneId), address)) {
    case CheckInOutcome::kCheckedIn:
      return DonePage(book.Entrant(*chosen), several, false);
    case CheckInOutcome::kAlreadyCheckedIn:
      return DonePage(book.Entrant(*chosen), several, true);
    case CheckInOutcome::kPhoneUsed:
      // The entrant is looked up in a second call, and the staff may take the check-in back in
      // between. Then nothing is found, and the reply falls through to the general failure below.
      if (auto used = book.CheckedInByPhone(PhoneHash(desk.Tokens.Digests(), phoneId)))
        return PhoneUsedPage(book, *used);
      break;
    case CheckInOutcome::kAddressUsed:
      if (auto used = book.CheckedInFrom(address)) return PhoneUsedPage(book, *used);
      break;
    default:
      break;
  }
  // Nothing was checked in: the same confirmation may be pressed again.
  desk.Sessions.GiveBack(confirmation);
  // Reached, among others, when the record could not be written, so the guest is told to try again
  // and not that the check-in is done.
  return Page(503, "<p class=\"note\">签到没有成功，请稍后再试，或联系工作人员。</p>");
}

}  // namespace

// Built once, on the first call. The policy blocks whatever it does not name: 'unsafe-inline' is
// there for the style block in kPageHead and form-action for the forms' POST, so a script or
// picture added to the pages would not load until it is changed too. The referrer rule keeps the
// token in the page's address from being passed on.
const std::vector<std::pair<std::string, std::string>>& CheckInCommonHeaders() {
  static const std::vector<std::pair<std::string, std::string>> headers{
      {"Cache-Control", "no-store"},
      {"Content-Security-Policy",
       "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; "
       "frame-ancestors 'none'; base-uri 'none'"},
      {"X-Content-Type-Options", "nosniff"},
      {"Referrer-Policy", "no-referrer"},
  };
  return headers;
}

// Works byte by byte, so a Chinese character arrives as several escapes: "%E5%BC%A0" becomes the
// three bytes of 张. Whether they form valid UTF-8 is for the caller to check. On failure `decoded`
// holds the part read so far.
bool DecodeFormText(std::string_view text, std::string& decoded) {
  decoded.clear();
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      decoded += ' ';
    } else if (c == '%') {
      // Both digits must be there: "%4" fails, while in "%41" the last digit is at i + 2 and gives
      // 4 * 16 + 1 = 65, "A".
      if (i + 2 >= text.size()) return false;
      const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return false;
      decoded += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      decoded += c;
    }
  }
  return true;
}

// Splits at & and = before decoding, so an escaped one stays part of its value: "n=a%26b" is the
// field n with "a&b". Empty pairs, as in "a=1&&b=2", are skipped, and a pair without = is a name
// with an empty value.
bool ParseFormFields(std::string_view text,
                     std::vector<std::pair<std::string, std::string>>& fields) {
  fields.clear();
  while (!text.empty()) {
    const std::size_t amp = text.find('&');
    const std::string_view pair = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
    if (pair.empty()) continue;
    // A ninth field makes the whole text fail; it is not cut down to the first eight.
    if (fields.size() >= kMostFields) return false;
    const std::size_t eq = pair.find('=');
    std::string name, value;
    if (!DecodeFormText(pair.substr(0, eq), name)) return false;
    if (eq != std::string_view::npos && !DecodeFormText(pair.substr(eq + 1), value)) return false;
    fields.emplace_back(std::move(name), std::move(value));
  }
  return true;
}

// Takes the first cookie of that name, and only the first = of a part divides it, so a value may
// hold more. A missing cookie and an empty one both give empty text.
std::string CookieValue(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const std::size_t semicolon = header.find(';');
    const std::string_view part = TrimBlanks(header.substr(0, semicolon));
    header =
        semicolon == std::string_view::npos ? std::string_view{} : header.substr(semicolon + 1);
    const std::size_t eq = part.find('=');
    if (eq != std::string_view::npos && TrimBlanks(part.substr(0, eq)) == name)
      return std::string(TrimBlanks(part.substr(eq + 1)));
  }
  return {};
}

// Serves for text between tags and inside quoted attributes alike. Direction controls go first,
// then the five special characters become entities.
std::string EscapeHtml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : WithoutDirectionControls(text)) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        // Drops the remaining control characters, line breaks among them. The cast is needed:
        // where char is signed, the bytes of a Chinese character are negative and would be dropped
        // as below 0x20.
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) escaped += c;
    }
  }
  return escaped;
}

// The token goes in as it is, without percent escapes, so it must consist of characters a query
// can hold.
std::string CheckInUrl(std::string_view host, int port, std::string_view token) {
  return "http://" + std::string(host) + ":" + std::to_string(port) + std::string(kCheckInPath) +
         "?t=" + std::string(token);
}

CheckInReply AnswerCheckIn(const CheckInRequest& request, CheckInDesk& desk,
                           WallClock::time_point now, RateLimiter::Clock::time_point steadyNow) {
  // Comes before every other check, so requests refused further down count towards the limit too.
  if (!desk.Limiter.Allow(request.Address, steadyNow)) {
    CheckInReply reply = Short(429, "请求太频繁，请稍后再试。");
    reply.Headers.emplace_back("Retry-After", "10");
    return reply;
  }
  const bool get = request.Method == "GET", post = request.Method == "POST";
  if (!get && !post) {
    CheckInReply reply = Short(405, "不支持这种请求。");
    reply.Headers.emplace_back("Allow", "GET, POST");
    return reply;
  }
  if (request.TooLarge) return Short(431, "请求太大。");
  if (request.BodyTooLarge || request.Body.size() > kMostBodyBytes)
    return Short(413, "提交的内容太多。");

  const std::size_t question = request.Target.find('?');
  std::string path;
  std::vector<std::pair<std::string, std::string>> query, body;
  // Without a question mark substr(0, npos) is the whole target, and the query is empty.
  if (!DecodeFormText(std::string_view(request.Target).substr(0, question), path) ||
      !IsValidUtf8(path) ||
      !ParseFormFields(question == std::string::npos
                           ? std::string_view{}
                           : std::string_view(request.Target).substr(question + 1),
                       query) ||
      !AllUtf8(query))
    return Short(400, "请求无法识别。");
  if (path != kCheckInPath) return Page(404, "<p>没有这个页面。请扫描现场的二维码。</p>");
  if (post) {
    // Only the part before a semicolon is compared, so "application/x-www-form-urlencoded;
    // charset=UTF-8" passes. Without a semicolon find gives npos, which min brings down to the
    // length.
    const std::string_view type = TrimBlanks(
        std::string_view(request.ContentType)
            .substr(0, std::min(request.ContentType.find(';'), request.ContentType.size())));
    if (type != "application/x-www-form-urlencoded" || !ParseFormFields(request.Body, body) ||
        !AllUtf8(body))
      return Short(400, "请求无法识别。");
  }

  CheckIn& book = desk.Book;
  const bool staff = request.Address == kComputersOwnAddress;
  // Empty for the computer's own address, so trying the page there does not tie that address to a
  // guest.
  const std::string address = staff ? std::string() : request.Address;
  // A phone is a cookie this run gave, or one an earlier run gave that checked someone in (its
  // hash is in the record); any other cookie is no phone.
  std::string phoneId = CookieValue(request.Cookie, kPhoneCookie);
  std::optional<std::size_t> used;
  bool knownPhone = false;
  // The form is tested before hashing, so a cookie of another shape is not looked up at all.
  if (LooksLikePhoneId(phoneId)) {
    used = book.CheckedInByPhone(PhoneHash(desk.Tokens.Digests(), phoneId));
    knownPhone = used || desk.Tokens.MintedPhone(phoneId);
  }
  // From here on an empty id means a phone not known yet: a GET makes a new one, a POST is sent
  // back to the QR code.
  if (!knownPhone) phoneId.clear();
  Form form;
  if (post) ParseForm(request.Body, form);

  bool minted = false;
  CheckInReply reply;
  if (used) {
    // A phone that checked someone in sees that again, whatever link it came by; for anyone
    // else it is told it has.
    const CheckInEntrant& entrant = book.Entrant(*used);
    // A GET, or a POST without a name, asks for nobody else. With a name, the entrant already
    // checked in must be among those it finds; a namesake therefore also leads to the done page.
    const bool itself = !post || !form.Name || [&] {
      const std::vector<std::size_t> named = book.FindByName(*form.Name);
      return std::find(named.begin(), named.end(), *used) != named.end();
    }();
    if (!itself) return PhoneUsedPage(book, *used);
    reply = DonePage(entrant, book.FindByName(entrant.Name).size() > 1, true);
  } else if (const auto from = book.CheckedInFrom(address)) {
    // Reached by a second phone on the same address, and by the first one if it lost its cookie.
    // It applies to GET and POST alike, before any token is looked at.
    return PhoneUsedPage(book, *from);
  } else if (get) {
    std::string token;
    for (const auto& [name, value] : query)
      if (name == "t") token = value;
    if (!desk.Tokens.AcceptsQrToken(token, now)) return ExpiredPage();
    // This window becomes the ticket's origin and stays so through all later forms, however many
    // pages the guest goes through.
    const std::int64_t window = CheckInTokens::WindowAt(now);
    if (!knownPhone) {
      // Asked only for a phone not known yet, so reloading the page with a valid cookie does not
      // use up the address's share of new phones.
      if (!staff && !desk.Sessions.AllowNew(request.Address, window)) return TooManyPhonesPage();
      // phoneId holds the whole cookie text, not just the new id, because tickets and hashes are
      // made from what the phone will send back.
      phoneId = desk.Tokens.PhoneCookie(desk.NewPhoneId());
      minted = true;
    }
    reply = Page(200, NameForm(desk.Tokens.FormTicket(phoneId, window), {}));
  } else {
    // Without the cookie the form's ticket cannot be its phone's: the page is begun again
    // from the QR code, which gives one.
    const std::optional<std::int64_t> origin =
        knownPhone ? desk.Tokens.AcceptedFormTicket(form.Ticket, phoneId, now) : std::nullopt;
    // Covers both cases: a phone without a known cookie, and a ticket not accepted for this phone
    // at this time.
    if (!origin) return ExpiredPage();
    reply = AnswerForm(form, desk, phoneId, *origin, address, now);
  }
  // Only a GET that passed the QR token gets here with a new cookie. It lasts 86400 seconds, one
  // day; Lax still sends it when the QR link is opened from another app or page, which Strict
  // might not.
  if (minted)
    reply.Headers.emplace_back("Set-Cookie", std::string(kPhoneCookie) + "=" + phoneId +
                                                 "; Path=/; Max-Age=86400; HttpOnly; SameSite=Lax");
  return reply;
}

}  // namespace tovrani
