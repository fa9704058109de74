// Which of the computer's addresses the QR code shows: the hall's phones reach the computer
// over the venue's network, which is almost always a private one. And which addresses can
// never be the check-in's: the server listens on exactly the one it is given.
#pragma once

#include <string>
#include <vector>

namespace tovrani {

// From IPv4 addresses as text (in the system's order): the first private one (10/8,
// 172.16/12, 192.168/16), else the first other that a phone could reach, else 127.0.0.1.
// Text that is not an IPv4 address is passed over.
std::string ChooseCheckInAddress(const std::vector<std::string>& addresses);

// Whether the text is a dotted IPv4 address; the four numbers when it is.
bool ParseIpv4(const std::string& text, unsigned char (&octets)[4]);

// Why an address cannot be listened on for the check-in, or Usable.
enum class CheckInAddressProblem {
  Usable,
  NotAnAddress,  // not a dotted IPv4 address
  Everywhere,    // 0.x.x.x: "this network", which listens on every interface of the computer
  Broadcast,     // 255.255.255.255, or the broadcast address of one of the computer's networks
  Multicast,     // 224.0.0.0/4: a group, not a computer
  Reserved,      // 240.0.0.0/4: never assigned to a computer
};

// `broadcasts`: the broadcast addresses of the computer's networks (x.x.x.255 of a /24),
// which depend on each network's mask and so come from the system.
CheckInAddressProblem CheckCheckInAddress(const std::string& text,
                                          const std::vector<std::string>& broadcasts = {});

}  // namespace tovrani
