/*
 * Reads dotted IPv4 text into four numbers and judges from them whether the check-in can use the
 * address. ParseIpv4 is the base of the other two functions; the choice among several addresses
 * also goes through CheckCheckInAddress, so both follow the same ranges. Nothing is kept between
 * calls.
 */
#include "core/CheckInAddress.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace tovrani {

// Each part must be one to three digits up to 255, used up entirely: for "1.2.3.4.5" the last part
// is "4.5", where the number ends at the dot, so it fails. On failure the octets before the bad
// part are already overwritten.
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

CheckInAddressProblem CheckCheckInAddress(const std::string& text,
                                          const std::vector<std::string>& broadcasts) {
  unsigned char o[4];
  if (!ParseIpv4(text, o)) return CheckInAddressProblem::NotAnAddress;
  if (o[0] == 0) return CheckInAddressProblem::Everywhere;
  // Must come before the test for 240 and above, which would call this address Reserved.
  if (o[0] == 255 && o[1] == 255 && o[2] == 255 && o[3] == 255)
    return CheckInAddressProblem::Broadcast;
  if (o[0] >= 224 && o[0] <= 239) return CheckInAddressProblem::Multicast;
  if (o[0] >= 240) return CheckInAddressProblem::Reserved;
  // The same address however it was written (a leading zero is still the same number).
  const std::string canonical = std::to_string(o[0]) + "." + std::to_string(o[1]) + "." +
                                std::to_string(o[2]) + "." + std::to_string(o[3]);
  if (std::find(broadcasts.begin(), broadcasts.end(), canonical) != broadcasts.end())
    return CheckInAddressProblem::Broadcast;
  return CheckInAddressProblem::Usable;
}

std::string ChooseCheckInAddress(const std::vector<std::string>& addresses) {
  // The first usable address outside the private ranges, returned only if the loop meets no
  // private one.
  std::string other;
  for (const std::string& address : addresses) {
    unsigned char o[4];
    if (!ParseIpv4(address, o) || CheckCheckInAddress(address) != CheckInAddressProblem::Usable)
      continue;
    if (o[0] == 10 || (o[0] == 172 && o[1] >= 16 && o[1] <= 31) || (o[0] == 192 && o[1] == 168))
      return address;
    // Loopback is not reachable from a phone.
    if (other.empty() && o[0] != 127) other = address;
  }
  return other.empty() ? "127.0.0.1" : other;
}

}  // namespace tovrani
