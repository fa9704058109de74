// A number as a spreadsheet cell in the General format shows it. An .xlsx file stores a
// number cell as its value ("1023", "0.30000000000000004", "2.0231001E7"); a list shows
// the number the organiser typed.
#pragma once

#include <string>
#include <string_view>

namespace tovrani {

// The value rounded to 15 significant digits, the precision Excel keeps and shows in its
// formula bar, in the shortest form: 1023 → "1023" (never "1023.0"), 1.5 → "1.5",
// 0.30000000000000004 → "0.3", an employee number 20231001 whole. A value of 10^15 or more,
// or below 10^-4, is written as Excel writes an exponent: "1E+20", "1.5E-05". (Excel's
// General cell shows at most 11 characters and rounds more to fit; its formula bar, and
// so this, shows every digit of a 15-digit number, which an employee or phone number
// needs.) Negative zero is "0".
std::string GeneralNumberText(double value);

// The same for a number as stored in a file, in the file's decimal form. Text that is not
// a number stays as it is.
std::string GeneralNumberText(std::string_view stored);

}  // namespace tovrani
