/*
 * Collects the IPv4 addresses of the running network interfaces through Qt and passes them to
 * ChooseCheckInAddress for the default.
 */
#include "platform/NetworkAddresses.h"

#include <QHostAddress>
#include <QNetworkInterface>

#include "core/CheckInAddress.h"

namespace tovrani {

std::vector<std::string> LocalIpv4Addresses() {
  std::vector<std::string> addresses;
  for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
    if (!(interface.flags() & QNetworkInterface::IsUp)) continue;
    for (const QNetworkAddressEntry& entry : interface.addressEntries())
      if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
        addresses.push_back(entry.ip().toString().toStdString());
  }
  return addresses;
}

// The interfaces are queried afresh on each call, so the answer can change when the network does.
std::string DefaultCheckInAddress() { return ChooseCheckInAddress(LocalIpv4Addresses()); }

}  // namespace tovrani
