// Which of the computer's addresses the QR code shows: the hall's phones reach the computer
// over the venue's network, which is almost always a private one.
#pragma once

#include <string>
#include <vector>

namespace tovrani {

// From IPv4 addresses as text (in the system's order): the first private one (10/8,
// 172.16/12, 192.168/16), else the first other that is not loopback, else 127.0.0.1.
// Text that is not an IPv4 address is passed over.
std::string ChooseCheckInAddress(const std::vector<std::string>& addresses);

// Whether the text is a dotted IPv4 address; the four numbers when it is.
bool ParseIpv4(const std::string& text, unsigned char (&octets)[4]);

}  // namespace tovrani
