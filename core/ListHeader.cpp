// Header words are matched as whole cells (or whole parts of a bilingual cell), never as
// substrings: 部门名称 is a department, 名称 alone a name, and 手机号码 nothing at all.
#include "core/ListHeader.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/AsciiFold.h"
#include "core/TextBlanks.h"

namespace tovrani {
namespace {

// The GBK spellings were made with iconv from the UTF-8 ones; the platform tests decode
// them again with Qt's GBK codec to check.
constexpr HeaderWord kWords[] = {
    {"姓名", "\xD0\xD5\xC3\xFB", HeaderRole::kName},
    {"名字", "\xC3\xFB\xD7\xD6", HeaderRole::kName},
    {"员工姓名", "\xD4\xB1\xB9\xA4\xD0\xD5\xC3\xFB", HeaderRole::kName},
    {"职工姓名", "\xD6\xB0\xB9\xA4\xD0\xD5\xC3\xFB", HeaderRole::kName},
    {"人员姓名", "\xC8\xCB\xD4\xB1\xD0\xD5\xC3\xFB", HeaderRole::kName},
    {"中文名", "\xD6\xD0\xCE\xC4\xC3\xFB", HeaderRole::kName},
    {"中文姓名", "\xD6\xD0\xCE\xC4\xD0\xD5\xC3\xFB", HeaderRole::kName},
    {"真实姓名", "\xD5\xE6\xCA\xB5\xD0\xD5\xC3\xFB", HeaderRole::kName},
    {"学生姓名", "\xD1\xA7\xC9\xFA\xD0\xD5\xC3\xFB", HeaderRole::kName},
    {"嘉宾姓名", "\xBC\xCE\xB1\xF6\xD0\xD5\xC3\xFB", HeaderRole::kName},
    {"客户姓名", "\xBF\xCD\xBB\xA7\xD0\xD5\xC3\xFB", HeaderRole::kName},
    {"会员姓名", "\xBB\xE1\xD4\xB1\xD0\xD5\xC3\xFB", HeaderRole::kName},
    {"参会人", "\xB2\xCE\xBB\xE1\xC8\xCB", HeaderRole::kName},
    {"name", "name", HeaderRole::kNameSecond},
    {"fullname", "fullname", HeaderRole::kNameSecond},
    {"employeename", "employeename", HeaderRole::kNameSecond},
    {"staffname", "staffname", HeaderRole::kNameSecond},
    {"chinesename", "chinesename", HeaderRole::kNameSecond},
    {"englishname", "englishname", HeaderRole::kNameSecond},
    {"guestname", "guestname", HeaderRole::kNameSecond},
    {"studentname", "studentname", HeaderRole::kNameSecond},
    {"membername", "membername", HeaderRole::kNameSecond},
    {"英文名", "\xD3\xA2\xCE\xC4\xC3\xFB", HeaderRole::kNameSecond},
    {"英文姓名", "\xD3\xA2\xCE\xC4\xD0\xD5\xC3\xFB", HeaderRole::kNameSecond},
    {"名称", "\xC3\xFB\xB3\xC6", HeaderRole::kNameLast},
    {"工号", "\xB9\xA4\xBA\xC5", HeaderRole::kRemark},
    {"员工工号", "\xD4\xB1\xB9\xA4\xB9\xA4\xBA\xC5", HeaderRole::kRemark},
    {"职工号", "\xD6\xB0\xB9\xA4\xBA\xC5", HeaderRole::kRemark},
    {"编号", "\xB1\xE0\xBA\xC5", HeaderRole::kRemark},
    {"员工编号", "\xD4\xB1\xB9\xA4\xB1\xE0\xBA\xC5", HeaderRole::kRemark},
    {"人员编号", "\xC8\xCB\xD4\xB1\xB1\xE0\xBA\xC5", HeaderRole::kRemark},
    {"学号", "\xD1\xA7\xBA\xC5", HeaderRole::kRemark},
    {"部门", "\xB2\xBF\xC3\xC5", HeaderRole::kRemark},
    {"所属部门", "\xCB\xF9\xCA\xF4\xB2\xBF\xC3\xC5", HeaderRole::kRemark},
    {"部门名称", "\xB2\xBF\xC3\xC5\xC3\xFB\xB3\xC6", HeaderRole::kRemark},
    {"科室", "\xBF\xC6\xCA\xD2", HeaderRole::kRemark},
    {"单位", "\xB5\xA5\xCE\xBB", HeaderRole::kRemark},
    {"工作单位", "\xB9\xA4\xD7\xF7\xB5\xA5\xCE\xBB", HeaderRole::kRemark},
    {"单位名称", "\xB5\xA5\xCE\xBB\xC3\xFB\xB3\xC6", HeaderRole::kRemark},
    {"所属单位", "\xCB\xF9\xCA\xF4\xB5\xA5\xCE\xBB", HeaderRole::kRemark},
    {"公司", "\xB9\xAB\xCB\xBE", HeaderRole::kRemark},
    {"公司名称", "\xB9\xAB\xCB\xBE\xC3\xFB\xB3\xC6", HeaderRole::kRemark},
    {"所属公司", "\xCB\xF9\xCA\xF4\xB9\xAB\xCB\xBE", HeaderRole::kRemark},
    {"分公司", "\xB7\xD6\xB9\xAB\xCB\xBE", HeaderRole::kRemark},
    {"职位", "\xD6\xB0\xCE\xBB", HeaderRole::kRemark},
    {"岗位", "\xB8\xDA\xCE\xBB", HeaderRole::kRemark},
    {"职务", "\xD6\xB0\xCE\xF1", HeaderRole::kRemark},
    {"分组", "\xB7\xD6\xD7\xE9", HeaderRole::kRemark},
    {"组别", "\xD7\xE9\xB1\xF0", HeaderRole::kRemark},
    {"小组", "\xD0\xA1\xD7\xE9", HeaderRole::kRemark},
    {"班组", "\xB0\xE0\xD7\xE9", HeaderRole::kRemark},
    {"班级", "\xB0\xE0\xBC\xB6", HeaderRole::kRemark},
    {"备注", "\xB1\xB8\xD7\xA2", HeaderRole::kRemark},
    {"employeeid", "employeeid", HeaderRole::kRemark},
    {"employeeno", "employeeno", HeaderRole::kRemark},
    {"employeeno.", "employeeno.", HeaderRole::kRemark},
    {"empid", "empid", HeaderRole::kRemark},
    {"staffid", "staffid", HeaderRole::kRemark},
    {"staffno", "staffno", HeaderRole::kRemark},
    {"staffno.", "staffno.", HeaderRole::kRemark},
    {"studentid", "studentid", HeaderRole::kRemark},
    {"id", "id", HeaderRole::kRemark},
    {"no", "no", HeaderRole::kRemark},
    {"no.", "no.", HeaderRole::kRemark},
    {"department", "department", HeaderRole::kRemark},
    {"dept", "dept", HeaderRole::kRemark},
    {"dept.", "dept.", HeaderRole::kRemark},
    {"division", "division", HeaderRole::kRemark},
    {"company", "company", HeaderRole::kRemark},
    {"branch", "branch", HeaderRole::kRemark},
    {"organization", "organization", HeaderRole::kRemark},
    {"organisation", "organisation", HeaderRole::kRemark},
    {"title", "title", HeaderRole::kRemark},
    {"jobtitle", "jobtitle", HeaderRole::kRemark},
    {"position", "position", HeaderRole::kRemark},
    {"group", "group", HeaderRole::kRemark},
    {"team", "team", HeaderRole::kRemark},
    {"class", "class", HeaderRole::kRemark},
    {"remark", "remark", HeaderRole::kRemark},
    {"remarks", "remarks", HeaderRole::kRemark},
    {"note", "note", HeaderRole::kRemark},
    {"notes", "notes", HeaderRole::kRemark},
};

// Words that, anywhere in a header, say its column holds what must never reach the stage
// or the record: a phone, an identity card, a bank account, an e-mail or an address. They
// are looked for inside the cell, character by character, so 手机号码, 联系电话, 身份证号码,
// 开户银行, 银行卡号 and 家庭住址 are all caught, whatever else the cell says.
constexpr PrivateWord kPrivateWords[] = {
    {"手机", "\xCA\xD6\xBB\xFA"},           {"电话", "\xB5\xE7\xBB\xB0"},
    {"座机", "\xD7\xF9\xBB\xFA"},           {"联系方式", "\xC1\xAA\xCF\xB5\xB7\xBD\xCA\xBD"},
    {"通讯", "\xCD\xA8\xD1\xB6"},           {"微信", "\xCE\xA2\xD0\xC5"},
    {"身份证", "\xC9\xED\xB7\xDD\xD6\xA4"}, {"证件", "\xD6\xA4\xBC\xFE"},
    {"护照", "\xBB\xA4\xD5\xD5"},           {"银行", "\xD2\xF8\xD0\xD0"},
    {"开户行", "\xBF\xAA\xBB\xA7\xD0\xD0"}, {"卡号", "\xBF\xA8\xBA\xC5"},
    {"账号", "\xD5\xCB\xBA\xC5"},           {"帐号", "\xD5\xCA\xBA\xC5"},
    {"账户", "\xD5\xCB\xBB\xA7"},           {"帐户", "\xD5\xCA\xBB\xA7"},
    {"邮箱", "\xD3\xCA\xCF\xE4"},           {"邮件", "\xD3\xCA\xBC\xFE"},
    {"地址", "\xB5\xD8\xD6\xB7"},           {"住址", "\xD7\xA1\xD6\xB7"},
};

// English words of such headers, matched as whole words of ASCII letters ("Mobile No.",
// "E-mail", "Bank Account", "ID Card"), never inside a longer word (Hotel, Branch).
constexpr std::string_view kPrivateEnglishWords[] = {
    "mobile", "phone",   "telephone", "cellphone",      "tel",      "fax",      "mail",
    "email",  "address", "addr",      "bank",           "account",  "card",     "idcard",
    "iban",   "wechat",  "qq",        "identification", "identity", "passport", "ssn",
};

enum class CharKind {
  kText,
  kIgnored,    // underscores and the asterisks of required columns
  kSpace,      // blanks, the full-width space, the no-break space
  kLineBreak,  // a cell of two lines, as Alt+Enter makes in Excel
  kSeparator,  // what stands between the two languages of a bilingual header
};

// Characters other than ASCII that have a kind, in both encodings. No GBK character
// stands for the no-break space.
struct WideChar {
  std::string_view Utf8;
  std::string_view Gbk;
  CharKind Kind;
};
constexpr WideChar kWideChars[] = {
    {"\xE3\x80\x80", "\xA1\xA1", CharKind::kSpace},      // 　 ideographic space
    {"\xC2\xA0", "", CharKind::kSpace},                  // no-break space
    {"\xEF\xBC\x8A", "\xA3\xAA", CharKind::kIgnored},    // ＊
    {"\xEF\xBC\x88", "\xA3\xA8", CharKind::kSeparator},  // （
    {"\xEF\xBC\x89", "\xA3\xA9", CharKind::kSeparator},  // ）
    {"\xEF\xBC\x8F", "\xA3\xAF", CharKind::kSeparator},  // ／
    {"\xE3\x80\x90", "\xA1\xBE", CharKind::kSeparator},  // 【
    {"\xE3\x80\x91", "\xA1\xBF", CharKind::kSeparator},  // 】
    {"\xEF\xBD\x9C", "\xA3\xFC", CharKind::kSeparator},  // ｜
};

// The byte length of the character at `i`. In GBK a lead byte takes the next byte with it,
// whatever that byte is, so an ASCII-looking trail byte is never read as a character.
std::size_t CharLength(std::string_view text, std::size_t i, TextEncoding encoding) {
  const auto c = static_cast<unsigned char>(text[i]);
  std::size_t length = 1;
  if (encoding == TextEncoding::Gbk) {
    if (c >= 0x81 && c <= 0xFE) length = 2;
  } else if (c >= 0xC0 && c < 0xE0) {
    length = 2;
  } else if (c >= 0xE0 && c < 0xF0) {
    length = 3;
  } else if (c >= 0xF0 && c < 0xF8) {
    length = 4;
  }
  return std::min(length, text.size() - i);
}

CharKind KindOf(std::string_view ch, TextEncoding encoding) {
  if (ch.size() == 1) {
    const char c = ch[0];
    if (c == '\r' || c == '\n') return CharKind::kLineBreak;
    if (IsBlank(static_cast<unsigned char>(c))) return CharKind::kSpace;
    if (c == '_' || c == '*') return CharKind::kIgnored;
    if (std::string_view("/\\|()[]").find(c) != std::string_view::npos) return CharKind::kSeparator;
    return CharKind::kText;
  }
  for (const WideChar& wide : kWideChars)
    if (ch == (encoding == TextEncoding::Gbk ? wide.Gbk : wide.Utf8)) return wide.Kind;
  return CharKind::kText;
}

// How finely a cell is taken apart before its parts are looked up.
enum class Split { kWhole, kAtSeparators, kAtSpacesToo };

std::optional<HeaderRole> Lookup(std::string_view part, TextEncoding encoding) {
  if (part.empty()) return std::nullopt;
  for (const HeaderWord& word : kWords)
    if (part == (encoding == TextEncoding::Gbk ? word.Gbk : word.Utf8)) return word.Role;
  return std::nullopt;
}

// The role of the first part of `cell` that is a known word, split as `split` says.
std::optional<HeaderRole> RoleAt(std::string_view cell, TextEncoding encoding, Split split) {
  std::string part;
  for (std::size_t i = 0; i <= cell.size();) {
    if (i == cell.size()) return Lookup(part, encoding);
    const std::size_t length = CharLength(cell, i, encoding);
    const std::string_view ch = cell.substr(i, length);
    i += length;
    const CharKind kind = KindOf(ch, encoding);
    const bool splits = (kind == CharKind::kSeparator || kind == CharKind::kLineBreak)
                            ? split != Split::kWhole
                            : kind == CharKind::kSpace && split == Split::kAtSpacesToo;
    if (splits) {
      if (const auto role = Lookup(part, encoding)) return role;
      part.clear();
    } else if (kind == CharKind::kText || kind == CharKind::kSeparator) {
      // Only a whole cell keeps its brackets and slashes, and only as text.
      part += ch.size() == 1 ? std::string(1, FoldAscii(ch[0])) : std::string(ch);
    }
  }
  return std::nullopt;
}

std::optional<HeaderRole> RoleOf(std::string_view cell, TextEncoding encoding) {
  for (const Split split : {Split::kWhole, Split::kAtSeparators, Split::kAtSpacesToo})
    if (const auto role = RoleAt(cell, encoding, split)) return role;
  return std::nullopt;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether one of the English private words, or "ID" followed by "No."/"Number" (an identity
// number; an employee's is "Employee ID"), is a word of `cell`.
bool HasPrivateEnglishWord(std::string_view cell, TextEncoding encoding) {
  std::string word, previous;
  auto endWord = [&]() {
    if (word.empty()) return false;
    const bool found = std::find(std::begin(kPrivateEnglishWords), std::end(kPrivateEnglishWords),
                                 word) != std::end(kPrivateEnglishWords) ||
                       (previous == "id" && (word == "no" || word == "number" || word == "num"));
    previous = std::move(word);
    word.clear();
    return found;
  };
  for (std::size_t i = 0; i < cell.size();) {
    const std::size_t length = CharLength(cell, i, encoding);
    if (length == 1 && IsAsciiLetter(cell[i])) {
      word += FoldAscii(cell[i]);
    } else if (endWord()) {
      return true;
    }
    i += length;
  }
  return endWord();
}

}  // namespace

bool NamesPrivateColumn(std::string_view cell, TextEncoding encoding) {
  // Compared at character boundaries only, so that in GBK a trail byte and the next
  // character's lead byte are never taken for a word.
  for (std::size_t i = 0; i < cell.size(); i += CharLength(cell, i, encoding)) {
    const std::string_view rest = cell.substr(i);
    for (const PrivateWord& word : kPrivateWords)
      if (rest.starts_with(encoding == TextEncoding::Gbk ? word.Gbk : word.Utf8)) return true;
  }
  return HasPrivateEnglishWord(cell, encoding);
}

std::optional<HeaderColumns> RecogniseHeader(const std::vector<std::string>& cells,
                                             TextEncoding encoding) {
  std::vector<std::optional<HeaderRole>> roles;
  roles.reserve(cells.size());
  for (const std::string& cell : cells)
    roles.push_back(NamesPrivateColumn(cell, encoding) ? std::nullopt : RoleOf(cell, encoding));

  std::optional<std::size_t> name;
  for (const HeaderRole grade :
       {HeaderRole::kName, HeaderRole::kNameSecond, HeaderRole::kNameLast}) {
    const auto found = std::find(roles.begin(), roles.end(), grade);
    if (found != roles.end()) {
      name = static_cast<std::size_t>(found - roles.begin());
      break;
    }
  }
  if (!name) return std::nullopt;
  HeaderColumns columns;
  columns.Name = *name;
  for (std::size_t i = 0; i < roles.size(); ++i)
    if (roles[i] == HeaderRole::kRemark) columns.Remark.push_back(i);
  return columns;
}

std::span<const HeaderWord> KnownHeaderWords() { return kWords; }

std::span<const PrivateWord> PrivateHeaderWords() { return kPrivateWords; }

}  // namespace tovrani
