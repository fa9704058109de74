#include "core/GeneralNumber.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace tovrani {

std::string GeneralNumberText(double value) {
  // A cell cannot hold an infinity or a NaN; Excel shows a failed calculation so.
  if (!std::isfinite(value)) return "#NUM!";
  if (value == 0) return "0";
  // to_chars, not printf: the C runtime of MinGW writes three exponent digits.
  char digits[40];
  const auto [end, error] =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 15);
  if (error != std::errc()) return "#NUM!";
  std::string text(digits, end);
  // %g keeps no trailing zeros; only the exponent's spelling differs from Excel's.
  if (const std::size_t e = text.find('e'); e != std::string::npos) text[e] = 'E';
  return text;
}

std::string GeneralNumberText(std::string_view stored) {
  // A whole number of up to 15 digits shows as stored: the common case (employee and phone
  // numbers) without a conversion there and back.
  const bool plainWhole = !stored.empty() && stored.size() <= 15 &&
                          (stored[0] != '0' || stored.size() == 1) &&
                          stored.find_first_not_of("0123456789") == std::string_view::npos;
  if (plainWhole) return std::string(stored);
  double value = 0;
  const char* first = stored.data();
  const char* last = stored.data() + stored.size();
  // from_chars takes no leading '+', which a stored exponent never has anyway.
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last || !std::isfinite(value)) return std::string(stored);
  return GeneralNumberText(value);
}

}  // namespace tovrani
