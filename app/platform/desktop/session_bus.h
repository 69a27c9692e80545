#pragma once

#include <QDBusMessage>

#include "platform/async.h"

namespace Kiravo {

/// Calls a method of a desktop service. Yields its results, or nothing when the service is absent or refuses.
Task<std::optional<QVariantList>> CallSessionBus(QDBusMessage call);

}  // namespace Kiravo
