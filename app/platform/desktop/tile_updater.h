#pragma once

#include <QString>

namespace Kiravo {

/// The application's tile in the launcher, which cycles through the notifications it was sent. A desktop has none
/// unless a subclass is registered for it.
class TileUpdater {
 public:
  virtual ~TileUpdater() = default;

  virtual bool IsAvailable() const { return false; }
  virtual void Clear() {}
  virtual void Enqueue(const QString& /*notificationXml*/) {}
};

}  // namespace Kiravo
