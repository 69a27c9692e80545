/*
 * Judges whether the machine is online by Qt's reachability backend where one loads, and otherwise
 * by the addresses of the network interfaces.
 */
#include "platform/network_monitor.h"

#include <QNetworkInformation>
#include <QNetworkInterface>

#include <algorithm>

namespace Kiravo {
namespace {

class SystemNetworkMonitor : public NetworkMonitor {
 public:
  SystemNetworkMonitor() {
    // Without a backend nothing is connected, so `StatusChanged` is not emitted and callers have
    // to ask again.
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
      connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
              &NetworkMonitor::StatusChanged);
    }
  }

  bool HasInternetAccess() override {
    using Reachability = QNetworkInformation::Reachability;
    const QNetworkInformation* information = QNetworkInformation::instance();
    // The instance is null when no backend was loaded.
    if (information && information->reachability() != Reachability::Unknown) {
      // Reachability that ends at the local network or site counts as offline.
      return information->reachability() == Reachability::Online;
    }
    // No network manager runs; an address that reaches beyond this machine is the best sign left.
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    return std::any_of(addresses.begin(), addresses.end(), std::mem_fn(&QHostAddress::isGlobal));
  }
};

}  // namespace

std::unique_ptr<NetworkMonitor> NetworkMonitor::CreateDefault() { return std::make_unique<SystemNetworkMonitor>(); }

}  // namespace Kiravo
