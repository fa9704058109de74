// Which first rows are headers, which column then holds the names and which make the
// remark; columns such as phone numbers are never taken.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/ListHeader.h"

namespace tovrani {
namespace {

// One row of cells and the column numbers expected from it, counted from 0. Title only labels a
// failure.
struct HeaderCase {
  const char* Title;
  std::vector<std::string> Cells;
  std::optional<std::size_t> Name;  // none: not a header
  // In column order. A name column that lost to a better one is not listed: for Name, 姓名, Company
  // the name is column 1 and the remark is column 2 alone. Not compared when the row is no header.
  std::vector<std::size_t> Remark;
  TextEncoding Encoding = TextEncoding::Utf8;
};

// Rows that look alike often differ in one rule. In the trail byte row, 5C and 7C are second
// halves of a GBK character. Taken for separators, they would leave 姓名 standing alone in column 1,
// which would beat the English Name in column 3. In the rows with "Mobile No." or "ID No.",
// splitting the cell would leave a remark word such as "No.", so being private has to win over the
// split.
const HeaderCase kCases[] = {
    {"the issue's example", {"工号", "姓名", "部门", "手机"}, 1, {0, 2}},
    {"name alone", {"姓名"}, 0, {}},
    {"data row is no header", {"林晓", "市场部"}, std::nullopt, {}},
    {"remark words without a name column are no header", {"工号", "部门"}, std::nullopt, {}},
    {"empty row", {}, std::nullopt, {}},
    {"private columns are never used",
     {"序号", "姓名", "手机", "电话", "邮箱", "身份证号", "入职日期", "备注"},
     1,
     {7}},
    {"every remark word, in column order",
     {"公司", "分公司", "单位", "部门", "职位", "岗位", "分组", "组别", "班级", "编号", "员工编号",
      "工号", "备注", "名字"},
     13,
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    {"name variants: 员工姓名", {"部门", "员工姓名"}, 1, {0}},
    {"name variants: 中文名", {"中文名", "单位"}, 0, {1}},
    {"name variants: 名称 alone", {"名称", "分组"}, 0, {1}},
    {"spaces inside and around are ignored", {" 姓 名 ", "部\u3000门", "工\u00A0号"}, 0, {1, 2}},
    {"English, any case, spaces ignored",
     {"Employee ID", "FULL NAME", "Dept.", "Phone", "E-mail", "Title", "Notes"},
     1,
     {0, 2, 5, 6}},
    {"English name variants", {"employee name", "Team"}, 0, {1}},
    {"underscores and required marks ignored", {"*姓名", "employee_id", "部门＊"}, 0, {1, 2}},
    {"a Chinese name word wins over an English one", {"Name", "姓名", "Company"}, 1, {2}},
    {"an English name word wins over 名称", {"名称", "Name"}, 1, {}},
    {"the first of two equal name columns", {"名字", "姓名"}, 0, {}},
    {"bilingual header split at a line break", {"工号\nEmployee ID", "姓名\nName"}, 1, {0}},
    {"bilingual header split at a slash or brackets",
     {"部门/Dept", "姓名（Name）", "职位 (Title)"},
     1,
     {0, 2}},
    {"bilingual header split at spaces", {"姓名 Name", "部门 Department"}, 0, {1}},
    {"a word inside a longer cell does not count",
     {"手机号码", "部门名称", "姓名拼音"},
     std::nullopt,
     {}},
    {"部门名称 is a remark column", {"姓名", "部门名称"}, 0, {1}},
    {"GBK header",
     {"\xB9\xA4\xBA\xC5", "\xD0\xD5\xC3\xFB", "\xB2\xBF\xC3\xC5",
      "\xCA\xD6\xBB\xFA"},  // 工号 姓名 部门 手机
     1,
     {0, 2},
     TextEncoding::Gbk},
    {"GBK full-width space ignored",
     {"\xD0\xD5\xA1\xA1\xC3\xFB", "Dept"},  // 姓　名
     0,
     {1},
     TextEncoding::Gbk},
    {"GBK trail bytes are not folded or split: 丂 (81 40), 乗 (81 5C), 乗 (81 7C)",
     {"\x81\x40", "\x81\x5C\xD0\xD5\xC3\xFB", "\x81\x7C\xD0\xD5\xC3\xFB", "Name"},
     3,
     {},
     TextEncoding::Gbk},
    {"UTF-8 words are not found in GBK lists", {"姓名"}, std::nullopt, {}, TextEncoding::Gbk},
    {"private columns whose No. or ID would make a remark",
     {"序号", "姓名", "部门", "手机号码/Mobile No.", "身份证号 ID No.", "Phone No."},
     1,
     {2}},
    {"bilingual private columns beside bilingual remarks",
     {"工号\nEmployee ID", "姓名\nName", "联系电话\nTel", "证件号码（ID Card No.）",
      "银行卡号 Bank Account No.", "邮箱/Email", "部门 Dept."},
     1,
     {0, 6}},
    {"GBK private columns: 手机号 编号, 身份证 No.",
     {"\xD0\xD5\xC3\xFB", "\xCA\xD6\xBB\xFA\xBA\xC5 \xB1\xE0\xBA\xC5",
      "\xC9\xED\xB7\xDD\xD6\xA4 No.", "\xB2\xBF\xC3\xC5"},
     0,
     {3},
     TextEncoding::Gbk},
};

class ListHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

// Checks first whether the row counts as a header at all, then which columns it yields.
TEST_P(ListHeaderTest, RecognisesHeader) {
  const HeaderCase& c = GetParam();
  const std::optional<HeaderColumns> header = RecogniseHeader(c.Cells, c.Encoding);
  // A mismatch ends the test here. Past this line, a header that was found also means that c.Name
  // holds a value, which the comparison below dereferences.
  ASSERT_EQ(header.has_value(), c.Name.has_value()) << c.Title;
  // A row rightly turned down has no columns to compare.
  if (!header) return;
  EXPECT_EQ(header->Name, *c.Name) << c.Title;
  EXPECT_EQ(header->Remark, c.Remark) << c.Title;
}

// The tests are named by their index in kCases, so inserting a row renumbers the later ones. The
// Title in each message is what identifies a row.
INSTANTIATE_TEST_SUITE_P(Cases, ListHeaderTest, ::testing::ValuesIn(kCases));

// Headers from real guest lists, Chinese and English: the private ones are caught in any mix
// of words, spaces, slashes, brackets and "No.", and the others are not.
TEST(ListHeader, PrivateColumnsAreKnownByTheirHeaders) {
  // Passed on without an encoding, so the default has to read UTF-8. "ID No." is private although
  // "ID" and "No." are each harmless in the list further down, so the words must be judged
  // together.
  const char* const privateHeaders[] = {
      "手机",
      "手机号",
      "手机号码",
      "手机号码/Mobile No.",
      "手机 / Mobile",
      "电话",
      "联系电话",
      "办公电话",
      "电话号码 Tel No.",
      "联系方式",
      "联系方式（手机）",
      "身份证",
      "身份证号",
      "身份证号码",
      "身份证号 ID No.",
      "证件号码",
      "证件类型",
      "证件号码(ID Card No.)",
      "护照号",
      "银行",
      "开户银行",
      "开户行",
      "银行卡号",
      "银行账号",
      "卡号",
      "账号",
      "帐号",
      "工资卡号",
      "邮箱",
      "电子邮箱",
      "邮箱/Email",
      "邮件地址",
      "地址",
      "家庭住址",
      "通讯地址",
      "住址",
      "微信号",
      "Mobile",
      "Mobile No.",
      "MOBILE NO",
      "Phone",
      "Phone No.",
      "Phone Number",
      "Cell Phone",
      "Telephone",
      "Tel",
      "Tel.",
      "TEL NO.",
      "Fax",
      "Email",
      "E-mail",
      "E-Mail Address",
      "Mail",
      "Address",
      "Home Address",
      "Addr.",
      "Bank",
      "Bank Account",
      "Bank Card No.",
      "Account",
      "Account No.",
      "ID Card",
      "ID Card No.",
      "IDCard",
      "ID No.",
      "ID Number",
      "Identity No.",
      "Passport No.",
      "WeChat",
      "QQ",
      "Tel/手机",
      "Mobile_Phone",
  };
  for (const char* header : privateHeaders) {
    EXPECT_TRUE(NamesPrivateColumn(header)) << header;
    // Never a remark column, and never the name column either.
    const auto columns = RecogniseHeader({"姓名", header});
    // 姓名 in column 0 makes the row a header whatever stands beside it, so a missing result is a
    // failure in itself and columns must not be read after it.
    ASSERT_TRUE(columns) << header;
    EXPECT_TRUE(columns->Remark.empty()) << header;
  }
  // Near misses for the private words. Hotel ends in the letters of "tel" and must not match, so
  // an English word has to match whole. Being listed here does not make a column a remark: 序号 and
  // 入职日期 are not private, yet the cases above leave them out of the remark.
  const char* const otherHeaders[] = {
      "姓名",      "Name",        "工号",      "员工编号", "编号",     "序号",       "No.",
      "ID",        "Employee ID", "Staff No.", "部门",     "部门名称", "Department", "Dept.",
      "单位",      "公司",        "分公司",    "Branch",   "Company",  "职位",       "Title",
      "Job Title", "Position",    "分组",      "Team",     "Group",    "班级",       "Class",
      "备注",      "Remarks",     "Notes",     "Hotel",    "入职日期", "性别",
  };
  for (const char* header : otherHeaders) EXPECT_FALSE(NamesPrivateColumn(header)) << header;
}

// A private word is looked for at GBK character boundaries only: three characters that hold
// the bytes of 电话 (B5 E7 BB B0) one byte off their boundaries are no phone.
TEST(ListHeader, PrivateWordsInGbkAreFoundOnlyAtCharacterBoundaries) {
  // The characters are C1AA, CFB5, B5E7 and BBB0, so 电话 starts at byte 4, on a boundary.
  EXPECT_TRUE(
      NamesPrivateColumn("\xC1\xAA\xCF\xB5\xB5\xE7\xBB\xB0", TextEncoding::Gbk));  // 联系电话
  // The characters here are C1B5, E7BB and B0C1. The four bytes of 电话 start at byte 1, in the
  // middle of the first character, and a plain byte search would find them.
  EXPECT_FALSE(NamesPrivateColumn("\xC1\xB5\xE7\xBB\xB0\xC1", TextEncoding::Gbk));
  // Each word has to be caught as a header of its own in both encodings, which also exposes a GBK
  // spelling that was mistyped. The messages print the UTF-8 form even for the GBK check, so that
  // they stay readable.
  for (const PrivateWord& word : PrivateHeaderWords()) {
    EXPECT_TRUE(NamesPrivateColumn(word.Utf8, TextEncoding::Utf8)) << word.Utf8;
    EXPECT_TRUE(NamesPrivateColumn(word.Gbk, TextEncoding::Gbk)) << word.Utf8;
  }
}

// The table holds every word in the form it is compared in, so a spelling with a capital
// or a space would never match.
TEST(ListHeader, KnownWordsAreStoredAsCompared) {
  // Looks at each spelling byte by byte for what the comparison folds or leaves out, then runs the
  // word through RecogniseHeader to see that it plays the role the table gives it.
  for (const HeaderWord& word : KnownHeaderWords()) {
    for (const std::string_view spelling : {word.Utf8, word.Gbk}) {
      EXPECT_FALSE(spelling.empty());
      for (const char c : spelling) {
        EXPECT_FALSE(c >= 'A' && c <= 'Z') << spelling;
        // The cast matters where char is signed: the bytes of Chinese characters from 80 up would
        // be negative there and fail the comparison. The limit rules out the space and the control
        // characters below it.
        EXPECT_GT(static_cast<unsigned char>(c), 0x20) << spelling;
        // Underscores are dropped from a cell before it is compared, so that employee_id matches,
        // and a stored one could never be met.
        EXPECT_NE(c, '_') << spelling;
      }
    }
    // Every word is recognised by its own spelling in both encodings.
    const std::vector<std::string> utf8 = {std::string(word.Utf8), "姓名"};
    // 姓名 in the second cell, here as GBK bytes, gives the row a name column even when the word
    // itself is only a remark. Without it such a row would be no header and there would be nothing
    // to check.
    const std::vector<std::string> gbk = {std::string(word.Gbk), "\xD0\xD5\xC3\xFB"};
    const auto fromUtf8 = RecogniseHeader(utf8, TextEncoding::Utf8);
    const auto fromGbk = RecogniseHeader(gbk, TextEncoding::Gbk);
    // Both results are needed below, so the test stops at the first word that either encoding
    // fails to recognise.
    ASSERT_TRUE(fromUtf8 && fromGbk) << word.Utf8;
    const bool isRemark = word.Role == HeaderRole::kRemark;
    // A remark word adds exactly its own column. Any other word must add none, even though one of
    // the two name columns then goes unused.
    EXPECT_EQ(fromUtf8->Remark.size(), isRemark ? 1u : 0u) << word.Utf8;
    EXPECT_EQ(fromGbk->Remark.size(), isRemark ? 1u : 0u) << word.Utf8;
  }
}

}  // namespace
}  // namespace tovrani
