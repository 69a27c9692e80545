#pragma once

#include <QObject>

#include <memory>

namespace Kiravo {

/// Whether the machine is online. Asks the system; sends nothing.
class NetworkMonitor : public QObject {
  Q_OBJECT

 public:
  static std::unique_ptr<NetworkMonitor> CreateDefault();

  virtual bool HasInternetAccess() = 0;

 signals:
  void StatusChanged();
};

}  // namespace Kiravo
