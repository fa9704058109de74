// The computer's IPv4 addresses, for the check-in page's address (core/CheckInAddress.h
// chooses one).
#pragma once

#include <string>
#include <vector>

namespace tovrani {

// Every IPv4 address of an interface that is up, loopback included, in the system's order.
std::vector<std::string> LocalIpv4Addresses();
// ChooseCheckInAddress over them.
std::string DefaultCheckInAddress();

}  // namespace tovrani
