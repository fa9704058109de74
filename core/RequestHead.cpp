#include "core/RequestHead.h"

#include <algorithm>

#include "core/CheckInPage.h"

namespace tovrani {
namespace {

bool IsTokenChar(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
  if (text.empty()) return false;
  for (unsigned char c : text)
    if (!IsTokenChar(c)) return false;
  return true;
}

// A field's value: visible bytes, spaces and tabs (bytes over 127 pass, as the standard's
// obsolete text does); never a control byte, so never a lone CR or LF.
bool IsValueText(std::string_view text) {
  for (unsigned char c : text)
    if (c != '\t' && (c < 0x20 || c == 0x7F)) return false;
  return true;
}

// The request line's target: visible ASCII only (a browser escapes everything else).
bool IsTargetText(std::string_view text) {
  for (unsigned char c : text)
    if (c <= 0x20 || c >= 0x7F) return false;
  return true;
}

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A line still arriving may end in the CR of its CRLF.
std::string_view WithoutTrailingCr(std::string_view text) {
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

RequestVerdict Refused(int status) {
  RequestVerdict verdict;
  verdict.Is = RequestVerdict::Refused;
  verdict.Status = status;
  return verdict;
}

// Only 1.0 and 1.1: "HTTP/2.0" is a version we do not speak (505), "HTTX/1.1" is no request.
int VersionStatus(std::string_view version) {
  if (version == "HTTP/1.1" || version == "HTTP/1.0") return 0;
  const bool shaped = version.size() == 8 && version.starts_with("HTTP/") && version[6] == '.' &&
                      version[5] >= '0' && version[5] <= '9' && version[7] >= '0' &&
                      version[7] <= '9';
  return shaped ? 505 : 400;
}

std::size_t CookiesIn(std::string_view value) {
  std::size_t count = 0;
  while (!value.empty()) {
    const std::size_t end = value.find_first_of(";,");
    if (!Trimmed(value.substr(0, end)).empty()) ++count;
    value = end == std::string_view::npos ? std::string_view{} : value.substr(end + 1);
  }
  return count;
}

}  // namespace

RequestVerdict JudgeRequest(std::string_view bytes) {
  // The request line: method, one space, target, one space, version.
  const std::size_t lineEnd = bytes.find("\r\n");
  const bool lineWhole = lineEnd != std::string_view::npos;
  const std::string_view line = lineWhole ? bytes.substr(0, lineEnd) : WithoutTrailingCr(bytes);
  const std::size_t space = line.find(' ');
  const std::string_view method = line.substr(0, space);
  if (!method.empty() && !IsToken(method)) return Refused(400);
  if (space == std::string_view::npos) {
    if (lineWhole || method.size() > 16) return Refused(400);
    return {};
  }
  if (method.empty()) return Refused(400);
  const std::string_view rest = line.substr(space + 1);
  const std::size_t secondSpace = rest.find(' ');
  const std::string_view target = rest.substr(0, secondSpace);
  if (!target.empty() && (target.front() != '/' || !IsTargetText(target))) return Refused(400);
  if (target.size() > kMostTargetBytes) return Refused(414);
  if (secondSpace == std::string_view::npos) {
    if (lineWhole) return Refused(400);
    return {};
  }
  if (target.empty()) return Refused(400);
  const std::string_view version = rest.substr(secondSpace + 1);
  if (!lineWhole) return version.size() > 8 ? Refused(400) : RequestVerdict{};
  if (const int status = VersionStatus(version); status != 0) return Refused(status);

  // The fields, one CRLF-ended line each, up to the empty line.
  std::size_t fields = 0, hosts = 0, lengths = 0, cookies = 0, length = 0;
  bool transferEncoding = false, expect = false, lengthWellFormed = true;
  std::size_t at = lineEnd + 2;
  for (;;) {
    const std::size_t end = bytes.find("\r\n", at);
    if (end == std::string_view::npos) {
      if (!IsValueText(WithoutTrailingCr(bytes.substr(at)))) return Refused(400);
      if (bytes.size() > kMostRequestBytes) return Refused(431);
      return {};
    }
    if (end == at) break;
    const std::string_view field = bytes.substr(at, end - at);
    at = end + 2;
    if (at > kMostRequestBytes || ++fields > kMostHeaderFields) return Refused(431);
    // A line that starts with a space would continue the one before (obsolete folding).
    const std::size_t colon = field.find(':');
    if (colon == std::string_view::npos || !IsToken(field.substr(0, colon))) return Refused(400);
    const std::string_view name = field.substr(0, colon);
    const std::string_view value = Trimmed(field.substr(colon + 1));
    if (!IsValueText(value)) return Refused(400);
    if (SameNoCase(name, "Host")) {
      ++hosts;
    } else if (SameNoCase(name, "Content-Length")) {
      // Digits only: no sign, no hexadecimal, no list; no more than a body could ever be.
      ++lengths;
      lengthWellFormed = lengthWellFormed && !value.empty() && value.size() <= 7 &&
                         value.find_first_not_of("0123456789") == std::string_view::npos;
      if (lengthWellFormed) {
        length = 0;
        for (char c : value) length = length * 10 + static_cast<std::size_t>(c - '0');
      }
    } else if (SameNoCase(name, "Transfer-Encoding")) {
      transferEncoding = true;
    } else if (SameNoCase(name, "Expect")) {
      expect = true;
    } else if (SameNoCase(name, "Cookie")) {
      cookies += CookiesIn(value);
    }
  }
  RequestVerdict verdict;
  verdict.HeadBytes = at + 2;
  if (!lengthWellFormed || lengths > 1 || hosts > 1 || (hosts == 0 && version == "HTTP/1.1") ||
      (transferEncoding && lengths > 0))
    return Refused(400);
  if (cookies > kMostCookies) return Refused(431);
  // A form from the page always says its length: a body in chunks is refused rather than
  // followed (its pace and its size could then only be judged chunk by chunk).
  if (transferEncoding) return Refused(411);
  // A client that waits for "100 Continue" would get two status lines.
  if (expect) return Refused(417);
  if (length > kMostBodyBytes) return Refused(413);
  verdict.HeadWhole = true;
  verdict.BodyBytes = length;
  verdict.Is = bytes.size() >= verdict.HeadBytes + length ? RequestVerdict::Whole
                                                          : RequestVerdict::Incomplete;
  return verdict;
}

std::chrono::steady_clock::time_point RequestDeadline(
    const RequestPace& pace, const RequestVerdict& verdict,
    std::chrono::steady_clock::time_point opened, std::chrono::steady_clock::time_point headWhole) {
  if (!verdict.HeadWhole) return opened + pace.Head;
  const auto body =
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(
          static_cast<double>(verdict.BodyBytes) /
          static_cast<double>(std::max<std::size_t>(1, pace.BodyBytesPerSecond))));
  return headWhole + pace.BodyGrace + body;
}

std::string RefusalAnswer(int status) {
  struct Words {
    int Status;
    const char* Reason;
    const char* Text;
  };
  static const Words kWords[] = {
      {400, "Bad Request", "请求无法识别。"},
      {411, "Length Required", "请求缺少内容长度。"},
      {413, "Content Too Large", "提交的内容太多。"},
      {414, "URI Too Long", "地址太长。"},
      {417, "Expectation Failed", "不支持这种请求。"},
      {431, "Request Header Fields Too Large", "请求太大。"},
      {505, "HTTP Version Not Supported", "不支持这个 HTTP 版本。"},
  };
  const Words* words = &kWords[0];
  for (const Words& w : kWords)
    if (w.Status == status) words = &w;
  const std::string body = std::string(words->Text) + "\n";
  std::string answer = "HTTP/1.1 " + std::to_string(words->Status) + " " + words->Reason + "\r\n";
  for (const auto& [name, value] : CheckInCommonHeaders()) answer += name + ": " + value + "\r\n";
  answer +=
      "Content-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\nConnection: close\r\n\r\n" + body;
  return answer;
}

}  // namespace tovrani
