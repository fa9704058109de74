// A sheet's header row: whether the first row of a list names its columns, which column
// then holds the names and which ones make the remark. Guest lists from Excel often carry
// columns that must never reach a projector (phone numbers, e-mail addresses, ID card
// numbers); only the columns named here as helping the hall tell two people apart are
// used. Sheet readers (core/CsvRows.h, core/XlsxReader.h) and the TAB rule of text lists
// hand the first row's cells here before building the pool.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/EntryPool.h"

namespace tovrani {

struct HeaderColumns {
  std::size_t Name = 0;             // 0-based column of the names
  std::vector<std::size_t> Remark;  // 0-based columns of the remark, in column order
};

// Whether `cells` (a sheet's first row, in `encoding`) is a header: it is when one of its
// cells names the name column (姓名, 名字, 员工姓名, 中文名, 名称, Name, Full Name,
// Employee Name and the like). A cell's words are compared without spaces (full-width and
// no-break spaces too), underscores and the asterisk that marks a required column, and
// with ASCII letters in either case; a bilingual cell ("姓名/Name", "工号\nEmployee ID",
// "部门 (Dept.)") counts by its whole text, or else by the first of its parts, split at
// slashes, bars, brackets, line breaks and then spaces, that is a known word. When several
// cells name the name column, a Chinese name word wins over an English one or 英文名,
// and those over 名称; between equals, the first. The remark columns are the other cells
// whose headers are 工号, 编号, 部门, 单位, 公司, 分公司, 职位, 岗位, 分组, 组别, 班级,
// 备注, their close variants and English counterparts; every other column is never used.
// A cell that names private data (NamesPrivateColumn) is neither, whatever else it says:
// "手机号码/Mobile No." is no 编号.
std::optional<HeaderColumns> RecogniseHeader(const std::vector<std::string>& cells,
                                             TextEncoding encoding = TextEncoding::Utf8);

// What a known header word says about its column. The name words come in three grades of
// preference.
enum class HeaderRole { kName, kNameSecond, kNameLast, kRemark };

// A known header word as it is compared: in lower case, without spaces. `Gbk` is the same
// word in GBK, for lists in that encoding (core has no GBK codec; a test checks the two
// spellings against Qt's).
struct HeaderWord {
  std::string_view Utf8;
  std::string_view Gbk;
  HeaderRole Role;
};
std::span<const HeaderWord> KnownHeaderWords();

// Whether a header cell names a column of private data: a phone, an identity card or
// passport, a bank account, an e-mail or an address (手机, 电话, 联系方式, 身份证, 证件, 银行,
// 卡号, 账号, 邮箱, 地址 anywhere in the cell; Mobile, Phone, Tel, E-mail, Address, Bank,
// Account, ID Card, ID No. as words), in any mix with spaces, slashes, brackets or "No.".
bool NamesPrivateColumn(std::string_view cell, TextEncoding encoding = TextEncoding::Utf8);

// A word of such headers, in UTF-8 and in GBK (checked against Qt's codec as HeaderWord is).
struct PrivateWord {
  std::string_view Utf8;
  std::string_view Gbk;
};
std::span<const PrivateWord> PrivateHeaderWords();

}  // namespace tovrani
