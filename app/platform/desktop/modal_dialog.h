#pragma once

#include "platform/async.h"

class QDialog;

namespace Kiravo {

/// Shows a dialog of the desktop over the application's window. Yields true when it was accepted.
Task<bool> RunModalDialog(QDialog& dialog);

}  // namespace Kiravo
