// Which addresses the check-in may listen on: one computer's own, never a whole network, a
// broadcast or a group.

#include <gtest/gtest.h>

#include "core/CheckInAddress.h"

namespace tovrani {
namespace {

TEST(CheckInAddressRule, RefusesAddressesThatAreNoOneComputer) {
  const std::vector<std::string> broadcasts = {"192.168.1.255", "10.0.255.255"};
  struct Case {
    const char* Address;
    CheckInAddressProblem Problem;
  } cases[] = {
      {"192.168.1.20", CheckInAddressProblem::Usable},
      {"127.0.0.1", CheckInAddressProblem::Usable},
      {"10.0.0.255", CheckInAddressProblem::Usable},     // a host of the /16, not its broadcast
      {"192.168.2.255", CheckInAddressProblem::Usable},  // not one of this computer's networks
      {"0.0.0.0", CheckInAddressProblem::Everywhere},
      {"0.1.2.3", CheckInAddressProblem::Everywhere},
      {"255.255.255.255", CheckInAddressProblem::Broadcast},
      {"192.168.1.255", CheckInAddressProblem::Broadcast},
      {"192.168.001.255", CheckInAddressProblem::Broadcast},
      {"10.0.255.255", CheckInAddressProblem::Broadcast},
      {"224.0.0.1", CheckInAddressProblem::Multicast},
      {"239.255.255.250", CheckInAddressProblem::Multicast},
      {"240.0.0.1", CheckInAddressProblem::Reserved},
      {"223.255.255.254", CheckInAddressProblem::Usable},
      {"192.168.1", CheckInAddressProblem::NotAnAddress},
      {"", CheckInAddressProblem::NotAnAddress},
      {"fe80::1", CheckInAddressProblem::NotAnAddress},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckCheckInAddress(c.Address, broadcasts), c.Problem) << c.Address;
}

TEST(CheckInAddressRule, TheChoiceNeverOffersARefusedAddress) {
  EXPECT_EQ(ChooseCheckInAddress({"0.0.0.0", "224.0.0.1", "255.255.255.255", "203.0.113.5"}),
            "203.0.113.5");
  EXPECT_EQ(ChooseCheckInAddress({"239.1.2.3", "127.0.0.1"}), "127.0.0.1");
}

}  // namespace
}  // namespace tovrani
