#pragma once

#include "platform/async.h"

namespace Kiravo {

/// Whether the user has still to be told about usage data. Nobody is told where no analytics service is configured;
/// for a user who has switched tracking off, the notice is marked as seen instead.
bool IsPrivacyNoticeDue();

/// Yields true when the user confirmed the notice, which is then never due again.
Task<bool> ShowPrivacyDataDialog();

}  // namespace Kiravo
