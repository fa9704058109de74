#include "core/CheckInAddress.h"

#include <charconv>
#include <string_view>

namespace tovrani {

bool ParseIpv4(const std::string& text, unsigned char (&octets)[4]) {
  std::string_view rest = text;
  for (int i = 0; i < 4; ++i) {
    const std::size_t dot = i < 3 ? rest.find('.') : rest.size();
    if (dot == std::string_view::npos || dot == 0 || dot > 3) return false;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + dot, value);
    if (error != std::errc() || end != rest.data() + dot || value > 255) return false;
    octets[i] = static_cast<unsigned char>(value);
    rest = i < 3 ? rest.substr(dot + 1) : std::string_view{};
  }
  return true;
}

std::string ChooseCheckInAddress(const std::vector<std::string>& addresses) {
  std::string other;
  for (const std::string& address : addresses) {
    unsigned char o[4];
    if (!ParseIpv4(address, o)) continue;
    if (o[0] == 10 || (o[0] == 172 && o[1] >= 16 && o[1] <= 31) || (o[0] == 192 && o[1] == 168))
      return address;
    // Loopback and "this network" are not reachable from a phone.
    if (other.empty() && o[0] != 127 && o[0] != 0) other = address;
  }
  return other.empty() ? "127.0.0.1" : other;
}

}  // namespace tovrani
