// Numbers of an .xlsx cell shown as Excel shows them in a General cell (to 15 digits).
#include <gtest/gtest.h>

#include <string>

#include "core/GeneralNumber.h"

namespace tovrani {
namespace {

struct NumberCase {
  const char* Stored;
  const char* Shown;
};

const NumberCase kCases[] = {
    {"1023", "1023"},
    {"1023.0", "1023"},
    {"0123", "123"},
    {"1000000000000000", "1E+15"},
    {"1.5", "1.5"},
    {"0.30000000000000004", "0.3"},
    {"20231001", "20231001"},
    {"2.0231001E7", "20231001"},
    {"13812345678", "13812345678"},
    {"123456789012345", "123456789012345"},
    {"1234567890123456", "1.23456789012346E+15"},
    {"1E+20", "1E+20"},
    {"1e20", "1E+20"},
    {"0.0001", "0.0001"},
    {"0.00001", "1E-05"},
    {"1.5E-5", "1.5E-05"},
    {"-42", "-42"},
    {"-0", "0"},
    {"0", "0"},
    {"0.1", "0.1"},
    {"45292", "45292"},  // a date cell keeps its day number
    {"3.14159265358979323846", "3.14159265358979"},
    {"99999999999999.99", "100000000000000"},  // 16 digits round up at the 15th
    {"1.7976931348623157E308", "1.79769313486232E+308"},
    {"", ""},
    {"abc", "abc"},
    {"12abc", "12abc"},
    {"inf", "inf"},
    {" 12", " 12"},
};

TEST(GeneralNumber, ShowsStoredNumbersAsExcel) {
  for (const NumberCase& c : kCases)
    EXPECT_EQ(GeneralNumberText(std::string_view(c.Stored)), c.Shown) << c.Stored;
}

TEST(GeneralNumber, ShowsDoublesAsExcel) {
  EXPECT_EQ(GeneralNumberText(0.1 + 0.2), "0.3");
  EXPECT_EQ(GeneralNumberText(1.0 / 3.0), "0.333333333333333");
  EXPECT_EQ(GeneralNumberText(2.0 / 3.0), "0.666666666666667");
  EXPECT_EQ(GeneralNumberText(1e15), "1E+15");
  EXPECT_EQ(GeneralNumberText(-1e-300), "-1E-300");
}

}  // namespace
}  // namespace tovrani
